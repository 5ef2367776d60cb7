#include "install/AutoUpdate.h"

#include "app/AppInfo.h"
#include "install/CopyFolder.h"
#include "install/InstallFlow.h"
#include "install/JobEngine.h"
#include "terminal/Config.h"
#include "terminal/DataFolders.h"
#include "terminal/TerminalLayout.h"
#include "util/DateTime.h"
#include "util/JobLock.h"
#include "util/Prompt.h"
#include "util/Text.h"

namespace {

const double kMaxUpdateLogBytes = 1024000;


struct CopierState {
  bool m_bPassedOver = true;  // nothing of this copier to look after in the terminal
  bool m_bOutdated = false;
  std::wstring m_Version;     // of the installed DLL last found
  std::wstring m_Path;        // that DLL
};

// The set ships EA files for at least one role.
bool ShipsEas(const CInstallSet& set) {
  for (int role : {kRoleProvider, kRoleReceiver}) {
    StringList files;
    g_file.ListFiles(set.SourceFolder(role) + L"experts", files, false, L"*.ex4,*.ex5");
    if (!files.empty()) return true;
  }
  return false;
}

// The file name of the role's EA for the kind; empty when the set ships none.
std::wstring EaFileName(const CInstallSet& set, int role, int kind) {
  std::wstring name = role ? set.EaName(role, kind) : std::wstring();
  return name.empty() ? name : name + (kind == 5 ? L".ex5" : L".ex4");
}

// The helper DLL `name` in a tree's libraries folder (the old layout keeps it under
// "experts"); empty when it is not there.
std::wstring InstalledDll(const std::wstring& tree, const std::wstring& name) {
  if (tree.empty()) return std::wstring();
  for (const wchar_t* folder : {L"Libraries\\", L"experts\\libraries\\"})
    if (g_file.IsFileExist(tree + folder + name)) return tree + folder + name;
  return std::wstring();
}

// How the copier installed in a terminal stands against the shipped one: the
// helper DLL's version in both trees, and the role's EA by its bytes.
CopierState CheckTerminal(const CInstallSet& set, const std::wstring& install, const std::wstring& shipped, int role) {
  CopierState state;
  int kind = GetTerminalKind(install);
  if (kind == 5 && (set.m_Provider5.empty() || set.m_Receiver5.empty())) return state;
  std::wstring name = set.DllName(kind);
  // An older release shipped one DLL for both kinds: "dravo.dll" for "dravo4.dll".
  std::wstring older = ReplaceAll(name, kind == 5 ? L"5." : L"4.", L".");
  bool otherKind = SkipForKind(kind, name);
  state.m_bPassedOver = otherKind;
  std::wstring ea = EaFileName(set, role, kind);
  std::string shippedEa;
  if (!ea.empty() && !g_file.ReadBinaryFile(set.SourceFolder(role) + L"experts\\" + ea, shippedEa, 64u << 20)) ea.clear();
  bool found = false;
  for (const std::wstring& tree : {GetMqlRoot(install), FindDataMqlFolder(install)}) {
    if (tree.empty()) continue;
    std::string installedEa;
    if (!ea.empty() && g_file.ReadBinaryFile(tree + L"Experts\\" + ea, installedEa, 64u << 20)) {
      found = true;
      if (installedEa != shippedEa) state.m_bOutdated = true;
    }
    std::wstring dll = otherKind ? std::wstring() : InstalledDll(tree, name);
    if (dll.empty() && older != name) {
      dll = InstalledDll(tree, older);
      if (!dll.empty()) state.m_bOutdated = true;
    }
    if (dll.empty()) continue;
    found = true;
    state.m_Path = dll;
    state.m_Version = g_file.GetFileVersion(dll);
    if (!state.m_Version.empty() && g_file.CompareVersion(state.m_Version, shipped) == 1) state.m_bOutdated = true;
  }
  if (found) state.m_bPassedOver = false;
  return state;
}

}  // namespace

