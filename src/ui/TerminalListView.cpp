/*
 * Shows the terminal table's rows in a Win32 list view and keeps that list in step with the table.
 * Columns are laid out from kColumns, and m_Positions maps each column to its list position, or -1
 * when it is hidden. A 32-digit EA key is turned into a row number through the key index, which
 * SortBy rebuilds because sorting renumbers the rows. Any change of cell text clears m_bFitted,
 * and FitColumns, called from SetBusy(false) or FitIfChanged, then sizes the columns in a fixed
 * order. Custom drawing shortens folder paths that do not fit their cell.
 */
#include "ui/TerminalListView.h"

#include <functional>

#include "terminal/MTAssist.h"
#include "render/RowText.h"
#include "ui/CellDetails.h"

#include <algorithm>

#include "app/AppInfo.h"
#include "app/Lang.h"
#include "terminal/Config.h"
#include "util/Checksum.h"
#include "util/FileCtrl.h"
#include "util/MessagePump.h"
#include "util/Prompt.h"
#include "util/Text.h"

namespace {

// One column of the list: which column it is, its header, and whether it is skipped unless both
// main mode and its extras are on.
struct ColumnEntry {
  TerminalColumn column;
  UiText text;  // the header; kTextNone for none
  bool mainExtra;  // shown only in main-program mode with its extras
};

// The order of these entries is the left-to-right order of the shown columns, so the check column
// is always at position 0.
const ColumnEntry kColumns[] = {
    {kColCheck, kTextNone, false},       {kColInstallDir, kTextColInstallDir, false}, {kColAccount, kTextColAccount, false}, {kColName, kTextColName, true},
    {kColType, kTextColType, false},         {kColSignals, kTextColSignals, true},     {kColStatus, kTextColStatus, true},  {kColOrder, kTextColOrder, true},
    {kColLots, kTextColLots, true},         {kColEquity, kTextColEquity, true},     {kColProfit, kTextColProfit, true},  {kColHistory, kTextColHistory, true},
    {kColMarginLevel, kTextColMarginLevel, true},  {kColMemo, kTextColMemo, false},
};

// The text is copied with its terminating zero. The clipboard owns the memory once
// SetClipboardData succeeds, so the memory is freed here only when that call fails.
void CopyToClipboard(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory) {
    memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

}  // namespace

// Trailing backslashes are reduced to exactly one and the text is lower-cased, so "D:\Alpha MT5\\"
// and "d:\alpha mt5" both give "d:\alpha mt5\". An empty folder gives "\".
std::wstring KeyFolderText(const std::wstring& installDir) {
  return ToLower(TrimRightChars(installDir, L"\\") + L"\\");
}

// The key must equal the one the EA computes, so the case, the single trailing backslash, the ANSI
// code page and the zero byte all have to match.
std::wstring TerminalKey(const std::wstring& installDir) {
  std::string bytes = ToBytes(KeyFolderText(installDir), CP_ACP);
  bytes.push_back('\0');  // the EAs hash the text with its terminating zero
  return g_checksum.GetDataMD5(bytes);
}

void CTerminalListView::Attach(HWND owner, HWND list, HWND busyLabel) {
  m_Owner = owner;
  m_List.Attach(list);
  m_BusyLabel = busyLabel;
}

// Removes every item as well as every column, so rows must be added again afterwards. It also
// clears the user-sized set, so RestoreUserSized has to come after it. In margin-ratio mode the
// profit column takes the margin-ratio header instead of its own.
void CTerminalListView::CreateColumns(const std::wstring& storedWidths, int checkWidth) {
  m_List.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
  m_List.DeleteAllItems();
  for (int i = m_List.ColumnCount() - 1; i >= 0; --i) m_List.DeleteColumn(i);
  bool extras = AppInfo.m_bMainMode && AppInfo.m_bMainExtras;
  int next = 0;
  for (const auto& entry : kColumns) {
    m_Positions[entry.column] = -1;
    if (entry.mainExtra && !extras) continue;
    std::wstring header = entry.text == kTextNone ? L"" : g_lang.GetText(entry.text);
    if (entry.column == kColProfit && AppInfo.m_bMarginRatio) header = kTextMarginRatioHeader;
    m_List.InsertColumn(next, header, entry.column == kColCheck ? checkWidth : -1);
    m_Positions[entry.column] = next++;
  }
  ApplyColumnWidths(storedWidths);
  m_UserSized.clear();
  m_bFitted = false;
}

// The table row is added only when the list item was appended. The table's row number is then used
// as the list's item index, so the two are expected to stay equal.
int CTerminalListView::AddRow(const TerminalRecord& record) {
  int item = m_List.AppendItem(L"");
  if (item < 0) return item;
  int row = CTerminalTable::AddRow(record);
  m_bFitted = false;
  m_List.SetCheck(row, record.m_bChecked);
  for (TerminalColumn column : {kColInstallDir, kColAccount, kColName, kColType}) ShowFact(row, column);
  return row;
}

// The table row goes only when the list item was removed, which keeps both sides the same length.
void CTerminalListView::DeleteRow(int row) {
  if (m_List.DeleteItem(row)) CTerminalTable::DeleteRow(row);
}

void CTerminalListView::DeleteAllRows() {
  m_List.DeleteAllItems();
  CTerminalTable::DeleteAllRows();
}

void CTerminalListView::ClearFigures(int row) {
  CTerminalTable::ClearFigures(row);
  for (TerminalColumn column : {kColOrder, kColLots, kColEquity, kColProfit, kColHistory, kColMarginLevel})
    SetCell(row, column, L"");
}

// Only fact columns are filled from the row state; figure columns fall through to default and are
// left as they are.
void CTerminalListView::ShowFact(int row, TerminalColumn column) {
  const CRowState& state = State(row);
  switch (column) {
    case kColInstallDir: return SetCell(row, column, state.m_InstallDir);
    case kColAccount: return SetCell(row, column, state.m_Account);
    case kColName: return SetCell(row, column, state.m_Name);
    case kColType: return SetCell(row, column, RoleWord(state.m_Role, state.m_RoleText));
    case kColStatus: return SetCell(row, column, StatusText(state.m_Status, state.m_StatusText));
    case kColMemo: return SetCell(row, column, MemoText(state));
    default: return;
  }
}

void CTerminalListView::ShowRole(int row, TerminalRole role, const std::wstring& text) {
  if (row >= 0 && row < RowCount()) SetCell(row, kColType, RoleWord(role, text));
}

// Does not check for a hidden column (position -1); SetCell checks before it calls this.
std::wstring CTerminalListView::GetCell(int row, TerminalColumn column) const {
  return m_List.ItemText(row, m_Positions[column]);
}

// Text that is unchanged is not written, so m_bFitted stays true and no refit follows. The check
// column never holds text.
void CTerminalListView::SetCell(int row, TerminalColumn column, const std::wstring& text) {
  if (column == kColCheck || m_Positions[column] < 0 || GetCell(row, column) == text) return;
  m_List.SetItemText(row, m_Positions[column], text);
  m_bFitted = false;
}

std::vector<int> CTerminalListView::ColumnWidths() const {
  std::vector<int> widths;
  for (int i = 0; i < m_List.ColumnCount(); ++i) widths.push_back(m_List.ColumnWidth(i));
  return widths;
}

// Stored widths are a comma list by position. Values that are not all digits, have seven or more
// digits, or are 0 are skipped, as are values beyond the column count. For example, "30, 200,x,0"
// sets only the first two columns.
void CTerminalListView::ApplyColumnWidths(const std::wstring& stored) {
  std::vector<std::wstring> values = Split(stored, L',');
  for (size_t i = 0; i < values.size() && static_cast<int>(i) < m_List.ColumnCount(); ++i) {
    std::wstring value = Trim(values[i]);
    if (IsDigits(value) && value.size() < 7 && ToInt(value) >= 1) m_List.SetColumnWidth(static_cast<int>(i), ToInt(value));
  }
}

// Position 0 and user-sized columns are never touched, and no column is made narrower than it is
// now. On a 1920-pixel screen the bounds are 96 and 480, the lower bound is 76 for type, status,
// orders and lots, and the signals column is capped at 240.
void CTerminalListView::AutoFitColumns() {
  const int screen = GetSystemMetrics(SM_CXSCREEN);
  const int minimum = static_cast<int>(0.05 * screen), maximum = static_cast<int>(0.25 * screen);
  auto is = [this](int position, TerminalColumn column) { return m_Positions[column] == position; };
  for (int i = 1; i < m_List.ColumnCount(); ++i) {
    if (m_UserSized.count(i)) continue;
    int lower = minimum, present = m_List.ColumnWidth(i);
    int fit;
    // History and margin level are sized to their cells only, with no header and no 10-pixel pad.
    if (is(i, kColHistory) || is(i, kColMarginLevel)) {
      m_List.SetColumnWidth(i, LVSCW_AUTOSIZE);
      fit = m_List.ColumnWidth(i);
    } else {
      // Short of the last column, the header-sized width is the widest of the header
      // and every cell: each fit measures all rows, so one is enough.
      m_List.SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
      fit = m_List.ColumnWidth(i) + 10;
      if (is(i, kColType) || is(i, kColStatus) || is(i, kColOrder) || is(i, kColLots)) lower = static_cast<int>(0.04 * screen);
    }
    if (is(i, kColSignals)) fit = std::min(fit, maximum / 2);
    // Kept before the present width, the lower bound and the maximum are applied, so it may exceed
    // the width the folder column gets. GiveRoomToFolders widens toward it.
    if (is(i, kColInstallDir)) m_FolderFit = fit;
    fit = std::max(std::max(fit, present), lower);
    m_List.SetColumnWidth(i, std::min(fit, maximum));
  }
}

// Skipped when the folder column is first or last, sized by the user, or already as wide as its
// fit. For example, with a 1000-pixel client, a last column of 60 (raised to 80), a 17-pixel
// scroll bar and 700 in the other columns, free is 203. A folder column of 200 that wants 300 then
// gets min(203, 100) and becomes 300.
void CTerminalListView::GiveRoomToFolders() {
  int folders = m_Positions[kColInstallDir], last = m_List.ColumnCount() - 1;
  if (folders <= 0 || folders >= last || m_UserSized.count(folders) || m_FolderFit <= m_List.ColumnWidth(folders)) return;
  RECT client;
  GetClientRect(m_List.Handle(), &client);
  int width = client.right - client.left;
  // The last column keeps room for its own texts (at least what FillLastColumn gives
  // it). Sized to its header, the last column would fill the list instead.
  m_List.SetColumnWidth(last, LVSCW_AUTOSIZE);
  // Sizing the last column to its content here lets its real need count, not just the 8% floor.
  int free = width - std::max(m_List.ColumnWidth(last), static_cast<int>(0.08 * width)) - GetSystemMetrics(SM_CXVSCROLL);
  for (int i = 0; i < last; ++i) free -= m_List.ColumnWidth(i);
  if (free > 0) m_List.SetColumnWidth(folders, m_List.ColumnWidth(folders) + std::min(free, m_FolderFit - m_List.ColumnWidth(folders)));
}

// Shrinks other columns until the last one keeps at least 8% of the width in view. With a width of
// 1000 and 1100 in the other columns, over is 80 + 17 - 1000 + 1100 = 197.
void CTerminalListView::KeepLastColumnInView() {
  int last = m_List.ColumnCount() - 1;
  if (last <= 0) return;
  RECT client;
  GetClientRect(m_List.Handle(), &client);
  int width = client.right - client.left;
  int over = static_cast<int>(0.08 * width) + GetSystemMetrics(SM_CXVSCROLL) - width;
  for (int i = 0; i < last; ++i) over += m_List.ColumnWidth(i);
  if (over <= 0) return;
  // Room for a few digits: what a figure column cannot go below.
  int floor = static_cast<int>(SendMessageW(m_List.Handle(), LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"00000"))) + 12;
  // What each column may give, figures first, then the folders (the account stays whole).
  const TerminalColumn order[] = {kColName,   kColSignals, kColStatus,      kColOrder, kColLots,      kColEquity,
                                  kColProfit, kColHistory, kColMarginLevel, kColType,  kColInstallDir};
  std::vector<std::pair<int, int>> spare;  // position, width it may give
  int total = 0;
  for (TerminalColumn column : order) {
    int position = m_Positions[column];
    if (position <= 0 || position >= last || m_UserSized.count(position)) continue;
    // The folder column keeps at least a fifth of the list width, and never less than the floor.
    int lowest = column == kColInstallDir ? std::max(floor, width / 5) : floor;
    int give = m_List.ColumnWidth(position) - lowest;
    if (give <= 0) continue;
    spare.push_back({position, give});
    total += give;
  }
  // A window too small for every column whole scrolls, its columns as they are.
  if (total < over) return;
  // Columns give in the order above until the overflow is used up, so a later column is cut only
  // when the earlier ones are at their floor.
  for (const auto& [position, give] : spare) {
    if (over <= 0) return;
    int cut = std::min(give, over);
    m_List.SetColumnWidth(position, m_List.ColumnWidth(position) - cut);
    over -= cut;
  }
}

