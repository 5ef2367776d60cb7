#include "ui/StatusFeed.h"

#include <cmath>
#include <cwchar>

#include "app/AppInfo.h"
#include "app/Lang.h"
#include "app/Log.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalLayout.h"
#include "ui/MTData.h"
#include "util/BraceRecord.h"
#include "util/DateTime.h"
#include "util/Encrypt.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/Text.h"

namespace {

const size_t kKeyLength = 32;
const ULONGLONG kLinePacingMs = 500, kClockAheadMs = 10000;

double Decimal(const std::wstring& text) { return wcstod(text.c_str(), nullptr); }

// A figure that is no finite number (nan, inf, 1e999) counts as none.
double Figure(const std::wstring& text) {
  double value = Decimal(text);
  return std::isfinite(value) ? value : 0;
}

bool IsFinite(const std::wstring& text) { return std::isfinite(Decimal(text)); }

// A figure's cell: "-" for one that is no finite number.
std::wstring FigureCell(const std::wstring& text) { return IsFinite(text) ? text : L"-"; }

// The atom's text begins as a report does: a date ("2024-05-01 ...") or "regdat".
bool LooksLikeReport(const std::wstring& text) {
  if (StartsWith(text, L"regdat")) return true;
  if (text.size() < 5) return false;
  for (int i = 0; i < 4; ++i)
    if (text[i] < L'0' || text[i] > L'9') return false;
  return text[4] == L'-' || text[4] == L'/' || text[4] == L'.';
}

// The state word of an "acinfo" report.
RowStatus StateOfReport(const std::wstring& state) {
  if (state == L"1") return kStatusPaused;
  if (state == L"2") return kStatusMarketClosed;
  return kStatusOnline;
}

// The top-level window that holds a chart window: the terminal's main window.
HWND TopLevelOf(HWND window) {
  for (HWND parent = GetParent(window); parent; parent = GetParent(window)) window = parent;
  return window;
}

// Two numbers of a "a/b" field; b is 0 when there is no "/" after the first character.
template <typename Number, typename Read>
void SplitPair(const std::wstring& text, Number& first, Number& second, Read read) {
  size_t slash = text.find(L'/');
  if (slash == std::wstring::npos || slash == 0) {
    first = read(text);
    second = 0;
    return;
  }
  first = read(text.substr(0, slash));
  second = read(text.substr(slash + 1));
}

}  // namespace

std::wstring OrdersCell(const std::wstring& orders) {
  return EndsWith(orders, L"/0") ? orders.substr(0, orders.size() - 2) : orders;
}

std::wstring LotsCell(const std::wstring& lots) {
  size_t half = lots.find(L'/');
  if (!IsFinite(lots) || (half != std::wstring::npos && !IsFinite(lots.substr(half + 1)))) return L"-";
  auto isZero = [](const std::wstring& part) { return part.find_first_not_of(L"0.") == std::wstring::npos; };
  // Trailing zeros of the fraction go: "1.50" as "1.5", "1.00" as "1".
  auto trimmed = [&](const std::wstring& part) {
    if (isZero(part)) return std::wstring(L"0");
    if (part.find(L'.') == std::wstring::npos) return part;
    return TrimRightChars(TrimRightChars(part, L"0"), L".");
  };
  size_t slash = lots.find(L'/');
  if (slash == std::wstring::npos) return trimmed(lots);
  std::wstring first = lots.substr(0, slash), second = lots.substr(slash + 1);
  if (isZero(first)) first = L"0";
  // The pending lots are shown only when there are any.
  return isZero(second) ? first : first + L"/" + trimmed(second);
}

std::wstring ProfitCell(const std::wstring& profit, const std::wstring& equity) {
  if (!IsFinite(profit)) return L"-";
  double p = Decimal(profit), base = Figure(equity) - p;
  return base > 0 && p != 0 ? profit + Format(L" (%.1f%%)", p * 100 / base) : profit;
}

CRowFigures FiguresOfReport(const std::wstring& orders, const std::wstring& lots, const std::wstring& equity,
                            const std::wstring& profit) {
  CRowFigures figures;
  SplitPair(orders, figures.m_Orders[0], figures.m_Orders[1], [](const std::wstring& t) { return ToInt(t); });
  SplitPair(lots, figures.m_Lots[0], figures.m_Lots[1], Figure);
  figures.m_Equity = Figure(equity);
  figures.m_Profit = Figure(profit);
  return figures;
}

