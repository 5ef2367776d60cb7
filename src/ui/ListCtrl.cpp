/*
 * Implements the out-of-line members of CListCtrl by filling LVCOLUMNW or LVITEMW structures and
 * sending the list-view messages to the attached window. The wrapper holds only the handle, so
 * Attach must come before any other call, and each call reads or changes the control's current
 * state. Text goes in as a pointer into the caller's string, which lasts only for the send.
 */
#include "ui/ListCtrl.h"

#include <vector>

int CListCtrl::ColumnCount() const {
  HWND header = ListView_GetHeader(m_Wnd);
  return header ? Header_GetItemCount(header) : 0;
}

int CListCtrl::InsertColumn(int position, const std::wstring& header, int width) {
  LVCOLUMNW column = {};
  // Without LVCF_WIDTH the control ignores cx, so the default width of -1 never reaches it.
  column.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0);
  column.fmt = LVCFMT_LEFT;
  column.pszText = const_cast<wchar_t*>(header.c_str());
  column.cx = width;
  return static_cast<int>(SendMessageW(m_Wnd, LVM_INSERTCOLUMNW, position, reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::AppendItem(const std::wstring& text) {
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  // An index equal to the row count places the new row after the last one.
  item.iItem = ItemCount();
  item.pszText = const_cast<wchar_t*>(text.c_str());
  return static_cast<int>(SendMessageW(m_Wnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

std::wstring CListCtrl::ItemText(int row, int position) const {
  // A negative column gives an empty text without asking the control.
  if (position < 0) return std::wstring();
  // Grow the buffer until the text fits: cells may hold long memo texts.
  for (size_t size = 512;; size *= 4) {
    std::vector<wchar_t> buffer(size, L'\0');
    LVITEMW item = {};
    item.iSubItem = position;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(size);
    LRESULT n = SendMessageW(m_Wnd, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    // A result that fills the buffer up to its terminator may be cut, so the loop retries larger.
    // For example, 600 characters give 511 at size 512, then 600 at 2048, which is returned. Once
    // the size passes 1<<20 (2097152) the text is returned as it came, even if cut.
    if (static_cast<size_t>(n) + 1 < size || size >= (1u << 20)) return std::wstring(buffer.data(), n);
  }
}

void CListCtrl::SetItemText(int row, int position, const std::wstring& text) {
  if (position < 0) return;
  LVITEMW item = {};
  item.iSubItem = position;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(m_Wnd, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

void CListCtrl::Select(int row) {
  ListView_SetItemState(m_Wnd, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetSelectionMark(m_Wnd, row);
}

LPARAM CListCtrl::ItemParam(int row) const {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  // Gives -1 when the control cannot read the row, such as an index out of range.
  return ListView_GetItem(m_Wnd, &item) ? item.lParam : -1;
}

void CListCtrl::SetItemParam(int row, LPARAM param) {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = param;
  ListView_SetItem(m_Wnd, &item);
}
