// Where a job's time goes, step by step, for the benchmarks: while the clock is on,
// each CStepTime adds the time spent inside it (and not inside a step opened within
// it) to its step. Off (as it always is outside a benchmark) it costs one test.
// One thread: the clock is the job's, on the thread that enabled it; steps on other
// threads (a health reading) are not counted.
#pragma once

enum ClockStep {
  kStepOther,        // whatever no step below names
  kStepFileCopies,   // files copied, written beside and moved in
  kStepChoosing,     // which files to copy: the set's and the terminal's listings compared
  kStepJournal,      // the job journal's lines and put-back copies
  kStepDllCheck,     // whether the helper DLL can load in the terminal
  kStepCharts,       // the chart profile: the copier's chart and order window
  kStepSettings,     // the terminal's settings (experts and DLL imports on)
  kStepProcesses,    // whether the terminal runs; closing and starting it
  kStepLookups,      // data folders, terminal kinds, the set's listings
  kStepInstallTimes, // the install times that health reading starts from
  kStepRows,         // the rows of the list: facts, memos and what the view shows
  kStepListSave,     // the stored list
  kStepSearch,       // the search of the drives and the other places terminals are named
  kStepAccounts,     // the accounts: the running terminals' windows, the journals
  kStepWindow,       // the window: its controls, texts, layout and banner
  kStepCount
};

class CStepClock {
 public:
  // Starts counting afresh (true) or stops (false).
  static void Enable(bool on);
  static bool Enabled() { return s_bOn && OnClockThread(); }
  // Seconds counted for a step since the clock was enabled.
  static double Seconds(ClockStep step);
  static const wchar_t* Name(ClockStep step);
  // Counts the time since the last switch to the step that ran, then `step` runs.
  static ClockStep Switch(ClockStep step);

 private:
  static bool OnClockThread();
  static bool s_bOn;
};

class CStepTime {
 public:
  explicit CStepTime(ClockStep step) : m_Before(CStepClock::Enabled() ? CStepClock::Switch(step) : kStepCount) {}
  ~CStepTime() {
    if (m_Before != kStepCount && CStepClock::Enabled()) CStepClock::Switch(m_Before);
  }
  CStepTime(const CStepTime&) = delete;
  CStepTime& operator=(const CStepTime&) = delete;

 private:
  ClockStep m_Before;
};
