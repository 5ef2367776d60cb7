// The copier's update after a newer one ships beside the program: once per start,
// the terminals whose helper DLL is older than the shipped one (or every terminal
// with a role, when the settings ask for it) get their role installed again, after
// one question, with the outcome in their rows and in a small log of its own.
#pragma once
#include <string>
#include <vector>

#include "install/InstallSet.h"
#include "install/JobReport.h"
#include "terminal/TerminalTable.h"

// The update's own log, in the user's temporary folder.
std::wstring AutoUpdateLogPath();
// Appends a line to it after the time.
void AppendUpdateLog(const std::wstring& text);
// The rule between a line's word and its details (" Skip-----…folder#version").
extern const wchar_t kUpdateLogRule[];

struct CInstallBatch;

// The role a row is brought up to date as; 0 for a row without one. The default
// edition installs its provider as "EA": that row is updated as a provider.
int RoleToUpdate(TerminalRole role);

enum CopierCheck {
  kCopierAbsent,    // no file of this copier in the terminal (or not for its kind)
  kCopierCurrent,   // the shipped helper DLL and the role's EA
  kCopierOutdated,  // an older helper DLL, or an EA other than the shipped one
};
// How the copier in the terminal stands against the set: the helper DLL's version
// in both trees, and (for a role) the role's EA by its bytes.
// `version`, when given, gets the installed helper DLL's version.
CopierCheck CheckCopier(const CInstallSet& set, const std::wstring& installDir, int role,
                        std::wstring* version = nullptr);

// The role whose EA of the set lies in the terminal (a receiver's first); 0 for none.
int InstalledRole(const CInstallSet& set, const std::wstring& installDir);


// The FileVersion of the copier's helper DLL installed in the terminal (the data
// folder's, else the installation folder's); empty when it has none.
std::wstring InstalledDllVersion(const CInstallSet& set, const std::wstring& installDir);
// That DLL's path; empty when it has none.
std::wstring InstalledDllPath(const CInstallSet& set, const std::wstring& installDir);

// What an update run came to: the rows it reinstalled and how, or why it did not
// run at all (another program of ours holds the job lock).
struct UpdateRun {
  std::vector<RowOutcome> m_Outcomes;
  JobReason m_Refused = kReasonNone;
};

// Runs the update over the list's rows (RunJob, asking once before the first
// reinstall); the rows it reinstalled and how. "V" and "DIR" of the settings
// record the shipped version only after a run without a failure; a declined or
// failed run leaves them, so that the next start offers it again. `force`
// reinstalls every row with a role whatever the versions (as "UPDATE"=1 does).
UpdateRun RunAutoUpdate(CTerminalTable& list, const CInstallSet& set, IJobReport& report, bool force = false);
