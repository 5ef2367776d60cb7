#include "terminal/TerminalLayout.h"

#include <unordered_set>

#include "app/AppInfo.h"
#include "app/Lang.h"
#include "terminal/DataFolders.h"
#include "util/DateTime.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/StepClock.h"
#include "util/Text.h"

const wchar_t* const kSetStampFiles[2] = {L"dravo.sin", L"dravo5.sin"};

namespace {

// Files and folders that mark an installation, and those that mark a used one.
const wchar_t* const kInstallMarks[] = {L"terminal.exe", L"metaeditor.exe", L"mql.exe", L"terminal64.exe",
                                        L"metaeditor64.exe", L"mql64.exe", L"experts", L"MQL4", L"MQL5"};
const wchar_t* const kUseMarks[] = {L"config", L"history", L"profiles", L"Sounds", L"templates"};

// The names in a folder, lower-cased, from one listing: probing name by name would
// cost a pass over the folder for every name it lacks (so Wine does it).
std::unordered_set<std::wstring> NamesIn(const std::wstring& folder) {
  std::unordered_set<std::wstring> names;
  WIN32_FIND_DATAW data;
  CScopedFind find(FindFirstFileW(ApiPath(folder + L"*").c_str(), &data));
  if (!find.IsValid()) return names;
  do {
    names.insert(ToLower(data.cFileName));
  } while (FindNextFileW(find.Get(), &data));
  return names;
}

bool AnyOf(const std::unordered_set<std::wstring>& names, const wchar_t* const* marks, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (names.count(ToLower(marks[i]))) return true;
  return false;
}

// A profile name from "lastprofile.ini" that names a folder of its own inside the
// profiles folder: no path, no device, no characters or endings a folder name
// cannot have.
bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name.size() > 200 || IsDeviceName(name)) return false;
  if (name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) return false;
  for (wchar_t c : name)
    if (c < 0x20) return false;
  return name.back() != L'.' && name.back() != L' ';
}

// The system names a terminal's data folder by 32 hexadecimal digits.
bool IsDataFolderName(const std::wstring& name) {
  if (name.size() != 32) return false;
  for (wchar_t c : name)
    if (!iswxdigit(c)) return false;
  return true;
}

}  // namespace

bool IsProgramFolder(const std::wstring& path) {
  CStepTime clock(kStepLookups);
  std::wstring own = ToLower(WithSlash(g_file.NormalizePath(AppInfo.m_ProgramDir)));
  return !own.empty() && StartsWith(ToLower(WithSlash(g_file.NormalizePath(path))), own);
}

bool IsSetRoleFolderName(const std::wstring& name) {
  std::wstring lower = ToLower(name);
  if (lower == L"交易系统") return true;
  for (int language = 0; language < kLangCount; ++language)
    for (RoleNameId id : {kNameProviderFolder, kNameReceiverFolder})
      if (lower == ToLower(g_lang.RoleName(id, language))) return true;
  return false;
}

bool IsInSetFolder(const std::wstring& path) {
  std::wstring folder = TrimRightChars(g_file.NormalizePath(path), L"\\");
  for (int up = 0; up < 2; ++up) {
    folder = TrimRightChars(g_file.GetParentFolder(folder), L"\\");
    if (folder.empty()) return false;
    std::unordered_set<std::wstring> names = NamesIn(folder + L"\\");
    for (const wchar_t* stamp : kSetStampFiles)
      if (names.count(stamp)) return true;
  }
  return false;
}

std::wstring WithoutExpertFolders(const std::wstring& path) {
  std::wstring trimmed = TrimRightChars(path, L"\\");
  std::wstring lower = ToLower(trimmed);
  // Only the old layout's own folders at the end: a parent folder's name never counts.
  for (const wchar_t* part : {L"\\experts\\libraries", L"\\experts\\indicators", L"\\experts"})
    if (EndsWith(lower, part)) return trimmed.substr(0, trimmed.size() - wcslen(part));
  return path;
}

bool IsTerminalFolder(std::wstring path) {
  path = WithoutExpertFolders(Trim(path));
  if (EndsWith(ToLower(path), L".exe")) path = g_file.GetParentFolder(path);
  path = WithSlash(path);
  if (path.empty() || IsProgramFolder(path)) return false;
  std::unordered_set<std::wstring> names = NamesIn(path);
  if (!AnyOf(names, kInstallMarks, ARRAYSIZE(kInstallMarks)) || !AnyOf(names, kUseMarks, ARRAYSIZE(kUseMarks))) return false;
  // A data folder (...\Terminal\<id>, with its origin.txt) holds MQL folders and
  // settings too, but no program: it is never the terminal.
  for (const auto& name : names)
    if (EndsWith(name, L".exe")) return true;
  return !names.count(L"origin.txt") && !IsDataFolderName(g_file.GetFileName(TrimRightChars(path, L"\\"))) &&
         !IsInSetFolder(path);
}

std::wstring TerminalFolderOf(const std::wstring& given) {
  std::wstring path = ReplaceAll(Trim(TrimRightChars(Trim(given), L"\"")), L"/", L"\\");
  if (StartsWith(path, L"\\\\?\\UNC\\")) path = L"\\\\" + path.substr(8);
  else if (StartsWith(path, L"\\\\?\\")) path = path.substr(4);
  if (path.empty()) return path;
  // Absolute from the current folder, "." and ".." folded, runs of separators one.
  std::vector<wchar_t> full(32768);
  DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return std::wstring();
  path = g_file.NormalizePath(std::wstring(full.data(), n));
  if (EndsWith(ToLower(path), L".exe") && g_file.GetPathType(path) == kPathFile) path = g_file.GetParentFolder(path);
  path = WithoutExpertFolders(path);
  if (EndsWith(path, L":\\") || EndsWith(path, L":")) return WithSlash(path);
  return TrimRightChars(path, L"\\");
}

