/*
 * Turns a job's outcome into text, either in the user's language or as fixed words. A failure maps
 * its reason to one message. A done install gathers its notes: administrator refusal, restart,
 * reload, a DLL that will not load and kept user files. FactsOf lets the install-only facts be
 * read for any outcome, so the renderers need no null check. ResultText and OneLine feed one-line
 * logs, InstallMemo a cell and VerboseText a full message. ReasonCode and OutcomeCode give words
 * that do not change with the language, for scripts.
 */
#include "render/OutcomeText.h"

#include "app/ErrorText.h"
#include "app/Lang.h"
#include "terminal/TerminalRecord.h"
#include "util/JobLock.h"
#include "util/Text.h"

namespace {

// An outcome's install facts; empty ones for any other job's.
const InstallFacts& FactsOf(const CJobOutcome& outcome) {
  // A function-local static, so the returned reference outlives the call; a default-constructed
  // InstallFacts stands for an outcome of any job other than an install.
  static const InstallFacts kNone;
  return outcome.Install() ? *outcome.Install() : kNone;
}

}  // namespace

// The pair "\r\n" is replaced before the lone "\n"; in the other order "a\r\nb" would keep its
// "\r" and come out as "a\r#b".
std::wstring OneLine(const std::wstring& text) { return ReplaceAll(ReplaceAll(text, L"\r\n", L"#"), L"\n", L"#"); }

// Reasons the switch does not name, such as access denied, disk full or a copy failure, fall to
// the generic text: the failed heading, every file of m_Files, then the system's reason for
// m_Error.
std::wstring InstallFailureText(const CJobOutcome& outcome) {
  switch (outcome.m_Reason) {
    case kReasonNotTerminal: return g_lang.GetText(kTextInvalidMtPath);
    case kReasonNoSource: return g_lang.GetText(kTextInvalidSourcePath);
    case kReasonSourceEmpty:
      // m_Files may be empty; the message then ends with an empty line instead of reading past the
      // end. The same guard is used for the refused link.
      return InstallMessage(kMsgInvalidRunningPath) + L"\n" + (outcome.m_Files.empty() ? L"" : outcome.m_Files[0]);
    case kReasonNoEaForRole: return g_lang.GetText(kTextNoInstallFiles);
    case kReasonNoMt5Support: return g_lang.GetText(kTextNoMt5Support);
    case kReasonNothingInstalled: return InstallMessage(kMsgNoInstallFiles);
    case kReasonRunTerminalFirst: return InstallMessage(kMsgRunTerminalFirst);
    case kReasonTerminalRunning: return InstallMessage(kMsgCloseTerminalFirst);
    case kReasonRunningElsewhere: return g_lang.GetText(kTextRunningElsewhere);
    case kReasonHeldByTerminal: return g_lang.GetText(kTextDllHeld);
    case kReasonBusy: return g_lang.GetText(kTextOtherJobRunning);
    case kReasonLockUnavailable: return g_lang.GetText(kTextLockUnavailable) + L"\n" + g_jobLock.Path();
    case kReasonLinkRefused:
      return g_lang.GetText(kTextLinkRefused) + L"\n" + (outcome.m_Files.empty() ? L"" : outcome.m_Files[0]);
    // The DLL problem's own explanation fills the placeholder of the not-installed message.
    case kReasonDllCannotLoad: return FillPlaceholders(g_lang.GetText(kTextNotInstalledDllCannotLoad), DllLoadText(outcome.DllProblem()));
    default: break;
  }
  std::wstring text = InstallMessage(kMsgInstallFailed) + L":";
  for (const auto& file : outcome.m_Files) text += L"\n" + file;
  return text + L"\n" + ErrorReason(outcome.m_Error);
}

