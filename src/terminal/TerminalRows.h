// What the terminal list store needs of the main window's list: rows, cells by
// logical column, the facts each row stands for, check marks, the busy state,
// and the column widths.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "terminal/JobOutcome.h"
#include "terminal/RowState.h"
#include "terminal/TerminalRecord.h"
#include "util/JobLock.h"
#include "util/UndoScope.h"

// The list's logical columns, in insertion order. Which are shown depends on the
// mode; a cell of a column that is not shown reads as empty and ignores writes.
enum TerminalColumn {
  kColCheck,
  kColInstallDir,
  kColAccount,
  kColName,
  kColType,
  kColSignals,
  kColStatus,
  kColOrder,
  kColLots,
  kColEquity,
  kColProfit,
  kColHistory,
  kColMarginLevel,
  kColMemo,
  kColCount
};

class ITerminalList {
 public:
  virtual ~ITerminalList() = default;
  virtual int RowCount() const = 0;
  // Appends a row with the record's cells; its index.
  virtual int AddRow(const TerminalRecord& record) = 0;
  virtual void DeleteRow(int row) = 0;
  virtual void DeleteAllRows() = 0;
  // The cells as shown, for the views that render them (the figures, the signals).
  // Folder, account, name, type, status and memo render the row's facts: read them
  // through Folder, Account and State, set them through SetAccount, SetName,
  // SetRole, SetStatus and SetMemo.
  virtual std::wstring GetCell(int row, TerminalColumn column) const = 0;
  virtual void SetCell(int row, TerminalColumn column, const std::wstring& text) = 0;

  // The row's facts; a row out of range reads as an empty state.
  const CRowState& State(int row) const;
  // The terminal's folder and account (empty for a row out of range).
  const std::wstring& Folder(int row) const { return State(row).m_InstallDir; }
  const std::wstring& Account(int row) const { return State(row).m_Account; }
  void SetAccount(int row, const std::wstring& account);
  void SetName(int row, const std::wstring& name);
  // For the fields of the EA's last report (time, windows, figures), which the
  // status feed keeps; null for a row out of range.
  CRowState* ReportState(int row);
  void SetRole(int row, TerminalRole role, const std::wstring& text = std::wstring());
  // Shows a role in the type cell without making it the row's (what an unconfirmed report says).
  void ShowRole(int row, TerminalRole role, const std::wstring& text);
  void SetStatus(int row, RowStatus status, const std::wstring& text = std::wstring());
  void SetMemo(int row, MemoKind kind, const std::wstring& text);
  // Empties the figure cells (orders, lots, equity, profit, history, margin level) and the figures.
  void ClearFigures(int row);
  // The terminal's main window as its EA last reported it (main-program mode); null when none.
  HWND ReportedWindow(int row) const;
  virtual bool IsChecked(int row) const = 0;
  virtual void SetChecked(int row, bool checked) = 0;
  // The selected row, or -1.
  virtual int SelectedRow() const = 0;
  // Widths of all shown columns, in position order.
  virtual std::vector<int> ColumnWidths() const = 0;
  // Sets the widths from a "COLW" text (position order; bad values are skipped).
  virtual void ApplyColumnWidths(const std::wstring& stored) = 0;
  virtual void FitColumns() = 0;
  // Stops painting while many rows are added (false); true paints the list once.
  virtual void SetRedraw(bool on) = 0;
  virtual void RebuildKeyIndex() = 0;
  // A long action runs (a search, a duplication): the list is hidden behind `text`
  // (UI text 55, "Searching...", when empty).
  virtual void SetBusy(bool busy, const std::wstring& text = std::wstring()) = 0;
  virtual bool IsBusy() const = 0;
  // The window that owns the message boxes.
  virtual HWND OwnerWindow() const = 0;

  // A job (install, uninstall, update, removal) works through the rows and lets
  // messages through between them: commands that would change the rows wait.
  bool InJob() const { return m_Jobs > 0; }

  // The stored records of terminals on a drive that is not there now: not shown,
  // saved back as they were.
  std::vector<std::wstring>& AbsentRecords() { return m_AbsentRecords; }
  // The stored list as this list last read or wrote it, record text by folder key:
  // what a save compares with, so that rows another program of ours added or
  // changed meanwhile are kept.
  std::vector<std::wstring>& StoredBase() { return m_StoredBase; }

 protected:
  // Kept in step with the rows by each list: a state per row, in row order.
  void InsertState(int row, const TerminalRecord& record);
  void EraseState(int row);
  void ClearStates() { m_States.clear(); }

 private:
  friend class CListJob;
  std::vector<CRowState> m_States;
  std::vector<std::wstring> m_AbsentRecords;
  std::vector<std::wstring> m_StoredBase;
  int m_Jobs = 0;
};

// Marks a job on the list for its lifetime, and holds the job lock that keeps
// other programs of ours off the terminals meanwhile. Every job that changes a
// terminal enters through one: it waits up to 2 s for another program's job, and
// once it holds the lock finishes what a program ended midway left in the list's
// terminals (a refused journal is logged and said in its terminals' memo cells).
// Refused: the lock could not be had, and the job must not touch a terminal.
class CListJob {
 public:
  explicit CListJob(ITerminalList& list);
  ~CListJob() { --m_List.m_Jobs; }
  CListJob(const CListJob&) = delete;
  CListJob& operator=(const CListJob&) = delete;
  bool Refused() const { return !m_Lock.Held(); }
  // Why it was refused: kReasonBusy or kReasonLockUnavailable.
  JobReason RefusalReason() const { return m_Refusal; }
  // The journals finished or refused on the way in.
  const JournalRecovery& Recovery() const { return m_Recovery; }

 private:
  ITerminalList& m_List;
  CJobLockHold m_Lock;
  JobReason m_Refusal = kReasonNone;
  JournalRecovery m_Recovery;
};

// Finishes the journals of programs of ours ended midway, replaying only those
// whose folders are the list's terminals (their installation or data folders);
// each refused journal is logged and said in the memo of the rows it names. Does
// nothing in a dry run. Called with the job lock held.
JournalRecovery FinishInterruptedJobs(ITerminalList& list);
// The journal's fault as a stable word ("other-owner", "path-outside", ...).
const wchar_t* JournalFaultCode(JournalFault fault);

// What a job on one row (an install, an uninstall, an update) came to.
struct RowOutcome {
  int m_Row;
  CJobOutcome m_Outcome;
};

// Every row failed for `reason`: what a job refused at its door returns.
inline std::vector<RowOutcome> RefusedRows(const std::vector<int>& rows, JobReason reason) {
  std::vector<RowOutcome> outcomes;
  for (int row : rows) outcomes.push_back({row, FailedOutcome(reason)});
  return outcomes;
}

// The rows a button acts on: the checked rows, else the selected one; empty when neither.
inline std::vector<int> CheckedOrSelectedRows(const ITerminalList& list) {
  std::vector<int> rows;
  for (int row = 0; row < list.RowCount(); ++row)
    if (list.IsChecked(row)) rows.push_back(row);
  if (rows.empty() && list.SelectedRow() >= 0) rows.push_back(list.SelectedRow());
  return rows;
}
