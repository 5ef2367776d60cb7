// The Uninstall button: the copier's files and charts leave the chosen
// terminals; the user's EA inputs stay saved. And, in main-program mode, the
// silent removal of older separately installed editions at start-up.
#pragma once
#include <string>

#include "install/InstallSet.h"
#include "install/JobReport.h"
#include "terminal/TerminalTable.h"

// The names the uninstaller looks for.
struct UninstallLists {
  StringList dlls, eas;
  StringList templates;  // the set's template files (full paths): a terminal's copy goes only when identical
};
// The lists for the current edition: the copier files beside the program (in
// main-program mode also every name of earlier releases).
UninstallLists BuildUninstallLists(const CInstallSet& set);

// What the removal from one tree came to; a failure outweighs a removal, a
// removal outweighs nothing found.
enum RemoveResult { kRemovedNothing, kRemoved, kRemoveFailed };

// Deletes the copier's files below one MQL folder (or old-layout terminal folder)
// and clears its chart profile.
RemoveResult RemoveCopierFiles(const std::wstring& folder, const UninstallLists& lists);
// Done when the copier's files were removed or none were found (m_bChanged tells
// which); failed when a delete failed, or (main-program mode) when the terminal
// runs (kReasonTerminalRunning).
CJobOutcome UninstallWorker(const CInstallSet& set, const std::wstring& terminalFolder);


// Start-up in main-program mode: runs the uninstallers of older editions, unless
// they hold a "dravo*.lib" (those are never removed).
void RemoveOlderInstalls(const std::wstring& appFolder);
// Starts one older uninstaller silently, when it is one and its install holds no "dravo*.lib".
void RunOldUninstaller(std::wstring path);
