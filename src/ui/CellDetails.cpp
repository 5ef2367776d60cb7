#include "ui/CellDetails.h"

#include "render/RowText.h"
#include "util/Text.h"

namespace {

// A status that explains itself in the memo.
bool StatusWithDetails(RowStatus status) {
  return status == kStatusInstallFailed || status == kStatusLowEa || status == kStatusLowProgram ||
         status == kStatusAbnormal;
}

}  // namespace

std::wstring CellDetails(const CTerminalTable& list, int row, TerminalColumn column) {
  const CRowState& state = list.State(row);
  std::wstring memo = MemoText(state);
  if (memo.empty()) return std::wstring();
  if (column == kColStatus) {
    if (!StatusWithDetails(state.m_Status)) return std::wstring();
  } else if (column == kColMemo) {
    // A job that went well, or the copier running, needs no explaining.
    if (state.m_MemoKind == kMemoDone || state.m_MemoKind == kMemoRunning) return std::wstring();
  } else {
    return std::wstring();
  }
  std::wstring details = ReplaceAll(ReplaceAll(memo, L"#", L"\n"), L" - ", L":\n");
  details = ReplaceAll(ReplaceAll(details, L"{", L""), L"}", L"");
  return L"#" + list.Account(row) + L" - " + list.Folder(row) + L"\n" + details;
}
