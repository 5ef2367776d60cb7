// The copier's health in the list: what each terminal's journals said since the
// copier was installed, in the memo cell, with what to do in the row's tooltip.
#pragma once
#include "install/InstallSet.h"
#include "terminal/TerminalRows.h"

// Reads the health of every row that carries the copier and shows it in the memo
// of rows whose memo holds no job's detail or EA's report. The main edition with
// its figures leaves its cells to the EAs' reports. Rows the journals said nothing
// of since the install keep their memo. `onlyFresh`: only the rows a job has just
// finished (their memo says it was done) or that show nothing yet.
void ShowRowsHealth(ITerminalList& list, const CInstallSet& set, bool onlyFresh = false);
