// CJobOutcome: what a job on one terminal (an install, an uninstall, an update, a
// duplication) came to, as facts. The row, the log, the message box and the
// command line each render it in their own words; nothing reads those back.
#pragma once
#include <windows.h>

#include <string>

#include "util/FileCtrl.h"  // StringList

// Why a job failed: stable codes, whatever the language of the texts shown.
enum JobReason {
  kReasonNone,
  kReasonNotTerminal,        // the folder is no terminal (or is the installation set itself)
  kReasonNoSource,           // the installation set's folder for the role is missing
  kReasonSourceEmpty,        // that folder has neither experts nor indicators
  kReasonNoEaForRole,        // the set ships no EA for the role
  kReasonNoMt5Support,       // the set ships no MetaTrader 5 EA for the role
  kReasonNothingInstalled,   // no file of the set was handled
  kReasonRunTerminalFirst,   // the terminal never ran: no experts folder or chart profile yet
  kReasonTerminalRunning,    // the terminal runs and must be closed first
  kReasonRunningElsewhere,   // it runs where its window cannot be reached (another session, no window): not closed blindly
  kReasonHeldByTerminal,     // a running terminal holds a helper DLL that could not be set aside
  kReasonDllCannotLoad,      // the helper DLL would not load there, and the user said to skip such terminals
  kReasonAccessDenied,       // a file could not be written: read-only, protected, no rights
  kReasonDiskFull,           // a file could not be written: no room
  kReasonWriteFailed,        // a file could not be written for another reason
  kReasonNamesTaken,         // every name for a duplicate is taken
  kReasonCopyFailed,         // a file of a duplicate could not be copied
  kReasonFolderCopyFailed,   // a folder of a duplicate could not be copied
  kReasonBusy,               // another program of ours holds the job lock
  kReasonLockUnavailable,    // the job lock file could not be opened: nothing was done
  kReasonLinkRefused,        // a file to change is a link that leads elsewhere: left as it is
};

struct CJobOutcome {
  bool m_bDone = false;
  JobReason m_Reason = kReasonNone;
  // Done, with something the user should do or know.
  bool m_bRestartNeeded = false;     // the terminal takes the change at its next start
  bool m_bReloadNeeded = false;      // the running terminal takes it when the EA is reloaded
  bool m_bOtherTreeRefused = false;  // the tree the terminal does not load from refused a file
  bool m_bChanged = false;           // something was written or removed (an uninstall: removed)
  // The files (or folders) a failure concerns, and the system's reason.
  StringList m_Files;
  DWORD m_Error = 0;
  int m_CopyCode = 0;                // a duplicate's copy code (m_Files: what was copied, and where to)
  std::wstring m_Target;             // a done duplicate's new folder
  // An install: the role it installed (kRoleProvider, kRoleReceiver), and the names
  // of the files it handled.
  int m_Role = 0;
  StringList m_Eas, m_Indicators, m_Templates;
  StringList m_KeptUsersFiles;  // the user's own files of the set's names, kept beside as "<name>.user"
  // An install whose helper DLL will not load there (done, or refused for it): the
  // DLL it needs that is missing (or found only in the other bitness), and the
  // bitness it is needed in.
  std::wstring m_DllCannotLoad;
  bool m_bDllNeeds64 = false, m_bDllWrongBitness = false;
};

// A failed outcome for `reason`.
inline CJobOutcome FailedOutcome(JobReason reason, const StringList& files = StringList(), DWORD error = 0) {
  CJobOutcome outcome;
  outcome.m_Reason = reason;
  outcome.m_Files = files;
  outcome.m_Error = error;
  return outcome;
}

// The reason for a file that could not be written with the system's `error`.
JobReason WriteReason(DWORD error);
