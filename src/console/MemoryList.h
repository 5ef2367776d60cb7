// CMemoryList: the terminal list without a window, for the command line. It
// shows the columns the main window would show in the current edition, keeps
// the stored column widths as they are, and is never busy.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "terminal/TerminalRows.h"

class CMemoryList : public ITerminalList {
 public:
  CMemoryList();

  int RowCount() const override { return static_cast<int>(m_Rows.size()); }
  int AddRow(const TerminalRecord& record) override;
  void DeleteRow(int row) override;
  void DeleteAllRows() override {
    m_Rows.clear();
    ClearStates();
  }
  std::wstring GetCell(int row, TerminalColumn column) const override;
  void SetCell(int row, TerminalColumn column, const std::wstring& text) override;
  bool IsChecked(int row) const override;
  void SetChecked(int row, bool checked) override;
  int SelectedRow() const override { return -1; }
  std::vector<int> ColumnWidths() const override { return m_Widths; }
  void ApplyColumnWidths(const std::wstring& stored) override;
  void FitColumns() override {}
  void SetRedraw(bool) override {}
  void RebuildKeyIndex() override {}
  void SetBusy(bool, const std::wstring& = std::wstring()) override {}
  bool IsBusy() const override { return false; }
  HWND OwnerWindow() const override { return nullptr; }

 private:
  struct Row {
    bool m_bChecked = false;
    std::array<std::wstring, kColCount> m_Cells;
  };
  bool Shown(TerminalColumn column) const;

  std::vector<Row> m_Rows;
  std::vector<int> m_Widths;
  bool m_bExtras;
};
