// The copier's health in the list: what each terminal's journals said since the
// copier was installed, in the memo cell, with what to do in the row's tooltip.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "install/InstallSet.h"
#include "terminal/JournalHealth.h"
#include "terminal/TerminalTable.h"
#include "util/ScopedWin.h"

// Reads the health of the rows that carry the copier on a thread of its own (a
// terminal's journals may be large, and the window must answer meanwhile), and
// shows it, back on the window's thread, in the memo of rows whose memo holds no
// job's detail or EA's report. In the main edition a row whose EA reports keeps
// its cells for the reports; once the EA falls silent (or before it ever reported)
// the journals say why. Rows the journals said nothing of since the install keep
// their memo.
class CHealthReading {
 public:
  CHealthReading() = default;
  // Stops a reading still running (waiting for it a moment at most).
  ~CHealthReading();
  CHealthReading(const CHealthReading&) = delete;
  CHealthReading& operator=(const CHealthReading&) = delete;

  // Starts reading; `done` is posted to `window` with the reading's number in LPARAM
  // once it is read. A reading still running is dropped. `onlyFresh`: only the rows
  // a job has just finished (their memo says it was done) or that show nothing yet.
  void Start(CTerminalTable& list, const CInstallSet& set, bool onlyFresh, HWND window, UINT done);
  // At `done`: shows what the reading `number` found in the rows still listed; false
  // for a reading that was dropped meanwhile or has not ended (a message another
  // program posted).
  bool Show(CTerminalTable& list, LPARAM number);
  bool Running() const { return m_Job != nullptr; }

  struct Job;

 private:
  void Drop();
  std::shared_ptr<Job> m_Job;
  CScopedHandle m_Thread;
  std::vector<CScopedHandle> m_Dropped;  // readings told to stop, not yet ended
  LPARAM m_Number = 0;
};