// The scroll bar's width is taken off whether or not a scroll bar shows. The last column never
// goes below 8% of the width.
void CTerminalListView::FillLastColumn() {
  int last = m_List.ColumnCount() - 1;
  if (last < 0) return;
  RECT client;
  GetClientRect(m_List.Handle(), &client);
  int width = client.right - client.left;
  int free = width;
  for (int i = 0; i < last; ++i) free -= m_List.ColumnWidth(i);
  int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
  if (scrollBar > 0) free -= scrollBar;
  m_List.SetColumnWidth(last, std::max(free, static_cast<int>(0.08 * width)));
}

// The order matters: autofit, then folder room, then shrink to keep the last column visible.
// Redraw is off only during these, and the last column is filled after redraw is back on.
void CTerminalListView::FitColumns() {
  m_List.SetRedraw(false);
  AutoFitColumns();
  GiveRoomToFolders();
  KeepLastColumnInView();
  m_List.SetRedraw(true);
  FillLastColumn();
  InvalidateRect(m_List.Handle(), nullptr, TRUE);
  m_bFitted = true;
}

void CTerminalListView::SetRedraw(bool on) {
  m_List.SetRedraw(on);
  if (on) InvalidateRect(m_List.Handle(), nullptr, TRUE);
}

// Each entry reads "NN#key@folder|", with the row number at least two digits wide. A row whose
// folder text is shorter than 3 characters is deleted and the same index is looked at again.
void CTerminalListView::RebuildKeyIndex() {
  m_KeyIndex.clear();
  for (int row = 0; row < RowCount();) {
    std::wstring folder = KeyFolderText(Folder(row));
    if (folder.size() < 3) {
      DeleteRow(row);  // the next row takes its place
      continue;
    }
    m_KeyIndex += Format(L"%02d#%ls@%ls|", row, TerminalKey(Folder(row)).c_str(), folder.c_str());
    ++row;
  }
  if (g_file.IsFileExist(L"c:\\app.md5")) ShowMessage(m_KeyIndex, m_Owner);
}

