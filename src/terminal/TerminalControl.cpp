/*
 * Drives terminals as running programs through their top-level windows. ShowTerminals and
 * CloseTerminalByPath take a fresh g_mtAssist snapshot, and CloseAllTerminals takes a handles-only
 * one; CloseRowTerminal reads whatever snapshot was taken last. Closing escalates from WM_CLOSE
 * requests to TerminateProcess, and every step first rechecks that the window still belongs to the
 * expected program. Row jobs report through CJobOutcome, and starts and path closes only record
 * themselves while a dry run is active.
 */
#include "terminal/TerminalControl.h"

#include <vector>

#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalLayout.h"
#include "util/DryRun.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/StepClock.h"
#include "util/Text.h"

ControlTiming g_controlTiming;

namespace {

// Does nothing for a window with no process, for this program's own windows, or when the process
// cannot be opened.
void EndProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (!pid || pid == GetCurrentProcessId()) return;
  CScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
  if (process.IsValid()) {
    TerminateProcess(process.Get(), 0);
    // The window goes with its process: wait for the process, bounded.
    WaitForSingleObject(process.Get(), g_controlTiming.closeWaitMs);
  }
}

// Polls until the window is gone, for at most `ms`.
bool WaitGone(HWND window, DWORD ms) {
  // With ms 1000 this is about 100 polls 10 ms apart; a window already gone returns true at once.
  ULONGLONG end = GetTickCount64() + ms;
  while (IsWindow(window)) {
    if (GetTickCount64() >= end) return false;
    Sleep(10);
  }
  return true;
}

// Posts WM_CLOSE once per wait while the window is still one of `exePath`'s, at
// most `attempts` times.
void AskToClose(HWND window, const std::wstring& exePath) {
  // The program check runs before each post, so a closed window, or a handle now held by another
  // program, gets no further message; the defaults allow up to 100 posts.
  for (int i = 0; i < g_controlTiming.attempts && IsWindowOfProgram(window, exePath); ++i) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    WaitGone(window, g_controlTiming.closeWaitMs);
  }
}

// Lower case plus a trailing backslash makes prefix tests case-insensitive and stops them at a
// folder boundary.
std::wstring FolderKey(const std::wstring& folder) { return ToLower(WithSlash(folder)); }

// Asks a terminal's window to close and ends its process when it stays, as long as
// the window is still the program it was when found.
void CloseOrEnd(HWND window) {
  // The program is read once, from the window as found, and later checks compare against it; an
  // unreadable process leaves the window untouched.
  std::wstring exe = GetWindowExePath(window);
  if (exe.empty()) return;
  AskToClose(window, exe);
  if (IsWindowOfProgram(window, exe)) EndProcessOf(window);
}

// The snapshot's windows whose program lies in `folder` (the trailing backslash
// keeps "D:\MT4" from matching "D:\MT4 Copy").
std::vector<HWND> WindowsIn(const std::wstring& folder) {
  std::vector<HWND> windows;
  std::wstring key = FolderKey(folder);
  // Both lists are walked by the same index, stopping at the shorter one. m_ExePaths is filled
  // only by a snapshot taken with paths.
  for (size_t i = 0; i < g_mtAssist.m_ExePaths.size() && i < g_mtAssist.m_Handles.size(); ++i)
    if (StartsWith(ToLower(g_mtAssist.m_ExePaths[i]), key))
      windows.push_back(WindowFromHandleText(g_mtAssist.m_Handles[i]));
  return windows;
}


}  // namespace

void RaiseWindow(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWNORMAL);
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER;
  // Making the window topmost and then clearing that raises it above the others without leaving it
  // always on top.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

bool CloseTerminalWindow(HWND window, const std::wstring& exePath) {
  // A window of another program gets no message at all.
  if (!IsWindowOfProgram(window, exePath)) return false;
  AskToClose(window, exePath);
  // Each pass ends the process and waits up to closeWaitMs. It stops once the window is no longer
  // exePath's.
  for (int i = 0; i < g_controlTiming.attempts && IsWindowOfProgram(window, exePath); ++i) EndProcessOf(window);
  return WaitGone(window, g_controlTiming.closeWaitMs);
}

HWND RowTerminalWindow(const CTerminalTable& list, int row) {
  std::wstring exe = FindTerminalExe(WithSlash(list.Folder(row)));
  HWND reported = list.ReportedWindow(row);
  // The reported handle counts only while it still belongs to the row's program. Otherwise the
  // first window whose process image matches is used, searching MT4 classes first.
  if (reported && IsWindowOfProgram(reported, exe)) return reported;
  return FindTerminalWindow(exe);
}

