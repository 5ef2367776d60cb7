#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2  // GetProcessImageFileNameW from kernel32
#endif
#include "terminal/MTAssist.h"

#include <psapi.h>
#include <tlhelp32.h>

#include "terminal/TerminalLayout.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/StepClock.h"
#include "util/Text.h"

CMTAssist g_mtAssist;

const wchar_t* const kTerminalWindowClasses[2] = {L"MetaQuotes::MetaTrader::4.00", L"MetaQuotes::MetaTrader::5.00"};

namespace {

// Calls `visit` for every top-level terminal main window, MT4 first, in walk order;
// stops when it returns false.
template <typename Visit>
void ForEachTerminalWindow(Visit visit) {
  for (const wchar_t* windowClass : kTerminalWindowClasses) {
    for (HWND wnd = FindWindowExW(nullptr, nullptr, windowClass, nullptr); wnd;
         wnd = FindWindowExW(nullptr, wnd, windowClass, nullptr)) {
      if (GetParent(wnd)) continue;
      if (!visit(wnd)) return;
    }
  }
}

std::wstring WindowText(HWND wnd) {
  wchar_t text[260] = L"";
  GetWindowTextW(wnd, text, ARRAYSIZE(text));
  return text;
}

// Replaces the volume's device name at the start of a process image path by its drive letter.
std::wstring DevicePathToDrivePath(const std::wstring& devicePath) {
  wchar_t drives[512] = L"";
  DWORD n = GetLogicalDriveStringsW(ARRAYSIZE(drives) - 1, drives);
  if (n == 0 || n >= ARRAYSIZE(drives)) return std::wstring();
  std::wstring lowerPath = ToLower(devicePath);
  for (const wchar_t* root = drives; *root; root += wcslen(root) + 1) {
    std::wstring drive(root, 2);  // "C:"
    if (EqualsNoCase(drive, L"A:") || EqualsNoCase(drive, L"B:")) continue;
    wchar_t device[MAX_PATH] = L"";
    if (!QueryDosDeviceW(drive.c_str(), device, MAX_PATH)) continue;
    // The device name must end where a path separator follows: Volume1 is no prefix of Volume10.
    std::wstring prefix = ToLower(device) + L"\\";
    if (StartsWith(lowerPath, prefix)) return drive + devicePath.substr(prefix.size() - 1);
  }
  return std::wstring();
}

}  // namespace

std::wstring WindowHandleText(HWND window) {
  return Format(L"%lld", static_cast<long long>(reinterpret_cast<INT_PTR>(window)));
}

HWND WindowFromHandleText(const std::wstring& text) {
  return reinterpret_cast<HWND>(static_cast<INT_PTR>(_wtoi64(text.c_str())));
}

bool CutTerminalTitle(const std::wstring& title, std::wstring& account, std::wstring& server) {
  account.clear();
  server.clear();
  long long colon = static_cast<long long>(title.find(L':'));
  long long dash = static_cast<long long>(title.find(L'-'));
  if (colon < 0 && dash > 0) colon = dash;
  if (colon > 0 && dash > 0 && dash < colon) colon = dash;
  if (colon <= 0) return false;
  account = Trim(title.substr(0, static_cast<size_t>(colon)));
  std::wstring rest = Trim(title.substr(static_cast<size_t>(colon) + 1));
  size_t bracket = rest.find(L'[');
  if (bracket != std::wstring::npos && bracket > 0) rest = rest.substr(0, rest.rfind(L'['));
  server = Trim(TrimRightChars(TrimLeftChars(Trim(rest), L"-"), L"-"));
  return true;
}

std::wstring GetWindowExePath(HWND window) {
  DWORD pid = 0;
  if (!GetWindowThreadProcessId(window, &pid) || !pid) return std::wstring();
  CScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.IsValid()) return std::wstring();
  // The system's own drive-letter form first: a device path has to be matched to a
  // drive, and volume device names change while drives come and go.
  wchar_t image[MAX_PATH] = L"";
  DWORD size = MAX_PATH;
  if (QueryFullProcessImageNameW(process.Get(), 0, image, &size) && size > 0 && size < MAX_PATH)
    return std::wstring(image, size);
  DWORD n = GetProcessImageFileNameW(process.Get(), image, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return DevicePathToDrivePath(std::wstring(image, n));
}

