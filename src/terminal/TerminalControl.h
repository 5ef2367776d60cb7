// Terminals as running programs: start one, bring its window forward, hide or
// show its windows, close it politely and end it when it will not go.
#pragma once
#include <windows.h>
#include <string>

#include "terminal/TerminalTable.h"

// The waits of the close loops and after a launch. Tests shorten them; the order
// and number of attempts never change.
struct ControlTiming {
  DWORD closeWaitMs = 1000;  // between two close requests
  int attempts = 100;        // close requests, then process ends, per window
  DWORD afterCloseMs = 1000; // after the selected terminals were closed
  int launchPasses = 1000;   // ms with the messages processed, after each launch
};
extern ControlTiming g_controlTiming;

// Restores a minimised window, shows a hidden one and brings it to the top.
void RaiseWindow(HWND window);
// Asks the terminal's window to close, then ends its process, each step only while
// the window is still one of `exePath`'s (a handle is given out again once its
// window is gone); true when the window is gone.
bool CloseTerminalWindow(HWND window, const std::wstring& exePath);
// The main window of the row's terminal: the one the row's EA reported while it is
// still that terminal's, else the one running from the terminal's program; null
// when the terminal does not run.
HWND RowTerminalWindow(const CTerminalTable& list, int row);
// Closes the first running terminal whose program path contains `text`; that path, or empty.
std::wstring CloseTerminalByPath(const std::wstring& text);
// Closes every terminal window on the machine.
void CloseAllTerminals();
// Starts a terminal's program with its launch arguments (and `extraArgs`); true when it started.
bool StartTerminal(const std::wstring& exePath, const std::wstring& extraArgs = L"");

// The jobs on a row's running terminal, as the job engine runs them (it holds the
// job lock).
// Starts the row's terminal, or brings its window forward when it runs (done, not
// changed); kReasonProgramNotFound with the program's path, or kReasonStartFailed.
CJobOutcome StartRowTerminal(const CTerminalTable& list, int row);
// Closes every window of the row's terminal in the last window snapshot (ends the
// terminal when it will not close); done, changed when a window went;
// kReasonCloseFailed when one stayed.
CJobOutcome CloseRowTerminal(const CTerminalTable& list, int row);
// Closes the row's running terminal and starts it again; done and not changed when
// it does not run; kReasonCloseFailed when its window stayed (it is not started
// twice), else as a start.
CJobOutcome RestartRowTerminal(const CTerminalTable& list, int row);

// Hides or shows every window of the ticked rows' terminals, and unticks them.
void ShowTerminals(CTerminalTable& list, bool hide);
