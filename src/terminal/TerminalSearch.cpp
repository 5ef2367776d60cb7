#include "terminal/TerminalSearch.h"

#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalLayout.h"
#include "util/FileCtrl.h"
#include "util/RegCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

class CSearchResult {
 public:
  void Add(const std::wstring& folder) { m_Text += folder + L"|"; }
  void AddIfTerminal(const std::wstring& folder) {
    if (IsTerminalFolder(folder)) Add(folder);
  }
  // Adds a terminal folder unless it is already in the result (compared lower-cased).
  void AddNewTerminal(const std::wstring& folder) {
    std::wstring key = L"|" + ToLower(folder) + L"|";
    if (Contains(L"|" + ToLower(m_Text), key) || !IsTerminalFolder(folder)) return;
    Add(folder);
  }
  const std::wstring& Text() const { return m_Text; }

 private:
  std::wstring m_Text;
};

bool IsSkippedRootFolder(const std::wstring& folder) {
  std::wstring name = ToLower(g_file.GetFileName(folder));
  return Contains(name, L"recycle") || Contains(name, L"system volume");
}

void SearchDrive(wchar_t drive, CSearchResult& result) {
  std::wstring root = std::wstring(1, drive) + L":\\";
  result.AddIfTerminal(root);
  StringList level1, level2;
  g_file.ListFolders(root, level1, false);
  StringList kept;
  for (const auto& folder : level1)
    if (!IsSkippedRootFolder(folder)) kept.push_back(folder);
  for (const auto& folder : kept) result.AddIfTerminal(folder);
  for (const auto& folder : kept) {
    g_file.ListFolders(folder, level2, false);
    for (const auto& sub : level2) result.AddIfTerminal(sub);
  }
  g_file.ListFolders(root + L"Program Files\\_Finance", level2, false);
  for (const auto& sub : level2) result.AddIfTerminal(sub);
}

void SearchShellCache(CSearchResult& result) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache", 0, KEY_READ, &raw) !=
      ERROR_SUCCESS)
    return;
  CScopedKey key(raw);
  for (const auto& name : g_reg.ListRegValueNames(key.Get())) {
    std::wstring parent = g_file.GetParentFolder(name);
    if (!parent.empty()) result.AddNewTerminal(ListFolderText(parent));
  }
}

void SearchRunning(CSearchResult& result) {
  g_mtAssist.SnapshotTerminalWindows(true, true);
  for (const auto& exe : g_mtAssist.m_ExePaths) {
    std::wstring parent = g_file.GetParentFolder(exe);
    if (!parent.empty()) result.AddNewTerminal(ToLower(ListFolderText(parent)));
  }
}

}  // namespace

std::wstring ListFolderText(const std::wstring& folder) {
  if (EndsWith(folder, L":\\")) return folder;
  // A network folder keeps its two leading backslashes.
  std::wstring prefix = StartsWith(folder, L"\\\\") ? L"\\\\" : L"";
  return prefix + TrimRightChars(TrimLeftChars(folder, L"\\"), L"\\");
}

std::wstring SearchTerminals() {
  CSearchResult result;
  std::wstring drives = g_file.GetFixedDrives();
  std::wstring installPath = TrimRightChars(
      g_reg.ReadRegString(HKEY_CURRENT_USER, L"Software\\MetaQuotes Software\\MetaTrader 4", L"InstallPath"), L"\\");
  if (!installPath.empty()) result.Add(installPath);
  StringList finance;
  g_file.ListFolders(L"C:\\VOKT\\_Finance", finance, false);
  for (const auto& folder : finance) result.AddIfTerminal(folder);
  for (const auto& drive : SplitNonEmpty(drives, L'|')) SearchDrive(drive[0], result);
  // A terminal installed deeper than the walk goes still has its data folder, whose
  // origin.txt names where it is.
  for (const auto& origin : OriginInstallFolders()) result.AddNewTerminal(ListFolderText(origin));
  SearchShellCache(result);
  SearchRunning(result);
  return result.Text();
}
