// The one way into a job on the list's terminals: the job lock, then what programs
// of ours ended midway left behind.
#include <windows.h>

#include <unordered_set>

#include "app/Log.h"
#include "terminal/DataFolders.h"
#include "terminal/TerminalTable.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// How long a job waits for another program's job before it is refused.
const DWORD kJobLockWaitMs = 2000;

}  // namespace

const wchar_t* JournalFaultCode(JournalFault fault) {
  switch (fault) {
    case kJournalOtherOwner: return L"other-owner";
    case kJournalUnknownFolder: return L"unknown-folder";
    case kJournalPathOutside: return L"path-outside";
    case kJournalKeptFileChanged: return L"kept-file-changed";
    default: return L"malformed";
  }
}

CListJob::CListJob(CTerminalTable& list) : m_List(list), m_Lock(CJobLock::kJob, kJobLockWaitMs) {
  ++m_List.m_Jobs;
  if (!m_Lock.Held()) {
    m_Refusal = GetLastError() == ERROR_LOCK_VIOLATION ? kReasonBusy : kReasonLockUnavailable;
    return;
  }
  m_Recovery = FinishInterruptedJobs(list);
}

JournalRecovery FinishInterruptedJobs(CTerminalTable& list) {
  // The folders a journal may name: the rows' terminals and their data folders,
  // gathered only when there is a journal to check.
  std::unordered_set<std::wstring> known;
  bool gathered = false;
  auto isTerminalFolder = [&](const std::wstring& folder) {
    if (!gathered) {
      gathered = true;
      for (int row = 0; row < list.RowCount(); ++row) {
        std::wstring install = list.Folder(row);
        for (const std::wstring& f : {install, FindDataFolder(WithSlash(install))})
          if (!StrictFullPath(f).empty()) known.insert(ToLower(StrictFullPath(f)));
      }
    }
    // The folder itself or one inside a known one.
    for (std::wstring f = ToLower(folder); !f.empty(); f = TrimRightChars(g_file.GetParentFolder(f), L"\\")) {
      if (known.count(f)) return true;
      if (g_file.GetParentFolder(f).empty()) break;
    }
    return false;
  };
  JournalRecovery recovery = CUndoScope::RecoverInterrupted(isTerminalFolder);
  for (const auto& refused : recovery.m_Refused) {
    std::wstring folders;
    for (const auto& folder : refused.m_Folders) folders += L" @" + folder;
    g_log.Write(SafeText(L"journal refused (" + std::wstring(JournalFaultCode(refused.m_Fault)) + L"): " +
                                 refused.m_Journal + folders));
    for (int row = 0; row < list.RowCount(); ++row) {
      std::wstring install = StrictFullPath(list.Folder(row));
      for (const auto& folder : refused.m_Folders)
        if (!install.empty() && IsPathWithin(folder, install)) {
          list.SetMemo(row, kMemoJournalRefused, refused.m_Journal);
          if (CRowState* state = list.ReportState(row)) state->m_JournalFault = refused.m_Fault;
        }
    }
  }
  return recovery;
}
