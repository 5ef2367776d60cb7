/*
 * Carries out the list's own commands on the table's rows: add, remove, refresh, duplicate, start,
 * open folder and close. Most commands first refuse while a search or job runs, then pick their
 * rows from the ticks or the selection. Where needed, they run a job through the window report and
 * tell the outcome in message boxes. A job refused as a whole is shown once and ends the command.
 */
#include "ui/ListCommands.h"

#include "app/ErrorText.h"
#include "app/Lang.h"
#include "install/JobEngine.h"
#include "render/OutcomeText.h"
#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalDuplicate.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalSearch.h"
#include "terminal/TerminalStore.h"
#include "ui/WindowJobReport.h"
#include "util/FileCtrl.h"
#include "util/MessagePump.h"
#include "util/Prompt.h"
#include "util/Text.h"

// Returns true after saying why it refused, so callers simply return. Each of the three busy
// states has its own text.
bool RefuseWhileBusy(CTerminalTable& list) {
  ListBusy busy = BusyState(list);
  if (busy == kListFree) return false;
  UiText text = busy == kListSearching ? kTextSearching : busy == kListInJob ? kTextJobRunning : kTextOtherJobRunning;
  ShowMessage(g_lang.GetText(text), list.OwnerWindow());
  return true;
}

namespace {

// Runs a job on the terminals themselves with the window's report into `run`; a
// refused job is said in a box and gives false.
bool RunListJob(CTerminalTable& list, const JobOrder& order, const std::vector<int>& rows, JobRun& run) {
  CWindowJobReport report(list, order.m_Kind);
  // Unlike the install commands, no install set is passed here.
  run = RunJob(list, order, rows, report);
  if (run.m_Refused == kReasonNone) return true;
  ShowMessage(InstallFailureText(FailedOutcome(run.m_Refused)), list.OwnerWindow());
  return false;
}

// What a box says of a terminal that could not be started: `missing` with the
// program's path when it is not there, else the path and the system's reason.
std::wstring StartFailureText(const CJobOutcome& outcome, UiText missing) {
  // The first file is the program's path; with no files the path is left empty.
  std::wstring exe = outcome.m_Files.empty() ? L"" : outcome.m_Files[0];
  if (outcome.m_Reason == kReasonProgramNotFound)
    return missing == kTextProgramNotFound ? exe + g_lang.GetText(missing) : g_lang.GetText(missing) + L"\n" + exe;
  return exe + L"\n" + ErrorReason(outcome.m_Error);
}

}  // namespace

void AddTerminal(CTerminalTable& list, ListedTerminalStep onListed) {
  if (RefuseWhileBusy(list)) return;
  CDataFolderScope scope;
  std::wstring folder = g_file.BrowseFolder(list.OwnerWindow(), g_lang.GetText(kTextChooseTerminalFolder), L"");
  // An empty answer ends the command without any change.
  if (folder.empty()) return;
  if (!IsTerminalFolder(folder)) {
    ShowMessage(g_lang.GetText(kTextInvalidTerminalFolder) + L"\n" + folder, list.OwnerWindow());
    return;
  }
  int listed = FindTerminalRow(list, folder);
  if (listed >= 0) {
    // Listed already: another account of the same broker needs a copy of its own.
    if (AskYesNo(kAskDuplicateListed, g_lang.GetText(kTextAskDuplicateListed), L"", list.OwnerWindow()) && onListed)
      onListed(list, listed);
    return;
  }
  AddTerminalRow(list, folder);
  SaveTerminalList(list);
}

