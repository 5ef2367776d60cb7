#include "install/JobEngine.h"

#include "app/Log.h"
#include "install/AutoUpdate.h"
#include "install/UninstallFlow.h"
#include "terminal/DataFolders.h"
#include "terminal/InstallTimes.h"
#include "util/DryRun.h"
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

}  // namespace

JobRun RunJob(CTerminalTable& list, const CInstallSet& set, const JobOrder& order, const std::vector<int>& rows,
              CInstallBatch& batch, IJobReport& report) {
  JobRun run;
  // One reading of the data folders serves the whole job.
  CDataFolderScope scope;
  CListJob job(list);
  run.m_Recovery = job.Recovery();
  if (job.Refused()) {
    run.m_Refused = job.RefusalReason();
    return run;
  }
  IJobReport* before = batch.m_Report;
  batch.m_Report = &report;
  bool asked = false;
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
      CopierCheck check = UpdateChoice(list, set, order, row, role);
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
    CJobOutcome outcome = order.m_Kind == kJobInstall     ? InstallRow(list, set, role, batch, row)
                          : order.m_Kind == kJobUninstall ? UninstallRow(list, set, row)
                                                          : UpdateRow(list, set, role, batch, row);
    {
      CStepTime clock(kStepRows);
      report.TerminalFinished(row, outcome);
    }
    run.m_Outcomes.push_back({row, outcome});
  }
  batch.m_Report = before;
  return run;
}
