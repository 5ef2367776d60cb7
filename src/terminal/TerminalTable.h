// The table of terminals the program works on, and the job door (CListJob).
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "terminal/JobOutcome.h"
#include "terminal/JournalHealth.h"
#include "terminal/RowState.h"
#include "terminal/TerminalRecord.h"
#include "util/JobLock.h"
#include "util/UndoScope.h"

// The list's logical columns, in insertion order. Which are shown depends on the
// mode.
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

// The program's terminals, one row per folder: each row's facts (CRowState),
// its tick, the stored records it does not show, and the stored list it was
// read from. The window's list view derives from it and renders each fact as it
// changes (ShowFact); the command line uses it as it is, with no view.
class CTerminalTable {
 public:
  virtual ~CTerminalTable() = default;
  int RowCount() const { return static_cast<int>(m_Rows.size()); }
  // Appends a row with the record's facts; its index, or -1 when the view could not show it.
  virtual int AddRow(const TerminalRecord& record);
  virtual void DeleteRow(int row);
  virtual void DeleteAllRows();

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
  void SetStatus(int row, RowStatus status, const std::wstring& text = std::wstring());
  // The memo: a text of the job or the EA (`kind` says which), or what the
  // terminal's journals say of the copier (SetHealth).
  void SetMemo(int row, MemoKind kind, const std::wstring& text);
  // A done install's memo `text`, with the outcome it says.
  void SetInstalled(int row, const CJobOutcome& outcome, const std::wstring& text);
  void SetHealth(int row, const TerminalHealth& health);
  // Forgets the figures of the EA's last report.
  virtual void ClearFigures(int row);
  // The terminal's main window as its EA last reported it (main-program mode); null when none.
  HWND ReportedWindow(int row) const;
  virtual bool IsChecked(int row) const;
  virtual void SetChecked(int row, bool checked);
  // The selected row, or -1.
  virtual int SelectedRow() const { return -1; }
  // Widths of all shown columns, in position order.
  virtual std::vector<int> ColumnWidths() const { return m_Widths; }
  // Sets the widths from a "COLW" text (position order; bad values are skipped).
  virtual void ApplyColumnWidths(const std::wstring& stored);
  // The positions of the columns the user sized ("2,5"), which keep their widths
  // across starts; and setting them from such a text (bad values are skipped).
  virtual std::wstring UserSizedColumns() const { return std::wstring(); }
  virtual void RestoreUserSized(const std::wstring&) {}
  virtual void FitColumns() {}
  // Stops painting while many rows are added (false); true paints the list once.
  virtual void SetRedraw(bool) {}
  virtual void RebuildKeyIndex() {}
  // A long action runs (a search, a duplication): a view hides the rows behind
  // `text` meanwhile (its "Searching..." when empty).
  virtual void SetBusy(bool busy, const std::wstring& /*text*/ = std::wstring()) { m_bBusy = busy; }
  virtual bool IsBusy() const { return m_bBusy; }
  // The window that owns the message boxes; none without a view.
  virtual HWND OwnerWindow() const { return nullptr; }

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
  // A fact of `row` shown in `column` changed: a view renders it again.
  virtual void ShowFact(int, TerminalColumn) {}
  // Puts the rows in a new order, `order[i]` being the row that comes i-th (a view
  // that sorted its items tells the table so); an order that is not a permutation
  // of the rows changes nothing.
  void ReorderRows(const std::vector<int>& order);

 private:
  friend class CListJob;
  struct Row {
    CRowState m_State;
    bool m_bChecked = false;
  };
  std::vector<Row> m_Rows;
  std::vector<int> m_Widths;
  std::vector<std::wstring> m_AbsentRecords;
  std::vector<std::wstring> m_StoredBase;
  bool m_bBusy = false;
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
  explicit CListJob(CTerminalTable& list);
  ~CListJob() { --m_List.m_Jobs; }
  CListJob(const CListJob&) = delete;
  CListJob& operator=(const CListJob&) = delete;
  bool Refused() const { return !m_Lock.Held(); }
  // Why it was refused: kReasonBusy or kReasonLockUnavailable.
  JobReason RefusalReason() const { return m_Refusal; }
  // The journals finished or refused on the way in.
  const JournalRecovery& Recovery() const { return m_Recovery; }

 private:
  CTerminalTable& m_List;
  CJobLockHold m_Lock;
  JobReason m_Refusal = kReasonNone;
  JournalRecovery m_Recovery;
};

// Finishes the journals of programs of ours ended midway, replaying only those
// whose folders are the list's terminals (their installation or data folders);
// each refused journal is logged and said in the memo of the rows it names. Does
// nothing in a dry run. Called with the job lock held.
JournalRecovery FinishInterruptedJobs(CTerminalTable& list);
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
inline std::vector<int> CheckedOrSelectedRows(const CTerminalTable& list) {
  std::vector<int> rows;
  for (int row = 0; row < list.RowCount(); ++row)
    if (list.IsChecked(row)) rows.push_back(row);
  if (rows.empty() && list.SelectedRow() >= 0) rows.push_back(list.SelectedRow());
  return rows;
}