void CStatusFeed::Attach(CTerminalListView* list, HWND onlineLine, const std::wstring& copierVersion) {
  m_List = list;
  m_Line = onlineLine;
  m_CopierVersion = copierVersion;
}

bool TakeReportAtom(WPARAM atom, std::wstring& report) {
  report.clear();
  wchar_t buffer[256] = L"";
  UINT length = atom <= 0xFFFF ? GlobalGetAtomNameW(static_cast<ATOM>(atom), buffer, ARRAYSIZE(buffer)) : 0;
  if (length == 0) return false;
  std::wstring text(buffer, length);
  // Another program's atom is none of ours to delete.
  if (!LooksLikeReport(text)) return false;
  // The EA may remove a long report's value as soon as the atom is gone: read it first.
  report = StartsWith(text, L"regdat") ? g_mtData.ReadDataValue(text.substr(6)) : text;
  GlobalDeleteAtom(static_cast<ATOM>(atom));
  return true;
}

void CStatusFeed::OnReportMessage(WPARAM atom) {
  std::wstring text;
  if (TakeReportAtom(atom, text)) HandleReport(text);
}

void CStatusFeed::HandleReport(const std::wstring& text) {
  if (!m_List || text.empty()) return;
  std::vector<std::wstring> fields = Split(text, L'@');
  if (fields.size() < 3) return;
  const std::wstring& type = fields[1];
  std::wstring payload = ReplaceAll(fields[2], L"#{AT}#", L"@");
  if (type == L"acinfo") {
    HandleAcinfo(fields[0], payload);
    return;
  }
  if (payload.size() < kKeyLength + 3) return;
  int row = m_List->RowOfKey(payload.substr(0, kKeyLength));
  if (row < 0) return;
  std::wstring data = payload.substr(kKeyLength + 1);
  if (type == L"status") {
    std::wstring text = Unscramble(data);
    if (StartsWith(text, L"{")) {
      CBraceRecord record;
      record.SetRecord(text);
      std::wstring status = record.GetRecordText(L"status");
      if (status.empty()) m_List->SetStatus(row, kStatusAbnormal);
      else m_List->SetStatus(row, kStatusReported, status);
      m_List->SetMemo(row, kMemoDetail, record.GetRecordText(L"memo"));
      m_List->ClearFigures(row);
    } else {
      SetWarning(row, kStatusLowEa, g_lang.GetText(kTextEaTooOld));
    }
  } else if (type == L"eamismatch") {
    // The installation set is newer than the EA: installing again brings it up to date.
    if (g_file.CompareVersion(data, m_CopierVersion) == 1) SetWarning(row, kStatusLowEa, g_lang.GetText(kTextEaTooOld));
    else SetWarning(row, kStatusLowProgram, FillPlaceholders(g_lang.GetText(kTextProgramTooOld), data));
    return;
  } else if (type == L"mineaver" || type == L"loweaver") {
    SetWarning(row, kStatusLowEa, g_lang.GetText(kTextEaTooOld));
    return;
  } else if (type == L"minappver" || type == L"lowappver") {
    SetWarning(row, kStatusLowProgram, FillPlaceholders(g_lang.GetText(kTextProgramBelowMinimum), data));
    return;
  } else if (type == L"logout") {
    m_List->SetStatus(row, kStatusExited);
    m_List->SetCell(row, kColSignals, L"");
    m_List->ClearFigures(row);
    m_List->SetMemo(row, kMemoDetail, L"");
  } else if (type == L"signal") {
    HandleSignal(row, data);
    return;
  } else {
    return;  // a type of a later EA: nothing to show
  }
  // A terminal that stopped or failed shows in the line at once.
  ResetPacing();
  RefreshOnlineLine();
}

void CStatusFeed::SetWarning(int row, RowStatus status, const std::wstring& memo) {
  m_List->SetStatus(row, status);
  m_List->SetMemo(row, kMemoDetail, memo);
}

