/*
 * Starts a terminal executable for a test and finds its window by walking the top-level windows
 * for one owned by that process whose class begins with a prefix. The constructor launches the
 * program with its own folder as working directory and then polls for that window unless the
 * arguments ask for none. End and the destructor terminate the process and release both handles.
 */
#include "FakeProcess.h"

#include <vector>

namespace {

struct Search {
  DWORD pid;
  const wchar_t* classPrefix;
  HWND found;
};

BOOL CALLBACK FindInProcess(HWND wnd, LPARAM lParam) {
  Search* search = reinterpret_cast<Search*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  wchar_t windowClass[64] = L"";
  GetClassNameW(wnd, windowClass, 64);
  // Only the prefix's length is compared, so any class beginning with it matches; returning FALSE
  // stops EnumWindows at the first hit.
  if (pid == search->pid && wcsncmp(windowClass, search->classPrefix, wcslen(search->classPrefix)) == 0) {
    search->found = wnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND FindProcessWindow(DWORD pid, const wchar_t* classPrefix) {
  Search search = {pid, classPrefix, nullptr};
  EnumWindows(FindInProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void EndOwnerProcess(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!process) return;
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
}

CFakeProcess::CFakeProcess(const std::wstring& exe, const std::wstring& args) {
  std::wstring commandLine = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  // Everything up to and including the last backslash, so C:\x\t.exe gives C:\x\.
  std::wstring folder = exe.substr(0, exe.rfind(L'\\') + 1);
  if (!CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &m_Info))
    return;
  if (args.find(L"--no-window") != std::wstring::npos) return;
  // If no window appears within WaitFor's default ten seconds, m_Window stays null and Started()
  // reports false while the process may still run.
  WaitFor([this] { return (m_Window = FindProcessWindow(m_Info.dwProcessId, L"MetaQuotes::MetaTrader")) != nullptr; });
}

void CFakeProcess::End() {
  if (!m_Info.hProcess) return;
  TerminateProcess(m_Info.hProcess, 0);
  WaitForSingleObject(m_Info.hProcess, 10000);
  CloseHandle(m_Info.hProcess);
  CloseHandle(m_Info.hThread);
  m_Info = {};
  m_Window = nullptr;
}

CFakeProcess::~CFakeProcess() { End(); }