std::wstring CMTAssist::SnapshotTerminalWindows(bool withAccounts, bool withPaths) {
  m_Handles.clear();
  m_Accounts.clear();
  m_Servers.clear();
  m_ExePaths.clear();
  std::wstring result;
  ForEachTerminalWindow([&](HWND wnd) {
    m_Handles.push_back(WindowHandleText(wnd));
    if (!withAccounts && !withPaths) return true;
    std::wstring path = withPaths ? g_file.GetLongPath(GetWindowExePath(wnd)) : std::wstring();
    if (!withAccounts) {
      m_ExePaths.push_back(path);
      result += path + L",";
      return true;
    }
    std::wstring account, server;
    CutTerminalTitle(WindowText(wnd), account, server);
    m_Accounts.push_back(account);
    m_Servers.push_back(server);
    if (withPaths) m_ExePaths.push_back(path);
    result += account + L",";
    return true;
  });
  return TrimRightChars(TrimLeftChars(result, L","), L",");
}

HWND FindTerminalWindow(const std::wstring& pathOrExe) {
  std::wstring exe = ToLower(FindTerminalExe(pathOrExe));
  HWND found = nullptr;
  ForEachTerminalWindow([&](HWND wnd) {
    if (ToLower(GetWindowExePath(wnd)) != exe) return true;
    found = wnd;
    return false;
  });
  return found;
}

bool IsWindowOfProgram(HWND window, const std::wstring& exePath) {
  DWORD pid = 0;
  if (!window || exePath.empty() || !IsWindow(window) || !GetWindowThreadProcessId(window, &pid)) return false;
  if (pid == GetCurrentProcessId()) return false;
  return ToLower(GetWindowExePath(window)) == ToLower(exePath);
}

namespace {

// Whether a process may run the program in `exePath`. The system refuses to open a
// running program's file for writing (Windows and Wine alike): a file that opens so
// runs nowhere, and the costly walk of every process is spared for it. Nothing is
// written; a missing file runs nowhere either.
bool MayBeRunning(const std::wstring& exePath) {
  CScopedFile file(CreateFileW(ApiPath(exePath).c_str(), FILE_WRITE_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.IsValid()) return false;
  DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool FindTerminalProcess(const std::wstring& exePath, TerminalProcess& found) {
  CStepTime clock(kStepProcesses);
  found = TerminalProcess();
  if (exePath.empty() || !MayBeRunning(exePath)) return false;
  std::wstring wanted = ToLower(exePath), name = ToLower(g_file.GetFileName(exePath));
  CScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid() || snapshot.Get() == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  DWORD ownSession = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &ownSession);
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    if (ToLower(entry.szExeFile) != name || entry.th32ProcessID == GetCurrentProcessId()) continue;
    // The image decides, not the name: brokers' terminals share "terminal.exe".
    CScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    wchar_t image[MAX_PATH] = L"";
    DWORD size = MAX_PATH;
    if (!process.IsValid() || !QueryFullProcessImageNameW(process.Get(), 0, image, &size) || size >= MAX_PATH) continue;
    if (ToLower(g_file.GetLongPath(std::wstring(image, size))) != wanted && ToLower(std::wstring(image, size)) != wanted)
      continue;
    found.m_Pid = entry.th32ProcessID;
    DWORD session = 0;
    if (ProcessIdToSessionId(entry.th32ProcessID, &session)) found.m_bOtherSession = session != ownSession;
    break;
  }
  if (!found.m_Pid) return false;
  ForEachTerminalWindow([&](HWND wnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid != found.m_Pid) return true;
    found.m_Window = wnd;
    return false;
  });
  return true;
}

bool IsTerminalRunning(const std::wstring& exePath) {
  TerminalProcess process;
  return FindTerminalProcess(exePath, process);
}
