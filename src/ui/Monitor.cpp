#include "ui/Monitor.h"

#include <windows.h>

#include "app/Log.h"
#include "install/JobEngine.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalStore.h"
#include "ui/WindowJobReport.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

void Restart(CTerminalTable& list, int row) {
  // The account came from the EA: one line in the log whatever it holds.
  std::wstring account = SafeText(list.Account(row));
  g_log.Write(Format(L"------%ls is offline, need a restart!------", account.c_str()));
  list.SetStatus(row, kStatusRestarting);
  JobOrder order;
  order.m_Kind = kJobRestart;
  CWindowJobReport report(list, kJobRestart);
  JobRun run = RunJob(list, order, {row}, report);
  if (run.m_Outcomes.empty()) return;
  const CJobOutcome& outcome = run.m_Outcomes[0].m_Outcome;
  if (!outcome.m_bChanged && outcome.m_Reason != kReasonStartFailed) return;
  std::wstring exe = FindTerminalExe(WithSlash(list.Folder(row)));
  g_log.Write(Format(L"%ls has been closed, restarting...%ls", account.c_str(), exe.c_str()));
  if (outcome.m_bDone) g_log.Write(Format(L"%ls started!", account.c_str()));
}

}  // namespace

bool CMonitor::Pass(CTerminalTable& list, ULONGLONG nowMs) {
  // Closing a terminal waits on this thread and lets timer messages through: a pass
  // never starts inside another.
  if (m_bInPass) return false;
  m_bInPass = true;
  bool restarted = false, marked = false;
  for (int row = 0; row < list.RowCount(); ++row) {
    const CRowState& state = list.State(row);
    if (!state.m_bReported) continue;
    long long silence = (static_cast<long long>(nowMs) - static_cast<long long>(state.m_ReceivedMs)) / 1000;
    if (state.m_ReportedStatus == kStatusProcessing) {
      // Not while a job of this window or of another program of ours works on the terminals.
      if (restarted || silence <= kRestartSilenceSeconds || BusyState(list) != kListFree) continue;
      if (!RowTerminalWindow(list, row)) continue;
      Restart(list, row);
      restarted = true;
    } else if (state.m_ReportedStatus == kStatusOnline && (silence > kOnlineSilenceSeconds || silence < -kOnlineSilenceSeconds)) {
      // Many rows may fall silent at once (the network went): the list is painted once for all.
      if (!marked) list.SetRedraw(false);
      marked = true;
      list.SetStatus(row, kStatusProcessing);
      list.ClearFigures(row);
      list.SetMemo(row, kMemoDetail, L"");
    }
  }
  if (marked) list.SetRedraw(true);
  m_bInPass = false;
  return marked;
}