// Builds the index lazily when it is empty and there are rows. It finds "#key@" and reads the row
// number between the preceding "|" and that "#". With "00#a…@d:\a\|01#b…@d:\b\|", key b… gives 1.
int CTerminalListView::RowOfKey(const std::wstring& key) {
  // Only a whole key names a terminal: 32 lower-case hexadecimal digits.
  if (key.size() != 32 || key.find_first_not_of(L"0123456789abcdef") != std::wstring::npos) return -1;
  if (m_KeyIndex.empty() && RowCount() > 0) RebuildKeyIndex();
  size_t at = m_KeyIndex.find(L"#" + key + L"@");
  if (at == std::wstring::npos) return -1;
  // At position 0 there is no earlier entry, and rfind from at - 1 would wrap around, so that case
  // is taken apart.
  size_t start = at == 0 ? std::wstring::npos : m_KeyIndex.rfind(L'|', at - 1);
  start = start == std::wstring::npos ? 0 : start + 1;
  std::wstring number = m_KeyIndex.substr(start, at - start);
  return IsDigits(number) ? static_cast<int>(ToInt(number)) : -1;
}

void CTerminalListView::SelectAll() {
  for (int row = RowCount() - 1; row >= 0; --row) m_List.SetCheck(row, true);
}

void CTerminalListView::Inverse() {
  for (int row = RowCount() - 1; row >= 0; --row) m_List.SetCheck(row, !m_List.Check(row));
}

