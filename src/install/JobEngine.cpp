#include "install/JobEngine.h"

#include <algorithm>

#include "app/Log.h"
#include "install/AutoUpdate.h"
#include "install/UninstallFlow.h"
#include "terminal/DataFolders.h"
#include "terminal/InstallTimes.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalDuplicate.h"
#include "terminal/TerminalStore.h"
#include "util/DryRun.h"
#include "util/MessagePump.h"
#include "util/StepClock.h"
#include "util/Text.h"

namespace {

// Installs the order's role into the row's terminal and sets the row's facts: a
// done install gives the row its role and unticks it.
CJobOutcome InstallRow(CTerminalTable& list, const CInstallSet& set, int role, CInstallBatch& batch, int row) {
  bool plainProvider = IsPlainProvider(role);
  std::wstring account = list.Account(row), folder = list.Folder(row);
  CJobOutcome outcome = InstallRole(set, batch, role, folder);
  if (!outcome.m_bDone) {
    if (!plainProvider) list.SetStatus(row, kStatusInstallFailed);
    return outcome;
  }
  list.SetRole(row, plainProvider ? kRolePlainEa : static_cast<TerminalRole>(role));
  if (!plainProvider) {
    g_log.Write(Format(role == kRoleProvider ? L"------#%ls provider installed @%ls------"
                                             : L"------#%ls receiver installed @%ls------",
                       account.c_str(), folder.c_str()));
    list.SetStatus(row, kStatusInstalled);
  }
  {
    CStepTime clock(kStepRows);
    list.SetChecked(row, false);
  }
  // The journals' lines from before a change of the copier no longer tell its health.
  if (!CDryRun::Active() && (outcome.m_bChanged || InstallTimeOf(folder).empty())) RecordInstallTime(folder);
  return outcome;
}

CJobOutcome UninstallRow(CTerminalTable& list, const CInstallSet& set, int row) {
  std::wstring account = list.Account(row), folder = list.Folder(row);
  CJobOutcome outcome = UninstallWorker(set, folder);
  // A terminal that had nothing to remove or lost it shows no role any more.
  if (outcome.m_bDone) list.SetRole(row, kRoleNone);
  list.SetStatus(row, outcome.m_bDone ? (outcome.m_bChanged ? kStatusUninstalled : kStatusNothingToUninstall)
                      : outcome.m_Reason == kReasonTerminalRunning ? kStatusCloseFirst
                                                                   : kStatusUninstallFailed);
  list.SetChecked(row, false);
  g_log.Write(Format(L"------#%ls uninstalled @%ls------", account.c_str(), folder.c_str()));
  return outcome;
}

CJobOutcome UpdateRow(CTerminalTable& list, const CInstallSet& set, int role, CInstallBatch& batch, int row) {
  list.SetStatus(row, kStatusUpdating);
  CJobOutcome outcome = InstallRole(set, batch, role, list.Folder(row));
  list.SetStatus(row, outcome.m_bDone ? kStatusUpdated : kStatusUpdateFailed);
  return outcome;
}

// The role an update reinstalls in the row's terminal, or why it passes the row over.
CopierCheck UpdateChoice(const CTerminalTable& list, const CInstallSet& set, const JobOrder& order, int row, int& role) {
  std::wstring folder = list.Folder(row);
  role = RoleToUpdate(list.State(row).m_Role);
  if (role == 0 && order.m_bFindRole) role = InstalledRole(set, folder);
  if (role == 0) return kCopierAbsent;
  std::wstring version;
  CopierCheck check = CheckCopier(set, folder, role, &version);
  if (check == kCopierCurrent && !order.m_bForce) {
    AppendUpdateLog(L" Skip" + std::wstring(kUpdateLogRule) + folder + L"#" + version);
    return kCopierCurrent;
  }
  return check == kCopierAbsent ? kCopierAbsent : kCopierOutdated;
}

bool IsCopierJob(JobKind kind) { return kind == kJobInstall || kind == kJobUninstall || kind == kJobUpdate; }

// What a job on the terminals themselves does with one row.
CJobOutcome TerminalRow(CTerminalTable& list, const JobOrder& order, int row) {
  switch (order.m_Kind) {
    case kJobDuplicate: return DuplicateTerminal(list, list.Folder(row));
    case kJobStart: {
      CJobOutcome outcome = StartRowTerminal(list, row);
      // The window answers while the terminal starts, and the next starts after it.
      if (outcome.m_bChanged) PumpMessagesFor(static_cast<unsigned long>(g_controlTiming.launchPasses));
      return outcome;
    }
    case kJobClose: return CloseRowTerminal(list, row);
    case kJobRestart: return RestartRowTerminal(list, row);
    case kJobRemove: {
      std::wstring folder = list.Folder(row);
      // A terminal whose folder could not go keeps its row.
      if (order.m_bRecycle && !RecycleTerminalFolders(folder)) return FailedOutcome(kReasonRecycleFailed, {folder});
      return DoneOutcome(true);
    }
    default: return FailedOutcome(kReasonNoSource);
  }
}

// The job after the door: each row in turn, told to the report, until it asks to stop.
JobRun WorkRows(CTerminalTable& list, const CInstallSet* set, const JobOrder& order, std::vector<int> rows,
                CInstallBatch* batch, IJobReport& report, JobRun run) {
  if (order.m_Kind == kJobRemove) {
    std::sort(rows.rbegin(), rows.rend());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());  // a row is taken off once
  }
  if (order.m_Kind == kJobClose && order.m_bEveryWindow) CloseAllTerminals();
  else if (order.m_Kind == kJobClose) g_mtAssist.SnapshotTerminalWindows(false, true);
  bool asked = false, removed = false;
  for (size_t i = 0; i < rows.size() && !report.Cancelled(); ++i) {
    int row = rows[i];
    if (row < 0 || row >= list.RowCount()) continue;
    // The copier reports from the terminal (main-program mode): it must be closed
    // before an uninstall, and the row goes on saying that it runs.
    if (order.m_Kind == kJobUninstall && list.State(row).m_MemoKind == kMemoRunning) {
      run.m_Outcomes.push_back({row, FailedOutcome(kReasonTerminalRunning)});
      continue;
    }
    int role = order.m_Role;
    if (order.m_Kind == kJobUpdate) {
      CopierCheck check = UpdateChoice(list, *set, order, row, role);
      if (check != kCopierOutdated) {
        run.m_Skipped.push_back({row, check, role});
        continue;
      }
      if (order.m_bAskFirst && !asked) {
        asked = true;
        if (!report.Ask(kAskUpdate, CJobOutcome())) {
          AppendUpdateLog(L" Cancel" + std::wstring(kUpdateLogRule));
          run.m_bDeclined = true;
          break;
        }
      }
    }
    {
      CStepTime clock(kStepRows);
      report.TerminalStarted(row, i, rows.size());
    }
    CJobOutcome outcome = !IsCopierJob(order.m_Kind)     ? TerminalRow(list, order, row)
                          : order.m_Kind == kJobInstall   ? InstallRow(list, *set, role, *batch, row)
                          : order.m_Kind == kJobUninstall ? UninstallRow(list, *set, row)
                                                          : UpdateRow(list, *set, role, *batch, row);
    {
      CStepTime clock(kStepRows);
      report.TerminalFinished(row, outcome);
    }
    run.m_Outcomes.push_back({row, outcome});
    if (order.m_Kind == kJobRemove && outcome.m_bDone) {
      list.DeleteRow(row);
      removed = true;
    }
  }
  if (removed) SaveTerminalList(list);
  // The closed terminals' windows and processes take a moment to go.
  if (order.m_Kind == kJobClose && !order.m_bEveryWindow) Sleep(g_controlTiming.afterCloseMs);
  return run;
}