void RemoveTerminals(CTerminalTable& list) {
  if (RefuseWhileBusy(list)) return;
  std::vector<int> rows = CheckedOrSelectedRows(list);
  if (rows.empty()) {
    ShowMessage(g_lang.GetText(kTextTickTerminalToRemove), list.OwnerWindow());
    return;
  }
  std::wstring question = g_lang.GetText(kTextAskDelete) + L"\n";
  for (int row : rows) question += L"\n" + list.Folder(row);
  // Yes recycles the folders, No runs the removal without recycling, and Cancel does nothing.
  int answer = AskYesNoCancel(kAskRecycleFolders, question + L"\n\n" + g_lang.GetText(kTextAskDeleteAnswers), list.OwnerWindow());
  if (answer == IDCANCEL) return;
  JobOrder order;
  order.m_Kind = kJobRemove;
  order.m_bRecycle = answer == IDYES;
  JobRun run;
  if (!RunListJob(list, order, rows, run)) return;
  // The removal went from the last row up: the folders kept are said top down.
  std::wstring kept;
  for (const RowOutcome& o : run.m_Outcomes)
    if (!o.m_Outcome.m_bDone) kept = L"\n" + o.m_Outcome.m_Files[0] + kept;
  ShowMessage(kept.empty() ? g_lang.GetText(kTextCompleted) : g_lang.GetText(kTextFoldersNotDeleted) + kept, list.OwnerWindow());
}

void RefreshWithNotice(CTerminalTable& list) {
  RefreshTerminalList(list);
  // There is no busy check here, and the box says Completed whatever the refresh found.
  ShowMessage(g_lang.GetText(kTextCompleted), list.OwnerWindow());
}

void DuplicateSelectedTerminal(CTerminalTable& list) {
  if (RefuseWhileBusy(list)) return;
  // Only the selected row counts; ticks are not used for duplicating.
  int row = list.SelectedRow();
  if (row < 0) {
    ShowMessage(g_lang.GetText(kTextChooseTerminalToDuplicate), list.OwnerWindow());
    return;
  }
  std::wstring folder = list.Folder(row);
  if (IsDriveRoot(folder)) {
    ShowMessage(g_lang.GetText(kTextCopyFromDiskRoot), list.OwnerWindow());
    return;
  }
  // The drive-root check comes before the question, so the user is never asked about a copy that
  // would be refused.
  if (AskYesNo(kAskDuplicate, g_lang.GetText(kTextAskDuplicate) + L"\n" + folder, L"", list.OwnerWindow()))
    DuplicateWithNotice(list, row);
}

void DuplicateWithNotice(CTerminalTable& list, int row) {
  // A drive's root is never copied, whichever command asks.
  if (IsDriveRoot(list.Folder(row))) {
    ShowMessage(g_lang.GetText(kTextCopyFromDiskRoot), list.OwnerWindow());
    return;
  }
  JobOrder order;
  order.m_Kind = kJobDuplicate;
  JobRun run;
  // Nothing is said when the run gives no outcome.
  if (!RunListJob(list, order, {row}, run) || run.m_Outcomes.empty()) return;
  const CJobOutcome& outcome = run.m_Outcomes[0].m_Outcome;
  // On success, the message names the new folder, taken from the duplicate details.
  if (outcome.m_bDone) ShowMessage(g_lang.GetText(kTextDuplicateDone) + L"\n" + outcome.Duplicate()->m_Target, list.OwnerWindow());
  else ShowMessage(DuplicateFailureText(outcome), list.OwnerWindow());
}

std::wstring DuplicateFailureText(const CJobOutcome& outcome) {
  const StringList& f = outcome.m_Files;
  // The code is 0 when the outcome has no duplicate details, and missing file names become empty
  // strings.
  int code = outcome.Duplicate() ? outcome.Duplicate()->m_CopyCode : 0;
  std::wstring first = f.empty() ? L"" : f[0], second = f.size() < 2 ? L"" : f[1];
  switch (outcome.m_Reason) {
    case kReasonNotTerminal: return g_lang.GetText(kTextInvalidMt4Folder) + L"\n" + first;
    case kReasonNamesTaken: return g_lang.GetText(kTextDuplicateNamesTaken) + L"\n" + first;
    case kReasonCopyFailed:
      // Example: a failed copy with code 5 adds #5 after the administrator hint, then the two
      // paths, each on its own line.
      return g_lang.GetText(kTextRunAsAdministrator) +
             Format(L"#%d\n%ls\n%ls", code, first.c_str(), second.c_str());
    default:
      return g_lang.GetText(kTextFolderCopyFailed) + Format(L"#%d\n%ls\n%ls", code, first.c_str(), second.c_str());
  }
}