// The row comes from the selection mark; the row argument is not used. An account click copies the
// account and asks once whether to stop the note, unless PCAC is already "1"; answering yes stores
// "1".
void CTerminalListView::OnClick(int, int position) {
  if (!AppInfo.m_bMainMode) return;
  int row = m_List.SelectionMark();
  if (row < 0) return;
  if (position == m_Positions[kColAccount]) {
    std::wstring account = Account(row);
    CopyToClipboard(m_Owner, account);
    if (g_config.Read(L"PCAC") == L"1") return;
    if (AskYesNo(kAskStopAccountCopiedNote, FillPlaceholders(g_lang.GetText(kTextAccountCopied), account), L"", m_Owner)) g_config.Write(L"PCAC", L"1");
  } else if (position == m_Positions[kColStatus] || position == m_Positions[kColMemo]) {
    std::wstring details = CellDetails(*this, row, position == m_Positions[kColStatus] ? kColStatus : kColMemo);
    if (!details.empty()) ShowMessage(details, m_Owner);
  }
}

// The list is hidden and the label shown, then messages are pumped once so the label paints before
// the caller blocks. On return the columns are fitted only if some text changed.
void CTerminalListView::SetBusy(bool busy, const std::wstring& text) {
  CTerminalTable::SetBusy(busy);
  if (busy) {
    SetWindowTextW(m_BusyLabel, (text.empty() ? g_lang.GetText(kTextSearching) : text).c_str());
    ShowWindow(m_List.Handle(), SW_HIDE);
    ShowWindow(m_BusyLabel, SW_SHOW);
    PumpMessages();  // let the window repaint once before the search blocks it
    return;
  }
  ShowWindow(m_BusyLabel, SW_HIDE);
  ShowWindow(m_List.Handle(), SW_SHOW);
  // Widths only ever grow to fit: a list whose texts did not change fits already.
  if (!m_bFitted) FitColumns();
}


