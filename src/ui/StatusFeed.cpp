#include "ui/StatusFeed.h"

#include <cwchar>

#include "app/AppInfo.h"
#include "app/Lang.h"
#include "terminal/MTAssist.h"
#include "ui/MTData.h"
#include "util/BraceRecord.h"
#include "util/Encrypt.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/Text.h"

namespace {

const size_t kKeyLength = 32;
const ULONGLONG kLinePacingMs = 500, kClockAheadMs = 10000;

double Decimal(const std::wstring& text) { return wcstod(text.c_str(), nullptr); }

// The order and lot figures as a row shows them: "3/0" as "3", "0.10/0.00" as "0.10".
std::wstring OrdersText(const std::wstring& orders) {
  return EndsWith(orders, L"/0") ? orders.substr(0, orders.size() - 2) : orders;
}

std::wstring LotsText(const std::wstring& lots) {
  std::wstring text = TrimRightChars(ReplaceAll(lots, L"0.00", L"0"), L"0");
  return TrimRightChars(TrimRightChars(TrimRightChars(text, L"."), L"0"), L"/");
}

// The profit with its share of the starting equity: 100 of 1100 as "100 (10.0%)".
std::wstring ProfitText(const std::wstring& profit, const std::wstring& equity) {
  double p = Decimal(profit), base = Decimal(equity) - p;
  return base > 0 && p != 0 ? profit + Format(L" (%.1f%%)", p * 100 / base) : profit;
}

std::wstring RoleText(const std::wstring& role) {
  if (role == L"1") return g_lang.GetText(kTextProvider);
  if (role == L"2") return g_lang.GetText(kTextReceiver);
  if (role == L"3") return g_lang.GetText(kTextProvider) + L"+" + g_lang.GetText(kTextReceiver);
  return role;
}

std::wstring StateText(const std::wstring& state) {
  if (state == L"1") return g_lang.GetText(kTextPaused) + L"...";
  if (state == L"2") return g_lang.GetText(kTextMarketClosed);
  return g_lang.GetText(kTextOnline);
}

// The top-level window that holds a chart window: the terminal's main window.
HWND TopLevelOf(HWND window) {
  for (HWND parent = GetParent(window); parent; parent = GetParent(window)) window = parent;
  return window;
}

// Two numbers of a "a/b" cell; b is 0 when there is no "/" after the first character.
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

bool InAnyLanguage(UiText index, const std::wstring& memo, bool whole) {
  for (int lang = 0; lang < kLangCount; ++lang) {
    std::wstring text = g_lang.GetText(index, lang);
    if (text.empty()) continue;
    if (whole ? memo == text : Contains(memo, text)) return true;
  }
  return false;
}

}  // namespace

void CStatusFeed::Attach(CTerminalListView* list, HWND onlineLine, const std::wstring& copierVersion) {
  m_List = list;
  m_Line = onlineLine;
  m_CopierVersion = copierVersion;
}

