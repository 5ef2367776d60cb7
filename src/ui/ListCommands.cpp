#include "ui/ListCommands.h"

#include "app/Lang.h"
#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalDuplicate.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalSearch.h"
#include "terminal/TerminalStore.h"
#include "util/FileCtrl.h"
#include "util/MessagePump.h"
#include "util/Prompt.h"
#include "util/Text.h"

bool RefuseWhileBusy(CTerminalTable& list) {
  ListBusy busy = BusyState(list);
  if (busy == kListFree) return false;
  UiText text = busy == kListSearching ? kTextSearching : busy == kListInJob ? kTextJobRunning : kTextOtherJobRunning;
  ShowMessage(g_lang.GetText(text), list.OwnerWindow());
  return true;
}

void AddTerminal(CTerminalTable& list, ListedTerminalStep onListed) {
  if (RefuseWhileBusy(list)) return;
  CDataFolderScope scope;
  std::wstring folder = g_file.BrowseFolder(list.OwnerWindow(), g_lang.GetText(kTextChooseTerminalFolder), L"");
  if (folder.empty()) return;
  if (!IsTerminalFolder(folder)) {
    ShowMessage(g_lang.GetText(kTextInvalidTerminalFolder) + L"\n" + folder, list.OwnerWindow());
    return;
  }
  int listed = FindTerminalRow(list, folder);
  if (listed >= 0) {
    // Listed already: another account of the same broker needs a copy of its own.
    if (AskYesNo(kAskDuplicateListed, g_lang.GetText(kTextAskDuplicateListed), L"", list.OwnerWindow()) && onListed)
      onListed(list, list.Folder(listed));
    return;
  }
  AddTerminalRow(list, folder);
  SaveTerminalList(list);
}

void RemoveTerminals(CTerminalTable& list) {
  if (RefuseWhileBusy(list)) return;
  std::vector<int> rows = CheckedOrSelectedRows(list);
  if (rows.empty()) {
    ShowMessage(g_lang.GetText(kTextTickTerminalToRemove), list.OwnerWindow());
    return;
  }
  std::wstring question = g_lang.GetText(kTextAskDelete) + L"\n";
  for (int row : rows) question += L"\n" + list.Folder(row);
  int answer = AskYesNoCancel(kAskRecycleFolders, question + L"\n\n" + g_lang.GetText(kTextAskDeleteAnswers), list.OwnerWindow());
  if (answer == IDCANCEL) return;
  bool deleteFolders = answer == IDYES;
  CListJob job(list);
  if (job.Refused()) {
    ShowMessage(g_lang.GetText(job.RefusalReason() == kReasonBusy ? kTextOtherJobRunning : kTextLockUnavailable),
                list.OwnerWindow());
    return;
  }
  CDataFolderScope scope;
  std::wstring kept;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    std::wstring folder = list.Folder(*it);
    // A terminal whose folder could not go keeps its row, and the user hears of it.
    if (deleteFolders && !RecycleTerminalFolders(folder)) {
      kept = L"\n" + folder + kept;
      continue;
    }
    list.DeleteRow(*it);
  }
  SaveTerminalList(list);
  ShowMessage(kept.empty() ? g_lang.GetText(kTextCompleted) : g_lang.GetText(kTextFoldersNotDeleted) + kept, list.OwnerWindow());
}

void RefreshWithNotice(CTerminalTable& list) {
  RefreshTerminalList(list);
  ShowMessage(g_lang.GetText(kTextCompleted), list.OwnerWindow());
}

void DuplicateSelectedTerminal(CTerminalTable& list) {
  if (RefuseWhileBusy(list)) return;
  int row = list.SelectedRow();
  if (row < 0) {
    ShowMessage(g_lang.GetText(kTextChooseTerminalToDuplicate), list.OwnerWindow());
    return;
  }
  std::wstring folder = list.Folder(row);
  if (IsDriveRoot(folder)) {
    ShowMessage(g_lang.GetText(kTextCopyFromDiskRoot), list.OwnerWindow());
    return;
  }
  if (AskYesNo(kAskDuplicate, g_lang.GetText(kTextAskDuplicate) + L"\n" + folder, L"", list.OwnerWindow())) DuplicateWithNotice(list, folder);
}