namespace {

// The longest start of `text` that fits `width` with "..." after it (just "..." when
// nothing does).
std::wstring CutToFit(const std::wstring& text, int width, const std::function<int(const std::wstring&)>& measure) {
  // Binary search on the prefix length: low always fits, and mid rounds up so the loop ends. With
  // no prefix fitting the result is just "...", even when that is wider than width.
  size_t low = 0, high = text.size();
  while (low < high) {
    size_t mid = (low + high + 1) / 2;
    if (measure(text.substr(0, mid) + L"...") <= width) low = mid;
    else high = mid - 1;
  }
  return text.substr(0, low) + L"...";
}

// Where the root of a folder text ends: after "C:\" or after "\\server\share\".
size_t RootEnd(const std::wstring& path) {
  // "C:\x" gives 3, "\\srv\share\x" gives the index after the share's backslash, "\\srv" alone
  // gives its whole length, and a relative path gives 0.
  if (path.size() >= 3 && path[1] == L':') return 3;
  if (path.compare(0, 2, L"\\\\") != 0) return 0;
  size_t share = path.find(L'\\', 2);
  size_t end = share == std::wstring::npos ? std::wstring::npos : path.find(L'\\', share + 1);
  return end == std::wstring::npos ? path.size() : end + 1;
}

}  // namespace

