// The window's install and uninstall buttons and its update at start-up: which
// rows, the job through the window's report, and the box that says how it went.
#pragma once
#include "install/InstallSet.h"
#include "terminal/TerminalTable.h"

// The Install Signal Provider / Install Signal Receiver buttons. `onAdd` runs the
// Add command when the user agrees to choose a terminal first.
void OnInstall(CTerminalTable& list, const CInstallSet& set, int role, void (*onAdd)(CTerminalTable&));
// The Uninstall button.
void OnUninstall(CTerminalTable& list, const CInstallSet& set);
// The update at start-up: asks once, updates the outdated rows and says how it went.
void OnStartupUpdate(CTerminalTable& list, const CInstallSet& set);