int RoleToUpdate(TerminalRole role) {
  if (role == kRoleProvider || role == kRolePlainEa) return kRoleProvider;
  if (role == kRoleReceiver) return kRoleReceiver;
  return 0;
}

int InstalledRole(const CInstallSet& set, const std::wstring& installDir) {
  std::wstring install = WithSlash(installDir);
  int kind = GetTerminalKind(install);
  for (int role : {kRoleReceiver, kRoleProvider}) {
    std::wstring ea = EaFileName(set, role, kind);
    if (ea.empty()) continue;
    for (const std::wstring& tree : {GetMqlRoot(install), FindDataMqlFolder(install)})
      if (!tree.empty() && g_file.IsFileExist(tree + L"Experts\\" + ea)) return role;
  }
  return 0;
}

CopierCheck CheckCopier(const CInstallSet& set, const std::wstring& installDir, int role, std::wstring* version) {
  CopierState state = CheckTerminal(set, WithSlash(installDir), set.m_DllVersion, role);
  if (version) *version = state.m_Version;
  if (state.m_bPassedOver) return kCopierAbsent;
  return state.m_bOutdated ? kCopierOutdated : kCopierCurrent;
}

std::wstring InstalledDllVersion(const CInstallSet& set, const std::wstring& installDir) {
  return CheckTerminal(set, WithSlash(installDir), set.m_DllVersion, 0).m_Version;
}

std::wstring InstalledDllPath(const CInstallSet& set, const std::wstring& installDir) {
  return CheckTerminal(set, WithSlash(installDir), set.m_DllVersion, 0).m_Path;
}

const wchar_t kUpdateLogRule[] = L"-------------------------";

std::wstring AutoUpdateLogPath() { return WithSlash(AppInfo.m_TempDir) + L"kvor_autoupdate.log"; }

void AppendUpdateLog(const std::wstring& text) { g_file.AppendLine(AutoUpdateLogPath(), NowText() + text); }

UpdateRun RunAutoUpdate(CTerminalTable& list, const CInstallSet& set, IJobReport& report, bool force) {
  UpdateRun run;
  std::wstring shipped = set.m_DllVersion, recorded = g_config.Read(L"V");
  if (shipped.empty()) return run;
  if (!force && !recorded.empty() && g_file.CompareVersion(recorded, shipped) != 1) return run;
  AppendUpdateLog(L" Start" + std::wstring(kUpdateLogRule) + recorded + L"->" + shipped);
  bool noEas = set.m_Provider4.empty() && set.m_Provider5.empty() && set.m_Receiver4.empty() && set.m_Receiver5.empty();
  if (set.m_DllPath.empty() || noEas || !ShipsEas(set)) return run;

  JobOrder order;
  order.m_Kind = kJobUpdate;
  order.m_bForce = force || g_config.Read(L"UPDATE") == L"1";
  order.m_bAskFirst = true;
  std::vector<int> rows;
  for (int row = 0; row < list.RowCount(); ++row) rows.push_back(row);
  CInstallBatch batch;
  JobRun job = RunJob(list, set, order, rows, batch, report);
  if (job.m_Refused != kReasonNone) {
    // Another program of ours works on the terminals: the update waits for the next start.
    AppendUpdateLog(L" Busy" + std::wstring(kUpdateLogRule) + g_jobLock.Path());
    run.m_Refused = job.m_Refused;
    return run;
  }
  if (job.m_bDeclined) return run;
  run.m_Outcomes = job.m_Outcomes;
  bool failed = false;
  for (const auto& outcome : run.m_Outcomes) failed = failed || !outcome.m_Outcome.m_bDone;
  if (!failed) {
    g_config.Write(L"V", shipped);
    g_config.Write(L"DIR", set.m_AppFolder);
  }
  if (g_file.GetFileSize(AutoUpdateLogPath()) > kMaxUpdateLogBytes) g_file.RemoveFile(AutoUpdateLogPath());
  AppendUpdateLog(L" Done" + std::wstring(kUpdateLogRule));
  return run;
}
