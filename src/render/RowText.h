// A row's facts as the window's cells and the command line show them.
#pragma once
#include <string>
#include <vector>

#include "install/InstallSet.h"
#include "terminal/JournalHealth.h"
#include "terminal/RowState.h"
#include "util/UndoScope.h"

// The type cell's word for a role: UI text 9 or 10, both joined by "+", "EA", or
// the role's own text.
std::wstring RoleWord(TerminalRole role, const std::wstring& text = std::wstring());
// The status cell's text.
std::wstring StatusText(RowStatus status, const std::wstring& text = std::wstring());
// The journals' verdict in the user's words, and what to do about it (empty when nothing).
std::wstring HealthText(const TerminalHealth& health);
std::wstring HealthAction(const TerminalHealth& health);
// A journal of an interrupted job that was refused: what the rows it names say.
std::wstring JournalRefusedText(const std::wstring& journal, JournalFault fault);
// The memo cell's text.
std::wstring MemoText(const CRowState& state);
// What is known of a row, a fact a part: the whole folder, the account, the status,
// the memo (its "#" line breaks as parts of their own) and, for the journals'
// verdict, what to do about it; empty facts left out.
std::vector<std::wstring> RowDetails(const CRowState& state);
// Why the stamp file could not be put in place; empty when it was.
std::wstring StampFaultText(const StampResult& result);