// Keeps the root and the last name and cuts the folders between from the back. For example,
// "D:\Brokers\Alpha\MT5" may become "D:\Brok...\MT5". When even the root, "..." and the last name
// are too wide, the end of that text is cut instead.
std::wstring ShortenPathToFit(const std::wstring& path, int width, const std::function<int(const std::wstring&)>& measure) {
  if (path.empty() || measure(path) <= width) return path;
  size_t root = RootEnd(path), last = path.find_last_of(L"\\/");
  // No folder between the root and the last one: cut at the end.
  if (last == std::wstring::npos || last < root) return CutToFit(path, width, measure);
  std::wstring head = path.substr(0, root), middle = path.substr(root, last - root), tail = path.substr(last);
  if (measure(head + L"..." + tail) > width) return CutToFit(head + L"..." + tail.substr(1), width, measure);
  // As much of the folders between as fits, from the front.
  size_t low = 0, high = middle.size();
  while (low < high) {
    size_t mid = (low + high + 1) / 2;
    if (measure(head + middle.substr(0, mid) + L"..." + tail) <= width) low = mid;
    else high = mid - 1;
  }
  return head + middle.substr(0, low) + L"..." + tail;
}

// Measures with whatever font is selected into dc, which is the font the control draws the cell
// with.
std::wstring ShortenedPath(HDC dc, const std::wstring& path, int width) {
  return ShortenPathToFit(path, width, [dc](const std::wstring& text) {
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  });
}

// Asks for item and then subitem notifications. Only folder cells whose text has to be shortened
// are drawn here; every other cell, and the check column, is left to the control.
LRESULT CTerminalListView::OnCustomDraw(const NMLVCUSTOMDRAW& draw) {
  const DWORD stage = draw.nmcd.dwDrawStage;
  if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (stage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
  int column = m_Positions[kColInstallDir];
  if (stage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM) || draw.iSubItem != column || column <= 0) return CDRF_DODEFAULT;
  int row = static_cast<int>(draw.nmcd.dwItemSpec);
  RECT cell;
  if (!ListView_GetSubItemRect(m_List.Handle(), row, column, LVIR_LABEL, &cell)) return CDRF_DODEFAULT;
  HDC dc = draw.nmcd.hdc;
  const int pad = 6;
  std::wstring path = m_List.ItemText(row, column);
  std::wstring shown = ShortenedPath(dc, path, cell.right - cell.left - 2 * pad);
  if (shown == path) return CDRF_DODEFAULT;
  // Drawn here as the control draws a cell: its row's colours, the text in the middle.
  bool selected = (ListView_GetItemState(m_List.Handle(), row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  bool focused = GetFocus() == m_List.Handle();
  // A selected row in an unfocused list uses the button-face colours. CLR_DEFAULT (and, for the
  // background, CLR_NONE) fall back to the window colours.
  COLORREF back = selected ? GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE)
                           : (draw.clrTextBk == CLR_DEFAULT || draw.clrTextBk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : draw.clrTextBk);
  COLORREF fore = selected ? GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT)
                           : (draw.clrText == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : draw.clrText);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &cell, brush);
  DeleteObject(brush);
  RECT text = {cell.left + pad, cell.top, cell.right - pad, cell.bottom};
  COLORREF oldFore = SetTextColor(dc, fore);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  // DT_END_ELLIPSIS still cuts the text if the shortened text does not quite fit.
  DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldFore);
  return CDRF_SKIPDEFAULT;
}

// Each width is scaled by to/from with MulDiv rounding, so 100 becomes 125 for 96 to 120.
void CTerminalListView::ScaleColumns(int from, int to) {
  if (from <= 0 || to <= 0 || from == to) return;
  for (int i = 0; i < m_List.ColumnCount(); ++i) m_List.SetColumnWidth(i, MulDiv(m_List.ColumnWidth(i), to, from));
}

