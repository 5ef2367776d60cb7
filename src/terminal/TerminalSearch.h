// The search of the machine for MetaTrader installations.
#pragma once
#include <string>

// Installation folders, each followed by "|" (no trailing backslash except for a
// drive root). Sources in order: the MetaTrader 4 install path in the registry,
// the finance folder, every fixed drive two folder levels deep (never below the
// recycle bin or "System Volume Information") and its "Program Files\_Finance",
// the installation folders the data folders' origin.txt name (at any depth), the
// install locations of the programs' uninstall entries, the targets of the Start
// menu's terminal shortcuts, the programs the shell remembers starting (MUICache),
// and the running terminals.
// May hold a folder more than once.
std::wstring SearchTerminals();

// The folder text as the list shows it: backslashes removed from both ends unless
// it is a drive root ("D:\").
std::wstring ListFolderText(const std::wstring& folder);
