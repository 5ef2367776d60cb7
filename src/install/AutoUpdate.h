// The copier's update after a newer one ships beside the program: once per start,
// the terminals whose helper DLL is older than the shipped one (or every terminal
// with a role, when the settings ask for it) get their role installed again, after
// one question, with the outcome in their rows and in a small log of its own.
#pragma once
#include <string>

#include "install/InstallSet.h"
#include "terminal/TerminalRows.h"

// The update's own log, in the user's temporary folder.
std::wstring AutoUpdateLogPath();

// Runs the update over the list's rows. "V" and "DIR" of the settings record the
// shipped version only after a run without a failure; a declined or failed run
// leaves them, so that the next start offers it again.
void RunAutoUpdate(ITerminalList& list, const CInstallSet& set);
