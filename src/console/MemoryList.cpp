/*
 * Keeps the terminal rows in memory for the command line, each as a check flag and one text cell
 * per column. The per-row state of the ITerminalList base is kept at the same indexes as m_Rows
 * through InsertState, EraseState and ClearStates. Columns the edition hides read as empty and
 * ignore writes.
 */
#include "console/MemoryList.h"

#include "app/AppInfo.h"
#include "util/Text.h"

// Read once at construction, so a later change of AppInfo's edition does not reach an existing
// list.
CMemoryList::CMemoryList() : m_bExtras(AppInfo.m_bMainMode && AppInfo.m_bMainExtras) {}

bool CMemoryList::Shown(TerminalColumn column) const {
  // The EAs' figures, the name and the status are columns of the main edition only.
  switch (column) {
    case kColCheck:
    case kColInstallDir:
    case kColAccount:
    case kColType:
    case kColMemo:
      return true;
    default:
      return m_bExtras;
  }
}

int CMemoryList::AddRow(const TerminalRecord& record) {
  m_Rows.emplace_back();
  int row = RowCount() - 1;
  // The row is appended first, so the state goes in at the same index.
  InsertState(row, record);
  m_Rows[row].m_bChecked = record.m_bChecked;
  SetCell(row, kColInstallDir, record.m_InstallDir);
  SetCell(row, kColAccount, record.m_Account);
  // Dropped without the extras, since Shown rejects kColName.
  SetCell(row, kColName, record.m_Extra);
  SetCell(row, kColType, RoleWord(record.m_Role, record.m_RoleText));
  return row;
}

void CMemoryList::DeleteRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  m_Rows.erase(m_Rows.begin() + row);
  EraseState(row);
}

std::wstring CMemoryList::GetCell(int row, TerminalColumn column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= kColCount || !Shown(column)) return std::wstring();
  return m_Rows[row].m_Cells[column];
}

void CMemoryList::SetCell(int row, TerminalColumn column, const std::wstring& text) {
  // The check column never takes text: its value lives in m_bChecked.
  if (row < 0 || row >= RowCount() || column <= kColCheck || column >= kColCount || !Shown(column)) return;
  m_Rows[row].m_Cells[column] = text;
}

bool CMemoryList::IsChecked(int row) const { return row >= 0 && row < RowCount() && m_Rows[row].m_bChecked; }

void CMemoryList::SetChecked(int row, bool checked) {
  if (row >= 0 && row < RowCount()) m_Rows[row].m_bChecked = checked;
}

void CMemoryList::ApplyColumnWidths(const std::wstring& stored) {
  m_Widths.clear();
  for (const auto& width : Split(stored, L',')) {
    // Entries that are not positive are dropped: "120, 0,80" gives {120, 80}.
    long value = ToInt(Trim(width));
    if (value > 0) m_Widths.push_back(static_cast<int>(value));
  }
}
