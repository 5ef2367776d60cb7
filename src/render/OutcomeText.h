// An install's or uninstall's outcome in the user's words: the row's memo, the
// message box, the logs and the command line render it through these.
#pragma once
#include <string>

#include "app/TextIds.h"
#include "install/JobReport.h"
#include "terminal/TerminalTable.h"
#include "terminal/JobOutcome.h"

// Why an install failed, on several lines ("Failed to install:", the files and the
// system's reason, or the message of the reason).
std::wstring InstallFailureText(const CJobOutcome& outcome);
// The install's result as one line, as the update's log keeps it: "SUCC", with
// " - ADMIN", " - RERUN" or " - RELOAD" after it, or the failure with "#" for its line breaks.
std::wstring ResultText(const CJobOutcome& outcome);
// Why the helper DLL will not load ("Missing runtime VCRUNTIME140.dll (32-bit): …");
// empty when it loads.
std::wstring DllLoadText(const DllLoadProblem& problem);
// A done install's memo: "Completed", and what the user should do.
std::wstring InstallMemo(const CJobOutcome& outcome);
// The whole account of an install, one fact a line, with the files it handled.
std::wstring VerboseText(const CJobOutcome& outcome);
// The uninstall's text for its status and memo cells and its message.
UiText UninstallText(const CJobOutcome& outcome);
// The closing box's count of a batch of `asked` terminals: "7 terminals: 5 done,
// 1 unchanged, 1 failed" (unchanged and skipped, the terminals the job never came
// to, only when there are any; done and failed always).
std::wstring BatchCounts(size_t asked, const std::vector<RowOutcome>& outcomes);
// Line breaks as "#", as a cell and a log line keep them.
std::wstring OneLine(const std::wstring& text);

// A stable word for a failure's reason: "terminal-running", "dll-cannot-load", ...
std::wstring ReasonCode(JobReason reason);
// A stable word for what `job` on one terminal came to: the failure's reason, else
// "installed" or "up-to-date", "uninstalled" or "not-installed", "updated", or
// "dll-cannot-load" for a copier installed where its helper DLL will not load.
std::wstring OutcomeCode(JobKind job, const CJobOutcome& outcome);
