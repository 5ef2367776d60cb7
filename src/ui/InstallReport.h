// The window's side of an install batch: each terminal's row says it is being
// installed, then what its install came to; the batch's questions are asked in
// message boxes over the window.
#pragma once
#include "install/JobReport.h"
#include "terminal/TerminalRows.h"

class CWindowInstallReport : public IJobReport {
 public:
  explicit CWindowInstallReport(ITerminalList& list) : m_List(list) {}
  void TerminalStarted(int row, size_t index, size_t count) override;
  void TerminalFinished(int row, const CJobOutcome& outcome) override;
  bool Ask(PromptId id, const CJobOutcome& about) override;

 private:
  ITerminalList& m_List;
};
