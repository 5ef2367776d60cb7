#include "terminal/TerminalSearch.h"

#include <shlobj.h>

#include <algorithm>
#include <unordered_set>

#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalLayout.h"
#include "util/FileCtrl.h"
#include "util/RegCtrl.h"
#include "util/ScopedWin.h"
#include "util/Shortcut.h"
#include "util/System.h"
#include "util/StepClock.h"
#include "util/Text.h"

namespace {

class CSearchResult {
 public:
  void Add(const std::wstring& folder) {
    m_Text += folder + L"|";
    m_Keys.insert(ToLower(folder));
  }
  void AddIfTerminal(const std::wstring& folder) {
    if (IsTerminalFolder(folder)) Add(folder);
  }
  // Adds a terminal folder unless it is already in the result (compared lower-cased).
  void AddNewTerminal(const std::wstring& folder) {
    if (m_Keys.count(ToLower(folder)) || !IsTerminalFolder(folder)) return;
    Add(folder);
  }
  // The same for a folder another program wrote down (a data folder's origin.txt,
  // an uninstall entry, a shortcut): only one on a fixed local drive is looked at,
  // so a name of a network share never holds up the search.
  void AddNamedTerminal(const std::wstring& folder) {
    if (folder.size() < 3 || folder[1] != L':' || folder[2] != L'\\') return;
    wchar_t letter = static_cast<wchar_t>(towupper(folder[0]));
    if (letter < L'A' || letter > L'Z') return;
    UINT& type = m_DriveTypes[letter - L'A'];
    if (type == DRIVE_UNKNOWN) {
      wchar_t root[] = {letter, L':', L'\\', L'\0'};
      type = GetDriveTypeW(root);
    }
    if (type == DRIVE_FIXED) AddNewTerminal(folder);
  }
  const std::wstring& Text() const { return m_Text; }

 private:
  std::wstring m_Text;
  std::unordered_set<std::wstring> m_Keys;
  UINT m_DriveTypes[26] = {};  // by letter, asked once (DRIVE_UNKNOWN: not yet)
};

bool IsSkippedRootFolder(const std::wstring& folder) {
  std::wstring name = ToLower(g_file.GetFileName(folder));
  return Contains(name, L"recycle") || Contains(name, L"system volume");
}

void SearchDrive(wchar_t drive, CSearchResult& result) {
  CStepTime clock(kStepSearch);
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
  CStepTime clock(kStepSearch);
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

// The install locations the programs' uninstall entries record (both registry views,
// the machine's and the user's): where a terminal's installer put it, at any depth.
void SearchUninstallEntries(CSearchResult& result) {
  CStepTime clock(kStepSearch);
  const wchar_t kUninstall[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      HKEY raw = nullptr;
      if (RegOpenKeyExW(root, kUninstall, 0, KEY_READ | view, &raw) != ERROR_SUCCESS) continue;
      CScopedKey key(raw);
      for (const auto& entry : g_reg.ListRegSubkeys(key.Get())) {
        HKEY rawEntry = nullptr;
        if (RegOpenKeyExW(key.Get(), entry.c_str(), 0, KEY_READ | view, &rawEntry) != ERROR_SUCCESS) continue;
        CScopedKey opened(rawEntry);
        wchar_t location[1024];
        DWORD bytes = sizeof(location) - sizeof(wchar_t), type = 0;
        if (RegQueryValueExW(opened.Get(), L"InstallLocation", nullptr, &type, reinterpret_cast<BYTE*>(location), &bytes) !=
                ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
          continue;
        location[bytes / sizeof(wchar_t)] = L'\0';
        std::wstring folder = Trim(TrimRightChars(Trim(location), L"\""));
        if (!folder.empty()) result.AddNamedTerminal(ListFolderText(folder));
      }
    }
  }
}

// A Start-menu shortcut that looks like a terminal's, by its name or its folder's
// (an installer's "<broker> MetaTrader 4\MetaTrader 4.lnk"); not its editor or uninstaller.
bool LooksLikeTerminalLink(const std::wstring& relative) {
  std::wstring lower = ToLower(relative);
  if (Contains(lower, L"metaeditor") || Contains(lower, L"uninstall")) return false;
  for (const wchar_t* word : {L"metatrader", L"mt4", L"mt5", L"terminal"})
    if (Contains(lower, word)) return true;
  return false;
}

// The folders of the programs the user's and all users' Start-menu shortcuts of
// terminals start, at any depth. At most 200 links are read in all.
void SearchStartMenu(CSearchResult& result) {
  CStepTime clock(kStepSearch);
  int read = 0;
  for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
    std::wstring programs = g_sys.SpecialFolder(csidl);
    if (programs.empty()) continue;
    StringList links;
    g_file.ListFiles(programs, links, true, L"*.lnk");
    for (const auto& link : links) {
      if (!LooksLikeTerminalLink(link.substr(std::min(link.size(), programs.size()))) || ++read > 200) continue;
      std::wstring target = GetShortcutTarget(link);
      if (EndsWith(ToLower(target), L".exe")) result.AddNamedTerminal(ListFolderText(g_file.GetParentFolder(target)));
    }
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
  for (const auto& origin : OriginInstallFolders()) result.AddNamedTerminal(ListFolderText(origin));
  SearchUninstallEntries(result);
  SearchStartMenu(result);
  SearchShellCache(result);
  SearchRunning(result);
  return result.Text();
}
