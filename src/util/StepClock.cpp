/*
 * Keeps per-step tick totals from the performance counter in file-level state shared by all
 * callers. Switch charges the ticks since the previous switch to the step that was running and
 * makes the new step current. CStepTime calls it on entry, and again on exit to restore the step
 * it interrupted.
 */
#include "util/StepClock.h"

#include <windows.h>

bool CStepClock::s_bOn = false;

namespace {

LONGLONG g_ticks[kStepCount] = {};
LONGLONG g_last = 0;
DWORD g_thread = 0;
ClockStep g_current = kStepOther;

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

bool CStepClock::OnClockThread() { return GetCurrentThreadId() == g_thread; }

void CStepClock::Enable(bool on) {
  s_bOn = on;
  if (!on) return;
  g_thread = GetCurrentThreadId();
  // Enabling resets every total and restarts from kStepOther, on the enabling thread.
  for (auto& ticks : g_ticks) ticks = 0;
  g_current = kStepOther;
  g_last = Now();
}

ClockStep CStepClock::Switch(ClockStep step) {
  LONGLONG now = Now();
  // For example, with kStepRows current since tick 100 and a switch at tick 250, kStepRows gains
  // 150 ticks and the next interval starts at 250.
  g_ticks[g_current] += now - g_last;
  g_last = now;
  ClockStep before = g_current;
  g_current = step;
  return before;
}

double CStepClock::Seconds(ClockStep step) {
  if (s_bOn) Switch(g_current);  // the running step's time so far
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(g_ticks[step]) / static_cast<double>(frequency.QuadPart);
}

const wchar_t* CStepClock::Name(ClockStep step) {
  switch (step) {
    case kStepFileCopies: return L"file copies and moves";
    case kStepChoosing: return L"choosing the files to copy";
    case kStepJournal: return L"job journal";
    case kStepDllCheck: return L"helper DLL check";
    case kStepCharts: return L"chart profile";
    case kStepSettings: return L"terminal settings";
    case kStepProcesses: return L"terminal processes";
    case kStepLookups: return L"data folders, kinds, listings";
    case kStepInstallTimes: return L"install times";
    case kStepRows: return L"list rows";
    case kStepListSave: return L"stored list";
    case kStepSearch: return L"search of the drives";
    case kStepAccounts: return L"accounts: windows, journals";
    case kStepWindow: return L"window: controls, layout";
    default: return L"other";
  }
}
