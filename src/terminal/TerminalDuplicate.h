// Duplicating a terminal for a further account of the same broker: its program
// files and the folders that hold its settings, charts, experts, sounds and
// templates copied into a new sibling folder ("MT4" -> "MT4_C01"), which is then
// listed and started once so that the user can log in.
#pragma once
#include <string>

#include "terminal/TerminalTable.h"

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

// Duplicates the terminal in `folder`: the copy is listed, saved and started once (a
// drive's root, or a folder without "config" and "profiles", is kReasonNotTerminal).
// A duplication that fails part way leaves no new folder and no new row; the source
// is never touched.
CJobOutcome DuplicateTerminal(CTerminalTable& list, const std::wstring& folder);
// Whether a folder text names a drive's root ("C:", "C:\"), which is never copied.
bool IsDriveRoot(const std::wstring& folder);