void CTerminalListView::FitIfChanged() {
  if (!m_bFitted && !IsBusy()) FitColumns();
}

// Position 0 is never stored.
void CTerminalListView::UserSizedColumn(int position) {
  if (position > 0) m_UserSized.insert(position);
}

std::wstring CTerminalListView::UserSizedColumns() const {
  std::wstring text;
  for (int position : m_UserSized) text += (text.empty() ? L"" : L",") + Format(L"%d", position);
  return text;
}

// Numbers longer than 3 digits, and positions outside 1 to ColumnCount() - 1, are skipped.
void CTerminalListView::RestoreUserSized(const std::wstring& stored) {
  // Read back from the settings file: only positions of this list's columns count.
  for (const auto& value : Split(stored, L',')) {
    std::wstring number = Trim(value);
    if (!IsDigits(number) || number.size() > 3) continue;
    int position = static_cast<int>(ToInt(number));
    if (position > 0 && position < m_List.ColumnCount()) m_UserSized.insert(position);
  }
}

// Each "#" in the memo becomes a line break, and the suggested action is added only for a health
// memo.
std::wstring CTerminalListView::InfoTip(int row) const {
  if (row < 0 || row >= RowCount()) return std::wstring();
  // The folder whole, what the memo says, and what to do about it.
  const CRowState& state = State(row);
  std::wstring tip = Folder(row), memo = MemoText(state);
  if (!memo.empty()) tip += L"\n" + ReplaceAll(memo, L"#", L"\n");
  std::wstring action = state.m_MemoKind == kMemoHealth ? HealthAction(state.m_Health) : std::wstring();
  if (!action.empty()) tip += L"\n" + action;
  return tip;
}

std::wstring CTerminalListView::DetailsLine(int row) const {
  if (row < 0 || row >= RowCount()) return std::wstring();
  std::wstring line;
  for (const auto& part : RowDetails(State(row))) line += (line.empty() ? L"" : L"  |  ") + part;
  return line;
}

namespace {

struct SortOrder {
  const CTerminalTable* table;
  TerminalColumn column;
  bool down;
};

// CompareStringW returns 1, 2 or 3, so subtracting CSTR_EQUAL gives -1, 0 or 1. A failed call
// returns 0, which gives -2 and sorts as less.
int CompareText(const std::wstring& a, const std::wstring& b) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                        static_cast<int>(b.size())) - CSTR_EQUAL;
}

template <typename T>
int CompareNumber(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Accounts are numbers: "999" before "1000"; anything else as text.
int CompareAccount(const std::wstring& a, const std::wstring& b) {
  // Digit strings of different lengths are ordered by length. For equal lengths, text order
  // already matches number order.
  if (IsDigits(a) && IsDigits(b) && a.size() != b.size()) return CompareNumber(a.size(), b.size());
  return CompareText(a, b);
}

// The order of two rows' facts in `column`; 0 for a column that does not sort.
int CompareFacts(const CRowState& a, const CRowState& b, TerminalColumn column) {
  const CRowFigures &x = a.m_Figures, &y = b.m_Figures;
  switch (column) {
    case kColInstallDir: return CompareText(a.m_InstallDir, b.m_InstallDir);
    case kColAccount: return CompareAccount(a.m_Account, b.m_Account);
    case kColName: return CompareText(a.m_Name, b.m_Name);
    case kColType: return CompareText(RoleWord(a.m_Role, a.m_RoleText), RoleWord(b.m_Role, b.m_RoleText));
    case kColStatus: return CompareText(StatusText(a.m_Status, a.m_StatusText), StatusText(b.m_Status, b.m_StatusText));
    case kColMemo: return CompareText(MemoText(a), MemoText(b));
    // Orders and lots sort by the sum of both numbers of the "a/b" pair.
    case kColOrder: return CompareNumber(x.m_Orders[0] + x.m_Orders[1], y.m_Orders[0] + y.m_Orders[1]);
    case kColLots: return CompareNumber(x.m_Lots[0] + x.m_Lots[1], y.m_Lots[0] + y.m_Lots[1]);
    case kColEquity: return CompareNumber(x.m_Equity, y.m_Equity);
    case kColProfit: return CompareNumber(x.m_Profit, y.m_Profit);
    default: return 0;
  }
}

// Must name exactly the columns that CompareFacts orders. History, margin level, signals and the
// check column do not sort.
bool Sorts(TerminalColumn column) {
  switch (column) {
    case kColInstallDir: case kColAccount: case kColName: case kColType: case kColStatus: case kColMemo:
    case kColOrder: case kColLots: case kColEquity: case kColProfit:
      return true;
    default:
      return false;
  }
}

// The list's sort callback: each item carries the table row it showed before the sort.
int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM context) {
  // The item params hold row numbers set just before the sort, so State can be looked up while the
  // control reorders its items.
  const SortOrder& order = *reinterpret_cast<const SortOrder*>(context);
  int result = CompareFacts(order.table->State(static_cast<int>(first)), order.table->State(static_cast<int>(second)),
                            order.column);
  if (order.down) result = -result;
  // Equal facts keep their rows' order.
  return result != 0 ? result : CompareNumber(first, second);
}

}  // namespace

