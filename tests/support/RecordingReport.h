// A job's report as tests read it: every event in the order it came, and answers to
// the batch's questions by their id (No to one it was not given).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "install/InstallFlow.h"
#include "install/JobReport.h"

class CRecordingReport : public IJobReport {
 public:
  struct Event {
    enum Kind { kStarted, kAsked, kFinished } kind;
    int row;            // kStarted, kFinished
    size_t index, count;  // kStarted
    PromptId question;  // kAsked
    CJobOutcome outcome;  // kFinished; kAsked: what the question was about
  };
  void TerminalStarted(int row, size_t index, size_t count) override {
    m_Events.push_back({Event::kStarted, row, index, count, kPromptMessage, CJobOutcome()});
  }
  void TerminalFinished(int row, const CJobOutcome& outcome) override {
    m_Events.push_back({Event::kFinished, row, 0, 0, kPromptMessage, outcome});
  }
  bool Ask(PromptId id, const CJobOutcome& about) override {
    m_Events.push_back({Event::kAsked, -1, 0, 0, id, about});
    auto answer = m_Answers.find(id);
    return answer != m_Answers.end() && answer->second;
  }
  bool Cancelled() override { return m_StopAfter >= 0 && Finished() >= static_cast<size_t>(m_StopAfter); }

  size_t Finished() const {
    size_t count = 0;
    for (const auto& e : m_Events) count += e.kind == Event::kFinished;
    return count;
  }

  // Sets `batch` to ask each of its questions once, answered here: close the running
  // terminals and start them again (`close`), install although the DLL will not load (`dll`).
  void AnswerOnce(CInstallBatch& batch, bool close, bool dll) {
    m_Answers[kAskCloseRunning] = close;
    m_Answers[kAskInstallDllCannotLoad] = dll;
    batch.m_bRestartRunning = true;
    batch.m_IfDllCannotLoad = CInstallBatch::kDllAskOnce;
  }

  std::vector<Event> m_Events;
  std::map<PromptId, bool> m_Answers;
  int m_StopAfter = -1;  // asks to stop once this many terminals are done; -1: never
};
