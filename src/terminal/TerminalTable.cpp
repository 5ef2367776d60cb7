/*
 * Holds the terminal rows as a vector of facts plus a tick, checking the index on every access.
 * Out-of-range reads return a shared empty state and out-of-range writes do nothing. Each setter
 * that changes a shown fact calls ShowFact, which a view overrides to repaint one cell, so the
 * table also works with no view.
 */
#include "terminal/TerminalTable.h"

#include "util/StepClock.h"
#include "util/Text.h"

namespace {
// Returned by reference for rows out of range, so it lives at namespace scope.
const CRowState kNoState;
}  // namespace

int CTerminalTable::AddRow(const TerminalRecord& record) {
  Row row;
  row.m_bChecked = record.m_bChecked;
  CRowState& state = row.m_State;
  state.m_InstallDir = record.m_InstallDir;
  state.m_Account = record.m_Account;
  state.m_Name = record.m_Extra;
  state.m_Role = record.m_Role;
  // Only kRoleOther carries a role text.
  state.m_RoleText = record.m_Role == kRoleOther ? record.m_RoleText : std::wstring();
  m_Rows.push_back(std::move(row));
  // The base table never refuses a row; its index is the last one.
  return RowCount() - 1;
}

void CTerminalTable::DeleteRow(int row) {
  if (row >= 0 && row < RowCount()) m_Rows.erase(m_Rows.begin() + row);
}

void CTerminalTable::DeleteAllRows() { m_Rows.clear(); }

void CTerminalTable::ReorderRows(const std::vector<int>& order) {
  // With three rows, {2,0,1} puts old row 2 first; {0,0,1} or a wrong length is rejected before
  // any row moves.
  if (order.size() != m_Rows.size()) return;
  std::vector<bool> seen(m_Rows.size(), false);
  for (int row : order) {
    if (row < 0 || row >= RowCount() || seen[row]) return;
    seen[row] = true;
  }
  std::vector<Row> rows;
  rows.reserve(m_Rows.size());
  for (int row : order) rows.push_back(std::move(m_Rows[row]));
  m_Rows = std::move(rows);
}

const CRowState& CTerminalTable::State(int row) const {
  return row >= 0 && row < RowCount() ? m_Rows[row].m_State : kNoState;
}

CRowState* CTerminalTable::ReportState(int row) {
  return row >= 0 && row < RowCount() ? &m_Rows[row].m_State : nullptr;
}

void CTerminalTable::SetRole(int row, TerminalRole role, const std::wstring& text) {
  CStepTime clock(kStepRows);
  CRowState* state = ReportState(row);
  if (!state) return;
  state->m_Role = role;
  state->m_RoleText = role == kRoleOther ? text : std::wstring();
  ShowFact(row, kColType);
}

void CTerminalTable::SetStatus(int row, RowStatus status, const std::wstring& text) {
  CStepTime clock(kStepRows);
  CRowState* state = ReportState(row);
  if (!state) return;
  state->m_Status = status;
  // m_ReportedStatus follows only statuses below kStatusInstalled, so an install status leaves it
  // as it was.
  state->m_StatusText = status == kStatusReported ? text : std::wstring();
  if (status < kStatusInstalled) state->m_ReportedStatus = status;
  ShowFact(row, kColStatus);
}

void CTerminalTable::SetMemo(int row, MemoKind kind, const std::wstring& text) {
  CStepTime clock(kStepRows);
  CRowState* state = ReportState(row);
  if (!state) return;
  state->m_MemoKind = kind;
  state->m_Memo = text;
  // A memo replaces whatever health or install outcome the cell showed.
  state->m_Health = TerminalHealth();
  state->m_Installed = CJobOutcome();
  ShowFact(row, kColMemo);
}

void CTerminalTable::SetInstalled(int row, const CJobOutcome& outcome, const std::wstring& text) {
  // The outcome is set after SetMemo, which clears it.
  SetMemo(row, kMemoDone, text);
  if (CRowState* state = ReportState(row)) state->m_Installed = outcome;
}

void CTerminalTable::SetHealth(int row, const TerminalHealth& health) {
  CRowState* state = ReportState(row);
  if (!state) return;
  state->m_MemoKind = kMemoHealth;
  state->m_Memo.clear();
  state->m_Health = health;
  ShowFact(row, kColMemo);
}

void CTerminalTable::ClearFigures(int row) {
  if (CRowState* state = ReportState(row)) state->m_Figures = CRowFigures();
}

void CTerminalTable::SetAccount(int row, const std::wstring& account) {
  CRowState* state = ReportState(row);
  // Unchanged values repaint nothing.
  if (!state || state->m_Account == account) return;
  state->m_Account = account;
  ShowFact(row, kColAccount);
}

void CTerminalTable::SetName(int row, const std::wstring& name) {
  CRowState* state = ReportState(row);
  if (!state || state->m_Name == name) return;
  state->m_Name = name;
  ShowFact(row, kColName);
}

HWND CTerminalTable::ReportedWindow(int row) const {
  HWND window = State(row).m_TermWindow;
  // A window that has since closed reads as null.
  return window && IsWindow(window) ? window : nullptr;
}

bool CTerminalTable::IsChecked(int row) const { return row >= 0 && row < RowCount() && m_Rows[row].m_bChecked; }

void CTerminalTable::SetChecked(int row, bool checked) {
  if (row >= 0 && row < RowCount()) m_Rows[row].m_bChecked = checked;
}

void CTerminalTable::ApplyColumnWidths(const std::wstring& stored) {
  m_Widths.clear();
  for (const auto& width : Split(stored, L',')) {
    // Only values above zero are kept: "120, 0,80" gives {120, 80}.
    long value = ToInt(Trim(width));
    if (value > 0) m_Widths.push_back(static_cast<int>(value));
  }
}
