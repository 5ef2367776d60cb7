// Duplicating a terminal for a further account of the same broker: its program
// files and the folders that hold its settings, charts, experts, sounds and
// templates copied into a new sibling folder ("MT4" -> "MT4_C01"), which is then
// listed and started once so that the user can log in.
#pragma once
#include <string>

#include "terminal/TerminalRows.h"

// The folder a duplicate of `source` goes to: "<source>_C01", or the next counter
// after a source that is itself "..._C02"; the first that does not exist. Empty
// when every counter below 1000 is taken.
std::wstring DuplicateFolderName(const std::wstring& source);

// Copies what a duplicate carries from the terminal in `source` into the new folder
// `target` (both without a trailing backslash): the top-level program files, the
// settings, profiles, experts, sounds and templates folders, and the data folder's
// newer settings. Done, else the first copy that failed (the copying stops there;
// what was copied stays).
CJobOutcome CopyTerminalFiles(const std::wstring& source, const std::wstring& target);

// The Copy button: asks, then duplicates the selected terminal.
void DuplicateSelectedTerminal(ITerminalList& list);

// Duplicates the terminal in `folder`, saying how it went in a message box (a
// folder without "config" and "profiles" is kReasonNotTerminal). A duplication that
// fails part way leaves no new folder and no new row; the source is never touched.
CJobOutcome DuplicateTerminal(ITerminalList& list, const std::wstring& folder);
// What the message box says of a failed duplication.
std::wstring DuplicateFailureText(const CJobOutcome& outcome);
