#include "terminal/TerminalDuplicate.h"

#include <cwctype>

#include "terminal/DataFolders.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalSearch.h"
#include "terminal/TerminalStore.h"
#include "util/DateTime.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// What a duplicate carries, each as a whole tree; missing ones are passed over.
const wchar_t* const kCopiedFolders[] = {L"\\config",           L"\\profiles",         L"\\MQL4\\Experts",
                                         L"\\MQL4\\Indicators", L"\\MQL4\\Libraries", L"\\Sounds",
                                         L"\\templates"};
const wchar_t kProgramFiles[] = L"*.exe,*.dll,*.ico";

CJobOutcome CopyFailed(JobReason reason, int code, const std::wstring& from, const std::wstring& to) {
  CJobOutcome outcome = FailedOutcome(reason, {from, to});
  outcome.MakeDuplicate().m_CopyCode = code;
  return outcome;
}

// Copies the files directly inside `from` that match `mask` into `to`, up to the first that fails.
CJobOutcome CopyFilesOf(const std::wstring& from, const std::wstring& to, const std::wstring& mask) {
  StringList files;
  g_file.ListFiles(from, files, false, mask);
  for (const auto& file : files) {
    std::wstring target = WithSlash(to) + g_file.GetFileName(file);
    int code = g_file.CopyFileTo(file, target, true);
    if (code != kCopyDone) return CopyFailed(kReasonCopyFailed, code, file, target);
  }
  return DoneOutcome();
}

// The settings a terminal that runs from its data folder last used: that folder's
// "config" when its "terminal.ini" is newer than the installation folder's. The
// duplicate has no data folder of its own and starts portable, so it needs them.
CJobOutcome CopyDataSettings(const std::wstring& source, const std::wstring& target) {
  std::wstring data = FindDataFolder(source);
  if (data.empty() || !g_file.IsFileExist(data + L"config\\terminal.ini")) return DoneOutcome();
  std::wstring own = g_file.GetFileTimeText(source + L"\\config\\terminal.ini", 0);
  if (own.empty()) own = L"2001-01-01";
  if (SecondsBetween(own, g_file.GetFileTimeText(data + L"config\\terminal.ini", 0)) < 1) return DoneOutcome();
  return CopyFilesOf(data + L"config", target + L"\\config", L"");
}

}  // namespace

CJobOutcome CopyTerminalFiles(const std::wstring& source, const std::wstring& target) {
  CJobOutcome files = CopyFilesOf(source, target, kProgramFiles);
  if (!files.m_bDone) return files;
  for (const wchar_t* folder : kCopiedFolders) {
    std::wstring from = source + folder, to = target + folder;
    if (!g_file.IsFolderExist(from)) continue;
    int code = g_file.CopyFolderTo(from, to, true);
    if (code != kCopyDone) return CopyFailed(kReasonFolderCopyFailed, code, from, to);
  }
  return CopyDataSettings(source, target);
}

namespace {

CJobOutcome Duplicate(CTerminalTable& list, const std::wstring& folder) {
  std::wstring source = TrimRightChars(folder, L"\\");
  if (!g_file.IsFolderExist(source + L"\\config") || !g_file.IsFolderExist(source + L"\\profiles"))
    return FailedOutcome(kReasonNotTerminal, {folder});
  std::wstring target = DuplicateFolderName(source);
  if (target.empty()) return FailedOutcome(kReasonNamesTaken, {source});
  CJobOutcome outcome = CopyTerminalFiles(source, target);
  if (!outcome.m_bDone) {
    // The new folder is ours alone: a half copy goes again.
    g_file.RemoveFolderTree(target);
    return outcome;
  }
  outcome.m_bChanged = true;
  outcome.MakeDuplicate().m_Target = target;
  TerminalRecord record;
  record.m_InstallDir = ListFolderText(target);
  list.AddRow(record);
  SaveTerminalList(list);
  g_file.RunProgram(FindTerminalExe(WithSlash(target)), L"", SW_SHOWNORMAL);
  return outcome;
}

}  // namespace

std::wstring DuplicateFolderName(const std::wstring& source) {
  std::wstring base = TrimRightChars(source, L"\\");
  int counter = 1;
  size_t n = base.size();
  if (n > 4 && base.compare(n - 4, 2, L"_C") == 0 && iswdigit(base[n - 2]) && iswdigit(base[n - 1])) {
    counter = static_cast<int>(ToInt(base.substr(n - 2))) + 1;
    base.resize(n - 4);
  }
  for (; counter < 1000; ++counter) {
    std::wstring candidate = Format(L"%ls_C%02d", base.c_str(), counter);
    if (g_file.GetPathType(candidate) == kPathNone) return candidate;
  }
  return std::wstring();
}

CJobOutcome DuplicateTerminal(CTerminalTable& list, const std::wstring& folder) {
  // A drive's root is never copied, whichever command asks.
  if (IsDriveRoot(folder)) return FailedOutcome(kReasonNotTerminal, {folder});
  CDataFolderScope scope;
  return Duplicate(list, folder);
}

bool IsDriveRoot(const std::wstring& folder) { return TrimRightChars(Trim(folder), L"\\/").size() <= 2; }
