/*
 * Keeps each row's facts (folder, account, name, role, status, memo, figures) in m_States, in step
 * with the rows, and each setter stores the fact before writing its rendered cell through SetCell.
 * Every accessor checks the row index: an out-of-range read gets a shared empty state and a write
 * does nothing. Lists call InsertState and EraseState as they add and delete rows, so that entry i
 * always describes row i.
 */
#include "terminal/TerminalRows.h"

#include "util/StepClock.h"

namespace {
// The empty state that State returns for a row out of range; nothing writes to it.
const CRowState kNoState;
// The cells ClearFigures empties, in column order.
const TerminalColumn kFigureColumns[] = {kColOrder, kColLots, kColEquity, kColProfit, kColHistory, kColMarginLevel};
}  // namespace

const CRowState& ITerminalList::State(int row) const {
  return row >= 0 && static_cast<size_t>(row) < m_States.size() ? m_States[row] : kNoState;
}

CRowState* ITerminalList::ReportState(int row) {
  return row >= 0 && static_cast<size_t>(row) < m_States.size() ? &m_States[row] : nullptr;
}

void ITerminalList::SetRole(int row, TerminalRole role, const std::wstring& text) {
  CStepTime clock(kStepRows);
  CRowState* state = ReportState(row);
  if (!state) return;
  state->m_Role = role;
  // Free text is kept only for kRoleOther; the other roles render from the enum alone, so no stale
  // text lingers.
  state->m_RoleText = role == kRoleOther ? text : std::wstring();
  SetCell(row, kColType, RoleWord(role, state->m_RoleText));
}

void ITerminalList::ShowRole(int row, TerminalRole role, const std::wstring& text) {
  if (ReportState(row)) SetCell(row, kColType, RoleWord(role, text));
}

void ITerminalList::SetStatus(int row, RowStatus status, const std::wstring& text) {
  CStepTime clock(kStepRows);
  CRowState* state = ReportState(row);
  if (!state) return;
  state->m_Status = status;
  state->m_StatusText = status == kStatusReported ? text : std::wstring();
  SetCell(row, kColStatus, StatusText(status, state->m_StatusText));
}

void ITerminalList::SetMemo(int row, MemoKind kind, const std::wstring& text) {
  CStepTime clock(kStepRows);
  CRowState* state = ReportState(row);
  if (!state) return;
  state->m_MemoKind = kind;
  state->m_Memo = text;
  // A health action belongs only to a health memo; writing any other kind of memo drops it.
  if (kind != kMemoHealth) state->m_HealthAction.clear();
  SetCell(row, kColMemo, text);
}

void ITerminalList::ClearFigures(int row) {
  CRowState* state = ReportState(row);
  if (!state) return;
  state->m_Figures = CRowFigures();
  for (TerminalColumn column : kFigureColumns) SetCell(row, column, L"");
}

void ITerminalList::SetAccount(int row, const std::wstring& account) {
  // An unchanged account returns early and writes no cell, so a repeated report leaves the cell as
  // it is.
  if (row < 0 || static_cast<size_t>(row) >= m_States.size() || m_States[row].m_Account == account) return;
  m_States[row].m_Account = account;
  SetCell(row, kColAccount, account);
}

void ITerminalList::SetName(int row, const std::wstring& name) {
  if (row < 0 || static_cast<size_t>(row) >= m_States.size() || m_States[row].m_Name == name) return;
  m_States[row].m_Name = name;
  SetCell(row, kColName, name);
}

HWND ITerminalList::ReportedWindow(int row) const {
  HWND window = State(row).m_TermWindow;
  // A stored handle can outlive its window; IsWindow turns a closed one into null.
  return window && IsWindow(window) ? window : nullptr;
}

void ITerminalList::InsertState(int row, const TerminalRecord& record) {
  // Unlike the other checks, row may equal the size, which appends.
  if (row < 0 || static_cast<size_t>(row) > m_States.size()) return;
  CRowState state;
  state.m_InstallDir = record.m_InstallDir;
  state.m_Account = record.m_Account;
  state.m_Name = record.m_Extra;
  state.m_Role = record.m_Role;
  state.m_RoleText = record.m_Role == kRoleOther ? record.m_RoleText : std::wstring();
  m_States.insert(m_States.begin() + row, state);
}

void ITerminalList::EraseState(int row) {
  if (row >= 0 && static_cast<size_t>(row) < m_States.size()) m_States.erase(m_States.begin() + row);
}
