// Switching expert advisors and DLL imports on in a terminal's own settings.
#pragma once
#include <string>

#include "util/FileCtrl.h"

// The folder that received the EA files (MQL4/MQL5, or the old-layout terminal
// folder): MT5 gets its "Experts" keys in common.ini (backed up once to
// common.kvd), MT4 its experts.ini flag bytes (backed up once to experts.kvd).
// Nothing happens without a config folder. A settings file that could not be
// backed up, read whole or written is recorded in `fault` and left as it was.
// `kind` (4 or 5) is the terminal's when the caller knows it; 0 decides from the folder.
void EnableExperts(const std::wstring& folder, FileFault& fault, int kind = 0);

// The new MT4 experts.ini: 4388 bytes with the flags that allow experts and DLLs.
std::string NewExpertsIni();