void CStatusFeed::HandleAcinfo(const std::wstring& time, const std::wstring& payload) {
  std::vector<std::wstring> f = Split(payload, L'*');
  if (f.size() < 12) return;
  // An unknown terminal's report is dropped: the list shows only listed terminals.
  int row = m_List->RowOfKey(f[0]);
  if (row < 0) return;
  // The key index may name a row that has gone since it was built.
  CRowState* reported = m_List->ReportState(row);
  if (!reported) return;
  CRowState& state = *reported;
  for (auto& field : f) field = SafeText(field);
  // Silence is counted on the program's clock from now, whatever time the EA wrote.
  state.m_bReported = !Trim(time).empty();
  state.m_ReceivedMs = GetTickCount64();
  HWND chart = _wtoi64(f[1].c_str()) > 0 ? WindowFromHandleText(f[1]) : nullptr;
  if (chart != state.m_ChartWindow) {
    // Looked at once per chart window: does it run in the row's own terminal?
    state.m_ChartWindow = chart;
    state.m_TermWindow = chart ? TopLevelOf(chart) : nullptr;
    std::wstring exe = FindTerminalExe(WithSlash(m_List->Folder(row)));
    state.m_bFromTerminal = chart && IsWindowOfProgram(chart, exe);
  }
  std::wstring roleText;
  TerminalRole role = RoleFromReport(f[3], roleText);
  m_List->SetStatus(row, StateOfReport(f[2]));
  // Only the row's own terminal's EA says which role runs there; any other report is shown, not kept.
  bool defined = role == kRoleProvider || role == kRoleReceiver || role == kRoleBoth;
  if (state.m_bFromTerminal && defined) m_List->SetRole(row, role);
  else m_List->ShowRole(row, role, roleText);
  m_List->SetAccount(row, f[4]);
  m_List->SetName(row, SafeText(Unscramble(f[5])));
  m_List->SetCell(row, kColOrder, OrdersCell(f[6]));
  m_List->SetCell(row, kColLots, LotsCell(f[7]));
  m_List->SetCell(row, kColEquity, FigureCell(f[8]));
  m_List->SetCell(row, kColHistory, f.size() >= 14 ? f[13] + L" / " + f[11] + L" / " + f[12] : L"");
  m_List->SetCell(row, kColMarginLevel, IsFinite(f[10]) ? f[10] + L"%" : L"-");
  m_List->SetMemo(row, kMemoRunning, g_lang.GetText(kTextRunning));
  if (role == kRoleProvider) m_List->SetCell(row, kColSignals, L" /");
  m_List->SetCell(row, kColProfit, AppInfo.m_bMarginRatio ? FigureCell(f[10]) : ProfitCell(f[9], f[8]));
  state.m_Figures = FiguresOfReport(f[6], f[7], f[8], AppInfo.m_bMarginRatio ? f[10] : f[9]);
  RefreshOnlineLine();
}

void CStatusFeed::HandleSignal(int row, const std::wstring& data) {
  std::wstring signals = Unscramble(data);
  bool check = true;
  if (StartsWith(signals, L"{")) {
    CBraceRecord record;
    record.SetRecord(signals);
    check = record.GetRecordInt(L"single") == 1;
    signals = record.GetRecordText(L"signal");
  }
  signals = SafeText(signals);
  if (signals.empty()) return;
  const std::wstring all = g_lang.GetText(kTextAllSignals);
  signals = Contains(signals, L"*") ? all : ReplaceAll(signals, L",", L", ");
  m_List->SetCell(row, kColSignals, signals);
  if (!check) return;
  // A receiver follows providers listed here: a signal no listed provider sends is named.
  std::vector<std::wstring> providers;
  for (int r = 0; r < m_List->RowCount(); ++r)
    if (m_List->State(r).m_Role != kRoleReceiver) providers.push_back(m_List->Account(r));
  std::wstring missing;
  for (const auto& piece : SplitNonEmpty(signals, L',')) {
    std::wstring signal = Trim(piece);
    if (signal.empty() || signal == all) continue;
    bool found = false;
    for (const auto& account : providers) found = found || account == signal;
    if (!found) missing += (missing.empty() ? L"" : L", ") + signal;
  }
  // Said once per terminal and change, after the report: a report never opens a box.
  std::wstring folder = ToLower(m_List->Folder(row));
  if (missing.empty()) {
    m_Said.erase(folder);
    return;
  }
  if (m_Said[folder] == missing) return;
  m_Said[folder] = missing;
  std::wstring note = FillPlaceholders(g_lang.GetText(kTextUnknownSignals), SafeText(m_List->Account(row)),
                                      missing);
  // The queue's one note, of this terminal: it says the latest list.
  if (!m_Notes.empty() && m_Notes.front().first == folder) {
    m_Notes.front().second = note;
    return;
  }
  // Reports can change as fast as an EA sends them: one box per terminal in ten
  // minutes, one waiting at a time; the rest are only counted in the log.
  ULONGLONG now = GetTickCount64();
  auto last = m_NoteTimes.find(folder);
  if (!m_Notes.empty() || (last != m_NoteTimes.end() && now - last->second < kNoteSpacingMs)) {
    ++m_NotesHeld;
    return;
  }
  m_NoteTimes[folder] = now;
  m_Notes.emplace_back(folder, note);
}