void LaunchTerminals(CTerminalTable& list) {
  if (RefuseWhileBusy(list)) return;
  // The ticked rows, and the selected one with them.
  int mark = list.SelectedRow();
  std::vector<int> rows;
  for (int row = 0; row < list.RowCount(); ++row)
    if (list.IsChecked(row) || row == mark) rows.push_back(row);
  if (rows.empty()) {
    ShowMessage(g_lang.GetText(kTextChooseTerminalFolder), list.OwnerWindow());
    return;
  }
  JobOrder order;
  order.m_Kind = kJobStart;
  JobRun run;
  if (!RunListJob(list, order, rows, run)) return;
  // Ticks are cleared only when the job actually ran, so after a refusal they stay for a retry.
  for (int row : rows) list.SetChecked(row, false);
  for (const RowOutcome& o : run.m_Outcomes)
    if (!o.m_Outcome.m_bDone) ShowMessage(StartFailureText(o.m_Outcome, kTextTerminalNotFound), list.OwnerWindow());
}

void OpenTerminalFolder(CTerminalTable& list) {
  if (RefuseWhileBusy(list)) return;
  int row = list.SelectedRow();
  // Without a selection, the loop stops at the first ticked row.
  for (int r = 0; row < 0 && r < list.RowCount(); ++r)
    if (list.IsChecked(r)) row = r;
  if (row < 0) {
    ShowMessage(g_lang.GetText(kTextChooseTerminalFolder), list.OwnerWindow());
    return;
  }
  OpenInShell(list.Folder(row), SW_SHOWMAXIMIZED);
}

void LaunchOrRaiseRow(CTerminalTable& list, int row) {
  // An out-of-range row returns silently, before any busy check.
  if (row < 0 || row >= list.RowCount() || RefuseWhileBusy(list)) return;
  JobOrder order;
  order.m_Kind = kJobStart;
  JobRun run;
  if (!RunListJob(list, order, {row}, run)) return;
  if (!run.m_Outcomes.empty() && !run.m_Outcomes[0].m_Outcome.m_bDone)
    ShowMessage(StartFailureText(run.m_Outcomes[0].m_Outcome, kTextProgramNotFound), list.OwnerWindow());
}

void CloseTerminals(CTerminalTable& list) {
  // Only ticks count here. With none, every terminal window is closed and the selection is
  // ignored.
  std::vector<int> rows;
  for (int row = 0; row < list.RowCount(); ++row)
    if (list.IsChecked(row)) rows.push_back(row);
  JobOrder order;
  order.m_Kind = kJobClose;
  order.m_bEveryWindow = rows.empty();
  PromptId id = rows.empty() ? kAskCloseAll : kAskCloseSelected;
  if (!AskYesNo(id, g_lang.GetText(rows.empty() ? kTextAskCloseAll : kTextAskCloseSelected), L"", list.OwnerWindow())) return;
  // The ticks stay: the next command (Run, Install) is often for the same terminals.
  JobRun run;
  if (!RunListJob(list, order, rows, run)) return;
  // Every terminal closed: a row whose terminal no longer runs needs no restart.
  if (order.m_bEveryWindow)
    for (int row = 0; row < list.RowCount(); ++row)
      if (!IsTerminalRunning(FindTerminalExe(WithSlash(list.Folder(row))))) ClearRestartNote(list, row);
  std::wstring stayed;
  for (const RowOutcome& o : run.m_Outcomes)
    if (!o.m_Outcome.m_bDone) stayed += L"\n" + list.Folder(o.m_Row);
  // Rows whose terminals stayed open are listed under the close-first text.
  if (!stayed.empty()) ShowMessage(g_lang.GetText(kTextCloseTerminalFirst) + stayed, list.OwnerWindow());
}
