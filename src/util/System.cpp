/*
 * Finds the user's and the system's standard folders by asking several sources in order: the
 * shell's folder API, environment variables, and the user's shell-folder registry values.
 * FirstFolder passes the first non-empty answer through WithSlash; when no source answers, it
 * shows the given message if there is one. Two process-wide checks live here too: whether the
 * process runs under Wine, and an exit triggered by an environment variable.
 */
#include "util/System.h"

#include <windows.h>
#include <shlobj.h>

#include "util/Encrypt.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/RegCtrl.h"
#include "util/Text.h"

CSystem g_sys;

namespace {
// HKCU's shell-folder key, kept scrambled like the program's other fixed keys.
const wchar_t kShellFoldersKey[] =
    L"042E4B457E90A999D8372F57418A82BAC3E9235749708EBF98CAC93A344B71C1A2C6D8E9392E50729399E2B0183A"
    L"3D5A428381F2F1042700144C99A8E7F01336";
}

std::wstring CSystem::FirstFolder(const std::vector<FolderSource>& sources, const std::wstring& message) const {
  for (const auto& source : sources) {
    std::wstring folder = source();
    if (!folder.empty()) return WithSlash(folder);
  }
  if (!message.empty()) ShowMessage(message);
  return std::wstring();
}

std::wstring CSystem::SpecialFolder(int csidl) const {
  wchar_t path[MAX_PATH] = L"";
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return std::wstring();
  return path;
}

std::wstring CSystem::EnvironmentFolder(const std::wstring& name) const {
  wchar_t value[MAX_PATH] = L"";
  // `n` is the value's length when it fits, and the size needed, zero included, when the buffer is
  // too small.
  DWORD n = GetEnvironmentVariableW(name.c_str(), value, MAX_PATH);
  // A value that does not fit the buffer counts as missing.
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return value;
}

std::wstring CSystem::ShellFolderValue(const std::wstring& name) const {
  std::wstring value = g_reg.ReadRegString(HKEY_CURRENT_USER, Unscramble(kShellFoldersKey), name);
  // Values holding % are expanded. Here `n` counts the terminating zero, so up to MAX_PATH fits
  // and anything larger clears the value.
  if (value.find(L'%') != std::wstring::npos) {
    wchar_t expanded[MAX_PATH] = L"";
    DWORD n = ExpandEnvironmentStringsW(value.c_str(), expanded, MAX_PATH);
    value = (n > 0 && n <= MAX_PATH) ? expanded : L"";
  }
  // Three characters or fewer, such as a bare drive root like C:\, count as no folder. A missing
  // folder is created and must then exist.
  if (value.size() <= 3) return std::wstring();
  if (!g_file.IsFolderExist(value) && (!g_file.CreateFolder(value) || !g_file.IsFolderExist(value)))
    return std::wstring();
  return value;
}

std::wstring CSystem::SystemTempPath() const {
  wchar_t path[MAX_PATH + 1] = L"";
  DWORD n = GetTempPathW(ARRAYSIZE(path), path);
  // GetTempPathW returns the length without the zero when the path fits, so `n` above MAX_PATH
  // means the buffer of MAX_PATH+1 was too small.
  return (n == 0 || n > MAX_PATH) ? std::wstring() : std::wstring(path, n);
}

bool RunsUnderWine() {
  // Computed once, on the first call, from whether ntdll exports wine_get_version.
  static const bool wine = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
  }();
  return wine;
}

std::wstring CSystem::GetTempFolder() const {
  return FirstFolder({[this] { return SystemTempPath(); }, [this] { return EnvironmentFolder(L"TMP"); },
                      [this] { return EnvironmentFolder(L"TEMP"); }},
                     L"INVTMPPATH!");
}

std::wstring CSystem::GetDocumentsFolder() const {
  return FirstFolder({[this] { return SpecialFolder(CSIDL_PERSONAL); },
                      [this] { return ShellFolderValue(L"Personal"); }},
                     L"INVDOCPATH!");
}

std::wstring CSystem::GetAppDataFolder() const {
  return FirstFolder({[this] { return SpecialFolder(CSIDL_APPDATA); },
                      [this] { return EnvironmentFolder(L"APPDATA"); },
                      [this] { return ShellFolderValue(L"AppData"); }},
                     L"INVAPPDATAPATH!");
}

std::wstring CSystem::GetLocalAppDataFolder() const {
  return FirstFolder({[this] { return SpecialFolder(CSIDL_LOCAL_APPDATA); },
                      [this] { return EnvironmentFolder(L"LOCALAPPDATA"); },
                      [this] { return ShellFolderValue(L"Local AppData"); }},
                     L"INVLOCALDATAPATH!");
}

std::wstring CSystem::GetUserDesktopFolder() const {
  return FirstFolder({[this] { return SpecialFolder(CSIDL_DESKTOP); },
                      [this] { return ShellFolderValue(L"Desktop"); }},
                     L"");
}

// Falls back to the user's desktop; with an empty message, a miss shows no box.
std::wstring CSystem::GetCommonDesktopFolder() const {
  return FirstFolder({[this] { return SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY); },
                      [this] { return ShellFolderValue(L"Common Desktop"); },
                      [this] { return GetUserDesktopFolder(); }},
                     L"");
}

void EndHereIfAsked(const wchar_t* point) {
  wchar_t asked[64] = L"";
  DWORD n = GetEnvironmentVariableW(L"PELORIN_END_AT", asked, ARRAYSIZE(asked));
  // Ends the process with exit code 99 only when the variable's value exactly equals `point`. An
  // unset variable, or a value of 64 characters or more, does nothing.
  if (n == 0 || n >= ARRAYSIZE(asked) || wcscmp(asked, point) != 0) return;
  TerminateProcess(GetCurrentProcess(), 99);
}