// The door every job enters by: one reading of the data folders for the whole
// job, the job lock (or a refusal), and what programs of ours ended midway left.
JobRun EnterJob(CTerminalTable& list, const CInstallSet* set, const JobOrder& order, const std::vector<int>& rows,
                CInstallBatch* batch, IJobReport& report) {
  JobRun run;
  CDataFolderScope scope;
  CListJob job(list);
  run.m_Recovery = job.Recovery();
  if (job.Refused()) {
    run.m_Refused = job.RefusalReason();
    return run;
  }
  if (!batch) return WorkRows(list, set, order, rows, batch, report, std::move(run));
  IJobReport* before = batch->m_Report;
  batch->m_Report = &report;
  run = WorkRows(list, set, order, rows, batch, report, std::move(run));
  batch->m_Report = before;
  return run;
}

}  // namespace

JobRun RunJob(CTerminalTable& list, const CInstallSet& set, const JobOrder& order, const std::vector<int>& rows,
              CInstallBatch& batch, IJobReport& report) {
  return EnterJob(list, &set, order, rows, &batch, report);
}

JobRun RunJob(CTerminalTable& list, const JobOrder& order, const std::vector<int>& rows, IJobReport& report) {
  // A job on the copier needs the installation set.
  if (IsCopierJob(order.m_Kind)) {
    JobRun refused;
    refused.m_Refused = kReasonNoSource;
    return refused;
  }
  return EnterJob(list, nullptr, order, rows, nullptr, report);
}
