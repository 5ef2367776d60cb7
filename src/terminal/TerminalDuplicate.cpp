#include "terminal/TerminalDuplicate.h"

#include <cwctype>

#include "app/Lang.h"
#include "terminal/DataFolders.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalSearch.h"
#include "terminal/TerminalStore.h"
#include "util/DateTime.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/Text.h"

namespace {

// What a duplicate carries, each as a whole tree; missing ones are passed over.
const wchar_t* const kCopiedFolders[] = {L"\\config",           L"\\profiles",         L"\\MQL4\\Experts",
                                         L"\\MQL4\\Indicators", L"\\MQL4\\Libraries", L"\\Sounds",
                                         L"\\templates"};
const wchar_t kProgramFiles[] = L"*.exe,*.dll,*.ico";

bool IsDriveRoot(const std::wstring& folder) { return TrimRightChars(Trim(folder), L"\\/").size() <= 2; }

CJobOutcome Done() {
  CJobOutcome done;
  done.m_bDone = true;
  return done;
}

CJobOutcome CopyFailed(JobReason reason, int code, const std::wstring& from, const std::wstring& to) {
  CJobOutcome outcome = FailedOutcome(reason, {from, to});
  outcome.m_CopyCode = code;
  return outcome;
}

// Copies the files directly inside `from` that match `mask` into `to`, up to the first that fails.
CJobOutcome CopyFilesOf(const std::wstring& from, const std::wstring& to, const std::wstring& mask) {
  StringList files;
  g_file.ListFiles(from, files, false, mask);
  for (const auto& file : files) {
    std::wstring target = WithSlash(to) + g_file.GetFileName(file);
    int code = g_file.CopyFileTo(file, target, true);
    if (code != kCopyDone) return CopyFailed(kReasonCopyFailed, code, file, target);
  }
  return Done();
}

// The settings a terminal that runs from its data folder last used: that folder's
// "config" when its "terminal.ini" is newer than the installation folder's. The
// duplicate has no data folder of its own and starts portable, so it needs them.
CJobOutcome CopyDataSettings(const std::wstring& source, const std::wstring& target) {
  std::wstring data = FindDataFolder(source);
  if (data.empty() || !g_file.IsFileExist(data + L"config\\terminal.ini")) return Done();
  std::wstring own = g_file.GetFileTimeText(source + L"\\config\\terminal.ini", 0);
  if (own.empty()) own = L"2001-01-01";
  if (SecondsBetween(own, g_file.GetFileTimeText(data + L"config\\terminal.ini", 0)) < 1) return Done();
  return CopyFilesOf(data + L"config", target + L"\\config", L"");
}

}  // namespace

CJobOutcome CopyTerminalFiles(const std::wstring& source, const std::wstring& target) {
  CJobOutcome files = CopyFilesOf(source, target, kProgramFiles);
  if (!files.m_bDone) return files;
  for (const wchar_t* folder : kCopiedFolders) {
    std::wstring from = source + folder, to = target + folder;
    if (!g_file.IsFolderExist(from)) continue;
    int code = g_file.CopyFolderTo(from, to, true);
    if (code != kCopyDone) return CopyFailed(kReasonFolderCopyFailed, code, from, to);
  }
  return CopyDataSettings(source, target);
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

namespace {

CJobOutcome Duplicate(ITerminalList& list, const std::wstring& folder) {
  std::wstring source = TrimRightChars(folder, L"\\");
  if (!g_file.IsFolderExist(source + L"\\config") || !g_file.IsFolderExist(source + L"\\profiles"))
    return FailedOutcome(kReasonNotTerminal, {folder});
  std::wstring target = DuplicateFolderName(source);
  if (target.empty()) return FailedOutcome(kReasonNamesTaken, {source});
  CJobOutcome outcome = CopyTerminalFiles(source, target);
  if (!outcome.m_bDone) {
    // The new folder is ours alone: a half copy goes again.
    g_file.RemoveFolderTree(target);
    return outcome;
  }
  outcome.m_bChanged = true;
  outcome.m_Target = target;
  list.SetBusy(false);  // not "copying" under the box that says it is done
  ShowMessage(g_lang.GetText(kTextDuplicateDone) + L"\n" + target, list.OwnerWindow());
  TerminalRecord record;
  record.m_InstallDir = ListFolderText(target);
  list.AddRow(record);
  SaveTerminalList(list);
  g_file.RunProgram(FindTerminalExe(WithSlash(target)), L"", SW_SHOWNORMAL);
  return outcome;
}

}  // namespace

std::wstring DuplicateFolderName(const std::wstring& source) {
  std::wstring base = TrimRightChars(source, L"\\");
  int counter = 1;
  size_t n = base.size();
  if (n > 4 && base.compare(n - 4, 2, L"_C") == 0 && iswdigit(base[n - 2]) && iswdigit(base[n - 1])) {
    counter = static_cast<int>(ToInt(base.substr(n - 2))) + 1;
    base.resize(n - 4);
  }
  for (; counter < 1000; ++counter) {
    std::wstring candidate = Format(L"%ls_C%02d", base.c_str(), counter);
    if (g_file.GetPathType(candidate) == kPathNone) return candidate;
  }
  return std::wstring();
}

void DuplicateSelectedTerminal(ITerminalList& list) {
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
  if (AskYesNo(kAskDuplicate, g_lang.GetText(kTextAskDuplicate) + L"\n" + folder, L"", list.OwnerWindow())) DuplicateTerminal(list, folder);
}

CJobOutcome DuplicateTerminal(ITerminalList& list, const std::wstring& folder) {
  // A drive's root is never copied, whichever command asks.
  if (IsDriveRoot(folder)) {
    ShowMessage(g_lang.GetText(kTextCopyFromDiskRoot), list.OwnerWindow());
    return FailedOutcome(kReasonNotTerminal, {folder});
  }
  list.SetBusy(true, g_lang.GetText(kTextDuplicating));
  CDataFolderScope scope;
  CJobOutcome outcome = Duplicate(list, folder);
  list.SetBusy(false);
  if (!outcome.m_bDone) ShowMessage(DuplicateFailureText(outcome), list.OwnerWindow());
  return outcome;
}
