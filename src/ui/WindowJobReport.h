// The window's side of a job: for an install, an uninstall or an update each
// terminal's row says the job is under way, then what it came to; a duplication
// shows the list's "copying" text while it copies; the batch's questions are
// asked in message boxes over the window.
#pragma once
#include "install/JobReport.h"
#include "render/OutcomeText.h"
#include "terminal/TerminalTable.h"

// The row's note that its terminal must restart, or its EA be reloaded, to take a
// done install goes once the program itself closed (or restarted) that terminal.
void ClearRestartNote(CTerminalTable& list, int row);

// The window's Cancel of a running batch: the batch stops before its next terminal.
void CancelBatch();

class CWindowJobReport : public IJobReport {
 public:
  // A Cancel clicked (or posted) before this job began does not stop it.
  CWindowJobReport(CTerminalTable& list, JobKind job);
  // The list's label and the Cancel button as they were before the batch.
  ~CWindowJobReport() override;
  CWindowJobReport(const CWindowJobReport&) = delete;
  CWindowJobReport& operator=(const CWindowJobReport&) = delete;
  void TerminalStarted(int row, size_t index, size_t count) override;
  void TerminalFinished(int row, const CJobOutcome& outcome) override;
  bool Ask(PromptId id, const CJobOutcome& about) override;
  bool Cancelled() override;

 private:
  // An install, uninstall or update: the list's label says "n / N" and the
  // terminal, and Cancel shows beside it.
  void ShowProgress(int row, size_t index, size_t count);

  CTerminalTable& m_List;
  JobKind m_Job;
  std::wstring m_Label;  // the label's own text while the progress shows in it
  bool m_bShowing = false;
};
