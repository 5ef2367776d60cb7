#include "ui/Monitor.h"

#include <windows.h>

#include "app/Lang.h"
#include "app/Log.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalLayout.h"
#include "util/DateTime.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// Closing a terminal waits on this thread and lets timer messages through: a pass
// never starts inside another.
bool g_inPass = false;

void Restart(CTerminalListView& list, int row, HWND window) {
  std::wstring account = list.GetCell(row, kColAccount);
  g_log.Write(Format(L"------%ls is offline, need a restart!------", account.c_str()));
  list.SetCell(row, kColStatus, g_lang.GetText(kTextRestarting));
  if (!IsWindow(window) || !CloseTerminalWindow(window)) return;
  std::wstring exe = FindTerminalExe(WithSlash(list.GetCell(row, kColInstallDir)));
  g_log.Write(Format(L"%ls has been closed, restarting...%ls", account.c_str(), exe.c_str()));
  StartTerminal(exe);
  g_log.Write(Format(L"%ls started!", account.c_str()));
}

}  // namespace

void MonitorPass(CTerminalListView& list, const std::wstring& now) {
  if (g_inPass) return;
  g_inPass = true;
  const std::wstring online = g_lang.GetText(kTextOnline), processing = g_lang.GetText(kTextProcessing);
  bool restarted = false, marked = false;
  for (size_t i = 0; i < list.m_ReportTimes.size(); ++i) {
    int row = static_cast<int>(i);
    if (row >= list.RowCount() || list.m_ReportTimes[i].empty()) continue;
    std::wstring status = list.GetCell(row, kColStatus);
    long long silence = SecondsBetween(list.m_ReportTimes[i], now);
    if (status == processing) {
      if (restarted || silence <= kRestartSilenceSeconds) continue;
      HWND window = WindowFromHandleText(list.m_TermWindows[i]);
      if (!window || !IsWindow(window)) continue;
      Restart(list, row, window);
      restarted = true;
    } else if (status == online && (silence > kOnlineSilenceSeconds || silence < -kOnlineSilenceSeconds)) {
      // Many rows may fall silent at once (the network went): the list is painted once for all.
      if (!marked) list.SetRedraw(false);
      marked = true;
      list.SetCell(row, kColStatus, processing);
      for (TerminalColumn column : {kColOrder, kColLots, kColEquity, kColProfit, kColHistory, kColMarginLevel, kColMemo})
        list.SetCell(row, column, L"");
    }
  }
  if (marked) list.SetRedraw(true);
  g_inPass = false;
}
