// The monitor of the running copier EAs (timer 1, main-program mode): a row whose
// EA stops reporting turns "Processing" after 30 s of silence, and its terminal is
// closed and started again once it stays silent for more than five minutes.
#pragma once
#include <string>

#include "terminal/TerminalRows.h"

const long long kOnlineSilenceSeconds = 30, kRestartSilenceSeconds = 300;

class CMonitor {
 public:
  // One pass over every row at the local time `now` ("%Y-%m-%d %H:%M:%S"). At most
  // one terminal is restarted per pass; a row that cannot be restarted (its window
  // is gone) keeps no other row from being watched. A pass asked for while one runs
  // (a close waits and lets the timer through) does nothing.
  void Pass(ITerminalList& list, const std::wstring& now);

 private:
  bool m_bInPass = false;
};
