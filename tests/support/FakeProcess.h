// A stand-in terminal started for a test and ended, by its handle, when the test ends.
#pragma once
#include <windows.h>
#include <string>

class CFakeProcess {
 public:
  // Starts `exe` with `args` and waits (bounded) until its main window exists.
  CFakeProcess(const std::wstring& exe, const std::wstring& args = L"");
  ~CFakeProcess();
  CFakeProcess(const CFakeProcess&) = delete;
  CFakeProcess& operator=(const CFakeProcess&) = delete;

  bool Started() const { return m_Window != nullptr; }
  // The process runs (with or without a window).
  bool Running() const { return m_Info.hProcess && WaitForSingleObject(m_Info.hProcess, 0) == WAIT_TIMEOUT; }
  HWND Window() const { return m_Window; }
  DWORD Id() const { return m_Info.dwProcessId; }
  // Ends the process now and waits until it is gone.
  void End();

 private:
  PROCESS_INFORMATION m_Info = {};
  HWND m_Window = nullptr;
};

// The first top-level window of that process whose class begins with `classPrefix`; null when none.
HWND FindProcessWindow(DWORD pid, const wchar_t* classPrefix);
// Ends the process that owns the window and waits (bounded) until it is gone.
void EndOwnerProcess(HWND window);

// Polls `condition` every 20 ms until it holds or `ms` pass; whether it held.
template <typename Condition>
bool WaitFor(Condition condition, DWORD ms = 10000) {
  ULONGLONG end = GetTickCount64() + ms;
  while (!condition()) {
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
  return true;
}
