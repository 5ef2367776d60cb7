/*
 * Shows a batch job's progress on the main window and writes each terminal's outcome into its row.
 * A file-wide flag, cleared by the constructor and set by CancelBatch, tells the batch to stop.
 * TerminalStarted runs before each terminal and TerminalFinished after it. The first progress line
 * saves the label's text and shows Cancel, which the destructor puts back and hides.
 */
#include "ui/WindowJobReport.h"

#include "app/Lang.h"
#include "render/OutcomeText.h"
#include "resource.h"
#include "util/MessagePump.h"
#include "util/Prompt.h"
#include "util/Text.h"

namespace {

// Set by the window's Cancel while a batch runs (one window per program).
bool g_bCancelBatch = false;

// A null owner gives null handles, so label and button calls then act on no window.
HWND Label(HWND owner) { return owner ? GetDlgItem(owner, IDC_LIST_LABEL) : nullptr; }
HWND CancelButton(HWND owner) { return owner ? GetDlgItem(owner, IDC_BATCH_CANCEL) : nullptr; }

// Texts longer than the buffer are cut to 511 characters.
std::wstring WindowText(HWND wnd) {
  wchar_t text[512] = L"";
  GetWindowTextW(wnd, text, ARRAYSIZE(text));
  return text;
}

}  // namespace

void CancelBatch() { g_bCancelBatch = true; }

CWindowJobReport::CWindowJobReport(CTerminalTable& list, JobKind job) : m_List(list), m_Job(job) {
  // A Cancel left from an earlier batch must not stop this one.
  g_bCancelBatch = false;
}

CWindowJobReport::~CWindowJobReport() {
  // Only a report that showed progress has a label to restore.
  if (!m_bShowing) return;
  HWND owner = m_List.OwnerWindow();
  SetWindowTextW(Label(owner), m_Label.c_str());
  ShowWindow(CancelButton(owner), SW_HIDE);
  g_bCancelBatch = false;
}

bool CWindowJobReport::Cancelled() { return g_bCancelBatch; }

void CWindowJobReport::ShowProgress(int row, size_t index, size_t count) {
  HWND owner = m_List.OwnerWindow(), label = Label(owner);
  if (!label) return;
  if (!m_bShowing) {
    m_bShowing = true;
    // Saved only on the first call, so the destructor restores the original text and not a
    // progress line.
    m_Label = WindowText(label);
    ShowWindow(CancelButton(owner), SW_SHOW);
  }
  UiText verb = m_Job == kJobInstall ? kTextInstalling : m_Job == kJobUninstall ? kTextUninstalling : kTextUpdating;
  // The index counts from zero and is shown from one: index 0 of 12 reads "  1 / 12  " before the
  // folder.
  std::wstring text = g_lang.GetText(verb) + Format(L"  %zu / %zu  ", index + 1, count) + m_List.Folder(row);
  SetWindowTextW(label, text.c_str());
}

void CWindowJobReport::TerminalStarted(int row, size_t index, size_t count) {
  // Only install, uninstall and update show a progress line.
  if (m_Job == kJobInstall || m_Job == kJobUninstall || m_Job == kJobUpdate) ShowProgress(row, index, count);
  switch (m_Job) {
    case kJobInstall:
    case kJobUninstall:
      m_List.SetMemo(row, kMemoProgress, g_lang.GetText(m_Job == kJobInstall ? kTextInstalling : kTextUninstalling));
      // The row's word shows, and the window answers, while the terminal is worked on.
      PumpMessages();
      break;
    case kJobUpdate:
      // An update says so in the row's status; the row is shown a moment before it starts.
      PumpMessagesFor(100);
      break;
    case kJobDuplicate:
      m_List.SetBusy(true, g_lang.GetText(kTextDuplicating));
      break;
    default:
      break;
  }
}

void CWindowJobReport::TerminalFinished(int row, const CJobOutcome& outcome) {
  MemoKind kind = outcome.m_bDone ? kMemoDone : kMemoDetail;
  switch (m_Job) {
    case kJobInstall:
      // A successful install is recorded in the row with its memo; a failure shows as a one-line
      // memo.
      if (outcome.m_bDone) m_List.SetInstalled(row, outcome, InstallMemo(outcome));
      else m_List.SetMemo(row, kind, OneLine(InstallFailureText(outcome)));
      break;
    case kJobUninstall:
      m_List.SetMemo(row, kind, g_lang.GetText(UninstallText(outcome)));
      break;
    case kJobUpdate:
      m_List.SetMemo(row, kind, g_lang.GetText(outcome.m_bDone ? kTextUpdateDone : kTextUpdateFailedManual));
      PumpMessagesFor(100);
      break;
    case kJobDuplicate:
      m_List.SetBusy(false);  // not "copying" under the box that says how it went
      break;
    case kJobClose:
    case kJobRestart:
      // A close or restart that changed the terminal makes its restart or reload note obsolete.
      if (outcome.m_bChanged) ClearRestartNote(m_List, row);
      break;
    default:
      break;
  }
}

void ClearRestartNote(CTerminalTable& list, int row) {
  const CRowState& state = list.State(row);
  // Applies only while the row's memo is the done memo of a successful install that asked for a
  // restart or reload; the memo is rewritten with both flags off.
  if (state.m_MemoKind != kMemoDone || !state.m_Installed.m_bDone) return;
  if (!state.m_Installed.m_bRestartNeeded && !state.m_Installed.m_bReloadNeeded) return;
  CJobOutcome started = state.m_Installed;
  started.m_bRestartNeeded = started.m_bReloadNeeded = false;
  list.SetInstalled(row, started, InstallMemo(started));
}

bool CWindowJobReport::Ask(PromptId id, const CJobOutcome& about) {
  if (id == kAskUpdate) return AskYesNo(id, g_lang.GetText(kTextAskUpdate), L"", m_List.OwnerWindow());
  if (id == kAskCloseRunning) {
    // The terminal that will be closed is named: a user of dozens must know which.
    std::wstring text = g_lang.GetText(kTextAskCloseRunning);
    if (!about.m_Files.empty()) text += L"\n" + about.m_Files[0];
    return AskYesNo(id, text, L"", m_List.OwnerWindow());
  }
  // Any other prompt is the question about a DLL that cannot load, its reason filled into the
  // text.
  return AskYesNo(id, FillPlaceholders(g_lang.GetText(kTextAskInstallDllCannotLoad), DllLoadText(about.DllProblem())), L"",
                  m_List.OwnerWindow());
}
