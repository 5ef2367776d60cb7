// CListCtrl: a thin wrapper over a list-view control (not owned).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <string>

class CListCtrl {
 public:
  void Attach(HWND wnd) { m_Wnd = wnd; }
  HWND Handle() const { return m_Wnd; }

  void SetExtendedStyle(DWORD style) { ListView_SetExtendedListViewStyle(m_Wnd, style); }
  int ColumnCount() const;
  // Appends a left-aligned column; width -1 leaves the control's default. Its position.
  int InsertColumn(int position, const std::wstring& header, int width = -1);
  void DeleteColumn(int position) { ListView_DeleteColumn(m_Wnd, position); }
  int ColumnWidth(int position) const { return ListView_GetColumnWidth(m_Wnd, position); }
  void SetColumnWidth(int position, int width) { ListView_SetColumnWidth(m_Wnd, position, width); }

  int ItemCount() const { return ListView_GetItemCount(m_Wnd); }
  // Appends a row with the first cell's text; its index, or -1.
  int AppendItem(const std::wstring& text);
  // False when there is no such row.
  bool DeleteItem(int row) { return ListView_DeleteItem(m_Wnd, row) != FALSE; }
  void DeleteAllItems() { ListView_DeleteAllItems(m_Wnd); }
  std::wstring ItemText(int row, int position) const;
  void SetItemText(int row, int position, const std::wstring& text);
  bool Check(int row) const { return ListView_GetCheckState(m_Wnd, row) != FALSE; }
  void SetCheck(int row, bool checked) { ListView_SetCheckState(m_Wnd, row, checked ? TRUE : FALSE); }
  int SelectionMark() const { return ListView_GetSelectionMark(m_Wnd); }
  int SelectedItem() const { return ListView_GetNextItem(m_Wnd, -1, LVNI_SELECTED); }
  void Select(int row);
  void SetRedraw(bool on) { SendMessageW(m_Wnd, WM_SETREDRAW, on ? TRUE : FALSE, 0); }
  // The value kept with an item (its LPARAM).
  LPARAM ItemParam(int row) const;
  void SetItemParam(int row, LPARAM param);

 private:
  HWND m_Wnd = nullptr;
};
