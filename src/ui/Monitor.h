// The monitor of the running copier EAs (timer 1, main-program mode): a row whose
// EA stops reporting turns "Processing" after 30 s of silence, and its terminal is
// closed and started again once it stays silent for more than five minutes.
// Silence is measured on the program's own clock, from when the last report came.
#pragma once
#include <windows.h>

#include "terminal/TerminalTable.h"

const long long kOnlineSilenceSeconds = 30, kRestartSilenceSeconds = 300;

class CMonitor {
 public:
  // One pass over every row at `nowMs` (GetTickCount64's clock). At most one
  // terminal is restarted per pass, and only the row's own terminal (a reported
  // window of another program is passed over); a row whose terminal does not run
  // keeps no other row from being watched. A pass asked for while one runs (a close
  // waits and lets the timer through) does nothing. True when rows were marked.
  bool Pass(CTerminalTable& list, ULONGLONG nowMs);

 private:
  bool m_bInPass = false;
};
