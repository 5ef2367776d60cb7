#include "terminal/DataFolders.h"

#include <unordered_map>

#include "app/AppInfo.h"
#include "util/FileCtrl.h"
#include "util/ReadCache.h"
#include "util/StepClock.h"
#include "util/Text.h"

namespace {

// What the scope remembers: the installation folder named by each data folder
// (first in listing order wins), for one data-folder root.
struct ScopeCache {
  int depth = 0;
  bool built = false;
  std::wstring root;
  std::unordered_map<std::wstring, std::wstring> byOrigin;
  StringList origins;  // each origin.txt's folder as written there, in listing order
  std::unordered_map<std::wstring, std::wstring> versions;  // program path (lower-cased) to FileVersion
};
// Each thread's own: a health reading on its thread opens a scope of its own.
thread_local ScopeCache g_scope;

// What each "origin.txt" said when it was last read.
CReadCache g_originsSeen;

// The text of a data folder's "origin.txt", line ends removed and trimmed; read
// again only when the file's size or time changed.
std::wstring ReadOrigin(const std::wstring& dataFolder) {
  std::wstring path = dataFolder + L"\\origin.txt";
  FileStamp stamp;
  if (!StampFile(path, stamp)) return std::wstring();
  return g_originsSeen.Get(path, stamp, false, [&] {
    return Trim(ReplaceAll(ReplaceAll(g_file.ReadShortTextFile(path), L"\r", L""), L"\n", L""));
  });
}

// The form in which origins and installation folders are compared.
std::wstring MatchKey(const std::wstring& folder) {
  std::wstring key = folder;
  if (key.empty() || key.back() != L'\\') key += L'\\';
  return ToLower(key);
}

void BuildScopeCache(const std::wstring& root) {
  g_scope.byOrigin.clear();
  g_scope.root = root;
  g_scope.built = true;
  g_scope.origins.clear();
  StringList folders;
  g_file.ListFolders(root, folders, false);
  for (const auto& folder : folders) {
    std::wstring origin = ReadOrigin(folder);
    g_scope.byOrigin.emplace(MatchKey(origin), folder + L"\\");
    if (!origin.empty()) g_scope.origins.push_back(origin);
  }
}

}  // namespace

CDataFolderScope::CDataFolderScope() { ++g_scope.depth; }

CDataFolderScope::~CDataFolderScope() {
  if (--g_scope.depth > 0) return;
  g_scope.built = false;
  g_scope.byOrigin.clear();
  g_scope.origins.clear();
  g_scope.versions.clear();
}

std::wstring TerminalExeVersion(const std::wstring& exePath) {
  if (g_scope.depth == 0) return g_file.GetFileVersion(exePath);
  std::wstring key = ToLower(exePath);
  auto found = g_scope.versions.find(key);
  if (found != g_scope.versions.end()) return found->second;
  return g_scope.versions[key] = g_file.GetFileVersion(exePath);
}

void ForgetOriginsSeen() { g_originsSeen.Clear(); }

StringList OriginInstallFolders() {
  std::wstring root = GetDataFolderRoot();
  // Within a scope, the one reading of the data folders serves this too.
  if (g_scope.depth > 0) {
    if (!g_scope.built || g_scope.root != root) BuildScopeCache(root);
    return g_scope.origins;
  }
  StringList folders, installs;
  g_file.ListFolders(root, folders, false);
  for (const auto& folder : folders) {
    std::wstring origin = ReadOrigin(folder);
    if (!origin.empty()) installs.push_back(origin);
  }
  return installs;
}

std::wstring GetDataFolderRoot() { return AppInfo.m_AppDataDir + L"MetaQuotes\\Terminal\\"; }

std::wstring FindDataFolder(const std::wstring& installDir) {
  CStepTime clock(kStepLookups);
  // An empty folder would match every empty "origin.txt".
  if (Trim(installDir).empty()) return std::wstring();
  std::wstring root = GetDataFolderRoot(), target = MatchKey(installDir);
  if (g_scope.depth > 0) {
    if (!g_scope.built || g_scope.root != root) BuildScopeCache(root);
    auto found = g_scope.byOrigin.find(target);
    return found == g_scope.byOrigin.end() ? std::wstring() : found->second;
  }
  StringList folders;
  g_file.ListFolders(root, folders, false);
  for (const auto& folder : folders)
    if (MatchKey(ReadOrigin(folder)) == target) return folder + L"\\";
  return std::wstring();
}

int PurgeOrphanDataFolders() {
  StringList folders;
  g_file.ListFolders(GetDataFolderRoot(), folders, false);
  int sent = 0;
  for (const auto& folder : folders) {
    std::wstring origin = folder + L"\\origin.txt";
    if (!g_file.IsFileExist(origin)) continue;
    std::wstring installDir = ReadOrigin(folder);
    // A file that has bytes but reads as nothing could not be opened: not an orphan.
    if (installDir.empty() && g_file.GetFileSize(origin) > 0 &&
        g_file.ReadShortTextFile(origin).empty())
      continue;
    // A terminal on a drive that is not there now is no orphan: it comes back with the drive.
    if (g_file.IsFolderExist(installDir) || IsOnMissingDrive(installDir)) continue;
    if (g_file.RecycleFile(folder)) ++sent;
  }
  return sent;
}