bool IsMT5Terminal(std::wstring path) {
  if (path.find(L"MQL5") != std::wstring::npos) return true;
  if (path.empty()) return false;
  if (g_file.GetPathType(WithSlash(path) + L"MQL5") != kPathNone) return true;
  std::wstring version = TerminalExeVersion(LocateTerminalExe(path));
  return !version.empty() && version[0] == L'5';
}

int GetTerminalKind(const std::wstring& path) { return IsMT5Terminal(path) ? 5 : 4; }

std::wstring LocateTerminalExe(const std::wstring& pathOrExe) {
  CStepTime clock(kStepLookups);
  if (EndsWith(ToLower(pathOrExe), L".exe")) return pathOrExe;
  std::wstring path = WithoutExpertFolders(pathOrExe);
  if (path.empty() || path.back() != L'\\') path += L'\\';
  std::wstring folder = g_file.NormalizePath(path), parent = g_file.GetParentFolder(folder);
  for (const std::wstring& candidate : {folder + L"terminal.exe", parent + L"terminal.exe",
                                        folder + L"terminal64.exe", parent + L"terminal64.exe"}) {
    if (g_file.IsFileExist(candidate)) return candidate;
  }
  // Brokers rename the terminal: the largest program in the folder is the one.
  StringList programs;
  g_file.ListFiles(folder, programs, false, L"*.exe");
  std::wstring largest;
  double largestSize = -1;
  for (const auto& program : programs) {
    double size = g_file.GetFileSize(program);
    if (size > largestSize) {
      largest = program;
      largestSize = size;
    }
  }
  return largest.empty() ? folder + L"terminal.exe" : largest;
}

std::wstring FindTerminalExe(std::wstring pathOrExe) { return ToLower(LocateTerminalExe(pathOrExe)); }

std::wstring GetProfilePath(const std::wstring& folder, int kind) {
  if (folder.empty()) return std::wstring();
  if (kind == 0) kind = GetTerminalKind(folder);
  const wchar_t* tail = kind == 5 ? L"MQL5\\profiles\\Charts\\" : L"profiles\\";
  std::wstring profiles = folder + tail;
  if (!g_file.IsFolderExist(profiles)) profiles = g_file.GetParentFolder(folder) + tail;
  std::wstring name = Trim(g_file.ReadShortTextFile(profiles + L"lastprofile.ini"));
  return profiles + (IsPlainName(name) ? name : L"Default");
}

std::wstring TerminalArgsOf(const std::wstring& commandArgs) {
  std::wstring args;
  for (const auto& word : SplitNonEmpty(commandArgs, L' '))
    if (!EqualsNoCase(word, L"clear")) args += (args.empty() ? L"" : L" ") + word;
  return args;
}

std::wstring GetLaunchArgs(std::wstring pathOrExe) {
  std::wstring passed = TerminalArgsOf(AppInfo.m_CmdArg);
  if (!passed.empty()) return passed;
  if (!g_file.IsFileExist(pathOrExe)) pathOrExe = LocateTerminalExe(pathOrExe);
  if (!g_file.IsFileExist(pathOrExe)) return std::wstring();
  std::wstring installDir = g_file.GetParentFolder(pathOrExe);
  std::wstring dataDir = FindDataFolder(installDir);
  std::wstring installIni = installDir + L"config\\terminal.ini";
  // Without a data folder there is no settings file of the user's own: portable.
  if (dataDir.empty() || !g_file.IsFileExist(dataDir + L"config\\terminal.ini")) return L"/portable";
  if (!g_file.IsFileExist(installIni)) return std::wstring();
  // Settings newer beside the program than in the data folder: it last ran portable.
  long long newer = SecondsBetween(g_file.GetFileTimeText(dataDir + L"config\\terminal.ini", 0),
                                   g_file.GetFileTimeText(installIni, 0));
  return newer >= 1 ? L" /portable" : L"";
}

bool IsKindMismatch(const std::wstring& targetFile) {
  std::wstring lower = ToLower(targetFile);
  if (IsMT5Terminal(targetFile)) return Contains(lower, L".ex4") || Contains(lower, L"4.dll");
  return Contains(lower, L".ex5") || Contains(lower, L"5.dll");
}

std::wstring GetMqlRoot(const std::wstring& folder) {
  if (folder.empty()) return std::wstring();
  // Only the appended part varies: a folder whose own name holds "MQL4" stays as it
  // is, and a network path keeps its leading "\\".
  for (const wchar_t* tail : {L"\\MQL4\\", L"\\MQL5\\", L"\\"}) {
    std::wstring path = g_file.NormalizePath(folder + tail);
    if (g_file.IsFolderExist(path)) return path;
  }
  return std::wstring();
}

std::wstring FindDataMqlFolder(const std::wstring& installDir) {
  CStepTime clock(kStepLookups);
  std::wstring data = FindDataFolder(installDir);
  if (data.empty()) return std::wstring();
  // The data folder itself is no MQL folder.
  std::wstring mql = GetMqlRoot(data);
  return mql == data ? std::wstring() : mql;
}
