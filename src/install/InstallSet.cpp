/*
 * Finds, in the installation set's folder, what an install copies: each role's source folder, the
 * provider's and receiver's EA names for MT4 and MT5 terminals, the helper DLL with its stamp name
 * and version, and the EA names the copier went by before. DiscoverEAs and ChooseHelperDll fill
 * the set's members from listings of that folder, and EaName and the DLL members then read them
 * back. DiscoverEAs goes through SourceFolder and EaMasks, so the language and the edition's masks
 * decide what it finds. InstallStampFile places the set's stamp file in two folders of the
 * program.
 */
#include "install/InstallSet.h"

#include "app/AppInfo.h"
#include "app/Lang.h"
#include "terminal/TerminalLayout.h"
#include "util/Text.h"

const wchar_t kCopierDllNames[] =
    L"dravo.dll*dravow.dll*dravo4.dll*dravow4.dll*dravo5.dll*dravow5.dll*dravo.lib*dravow.lib*dravou.dll*pulgan.dll";
// Names are split at '*' and lose their extension in KnownCopierEaNames, so a tree's EA is matched
// by bare name whatever its extension.
const wchar_t kOldProviderEaNames[] =
    L"__Tavrel喊单系统.ex4*__TavrelMT4喊单系统.ex4*__Tavrel喊单EA.ex4*__Tavrel喊單系統.ex4*__TavrelMT4喊單系統.ex4*"
    L"__Tavrel喊單EA.ex4*__Tavrel Signal Provider.ex4";
const wchar_t kOldReceiverEaNames[] =
    L"__Tavrel跟单系统.ex4*__TavrelMT4跟单系统.ex4*__Tavrel跟单EA.ex4*__Tavrel跟單系統.ex4*__TavrelMT4跟單系統.ex4*"
    L"__Tavrel跟單EA.ex4*__Tavrel Signal Receiver.ex4";
// The two further EAs that the copier recognises on each side.
const wchar_t kFurtherEaNames[] =
    L"QuillonMaster.ex4*QuillonMaster.ex5*QuillonSlave.ex4*QuillonSlave.ex5*QuillonBridge.ex4";

namespace {

// Masks are separated by ';'. EaMasks joins the brand masks, the role's further masks and one mask
// built from the role's name in the current language.
const wchar_t kBrandMasks[] = L"*Tavrel*;*Tavrel*;*Tavrel*;";
const wchar_t kFurtherProviderMasks[] = L"*Quillon*Master*.ex*;*Quillon*Sender*.ex*;";
const wchar_t kFurtherReceiverMasks[] = L"*Quillon*Slave*.ex*;*Quillon*Copier*.ex*;";
// Tried while nothing matched: the role word in Latin letters.
const wchar_t kProviderFallback[] = L"*HanDan*.ex*";
const wchar_t kReceiverFallback[] = L"*GenDan*.ex*";

// An EA whose name carries the other role's word (a set without role folders holds
// both) is never the EA of this role.
bool NamesOtherRole(const std::wstring& fileName, int role) {
  // The file name is lowered before the search, so the Latin words match in any case.
  static const wchar_t* const kProviderWords[] = {L"provider", L"sender", L"master", L"handan", L"喊单", L"喊單"};
  static const wchar_t* const kReceiverWords[] = {L"receiver", L"slave", L"gendan", L"跟单", L"跟單"};
  std::wstring name = ToLower(fileName);
  if (role == kRoleProvider) {
    for (const wchar_t* word : kReceiverWords)
      if (Contains(name, word)) return true;
  } else {
    for (const wchar_t* word : kProviderWords)
      if (Contains(name, word)) return true;
  }
  return false;
}

// Every file of the installation set, from one listing.
StringList AppFiles(const std::wstring& appFolder) {
  StringList files;
  g_file.ListFiles(appFolder, files, true);
  return files;
}

// The first of the names found among the set's files (as FindNameInList matches).
std::wstring FindFirstAppFile(const StringList& files, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* name : names) {
    std::wstring found = FindNameInList(files, name);
    if (!found.empty()) return found;
  }
  return std::wstring();
}

}  // namespace