// An outcome that is not done counts as failed; done outcomes split on m_bChanged into done and
// unchanged.
std::wstring BatchCounts(size_t asked, const std::vector<RowOutcome>& outcomes) {
  size_t done = 0, unchanged = 0, failed = 0;
  for (const RowOutcome& o : outcomes) {
    if (!o.m_Outcome.m_bDone) ++failed;
    else if (o.m_Outcome.m_bChanged) ++done;
    else ++unchanged;
  }
  // Rows the job never reached are asked minus outcomes given, clamped at zero: 7 asked with 6
  // outcomes gives 1 skipped, while more outcomes than asked gives 0 instead of a wrapped size_t.
  size_t skipped = asked > outcomes.size() ? asked - outcomes.size() : 0;
  auto count = [](UiText text, size_t n) { return FillPlaceholders(g_lang.GetText(text), Format(L"%zu", n)); };
  std::wstring line = count(kTextCountTerminals, asked) + count(kTextCountDone, done);
  if (unchanged) line += L", " + count(kTextCountUnchanged, unchanged);
  line += L", " + count(kTextCountFailed, failed);
  if (skipped) line += L", " + count(kTextCountSkipped, skipped);
  return line;
}

// A failure's several lines are flattened by OneLine, so each outcome stays one log line.
std::wstring ResultText(const CJobOutcome& outcome) {
  if (!outcome.m_bDone) return OneLine(InstallFailureText(outcome));
  // The notes of a done install, each as the part after "SUCC" names it.
  std::wstring text = L"SUCC";
  // The notes keep this order: an install that needs both a restart and a reload gives "SUCC -
  // RERUN - RELOAD".
  if (FactsOf(outcome).m_bOtherTreeRefused) text += L" - ADMIN";
  if (outcome.m_bRestartNeeded) text += L" - RERUN";
  if (outcome.m_bReloadNeeded) text += L" - RELOAD";
  return text;
}

// Wrong bitness takes precedence over a missing runtime; the message is filled with the DLL's name
// and the word for its 32- or 64-bit build.
std::wstring DllLoadText(const DllLoadProblem& problem) {
  if (problem.Loads()) return std::wstring();
  return FillPlaceholders(g_lang.GetText(problem.m_bWrongBitness ? kTextDllWrongBitness : kTextDllRuntimeMissing),
                          problem.m_Dll, g_lang.GetText(problem.m_b64 ? kText64Bit : kText32Bit));
}

// Notes are appended in a fixed order, each after " - ": administrator refusal, restart, reload, a
// DLL that will not load, then one note per kept user file.
std::wstring InstallMemo(const CJobOutcome& outcome) {
  const InstallFacts& facts = FactsOf(outcome);
  std::wstring memo = g_lang.GetText(kTextInstallDone);
  // The other tree's refusal, on one line in the cell.
  if (facts.m_bOtherTreeRefused) memo += L" - " + ReplaceAll(g_lang.GetText(kTextRunAsAdministrator), L"\n", L" ");
  if (outcome.m_bRestartNeeded) memo += L" - " + g_lang.GetText(kTextNeedRestart);
  // Any role but receiver, kRoleBoth included, is named as provider in the reload note.
  if (outcome.m_bReloadNeeded)
    memo += L" - " + FillPlaceholders(g_lang.GetText(kTextNeedReload),
                                      g_lang.GetText(facts.m_Role == kRoleReceiver ? kTextReceiver : kTextProvider));
  if (!facts.m_DllCannotLoad.Loads()) memo += L" - " + DllLoadText(facts.m_DllCannotLoad);
  for (const auto& name : facts.m_KeptUsersFiles) memo += L" - " + FillPlaceholders(g_lang.GetText(kTextKeptUsersFile), name);
  return memo;
}

