// Does the copier actually run in a terminal? Read from what the terminal wrote
// into its journal and its experts' journal since the copier was installed: the
// EA loaded or removed, DLL imports refused, the helper DLL that cannot load,
// automated trading switched off. docs/journal-lines.md lists the lines and their
// sources.
#pragma once
#include <string>
#include <vector>

enum HealthState {
  kHealthNotChecked,     // nothing said since the install (the terminal has not run it)
  kHealthRunning,        // the EA loaded and may trade
  kHealthNotLoaded,      // removed, or not initialized
  kHealthDllRefused,     // "DLL is not allowed": DLL imports switched off
  kHealthDllCannotLoad,  // "Cannot load '…dll' [126]": a runtime is missing, or the other bitness
  kHealthTradingOff,     // automated trading is switched off
};

struct TerminalHealth {
  HealthState m_State = kHealthNotChecked;
  std::wstring m_Line;  // the journal line that decided it
  std::wstring m_Time;  // its time, "YYYYMMDD HH:MM:SS.mmm"
  int m_Error = 0;      // kHealthDllCannotLoad: the system's error number
  bool m_bTradingOff = false;  // automated trading was last said to be off
};

// The health of the terminal whose journals lie in `roots` (the data folder, or the
// installation folder of a portable terminal, and its MQL4/MQL5 folder), from the
// lines written at or after `since` ("YYYYMMDD HH:MM:SS", milliseconds optional): today's journals and the
// day before's, oldest first. `today` is "YYYYMMDD".
TerminalHealth ReadTerminalHealth(const std::vector<std::wstring>& logFolders, const std::wstring& ea,
                                  const std::wstring& dll, const std::wstring& since, const std::wstring& today);

// What reading one terminal's health needs: gathered on the program's own thread
// (the install records and the terminal's layout), read on any thread.
struct HealthRequest {
  std::wstring m_Folder;                  // the terminal's installation folder
  std::vector<std::wstring> m_LogFolders;  // empty: no install recorded, nothing to read
  std::wstring m_Ea, m_Dll, m_Since, m_Today;
};
HealthRequest HealthRequestOf(const std::wstring& installDir, const std::wstring& ea, const std::wstring& dll);
// The same for an install recorded at `since` (empty: none); asks nothing of the
// install times, so a worker thread may build it.
HealthRequest HealthRequestSince(const std::wstring& installDir, const std::wstring& ea, const std::wstring& dll,
                                 const std::wstring& since);
// Reads only the journals: safe on a worker thread. Not checked without log folders.
TerminalHealth ReadHealth(const HealthRequest& request);

// The health of the copier EA `ea` (helper DLL `dll`) in the terminal at
// `installDir`, from the lines since its install was recorded (InstallTimes.h);
// not checked when no install is recorded.
TerminalHealth HealthOfTerminal(const std::wstring& installDir, const std::wstring& ea, const std::wstring& dll);
// A stable word for the state: "not-checked", "running", "not-loaded", "dll-refused",
// "dll-cannot-load", "trading-off".
const wchar_t* HealthCode(HealthState state);
// The states that need the user: the copier does not run or may not trade.
bool IsUnhealthy(HealthState state);

