#include "install/HealthRows.h"

#include "app/AppInfo.h"
#include "terminal/JournalHealth.h"
#include "terminal/TerminalLayout.h"
#include "util/Text.h"

void ShowRowsHealth(ITerminalList& list, const CInstallSet& set, bool onlyFresh) {
  if (AppInfo.m_bMainMode && AppInfo.m_bMainExtras) return;
  for (int row = 0; row < list.RowCount(); ++row) {
    CRowState* state = list.ReportState(row);
    if (!state || (state->m_Role != kRoleProvider && state->m_Role != kRoleReceiver)) continue;
    // A job's detail or progress, or an EA's report, says more than the journals.
    if (!state->m_Memo.empty() && state->m_MemoKind != kMemoDone && state->m_MemoKind != kMemoHealth) continue;
    if (onlyFresh && !state->m_Memo.empty() && state->m_MemoKind != kMemoDone) continue;
    std::wstring folder = list.GetCell(row, kColInstallDir);
    int kind = GetTerminalKind(WithSlash(folder)) == 5 ? 5 : 4;
    TerminalHealth health = HealthOfTerminal(folder, set.EaName(state->m_Role, kind), set.DllName(kind));
    if (health.m_State == kHealthNotChecked) continue;
    list.SetMemo(row, kMemoHealth, HealthText(health));
    state->m_HealthAction = HealthAction(health);
  }
}
