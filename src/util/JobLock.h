// CJobLock: one job at a time on a user's terminals, across the window, the main
// edition and any number of command lines, in any session. A lock file beside the
// stored list carries two byte-range locks: the job lock, held while a batch
// changes terminals, and the list lock, held for the moment a save reads, merges
// and writes the stored list. The system lets both go when a holder dies.
#pragma once
#include <windows.h>

#include <string>

#include "util/ScopedWin.h"

class CJobLock {
 public:
  enum Range { kJob = 0, kList = 1 };

  // The lock file; without one every Enter succeeds at once (nothing shared).
  void SetPath(const std::wstring& path);
  const std::wstring& Path() const { return m_Path; }
  // Takes the range, waiting up to `waitMs` while another program holds it;
  // nested takes in this program count. False, nothing held, when another program
  // holds it still, or the lock file cannot be opened (the last error says why).
  bool Enter(Range range, DWORD waitMs);
  void Leave(Range range);
  // Another program holds the range now; this program's own hold does not count.
  bool HeldElsewhere(Range range);

 private:
  bool Open();
  std::wstring m_Path;
  CScopedFile m_File;
  int m_Depth[2] = {0, 0};
};

extern CJobLock g_jobLock;

// Holds a range for its lifetime, when it could be taken.
class CJobLockHold {
 public:
  CJobLockHold(CJobLock::Range range, DWORD waitMs) : m_Range(range), m_bHeld(g_jobLock.Enter(range, waitMs)) {}
  ~CJobLockHold() {
    if (m_bHeld) g_jobLock.Leave(m_Range);
  }
  CJobLockHold(const CJobLockHold&) = delete;
  CJobLockHold& operator=(const CJobLockHold&) = delete;
  bool Held() const { return m_bHeld; }

 private:
  CJobLock::Range m_Range;
  bool m_bHeld;
};
