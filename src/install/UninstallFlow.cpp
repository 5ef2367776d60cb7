/*
 * Takes the copier out of a terminal and clears away installs of earlier releases.
 * BuildUninstallLists gathers the DLL, EA and template names to look for: names of earlier
 * releases in main mode, plus whatever the set's role folders ship. RemoveCopierFiles deletes
 * those from one MQL folder, puts back user files an install set aside, and clears the copier's
 * charts from the profile. UninstallWorker runs that over both of a terminal's MQL folders and
 * turns the merged result into a job outcome. RemoveOlderInstalls, in main mode only, finds old
 * uninstallers through registry keys and fixed paths and runs each through RunOldUninstaller.
 */
#include "install/UninstallFlow.h"

#include <algorithm>
#include <vector>

#include "app/AppInfo.h"
#include "app/Log.h"
#include "install/ChartProfile.h"
#include "install/CopyFolder.h"
#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalLayout.h"
#include "util/Checksum.h"
#include "util/RegCtrl.h"
#include "util/Text.h"
#include "util/UndoScope.h"

namespace {

// Installers of earlier copier editions.
const wchar_t* const kOldInstallerIds[] = {
    L"6F1C0A52-7D2B-4E8A-9C31-5B0E4D7A2F11", L"A3D94E1B-2C57-4F06-8B9E-13C7F0A5D622",
    L"0B7E5F2C-9A14-4D3B-A6E8-72F1C9D0B433", L"D51A8C3E-6F02-47B9-8E14-9C3A2B7F0544",
    L"4E2B9D7A-1C36-4A85-B0F7-6D8E3C1A2955", L"C8F3A16D-5B49-4E20-9D7C-0A1B6E2F3866"};
const wchar_t* const kOldProductFolders[] = {
    L"Tavrel MT4 Copier", L"Tavrel MT5 Copier", L"Tavrel Net Copier", L"Tavrel MT4跟单系统", L"Tavrel MT5跟单系统",
    L"Tavrel网络跟单系统", L"Tavrel MT4跟單系統", L"Tavrel MT5跟單系統", L"Tavrel網絡跟單系統"};
const wchar_t* const kOldFolderPatterns[] = {L"C:\\Program Files\\_%ls\\unins000.exe", L"D:\\Program Files\\_%ls\\unins000.exe",
                                             L"C:\\Program Files (x86)\\_%ls\\unins000.exe",
                                             L"D:\\Program Files (x86)\\_%ls\\unins000.exe"};

// Keeps whichever result is greater in the enum's order, so a merge never lowers a result already
// reached.
void Merge(RemoveResult& result, RemoveResult outcome) {
  if (outcome > result) result = outcome;
}

// Deletes a file when it exists.
RemoveResult DeleteIfThere(const std::wstring& path) {
  if (!g_file.IsFileExist(path)) return kRemovedNothing;
  return g_file.RemoveFile(path) ? kRemoved : kRemoveFailed;
}

// Callers use this to decide whether a folder holds the current program, going by whether any file
// there matches the mask.
bool HoldsCopierLib(const std::wstring& folder) {
  StringList libs;
  g_file.ListFiles(folder, libs, true, L"dravo*.lib");
  return !libs.empty();
}

// Takes the copier's charts off the profile; the first chart left becomes the
// terminal's active chart, so it is made a normal window. False when a file
// could not be written.
bool ClearCopierProfile(const std::wstring& profile) {
  // If clearing fails, no chart window is rewritten.
  if (ClearCopierCharts(profile, L"").Failed()) return false;
  if (g_file.IsFileExist(ChartFile(profile, 1))) return true;
  // The loop acts only on the lowest-numbered chart file from 2 to 99 that exists and then
  // returns. With charts 3 and 7 left, only chart 3 has window_type 1 or 2 turned into 3.
  for (int n = 2; n <= 99; ++n) {
    std::wstring path = ChartFile(profile, n);
    if (!g_file.IsFileExist(path)) continue;
    CTextDocument chart;
    // A chart that cannot be loaded, or is already type 3, is left alone and still counts as
    // success.
    if (!LoadChart(path, chart) || Contains(chart.Text(), L"window_type=3")) return true;
    return chart.Save(ReplaceAll(ReplaceAll(chart.Text(), L"window_type=1", L"window_type=3"), L"window_type=2",
                                 L"window_type=3"));
  }
  return true;
}

}  // namespace

