/*
 * Shows an install batch's progress in the terminal rows and asks the batch's questions in yes/no
 * boxes over the window.
 */
#include "ui/InstallReport.h"

#include "app/Lang.h"
#include "install/OutcomeText.h"
#include "util/MessagePump.h"
#include "util/Prompt.h"

void CWindowInstallReport::TerminalStarted(int row, size_t, size_t) {
  m_List.SetMemo(row, kMemoProgress, g_lang.GetText(kTextInstalling));
  // The row's word shows, and the window answers, while the terminal is installed.
  PumpMessages();
}

void CWindowInstallReport::TerminalFinished(int row, const CJobOutcome& outcome) {
  // A success writes the install memo; a failure writes its reason as one line in the detail memo.
  if (outcome.m_bDone) m_List.SetMemo(row, kMemoDone, InstallMemo(outcome));
  else m_List.SetMemo(row, kMemoDetail, OneLine(InstallFailureText(outcome)));
}

bool CWindowInstallReport::Ask(PromptId id, const CJobOutcome& about) {
  // Only kAskCloseRunning has its own text. Every other question is the DLL-load one, filled in
  // from the outcome.
  if (id == kAskCloseRunning) return AskYesNo(id, g_lang.GetText(kTextAskCloseRunning), L"", m_List.OwnerWindow());
  return AskYesNo(id, FillPlaceholders(g_lang.GetText(kTextAskInstallDllCannotLoad), DllLoadText(about)), L"",
                  m_List.OwnerWindow());
}
