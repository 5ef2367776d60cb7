// The click on a Status or Memo cell (main-program mode) shows the row's details.
#pragma once
#include <string>

#include "terminal/TerminalTable.h"

// The details of a Status or Memo cell, as the click on it shows them; empty when
// that cell has none worth showing.
std::wstring CellDetails(const CTerminalTable& list, int row, TerminalColumn column);