StringList KnownCopierEaNames() {
  StringList names;
  for (const wchar_t* list : {kOldProviderEaNames, kOldReceiverEaNames, kFurtherEaNames})
    for (const auto& file : SplitNonEmpty(list, L'*')) names.push_back(g_file.GetFileName(file, false));
  return names;
}

std::wstring CInstallSet::SourceFolder(int role) const {
  std::wstring folder = WithSlash(m_AppFolder);
  // A negative source language follows the interface's language.
  int language = m_SourceLanguage < 0 ? g_lang.GetIndex() : m_SourceLanguage;
  std::wstring sub = folder + g_lang.RoleName(role == kRoleProvider ? kNameProviderFolder : kNameReceiverFolder, language) + L"\\";
  // Without the role's subfolder, the set's root is the source.
  if (g_file.IsFolderExist(sub)) folder = sub;
  // This folder is looked for inside whichever folder was chosen above.
  if (role == kRoleReceiver && g_file.IsFolderExist(folder + L"交易系统")) folder += L"交易系统\\";
  return folder;
}

std::wstring CInstallSet::EaMasks(int role) const {
  const std::wstring& edition = role == kRoleProvider ? AppInfo.m_ProviderMasks : AppInfo.m_ReceiverMasks;
  // An edition's own masks replace the defaults entirely.
  if (!edition.empty()) return edition;
  return std::wstring(kBrandMasks) + (role == kRoleProvider ? kFurtherProviderMasks : kFurtherReceiverMasks) + L"*" +
         g_lang.RoleName(role == kRoleProvider ? kNameProvider : kNameReceiver) + L"*.ex*";
}

void CInstallSet::DiscoverEAs(int role) {
  std::wstring& name4 = role == kRoleProvider ? m_Provider4 : m_Receiver4;
  std::wstring& name5 = role == kRoleProvider ? m_Provider5 : m_Receiver5;
  name4.clear();
  name5.clear();
  std::wstring source = SourceFolder(role);
  StringList files;
  g_file.ListFiles(source + L"experts", files, false, EaMasks(role));
  // The Latin fallback is tried only when the masks matched nothing.
  if (files.empty()) g_file.ListFiles(source + L"experts", files, false, role == kRoleProvider ? kProviderFallback : kReceiverFallback);
  // The third try looks under the set's root, not the role's subfolder, and only in the
  // traditional language.
  if (files.empty() && g_lang.GetIndex() == kLangTraditional) {
    std::wstring traditional = WithSlash(m_AppFolder) + L"交易系统\\experts";
    g_file.ListFiles(traditional, files, false, role == kRoleProvider ? L"*喊單*.ex*" : L"*跟單*.ex*");
  }
  double size4 = -1, size5 = -1;
  // The largest file of each kind wins. For example, a.ex4 of 100 bytes and b.ex4 of 120 bytes
  // give name4 "b". On equal sizes the first one listed stays, and the -1 start lets even an empty
  // file count.
  for (const auto& file : files) {
    if (NamesOtherRole(g_file.GetFileName(file), role)) continue;
    double size = g_file.GetFileSize(file);
    // Only a name ending in '4' counts as MT4; any other match counts as MT5.
    bool mt4 = EndsWith(ToLower(file), L"4");
    double& best = mt4 ? size4 : size5;
    if (size <= best) continue;
    best = size;
    std::wstring name = g_file.GetFileName(file);
    (mt4 ? name4 : name5) = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
  }
}

std::wstring CInstallSet::EaName(int role, int kind) const {
  if (role == kRoleProvider) return kind == 5 ? m_Provider5 : m_Provider4;
  if (role == kRoleReceiver) return kind == 5 ? m_Receiver5 : m_Receiver4;
  // Any other role has no EA, and RoleWorker then fails with no EA for the role.
  return std::wstring();
}