std::wstring CloseTerminalByPath(const std::wstring& text) {
  CStepTime clock(kStepProcesses);
  g_mtAssist.SnapshotTerminalWindows(false, true);
  std::wstring wanted = ToLower(text);
  // The loop works on copies, so its lists stay fixed even if g_mtAssist is snapshotted again.
  std::vector<std::wstring> paths = g_mtAssist.m_ExePaths, handles = g_mtAssist.m_Handles;
  for (size_t i = 0; i < paths.size() && i < handles.size(); ++i) {
    HWND window = WindowFromHandleText(handles[i]);
    // Matching is a case-insensitive substring test: "mt4" matches any path containing it. A
    // failed close moves on to the next match.
    if (!Contains(ToLower(paths[i]), wanted) || !IsWindow(window)) continue;
    // In a dry run the first match is recorded and reported as closed, and its window is left
    // alone.
    if (CDryRun* dry = CDryRun::Active()) {
      dry->Record(L"close", paths[i]);
      return paths[i];
    }
    // The path passed is the form GetWindowExePath gives, which IsWindowOfProgram compares
    // against, not the long-path form kept in the snapshot.
    if (CloseTerminalWindow(window, GetWindowExePath(window))) return paths[i];
  }
  return std::wstring();
}

void CloseAllTerminals() {
  g_mtAssist.SnapshotTerminalWindows(false, false);
  std::vector<std::wstring> handles = g_mtAssist.m_Handles;
  for (const auto& handle : handles) CloseOrEnd(WindowFromHandleText(handle));
}

bool StartTerminal(const std::wstring& exePath, const std::wstring& extraArgs) {
  CStepTime clock(kStepProcesses);
  if (CDryRun* dry = CDryRun::Active()) {
    dry->Record(L"start", exePath);
    return true;
  }
  return g_file.RunProgram(exePath, Trim(GetLaunchArgs(exePath) + extraArgs), SW_SHOWNORMAL);
}

void ShowTerminals(CTerminalTable& list, bool hide) {
  // WindowsIn needs paths. Ticked rows are unticked whether or not any window was found.
  g_mtAssist.SnapshotTerminalWindows(false, true);
  for (int row = 0; row < list.RowCount(); ++row) {
    if (!list.IsChecked(row)) continue;
    for (HWND window : WindowsIn(list.Folder(row))) ShowWindow(window, hide ? SW_HIDE : SW_SHOW);
    list.SetChecked(row, false);
  }
}

CJobOutcome StartRowTerminal(const CTerminalTable& list, int row) {
  std::wstring exe = FindTerminalExe(WithSlash(list.Folder(row)));
  if (!g_file.IsFileExist(exe)) return FailedOutcome(kReasonProgramNotFound, {exe});
  // A running terminal is only raised, so the result is done with changed false.
  if (HWND running = RowTerminalWindow(list, row)) {
    RaiseWindow(running);
    return DoneOutcome(false);
  }
  if (!StartTerminal(exe)) return FailedOutcome(kReasonStartFailed, {exe}, GetLastError());
  return DoneOutcome(true);
}

CJobOutcome CloseRowTerminal(const CTerminalTable& list, int row) {
  bool closed = false, stayed = false;
  // No new snapshot is taken here, and handles gone since then are skipped.
  for (HWND window : WindowsIn(list.Folder(row))) {
    if (!IsWindow(window)) continue;
    CloseOrEnd(window);
    (IsWindow(window) ? stayed : closed) = true;
  }
  // A single window that stayed fails the row even when others closed. No windows at all gives
  // done, not changed.
  return stayed ? FailedOutcome(kReasonCloseFailed, {list.Folder(row)}) : DoneOutcome(closed);
}

CJobOutcome RestartRowTerminal(const CTerminalTable& list, int row) {
  std::wstring exe = FindTerminalExe(WithSlash(list.Folder(row)));
  HWND window = RowTerminalWindow(list, row);
  if (!window) return DoneOutcome(false);
  // Returning before the start means a terminal that would not close is never launched a second
  // time.
  if (!CloseTerminalWindow(window, exe)) return FailedOutcome(kReasonCloseFailed, {exe});
  if (!StartTerminal(exe)) return FailedOutcome(kReasonStartFailed, {exe}, GetLastError());
  return DoneOutcome(true);
}
