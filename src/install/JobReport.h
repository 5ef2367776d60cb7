// What a job on a batch of terminals tells and asks as it goes. The window, the
// command line and the tests each implement it: the job makes no text of its own
// for it, and asks its questions by their id only.
#pragma once
#include <cstddef>

#include "terminal/JobOutcome.h"
#include "util/Prompt.h"

// The jobs on terminals: those that change the copier in them, and those on the
// terminals themselves (a copy for another account, off the list, started, closed,
// restarted).
enum JobKind { kJobInstall, kJobUninstall, kJobUpdate, kJobDuplicate, kJobRemove, kJobStart, kJobClose, kJobRestart };

class IJobReport {
 public:
  virtual ~IJobReport() = default;
  // The job begins on `row`, the `index`-th (from 0) of the batch's `count`.
  virtual void TerminalStarted(int row, size_t index, size_t count) = 0;
  // What the job on `row` came to; the row's facts (role, status, tick) are set.
  virtual void TerminalFinished(int row, const CJobOutcome& outcome) = 0;
  // A question of the batch, asked once for it: kAskCloseRunning (close the running
  // terminals and start them again?, the first running terminal's folder in
  // `about`'s files), or kAskInstallDllCannotLoad (install although
  // the helper DLL will not load?, the DLL's problem in `about`); true for yes.
  virtual bool Ask(PromptId id, const CJobOutcome& about) = 0;
  // Whether the user asked to stop: asked before each terminal.
  virtual bool Cancelled() { return false; }
};