std::wstring VerboseText(const CJobOutcome& outcome) {
  if (!outcome.m_bDone) return InstallMessage(kMsgInstallFailed) + L":\n" + InstallFailureText(outcome);
  const InstallFacts& facts = FactsOf(outcome);
  std::wstring text = InstallMessage(kMsgInstallCompleted);
  if (facts.m_bOtherTreeRefused) text += L"\n" + g_lang.GetText(kTextRunAsAdministrator);
  if (outcome.m_bRestartNeeded) text += L"\n" + InstallMessage(kMsgRestartTerminal);
  if (outcome.m_bReloadNeeded) text += L"\n" + InstallMessage(kMsgReloadEa);
  for (const auto& name : facts.m_KeptUsersFiles) text += L"\n" + FillPlaceholders(g_lang.GetText(kTextKeptUsersFile), name);
  // The three lists pair with the message ids counted up from kMsgInstalledEas, so those ids must
  // follow each other as EAs, indicators, templates; an empty list gets no heading.
  const StringList* lists[] = {&facts.m_Eas, &facts.m_Indicators, &facts.m_Templates};
  for (int i = 0; i < 3; ++i) {
    if (lists[i]->empty()) continue;
    text += L"\n" + InstallMessage(static_cast<InstallMessageId>(kMsgInstalledEas + i));
    for (const auto& name : *lists[i]) text += L"\n" + name;
  }
  return text;
}

// A done uninstall reads as done or as nothing to uninstall by m_bChanged; among failures only
// kReasonTerminalRunning gets its own text.
UiText UninstallText(const CJobOutcome& outcome) {
  if (outcome.m_bDone) return outcome.m_bChanged ? kTextUninstallDone : kTextNothingToUninstall;
  return outcome.m_Reason == kReasonTerminalRunning ? kTextCloseTerminalFirst : kTextUninstallFailed;
}

// Several reasons share one word: the four ways of finding no files all read
// "no-installation-files" and both copy failures read "copy-failed". Any reason not listed reads
// "write-failed".
std::wstring ReasonCode(JobReason reason) {
  switch (reason) {
    case kReasonNotTerminal: return L"not-a-terminal";
    case kReasonNoSource:
    case kReasonSourceEmpty:
    case kReasonNoEaForRole:
    case kReasonNothingInstalled: return L"no-installation-files";
    case kReasonNoMt5Support: return L"no-mt5-support";
    case kReasonRunTerminalFirst: return L"run-terminal-first";
    case kReasonTerminalRunning: return L"terminal-running";
    case kReasonRunningElsewhere: return L"running-elsewhere";
    case kReasonHeldByTerminal: return L"held-by-terminal";
    case kReasonDllCannotLoad: return L"dll-cannot-load";
    case kReasonAccessDenied: return L"access-denied";
    case kReasonDiskFull: return L"disk-full";
    case kReasonBusy: return L"busy";
    case kReasonLockUnavailable: return L"lock-failed";
    case kReasonLinkRefused: return L"link-refused";
    case kReasonNamesTaken: return L"names-taken";
    case kReasonCopyFailed:
    case kReasonFolderCopyFailed: return L"copy-failed";
    case kReasonProgramNotFound: return L"program-not-found";
    case kReasonStartFailed: return L"start-failed";
    case kReasonCloseFailed: return L"close-failed";
    case kReasonRecycleFailed: return L"recycle-failed";
    default: return L"write-failed";
  }
}

// Done jobs whose word depends on m_bChanged pair two words: kJobStart reads "started" when it
// started the terminal and "running" when nothing changed.
std::wstring OutcomeCode(JobKind job, const CJobOutcome& outcome) {
  if (!outcome.m_bDone) return ReasonCode(outcome.m_Reason);
  // Installed, but its helper DLL will not load there: said by its own code.
  if (!outcome.DllProblem().Loads()) return L"dll-cannot-load";
  switch (job) {
    case kJobInstall: return outcome.m_bChanged ? L"installed" : L"up-to-date";
    case kJobUninstall: return outcome.m_bChanged ? L"uninstalled" : L"not-installed";
    case kJobUpdate: return L"updated";
    case kJobDuplicate: return L"duplicated";
    case kJobRemove: return L"removed";
    case kJobStart: return outcome.m_bChanged ? L"started" : L"running";
    case kJobClose: return outcome.m_bChanged ? L"closed" : L"not-running";
    case kJobRestart: return outcome.m_bChanged ? L"restarted" : L"not-running";
  }
  // Reached only for a JobKind the switch does not name; the word is then empty.
  return std::wstring();
}