UninstallLists BuildUninstallLists(const CInstallSet& set) {
  UninstallLists lists;
  if (AppInfo.m_bMainMode) {
    lists.dlls = SplitNonEmpty(kCopierDllNames, L'*');
    for (const wchar_t* names : {kOldProviderEaNames, kOldReceiverEaNames, kFurtherEaNames})
      for (const auto& name : SplitNonEmpty(names, L'*')) lists.eas.push_back(name);
    // The count is taken first so that the loop runs over the old names only. For example, 3 names
    // become 6, each with every "4" replaced by "5".
    size_t count = lists.eas.size();
    for (size_t i = 0; i < count; ++i) lists.eas.push_back(ReplaceAll(lists.eas[i], L"4", L"5"));
  }
  for (int role : {kRoleProvider, kRoleReceiver}) {
    StringList shipped;
    // Templates keep their full path because their content is compared later. DLLs and EAs keep
    // only their file name.
    g_file.ListFiles(set.SourceFolder(role), shipped, true, L"*.ex4;*.ex5;*.dll;*.tpl");
    for (const auto& file : shipped) {
      std::wstring name = g_file.GetFileName(file), ext = g_file.GetFileExt(file);
      if (ext == L".dll") lists.dlls.push_back(name);
      else if (ext == L".tpl") lists.templates.push_back(file);
      else lists.eas.push_back(name);
    }
  }
  return lists;
}

namespace {

// Puts back a user's own file that an install kept beside as "<name>.user", once
// the copier's file of that name is gone.
RemoveResult PutBackUsersFile(const std::wstring& path) {
  std::wstring aside = UsersFileAside(path);
  if (g_file.GetPathType(aside) != kPathFile || g_file.GetPathType(path) != kPathNone) return kRemovedNothing;
  return g_file.RenameFile(aside, path) ? kRemoved : kRemoveFailed;
}

}  // namespace

RemoveResult RemoveCopierFiles(const std::wstring& folder, const UninstallLists& lists) {
  std::wstring base = WithSlash(folder);
  RemoveResult result = kRemovedNothing;
  if (folder.empty() || !g_file.IsFolderExist(base)) return result;
  ClearSetAsideDlls(base);
  for (const auto& dll : lists.dlls) {
    for (const std::wstring& name : {dll, ReplaceAll(dll, L".dll", L".sin")}) {
      std::wstring path = base + L"libraries\\" + name;
      if (!g_file.IsFileExist(path)) path = base + L"experts\\libraries\\" + name;
      Merge(result, DeleteIfThere(path));
    }
  }
  for (const auto& ea : lists.eas)
    for (const wchar_t* sub : {L"experts\\", L"indicators\\", L"experts\\indicators\\"}) Merge(result, DeleteIfThere(base + sub + ea));
  // A template goes only when it is the set's own: same name and same content, so
  // the user's template of that name stays.
  for (const auto& tpl : lists.templates) {
    std::wstring name = g_file.GetFileName(tpl), digest = g_checksum.GetFileMD5(tpl);
    // An empty digest skips the template, so a set file that cannot be read deletes nothing.
    for (const std::wstring& folder : {TemplatesFolder(base), base + L"templates\\"}) {
      std::wstring path = folder + name;
      if (!digest.empty() && g_file.IsFileExist(path) && g_checksum.GetFileMD5(path) == digest)
        Merge(result, DeleteIfThere(path));
    }
  }

  // The user's own files of those names that an install kept beside come back.
  for (const auto& tpl : lists.templates)
    for (const std::wstring& folder : {TemplatesFolder(base), base + L"templates\\"})
      Merge(result, PutBackUsersFile(folder + g_file.GetFileName(tpl)));
  // This runs after the deletions above because PutBackUsersFile acts only when the copier's file
  // of that name is already gone.
  for (const auto& ea : lists.eas)
    for (const wchar_t* sub : {L"indicators\\", L"experts\\indicators\\"}) Merge(result, PutBackUsersFile(base + sub + ea));

  std::wstring profile = GetProfilePath(base);
  // Without a profile, the result comes from the file removals alone.
  if (profile.empty() || !g_file.IsFolderExist(profile)) return result;
  // The profile changes as a whole or not at all.
  CUndoScope undo;
  if (ClearCopierProfile(WithSlash(profile))) undo.Commit();
  else Merge(result, kRemoveFailed);
  return result;
}

