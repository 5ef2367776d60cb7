// The window's buttons on the list and its terminals: each checks that nothing else
// runs, asks what it must, calls the operation and says how it went.
#pragma once
#include <string>

#include "terminal/JobOutcome.h"
#include "terminal/TerminalTable.h"

// While a search or a job runs (or another program of ours works on the terminals),
// says so and returns true: the caller's action waits for it to end.
bool RefuseWhileBusy(CTerminalTable& list);

// What Add does with a terminal that is listed already (the Copy button's
// duplication, for another account of the same broker), handed in by the window.
using ListedTerminalStep = void (*)(CTerminalTable& list, int row);
// The Add button: a folder from the picker, checked and added; a listed one is
// offered to `onListed` after the user agrees.
void AddTerminal(CTerminalTable& list, ListedTerminalStep onListed);
// The Remove button: the checked rows (else the selected one) are removed, and
// with the user's Yes their folders go to the Recycle Bin.
void RemoveTerminals(CTerminalTable& list);
// The Refresh button's search, and the box that says it is done.
void RefreshWithNotice(CTerminalTable& list);

// The Copy button: asks, then duplicates the selected terminal.
void DuplicateSelectedTerminal(CTerminalTable& list);
// Duplicates the row's terminal under the list's "copying" text and says how it
// went in a message box.
void DuplicateWithNotice(CTerminalTable& list, int row);
// What the message box says of a failed duplication.
std::wstring DuplicateFailureText(const CJobOutcome& outcome);

// Run Terminal, Open Folder, a row's double click, Close Terminals.
void LaunchTerminals(CTerminalTable& list);
void OpenTerminalFolder(CTerminalTable& list);
void LaunchOrRaiseRow(CTerminalTable& list, int row);
void CloseTerminals(CTerminalTable& list);