void CStatusFeed::OnReportMessage(WPARAM atom) {
  wchar_t buffer[256] = L"";
  UINT length = GlobalGetAtomNameW(static_cast<ATOM>(atom), buffer, ARRAYSIZE(buffer));
  if (length == 0) return;
  std::wstring text(buffer, length);
  // The EA may remove a long report's value as soon as the atom is gone: read it first.
  if (StartsWith(text, L"regdat")) text = g_mtData.ReadDataValue(text.substr(6));
  GlobalDeleteAtom(static_cast<ATOM>(atom));
  HandleReport(text);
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
    std::wstring record = Unscramble(data);
    if (StartsWith(record, L"{")) {
      g_record.SetRecord(record);
      std::wstring status = g_record.GetRecordText(L"status");
      m_List->SetCell(row, kColStatus, status.empty() ? g_lang.GetText(kTextAbnormal) + L"..." : status);
      m_List->SetCell(row, kColMemo, g_record.GetRecordText(L"memo"));
      EmptyCells(row, {kColOrder, kColLots, kColEquity, kColProfit, kColHistory, kColMarginLevel});
    } else {
      SetWarning(row, kTextLowEa, g_lang.GetText(kTextEaTooOld));
    }
  } else if (type == L"eamismatch") {
    // The installation set is newer than the EA: installing again brings it up to date.
    if (g_file.CompareVersion(data, m_CopierVersion) == 1) SetWarning(row, kTextLowEa, g_lang.GetText(kTextEaTooOld));
    else SetWarning(row, kTextLowProgram, FillPlaceholders(g_lang.GetText(kTextProgramTooOld), data));
    return;
  } else if (type == L"mineaver" || type == L"loweaver") {
    SetWarning(row, kTextLowEa, g_lang.GetText(kTextEaTooOld));
    return;
  } else if (type == L"minappver" || type == L"lowappver") {
    SetWarning(row, kTextLowProgram, FillPlaceholders(g_lang.GetText(kTextProgramBelowMinimum), data));
    return;
  } else if (type == L"logout") {
    m_List->SetCell(row, kColStatus, g_lang.GetText(kTextExited));
    EmptyCells(row, {kColSignals, kColOrder, kColLots, kColEquity, kColProfit, kColHistory, kColMarginLevel, kColMemo});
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

void CStatusFeed::SetWarning(int row, UiText status, const std::wstring& memo) {
  m_List->SetCell(row, kColStatus, g_lang.GetText(status));
  m_List->SetCell(row, kColMemo, memo);
}

void CStatusFeed::EmptyCells(int row, std::initializer_list<TerminalColumn> columns) {
  for (TerminalColumn column : columns) m_List->SetCell(row, column, L"");
}

void CStatusFeed::HandleAcinfo(const std::wstring& time, const std::wstring& payload) {
  std::vector<std::wstring> f = Split(payload, L'*');
  if (f.size() < 12) return;
  // An unknown terminal's report is dropped: the list shows only listed terminals.
  int row = m_List->RowOfKey(f[0]);
  if (row < 0) return;
  size_t index = static_cast<size_t>(row);
  if (index < m_List->m_ReportTimes.size()) {
    m_List->m_ReportTimes[index] = time;
    if (f[1] != m_List->m_ChartWindows[index]) {
      m_List->m_ChartWindows[index] = f[1];
      if (_wtoi64(f[1].c_str()) > 0) m_List->m_TermWindows[index] = WindowHandleText(TopLevelOf(WindowFromHandleText(f[1])));
    }
  }
  std::wstring role = RoleText(f[3]);
  m_List->SetCell(row, kColStatus, StateText(f[2]));
  m_List->SetCell(row, kColType, role);
  m_List->SetCell(row, kColAccount, f[4]);
  m_List->SetCell(row, kColName, Unscramble(f[5]));
  m_List->SetCell(row, kColOrder, OrdersText(f[6]));
  m_List->SetCell(row, kColLots, LotsText(f[7]));
  m_List->SetCell(row, kColEquity, f[8]);
  m_List->SetCell(row, kColHistory, f.size() >= 14 ? f[13] + L" / " + f[11] + L" / " + f[12] : L"");
  m_List->SetCell(row, kColMarginLevel, f[10] + L"%");
  m_List->SetCell(row, kColMemo, g_lang.GetText(kTextRunning));
  if (role == g_lang.GetText(kTextProvider)) m_List->SetCell(row, kColSignals, L" /");
  m_List->SetCell(row, kColProfit, AppInfo.m_bMarginRatio ? f[10] : ProfitText(f[9], f[8]));
  RefreshOnlineLine();
}

void CStatusFeed::HandleSignal(int row, const std::wstring& data) {
  std::wstring signals = Unscramble(data);
  bool check = true;
  if (StartsWith(signals, L"{")) {
    g_record.SetRecord(signals);
    check = g_record.GetRecordInt(L"single") == 1;
    signals = g_record.GetRecordText(L"signal");
  }
  if (signals.empty()) return;
  const std::wstring all = g_lang.GetText(kTextAllSignals);
  signals = Contains(signals, L"*") ? all : ReplaceAll(signals, L",", L", ");
  m_List->SetCell(row, kColSignals, signals);
  if (!check) return;
  // A receiver follows providers listed here: a signal no listed provider sends is named.
  std::vector<std::wstring> providers;
  for (int r = 0; r < m_List->RowCount(); ++r)
    if (m_List->GetCell(r, kColType) != g_lang.GetText(kTextReceiver)) providers.push_back(m_List->GetCell(r, kColAccount));
  std::wstring missing;
  for (const auto& piece : SplitNonEmpty(signals, L',')) {
    std::wstring signal = Trim(piece);
    if (signal.empty() || signal == all) continue;
    bool found = false;
    for (const auto& account : providers) found = found || account == signal;
    if (!found) missing += (missing.empty() ? L"" : L", ") + signal;
  }
  if (!missing.empty())
    ShowMessage(FillPlaceholders(g_lang.GetText(kTextUnknownSignals), m_List->GetCell(row, kColAccount), missing),
                m_List->OwnerWindow());
}

void CStatusFeed::RefreshOnlineLine() {
  if (!AppInfo.m_bOnlineLine || !m_List) return;
  ULONGLONG now = GetTickCount64();
  bool ahead = m_LastLine > now + kClockAheadMs;
  if (m_LastLine != 0 && !ahead && now - m_LastLine < kLinePacingMs) return;
  m_LastLine = now;
  if (m_Line) ShowWindow(m_Line, SW_SHOW);

  int count = 0;
  long long orders[2] = {}, one = 0, two = 0;
  double lots[2] = {}, equity = 0, profit = 0, a = 0, b = 0;
  const std::wstring online = g_lang.GetText(kTextOnline), closed = g_lang.GetText(kTextMarketClosed);
  for (int row = 0; row < m_List->RowCount(); ++row) {
    std::wstring status = m_List->GetCell(row, kColStatus);
    if (status != online && status != closed) continue;
    ++count;
    SplitPair(m_List->GetCell(row, kColOrder), one, two, [](const std::wstring& t) { return ToInt(t); });
    orders[0] += one;
    orders[1] += two;
    SplitPair(m_List->GetCell(row, kColLots), a, b, Decimal);
    lots[0] += a;
    lots[1] += b;
    equity += Decimal(m_List->GetCell(row, kColEquity));
    std::wstring profitCell = m_List->GetCell(row, kColProfit);
    size_t bracket = profitCell.find(L'(');
    if (bracket != std::wstring::npos && bracket > 0) profitCell = profitCell.substr(0, bracket - 1);
    profit += Decimal(profitCell);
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

std::wstring CellDetails(const ITerminalList& list, int row, TerminalColumn column) {
  std::wstring memo = list.GetCell(row, kColMemo);
  if (memo.empty()) return std::wstring();
  if (column == kColStatus) {
    std::wstring status = list.GetCell(row, kColStatus);
    bool worth = status == g_lang.GetText(kTextInstallFailed) || Contains(status, g_lang.GetText(kTextLowEa)) ||
                 Contains(status, g_lang.GetText(kTextLowProgram)) || Contains(status, g_lang.GetText(kTextAbnormal));
    if (!worth) return std::wstring();
  } else if (column == kColMemo) {
    if (InAnyLanguage(kTextInstallDone, memo, false) || InAnyLanguage(kTextUninstallDone, memo, true) ||
        InAnyLanguage(kTextNothingToUninstall, memo, true) ||
        memo == g_lang.GetText(kTextRunning, kLangEnglish))
      return std::wstring();
  } else {
    return std::wstring();
  }
  std::wstring details = ReplaceAll(ReplaceAll(memo, L"#", L"\n"), L" - ", L":\n");
  details = ReplaceAll(ReplaceAll(details, L"{", L""), L"}", L"");
  return L"#" + list.GetCell(row, kColAccount) + L" - " + list.GetCell(row, kColInstallDir) + L"\n" + details;
}
