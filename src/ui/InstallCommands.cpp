/*
 * Runs the window's install, uninstall and start-up update jobs. Each command takes the ticked or
 * selected rows and runs the job through a report that writes into the rows. It then turns the
 * outcomes into a single message box. A refused job becomes a failed outcome for every row, so the
 * same summary code reports it.
 */
#include "ui/InstallCommands.h"

#include <algorithm>

#include "app/Lang.h"
#include "install/AutoUpdate.h"
#include "install/InstallFlow.h"
#include "install/JobEngine.h"
#include "install/UninstallFlow.h"
#include "render/OutcomeText.h"
#include "render/UpdateLog.h"
#include "terminal/TerminalStore.h"
#include "ui/ListCommands.h"
#include "ui/WindowJobReport.h"
#include "util/Prompt.h"
#include "util/Text.h"

namespace {

// The job's outcome for each row it came to; a refused job fails every row for its reason.
std::vector<RowOutcome> RunWindowJob(CTerminalTable& list, const CInstallSet& set, const JobOrder& order,
                                     const std::vector<int>& rows, CInstallBatch& batch) {
  CWindowJobReport report(list, order.m_Kind);
  JobRun run = RunJob(list, set, order, rows, batch, report);
  // On refusal, the run's own outcomes are ignored and each requested row gets a failed outcome
  // carrying the refusal reason.
  return run.m_Refused != kReasonNone ? RefusedRows(rows, run.m_Refused) : run.m_Outcomes;
}

}  // namespace

void OnInstall(CTerminalTable& list, const CInstallSet& set, int role, void (*onAdd)(CTerminalTable&)) {
  if (RefuseWhileBusy(list)) return;
  // If both of the set's EA names for this role (indexes 4 and 5) are empty, there is nothing to
  // install; either one is enough to go on.
  if (set.EaName(role, 4).empty() && set.EaName(role, 5).empty()) {
    ShowMessage(g_lang.GetText(kTextNoInstallFiles), list.OwnerWindow());
    return;
  }
  std::vector<int> rows = CheckedOrSelectedRows(list);
  if (rows.empty()) {
    // An empty list offers to choose a terminal and runs onAdd only on OK, and only when onAdd was
    // given. A list that has rows just asks for a tick.
    if (list.RowCount() == 0) {
      if (Prompt().Message(list.OwnerWindow(), kAskChooseTerminalFirst, g_lang.GetText(kTextChooseTerminalFolder),
                         MessageTitle(), MB_OKCANCEL) == IDOK && onAdd)
        onAdd(list);
    } else {
      ShowMessage(g_lang.GetText(kTextTickTerminalToInstall), list.OwnerWindow());
    }
    return;
  }
  CInstallBatch batch;
  batch.m_IfDllCannotLoad = CInstallBatch::kDllAskOnce;
  JobOrder order;
  order.m_Role = role;
  std::vector<RowOutcome> outcomes = RunWindowJob(list, set, order, rows, batch);
  std::wstring summary;
  // Only failed rows enter the summary, each as folder, reason and a blank line. If every row
  // succeeds, the box says Completed above the counts. Otherwise the counts come first and Trim
  // drops the final blank lines.
  for (const RowOutcome& outcome : outcomes)
    if (!outcome.m_Outcome.m_bDone)
      summary += list.Folder(outcome.m_Row) + L"\n" + InstallFailureText(outcome.m_Outcome) + L"\n\n";
  // What went wrong, or "Completed"; with how many terminals each way under it.
  std::wstring counts = BatchCounts(rows.size(), outcomes);
  ShowMessage(summary.empty() ? g_lang.GetText(kTextCompleted) + L"\n\n" + counts : counts + L"\n\n" + Trim(summary),
              list.OwnerWindow());
}

namespace {

// What the user hears when the uninstall ends: nothing when every terminal lost the
// copier; one terminal's message alone; for several, each message once with the
// terminals it concerns, in one box instead of a box per row.
std::wstring UninstallSummary(const CTerminalTable& list, const std::vector<RowOutcome>& outcomes) {
  std::vector<std::pair<UiText, std::wstring>> groups;
  for (const RowOutcome& o : outcomes) {
    // Rows that were both done and changed need no words; a row that was done but not changed is
    // still reported.
    if (o.m_Outcome.m_bDone && o.m_Outcome.m_bChanged) continue;
    UiText text = UninstallText(o.m_Outcome);
    std::wstring folder = list.Folder(o.m_Row);
    // Groups keep the order in which each text first appears, and rows with the same text gather
    // their folders one per line.
    auto group = std::find_if(groups.begin(), groups.end(), [text](const auto& g) { return g.first == text; });
    if (group == groups.end()) groups.push_back({text, folder});
    else group->second += L"\n" + folder;
  }
  if (groups.empty()) return std::wstring();
  // A single row gets its message alone; for the close-first text, that row's account is put in
  // front, joined by ::.
  if (outcomes.size() == 1) {
    std::wstring message = g_lang.GetText(groups[0].first);
    return groups[0].first == kTextCloseTerminalFirst ? list.Account(outcomes[0].m_Row) + L"::" + message
                                                      : message;
  }
  // Example: rows A and B fail with one text and C with another. The box shows the first text,
  // then A, B, a blank line, the second text and C.
  std::wstring summary;
  for (const auto& group : groups) summary += g_lang.GetText(group.first) + L"\n" + group.second + L"\n\n";
  return Trim(summary);
}

}  // namespace

void OnUninstall(CTerminalTable& list, const CInstallSet& set) {
  if (RefuseWhileBusy(list)) return;
  std::vector<int> rows = CheckedOrSelectedRows(list);
  if (rows.empty()) {
    ShowMessage(g_lang.GetText(kTextTickTerminalToUninstall), list.OwnerWindow());
    return;
  }
  JobOrder order;
  order.m_Kind = kJobUninstall;
  CInstallBatch batch;
  std::wstring summary = UninstallSummary(list, RunWindowJob(list, set, order, rows, batch));
  if (!summary.empty()) ShowMessage(summary, list.OwnerWindow());
}

void OnStartupUpdate(CTerminalTable& list, const CInstallSet& set) {
  CWindowJobReport shown(list, kJobUpdate);
  CUpdateLogReport report(list, shown);
  // The log report is given the window report, so one run feeds both.
  UpdateRun run = RunAutoUpdate(list, set, report);
  if (run.m_Refused != kReasonNone) {
    ShowMessage(InstallFailureText(FailedOutcome(run.m_Refused)), list.OwnerWindow());
    return;
  }
  bool failed = std::any_of(run.m_Outcomes.begin(), run.m_Outcomes.end(),
                            [](const RowOutcome& o) { return !o.m_Outcome.m_bDone; });
  // Any failed row asks for a manual update. With no failure, Completed shows only if some row was
  // updated, so an empty run stays silent.
  if (failed) ShowMessage(g_lang.GetText(kTextUpdateFailedManual), list.OwnerWindow());
  else if (!run.m_Outcomes.empty()) ShowMessage(g_lang.GetText(kTextUpdateCompleted), list.OwnerWindow());
}