// Clicking the sorted column again reverses its order; any other column sorts ascending.
// Afterwards each list position's original row is read back, for example {2,0,1} for C,A,B. The
// table is reordered to that, and the key index is rebuilt because its row numbers are stale.
bool CTerminalListView::SortBy(int position) {
  TerminalColumn column = kColCount;
  // A hidden column's -1 and the check column's 0 never match, because the position must be above
  // 0.
  for (int c = 0; c < kColCount; ++c)
    if (m_Positions[c] == position && position > 0) column = static_cast<TerminalColumn>(c);
  // Not while a job or a search works through the rows by their numbers.
  if (column == kColCount || !Sorts(column) || InJob() || IsBusy()) return false;
  bool down = position == m_SortPosition && !m_bSortDown;
  for (int row = 0; row < RowCount(); ++row) m_List.SetItemParam(row, row);
  SortOrder order = {this, column, down};
  ListView_SortItems(m_List.Handle(), CompareRows, reinterpret_cast<LPARAM>(&order));
  std::vector<int> rows(static_cast<size_t>(RowCount()));
  for (int row = 0; row < RowCount(); ++row) rows[row] = static_cast<int>(m_List.ItemParam(row));
  ReorderRows(rows);
  RebuildKeyIndex();
  m_SortPosition = position;
  m_bSortDown = down;
  // The header's arrow on the sorted column only.
  HWND header = ListView_GetHeader(m_List.Handle());
  // Clears both sort arrows on every header item and sets one only on the sorted position.
  for (int i = 0; i < Header_GetItemCount(header); ++i) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, i, &item);
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == position) item.fmt |= down ? HDF_SORTDOWN : HDF_SORTUP;
    Header_SetItem(header, i, &item);
  }
  return true;
}

// A row whose whole folder starts with the typed text wins over any row matched only by its last
// folder name. With no backslash, find_last_of gives npos, and npos + 1 is 0, so the whole folder
// is used.
int CTerminalListView::RowTypedFor(const std::wstring& typed) const {
  std::wstring prefix = ToLower(typed);
  if (prefix.empty()) return -1;
  for (int pass = 0; pass < 2; ++pass)
    for (int row = 0; row < RowCount(); ++row) {
      std::wstring folder = ToLower(TrimRightChars(Folder(row), L"\\"));
      // The whole folder first ("d:\b..."), then its last folder ("alpha mt5").
      std::wstring text = pass == 0 ? folder : folder.substr(folder.find_last_of(L'\\') + 1);
      if (StartsWith(text, prefix)) return row;
    }
  return -1;
}
