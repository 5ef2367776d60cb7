// The install buttons: for every chosen terminal the role's files are copied into
// both of its trees, experts and DLL imports switched on, a chart with the EA
// written, and the outcome shown in the terminal's row.
#pragma once
#include <string>
#include <vector>

#include "install/CopyFolder.h"
#include "install/DllLoadCheck.h"
#include "install/InstallSet.h"
#include "install/JobReport.h"
#include "terminal/TerminalTable.h"

// One batch: the running-terminal question is asked once (main-program mode).
struct CInstallBatch {
  bool m_bAskOnce = true;
  int m_Answer = 0;  // IDYES or IDNO once asked
  // A running terminal is closed for the install and started again, in any edition
  // (the main-program edition always asks).
  bool m_bRestartRunning = false;
  CSourceCache m_Source;  // the installation set, looked at once per batch
  // Restarts of one batch are spaced this far apart: many terminals starting at
  // once load their EAs badly.
  DWORD m_RestartDelayMs = 0;
  ULONGLONG m_LastStart = 0;
  // A terminal where the helper DLL will not load: installed anyway (said in the
  // outcome), skipped, or the user asked once for the batch.
  enum DllPolicy { kDllInstallAnyway, kDllSkip, kDllAskOnce };
  DllPolicy m_IfDllCannotLoad = kDllInstallAnyway;
  CDllCheckCache m_DllChecks;  // the DLLs found outside the terminals, read once per batch
  // Where the batch's questions go (RunJob sets it); without one
  // each is answered No.
  IJobReport* m_Report = nullptr;
};

// Installs the copier of `role` into one terminal. A failed install leaves the
// terminal's files as they were.
CJobOutcome InstallWorker(CInstallContext& context, CInstallBatch& batch, const std::wstring& source,
                          const std::wstring& terminalFolder, const std::wstring& eaName, int role);
// Checks the source, the terminal and the EA of the role, then installs.
CJobOutcome RoleWorker(const CInstallSet& set, CInstallContext& context, CInstallBatch& batch, int role,
                       const std::wstring& terminalFolder);

// The default edition installs its provider as a plain "EA": all of the copier's
// DLLs are not needed, and the row's type reads "EA".
bool IsPlainProvider(int role);
// Installs the role into one terminal as the install buttons do.
CJobOutcome InstallRole(const CInstallSet& set, CInstallBatch& batch, int role, const std::wstring& folder);


