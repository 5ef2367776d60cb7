// What the benchmarks share: a clock, the median of rounds and a fresh work folder.
#pragma once
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoMachine.h"
#include "app/AppInfo.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/StepClock.h"

inline double Seconds() {
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  return static_cast<double>(now.QuadPart) / freq.QuadPart;
}

// The disk here is shared and its speed drifts by the second: each benchmark runs
// this many rounds, measures a figure and its floor side by side in each, and
// prints the median of the rounds' figures and of their ratios.
const int kRounds = 5;

// Prints where the time the step clock counted went, per step: in all, per one of
// `count` (terminals), and as a share of `total` seconds; then stops the clock.
inline void PrintSteps(double total, int count) {
  for (int step = 0; step < kStepCount; ++step) {
    double seconds = CStepClock::Seconds(static_cast<ClockStep>(step));
    printf("  %-32ls %7.1f ms  %5.2f ms each  %4.1f%%\n", CStepClock::Name(static_cast<ClockStep>(step)), seconds * 1000,
           seconds * 1000 / count, total > 0 ? seconds * 100 / total : 0.0);
  }
  CStepClock::Enable(false);
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// `count` terminals below `root`, their data folders under work + "AppData\", where
// the profile then looks for them.
inline DemoMachine BenchTerminals(const std::wstring& work, const std::wstring& root, int count) {
  AppInfo.m_AppDataDir = work + L"AppData\\";
  DemoMachine machine;
  BuildManyTerminals(root, AppInfo.m_AppDataDir, {g_file.GetAppFolder()}, count, machine);
  return machine;
}

// An empty folder of that name under the temporary folder, with a trailing backslash.
inline std::wstring FreshWorkFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH + 1] = L"";
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + name + L"\\";
  g_file.RemoveFolderTree(folder);
  g_file.CreateFolder(folder);
  return folder;
}

// Nobody sits at a benchmark: every box is answered with OK, nothing is opened.
class CSilentPrompt : public IUserPrompt {
 public:
  int Message(HWND, PromptId, const std::wstring&, const std::wstring&, UINT) override { return IDOK; }
  std::wstring PickFolder(HWND, const std::wstring&, const std::wstring&) override { return L""; }
  INT_PTR ShellOpen(const std::wstring&, const std::wstring&, int) override { return 33; }
  UINT RunCommandLine(const std::wstring&, int) override { return 33; }
};
