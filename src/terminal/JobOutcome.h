// CJobOutcome: what a job on one terminal (an install, an uninstall, an update, a
// duplication, a removal, a start or a close) came to, as facts. The row, the
// log, the message box and the command line each render it in their own words;
// nothing reads those back.
#pragma once
#include <windows.h>

#include <string>
#include <variant>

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
  kReasonProgramNotFound,    // a start: the terminal's program is missing (its path in the files)
  kReasonStartFailed,        // a start: the system would not start the program
  kReasonCloseFailed,        // a close or a restart: the terminal's window stayed
  kReasonRecycleFailed,      // a removal: the terminal's folders could not go to the Recycle Bin
};

// A helper DLL that will not load in a terminal: the DLL it imports that cannot
// be found (or is found only in the other bitness), and the bitness it is needed in.
struct DllLoadProblem {
  std::wstring m_Dll;             // the DLL that cannot be found or loaded; empty: everything loads
  bool m_b64 = false;             // the bitness it is needed in
  bool m_bWrongBitness = false;   // found, but only in the other bitness
  bool Loads() const { return m_Dll.empty(); }
};

// What an install (or an update's reinstall) did in a terminal besides its outcome.
struct InstallFacts {
  int m_Role = 0;  // the role installed (kRoleProvider, kRoleReceiver)
  StringList m_Eas, m_Indicators, m_Templates;  // the names of the files it handled
  StringList m_KeptUsersFiles;  // the user's own files of the set's names, kept beside as "<name>.user"
  bool m_bOtherTreeRefused = false;  // the tree the terminal does not load from refused a file
  // Done, or refused for it: the helper DLL will not load there.
  DllLoadProblem m_DllCannotLoad;
};

// What a duplication made.
struct DuplicateFacts {
  int m_CopyCode = 0;     // a failed copy's code (the outcome's files: what was copied, and where to)
  std::wstring m_Target;  // a done duplicate's new folder
};

struct CJobOutcome {
  bool m_bDone = false;
  JobReason m_Reason = kReasonNone;
  bool m_bChanged = false;           // something was written or removed (an uninstall: removed)
  // Done, with something the user should do.
  bool m_bRestartNeeded = false;     // the terminal takes the change at its next start
  bool m_bReloadNeeded = false;      // the running terminal takes it when the EA is reloaded
  // The files (or folders) a failure concerns, and the system's reason.
  StringList m_Files;
  DWORD m_Error = 0;
  // What only one kind of job tells: none, an install's, a duplication's.
  std::variant<std::monostate, InstallFacts, DuplicateFacts> m_Facts;

  // The install's facts; null for an outcome of another job.
  const InstallFacts* Install() const { return std::get_if<InstallFacts>(&m_Facts); }
  // The install's facts, made empty first on an outcome that has none yet.
  InstallFacts& MakeInstall() {
    if (!Install()) m_Facts.emplace<InstallFacts>();
    return std::get<InstallFacts>(m_Facts);
  }
  const DuplicateFacts* Duplicate() const { return std::get_if<DuplicateFacts>(&m_Facts); }
  DuplicateFacts& MakeDuplicate() {
    if (!Duplicate()) m_Facts.emplace<DuplicateFacts>();
    return std::get<DuplicateFacts>(m_Facts);
  }
  // The helper DLL's problem of an install; one that loads for any other outcome.
  const DllLoadProblem& DllProblem() const {
    static const DllLoadProblem kLoads;
    return Install() ? Install()->m_DllCannotLoad : kLoads;
  }
};

// A done outcome; `changed` when something was written, removed, started or closed.
inline CJobOutcome DoneOutcome(bool changed = false) {
  CJobOutcome outcome;
  outcome.m_bDone = true;
  outcome.m_bChanged = changed;
  return outcome;
}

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
