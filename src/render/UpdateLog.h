// The update's log line of each terminal it worked on: the role's word, the
// folder and the install's result, written as the terminal's outcome is told.
#pragma once
#include "install/JobReport.h"
#include "terminal/TerminalTable.h"

// Passes every event on to `inner`; writes the log line first.
class CUpdateLogReport : public IJobReport {
 public:
  CUpdateLogReport(const CTerminalTable& list, IJobReport& inner) : m_List(list), m_Inner(inner) {}
  void TerminalStarted(int row, size_t index, size_t count) override { m_Inner.TerminalStarted(row, index, count); }
  void TerminalFinished(int row, const CJobOutcome& outcome) override;
  bool Ask(PromptId id, const CJobOutcome& about) override { return m_Inner.Ask(id, about); }
  bool Cancelled() override { return m_Inner.Cancelled(); }

 private:
  const CTerminalTable& m_List;
  IJobReport& m_Inner;
};