CJobOutcome UninstallWorker(const CInstallSet& set, const std::wstring& terminalFolder) {
  UninstallLists lists = BuildUninstallLists(set);
  std::wstring install = WithSlash(terminalFolder);
  CJobOutcome outcome = DoneOutcome();
  if (IsProgramFolder(install)) return outcome;  // the installation set is never uninstalled
  CDataFolderScope scope;
  CTerminalFilesScope files({install, FindDataFolder(install)});
  RemoveResult result = kRemovedNothing;
  // Both the data folder's MQL tree and the install folder's own MQL root are cleared, because a
  // terminal may keep the copier in either.
  Merge(result, RemoveCopierFiles(FindDataMqlFolder(install), lists));
  Merge(result, RemoveCopierFiles(GetMqlRoot(install), lists));
  // In main mode this check comes after the removals, so a running terminal fails the row even
  // though its files have already been deleted.
  if (AppInfo.m_bMainMode && IsTerminalRunning(FindTerminalExe(install))) return FailedOutcome(kReasonTerminalRunning);
  if (result == kRemoveFailed) return FailedOutcome(kReasonWriteFailed);
  // Changed is set only when the merged result is exactly kRemoved; kRemovedNothing leaves it
  // false.
  outcome.m_bChanged = result == kRemoved;
  // A running terminal keeps the copier it loaded until it starts again.
  outcome.m_bRestartNeeded = outcome.m_bChanged && IsTerminalRunning(FindTerminalExe(install));
  return outcome;
}

// The path may name the uninstaller itself or its folder. It runs silently only when a matching
// .dat file lies beside it and its folder does not hold the current program. The size check keeps
// the substr from going below zero.
void RunOldUninstaller(std::wstring path) {
  if (!AppInfo.m_bMainMode) return;
  if (!g_file.IsFileExist(path)) path = WithSlash(path) + L"unins000.exe";
  if (!g_file.IsFileExist(path) || path.size() < 4) return;
  if (!g_file.IsFileExist(path.substr(0, path.size() - 4) + L".dat")) return;
  if (HoldsCopierLib(g_file.GetParentFolder(path))) return;
  g_file.RunProgram(path, L"/SILENT", SW_SHOWNORMAL);
}

void RemoveOlderInstalls(const std::wstring& appFolder) {
  // Nothing runs unless the program's own folder holds the lib, so a copy without it never removes
  // older installs.
  if (!AppInfo.m_bMainMode || !HoldsCopierLib(appFolder)) return;
  for (const wchar_t* id : kOldInstallerIds) {
    std::wstring key = Format(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{%ls}_is1", id);
    // A 32-bit installer registers in the 32-bit view; look there when the native one has nothing.
    auto read = [&](const wchar_t* name) {
      std::wstring value = g_reg.ReadRegString(HKEY_LOCAL_MACHINE, key, name);
      return value.empty() ? g_reg.ReadRegString32(HKEY_LOCAL_MACHINE, key, name) : value;
    };
    std::wstring command = read(L"UninstallString");
    size_t open = command.find(L'"'), close = open == std::wstring::npos ? open : command.find(L'"', open + 1);
    if (close != std::wstring::npos) command = command.substr(open + 1, close - open - 1);
    if (!command.empty() && g_file.IsFileExist(command)) {
      RunOldUninstaller(command);
      // Once a registered uninstaller is found, the key's app path is not tried.
      continue;
    }
    std::wstring appPath = read(L"Inno Setup: App Path");
    if (!appPath.empty()) RunOldUninstaller(WithSlash(appPath) + L"unins000.exe");
  }
  // Each old product name is also tried under the fixed Program Files paths on drives C and D.
  for (const wchar_t* product : kOldProductFolders)
    for (const wchar_t* pattern : kOldFolderPatterns) {
      std::wstring path = Format(pattern, product);
      if (g_file.IsFileExist(path)) RunOldUninstaller(path);
    }
}
