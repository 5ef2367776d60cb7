// The main window's terminal list: columns by mode with their logical
// positions, widths (auto-fit, last-column fill, "COLW"), the key index that ties
// rows to terminal keys, Select All / Inverse, and the account-cell click.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "terminal/TerminalTable.h"
#include "ui/ListCtrl.h"

// The terminal key: MD5 of the folder (one trailing backslash, lower case, ANSI
// code page, with its terminating zero) as 32 lower-case hex characters.
std::wstring TerminalKey(const std::wstring& installDir);
// The folder text the key is taken of: trailing backslashes folded into one, lower case.
std::wstring KeyFolderText(const std::wstring& installDir);

// `path` as it fits in `width` pixels of the font selected into `dc`: whole when it
// fits, else shortened in the middle ("D:\Brokers\...\MT4 One"), keeping the drive and
// the last folder, where folders of one broker differ.
std::wstring ShortenedPath(HDC dc, const std::wstring& path, int width);
// The same with `measure` giving a text's width: as much of the folders between the
// root and the last folder as fits, from the front; a last folder wider than the
// room is cut at its end, after the root.
std::wstring ShortenPathToFit(const std::wstring& path, int width, const std::function<int(const std::wstring&)>& measure);

class CTerminalListView : public CTerminalTable {
 public:
  // The list control and the label that shows the busy text over it.
  void Attach(HWND owner, HWND list, HWND busyLabel);
  // Builds the columns of the current mode and applies the stored widths.
  // `checkWidth`: the tick column's width at the window's DPI.
  void CreateColumns(const std::wstring& storedWidths, int checkWidth = 30);
  // Every column's width times `to` / `from` (the window moved to a screen of another scale).
  void ScaleColumns(int from, int to);
  // The position of a logical column, or -1 when it is not shown.
  int Position(TerminalColumn column) const { return m_Positions[column]; }
  CListCtrl& Control() { return m_List; }

  void SelectAll();
  void Inverse();
  // The click on a cell (main-program mode: the account is copied).
  void OnClick(int row, int position);
  // The row of a terminal key, or -1.
  int RowOfKey(const std::wstring& key);
  const std::wstring& KeyIndex() const { return m_KeyIndex; }
  // The list's custom draw: a folder that does not fit its cell is drawn shortened
  // in the middle. The answer for the control.
  LRESULT OnCustomDraw(const NMLVCUSTOMDRAW& draw);
  // Fits the columns again when a text changed since the last fit (reports change
  // the figures all the time); columns the user sized keep their width.
  void FitIfChanged();
  // The user dragged or double-clicked the divider after column `position`.
  void UserSizedColumn(int position);
  // The tooltip of a row: its whole folder, and its whole memo when it has one.
  std::wstring InfoTip(int row) const;
  // The details line's text for `row`: every fact RowDetails names, on one line;
  // empty for no row.
  std::wstring DetailsLine(int row) const;
  // A click on a column's header: the rows sorted by that column's facts (the
  // folder, account, type, status, memo and the figures), in reverse order on a
  // second click; ticks and selection go with their rows. False for a column that
  // does not sort.
  bool SortBy(int position);
  // The first row whose folder, or its last folder, begins with `typed` (case aside); -1.
  int RowTypedFor(const std::wstring& typed) const;
  std::wstring UserSizedColumns() const override;
  void RestoreUserSized(const std::wstring& stored) override;

  // The cell as shown.
  std::wstring GetCell(int row, TerminalColumn column) const;
  // Cells that render no fact of the table: the EAs' figures and signals.
  void SetCell(int row, TerminalColumn column, const std::wstring& text);
  // Shows a role in the type cell without making it the row's (what an unconfirmed report says).
  void ShowRole(int row, TerminalRole role, const std::wstring& text);

  // CTerminalTable
  int AddRow(const TerminalRecord& record) override;
  void DeleteRow(int row) override;
  void DeleteAllRows() override;
  void ClearFigures(int row) override;
  bool IsChecked(int row) const override { return m_List.Check(row); }
  void SetChecked(int row, bool checked) override { m_List.SetCheck(row, checked); }
  int SelectedRow() const override { return m_List.SelectedItem(); }
  std::vector<int> ColumnWidths() const override;
  void ApplyColumnWidths(const std::wstring& stored) override;
  void FitColumns() override;
  void SetRedraw(bool on) override;
  void RebuildKeyIndex() override;
  void SetBusy(bool busy, const std::wstring& text = std::wstring()) override;
  HWND OwnerWindow() const override { return m_Owner; }

 protected:
  void ShowFact(int row, TerminalColumn column) override;

 private:
  void AutoFitColumns();
  // Widens the folder column towards its texts with the room the others leave.
  void GiveRoomToFolders();
  // The last column (the memo) stays in view: when the columns before it leave it
  // less than its share, the figures' columns give up width first, then the
  // folders', each down to a floor; a column the user sized keeps its width.
  void KeepLastColumnInView();
  void FillLastColumn();

  HWND m_Owner = nullptr;
  HWND m_BusyLabel = nullptr;
  CListCtrl m_List;
  int m_Positions[kColCount] = {};
  std::wstring m_KeyIndex;
  int m_FolderFit = 0;
  int m_SortPosition = -1;  // the column the rows were last sorted by, and how
  bool m_bSortDown = false;
  std::set<int> m_UserSized;  // positions of the columns the user sized  // the width the folder column's texts ask for
  bool m_bFitted = false;  // the widths fit the texts: nothing added or changed since the last fit
};
