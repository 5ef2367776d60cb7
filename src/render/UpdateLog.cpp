/*
 * Wraps another job report and writes one update-log line per finished terminal before passing
 * that event on.
 */
#include "render/UpdateLog.h"

#include "install/AutoUpdate.h"
#include "render/OutcomeText.h"
#include "render/RowText.h"

void CUpdateLogReport::TerminalFinished(int row, const CJobOutcome& outcome) {
  const CRowState& state = m_List.State(row);
  AppendUpdateLog(L" " + RoleWord(state.m_Role, state.m_RoleText) + L"@" + state.m_InstallDir + L"#" +
                  ResultText(outcome));
  m_Inner.TerminalFinished(row, outcome);
}