void CInstallSet::ChooseHelperDll() {
  // Everything is cleared first, so a set that lost its DLL keeps no old path.
  m_Dll4Name = m_Dll4Path = m_Dll5Name = m_Dll5Path = m_DllName = m_DllPath = L"";
  StringList files = AppFiles(m_AppFolder);
  // A shared DLL serves both kinds. Otherwise MT5 falls back to MT4's DLL, and without an MT4 DLL
  // all paths stay empty even if an MT5 DLL is there.
  std::wstring shared = FindFirstAppFile(files, {L"pulgan.dll", L"dravo.dll", L"dravow.dll"});
  if (!shared.empty()) {
    m_Dll4Path = m_Dll5Path = m_DllPath = shared;
  } else {
    m_Dll4Path = FindFirstAppFile(files, {L"dravo4.dll", L"dravow4.dll"});
    if (!m_Dll4Path.empty()) {
      std::wstring mt5 = FindFirstAppFile(files, {L"dravo5.dll", L"dravow5.dll"});
      m_Dll5Path = mt5.empty() ? m_Dll4Path : mt5;
      m_DllPath = m_Dll5Path;
    }
  }
  m_Dll4Name = g_file.GetFileName(m_Dll4Path);
  m_Dll5Name = g_file.GetFileName(m_Dll5Path);
  m_DllName = g_file.GetFileName(m_DllPath);
  // The DLL is plain unless either kind's DLL bears one of the three names tested below.
  m_bPlainDll = true;
  for (const std::wstring* name : {&m_Dll4Name, &m_Dll5Name})
    if (*name == L"dravow.dll" || *name == L"dravow4.dll" || *name == L"dravow5.dll") m_bPlainDll = false;
  // The stamp name follows from the DLL's name: "x4.dll" becomes "x4.lib" and then "x.lib". The
  // replacements are not anchored to the end of the name.
  m_LibStampName = ReplaceAll(ReplaceAll(ReplaceAll(m_DllName, L".dll", L".lib"), L"4.lib", L".lib"), L"5.lib", L".lib");
  // A version is read only when a DLL was found.
  m_DllVersion = m_DllPath.empty() ? L"" : g_file.GetFileVersion(m_DllPath);
}

StampResult InstallStampFile(const std::wstring& appFolder) {
  StringList files = AppFiles(appFolder);
  std::wstring stamp = FindFirstAppFile(files, {kSetStampFiles[0], kSetStampFiles[1]});
  std::wstring dll = FindFirstAppFile(files, {L"dravo.dll", L"dravo4.dll", L"dravo5.dll"});
  // Without a stamp, the set counts as complete only when it has no DLL either.
  if (stamp.empty()) return {dll.empty() ? kStampDone : kStampSetIncomplete, L""};
  std::wstring tail = AppInfo.m_BrandDir + L"\\" + AppInfo.m_ShortName + L"\\";
  // The stamp goes into both folders in turn, and the first folder that fails is returned.
  for (const std::wstring& base : {AppInfo.m_TempDir, AppInfo.m_DocDir}) {
    std::wstring folder = WithSlash(base) + tail;
    // A file standing at the folder's path keeps the folder from being made.
    if (g_file.GetPathType(TrimRightChars(folder, L"\\")) == kPathFile) return {kStampFolderIsFile, folder};
    if (!g_file.CreateFolder(folder) || !g_file.IsFolderExist(folder)) return {kStampCannotCreate, folder};
    std::wstring target = folder + g_file.GetFileName(stamp);
    // Copied again only when it differs: a repeat install changes nothing.
    std::string shipped, placed;
    // Each file is read up to 1 MiB. A failed read counts as a difference, so the copy is tried.
    bool same = g_file.ReadBinaryFile(stamp, shipped, 1u << 20) && g_file.ReadBinaryFile(target, placed, 1u << 20) &&
                shipped == placed;
    if (!same) g_file.CopyFileTo(stamp, target, true);
    // Success is judged by the target being there, not by the copy's result.
    if (g_file.IsFileExist(target)) continue;
    return {g_file.IsFileExist(stamp) ? kStampCopyFailed : kStampMissing, folder};
  }
  // The default result means the stamp is in both folders.
  return {};
}