CJobOutcome DuplicateWithNotice(CTerminalTable& list, const std::wstring& folder) {
  // A drive's root is never copied, whichever command asks.
  if (IsDriveRoot(folder)) {
    ShowMessage(g_lang.GetText(kTextCopyFromDiskRoot), list.OwnerWindow());
    return FailedOutcome(kReasonNotTerminal, {folder});
  }
  list.SetBusy(true, g_lang.GetText(kTextDuplicating));
  CJobOutcome outcome = DuplicateTerminal(list, folder);
  list.SetBusy(false);  // not "copying" under the box that says how it went
  if (outcome.m_bDone) ShowMessage(g_lang.GetText(kTextDuplicateDone) + L"\n" + outcome.m_Target, list.OwnerWindow());
  else ShowMessage(DuplicateFailureText(outcome), list.OwnerWindow());
  return outcome;
}

std::wstring DuplicateFailureText(const CJobOutcome& outcome) {
  const StringList& f = outcome.m_Files;
  std::wstring first = f.empty() ? L"" : f[0], second = f.size() < 2 ? L"" : f[1];
  switch (outcome.m_Reason) {
    case kReasonNotTerminal: return g_lang.GetText(kTextInvalidMt4Folder) + L"\n" + first;
    case kReasonNamesTaken: return g_lang.GetText(kTextDuplicateNamesTaken) + L"\n" + first;
    case kReasonCopyFailed:
      return g_lang.GetText(kTextRunAsAdministrator) +
             Format(L"#%d\n%ls\n%ls", outcome.m_CopyCode, first.c_str(), second.c_str());
    default:
      return g_lang.GetText(kTextFolderCopyFailed) + Format(L"#%d\n%ls\n%ls", outcome.m_CopyCode, first.c_str(), second.c_str());
  }
}

void LaunchTerminals(CTerminalTable& list) {
  if (RefuseWhileBusy(list)) return;
  CDataFolderScope scope;  // each start looks for its data folder
  int mark = list.SelectedRow();
  bool any = false;
  for (int row = 0; row < list.RowCount(); ++row) {
    if (!list.IsChecked(row) && row != mark) continue;
    any = true;
    list.SetChecked(row, false);
    std::wstring exe = FindTerminalExe(WithSlash(list.Folder(row)));
    if (!g_file.IsFileExist(exe)) {
      ShowMessage(g_lang.GetText(kTextTerminalNotFound) + L"\n" + exe, list.OwnerWindow());
      continue;
    }
    HWND running = FindTerminalWindow(exe);
    if (running) RaiseWindow(running);
    else StartTerminal(exe);
    // The window answers while the terminal starts.
    PumpMessagesFor(static_cast<unsigned long>(g_controlTiming.launchPasses));
  }
  if (!any) ShowMessage(g_lang.GetText(kTextChooseTerminalFolder), list.OwnerWindow());
}

void OpenTerminalFolder(CTerminalTable& list) {
  if (RefuseWhileBusy(list)) return;
  int row = list.SelectedRow();
  for (int r = 0; row < 0 && r < list.RowCount(); ++r)
    if (list.IsChecked(r)) row = r;
  if (row < 0) {
    ShowMessage(g_lang.GetText(kTextChooseTerminalFolder), list.OwnerWindow());
    return;
  }
  OpenInShell(list.Folder(row), SW_SHOWMAXIMIZED);
}

void LaunchOrRaiseRow(CTerminalTable& list, int row) {
  if (row < 0 || row >= list.RowCount()) return;
  std::wstring exe = FindTerminalExe(WithSlash(list.Folder(row)));
  HWND window = RowTerminalWindow(list, row);
  if (window) {
    RaiseWindow(window);
    return;
  }
  if (!g_file.IsFileExist(exe)) {
    ShowMessage(exe + g_lang.GetText(kTextProgramNotFound), list.OwnerWindow());
    return;
  }
  StartTerminal(exe);
}

void CloseTerminals(CTerminalTable& list) {
  bool anyChecked = false;
  for (int row = 0; row < list.RowCount(); ++row) anyChecked = anyChecked || list.IsChecked(row);
  if (!anyChecked) {
    if (AskYesNo(kAskCloseAll, g_lang.GetText(kTextAskCloseAll), L"", list.OwnerWindow())) CloseAllTerminals();
    return;
  }
  if (AskYesNo(kAskCloseSelected, g_lang.GetText(kTextAskCloseSelected), L"", list.OwnerWindow())) CloseCheckedTerminals(list);
}