void CStatusFeed::ShowNotes() {
  if (m_NotesHeld > 0 && GetTickCount64() - m_NotesHeldLogged >= kNoteSpacingMs / 10) {
    g_log.Write(Format(L"unknown-signal notes not shown: %d", m_NotesHeld));
    m_NotesHeld = 0;
    m_NotesHeldLogged = GetTickCount64();
  }
  if (m_bShowingNotes || PromptBoxOpen() || !m_List || m_Notes.empty()) return;
  m_bShowingNotes = true;
  // One box at a time; a note that comes meanwhile waits for the next call.
  std::wstring note = m_Notes.front().second;
  m_Notes.pop_front();
  ShowMessage(note, m_List->OwnerWindow());
  m_bShowingNotes = false;
}

void CStatusFeed::RefreshOnlineLine() {
  if (!AppInfo.m_bOnlineLine || !m_List) return;
  ULONGLONG now = GetTickCount64();
  bool ahead = m_LastLine > now + kClockAheadMs;
  if (m_LastLine != 0 && !ahead && now - m_LastLine < kLinePacingMs) return;
  m_LastLine = now;
  if (m_Line) ShowWindow(m_Line, SW_SHOW);

  int count = 0;
  long long orders[2] = {};
  double lots[2] = {}, equity = 0, profit = 0;
  for (int row = 0; row < m_List->RowCount(); ++row) {
    const CRowState& state = m_List->State(row);
    if (state.m_ReportedStatus != kStatusOnline && state.m_ReportedStatus != kStatusMarketClosed) continue;
    ++count;
    const CRowFigures& f = state.m_Figures;
    orders[0] += f.m_Orders[0];
    orders[1] += f.m_Orders[1];
    lots[0] += f.m_Lots[0];
    lots[1] += f.m_Lots[1];
    equity += f.m_Equity;
    profit += f.m_Profit;
  }
  m_LineColor = profit >= 0 || m_List->RowCount() == 0 ? RGB(0, 0, 255) : RGB(255, 0, 0);
  std::wstring text = g_lang.GetText(kTextOnlineAccounts) + L": 0";
  if (count > 0) {
    // The share is of the equity the profit grew from, so it needs that to be above 0.
    std::wstring percent =
        equity > 0 && profit != 0 && equity - profit > 0 ? Format(L" (%.1f%%)", profit * 100 / (equity - profit)) : L"";
    text = Format(L"%ls: %d,  %ls: %lld/%lld,  %ls: %.2f/%#.2f,  %ls: %.2f,  %ls: %.2f%ls", g_lang.GetText(kTextOnlineAccounts).c_str(),
                  count, g_lang.GetText(kTextColOrder).c_str(), orders[0], orders[1], g_lang.GetText(kTextColLots).c_str(), lots[0],
                  lots[1], g_lang.GetText(kTextColEquity).c_str(), equity, g_lang.GetText(kTextColProfit).c_str(), profit, percent.c_str());
    text = ReplaceAll(ReplaceAll(text, L"0.00", L"0"), L"/0,", L"");
  }
  if (!m_Line) return;
  SetWindowTextW(m_Line, text.c_str());
  InvalidateRect(m_Line, nullptr, TRUE);
}
