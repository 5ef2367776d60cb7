// CMTAssist: the running terminal windows (handle, account and server from the
// title, executable path of the process) and the account found in the journals.
// One program-wide instance, g_mtAssist; every snapshot replaces the lists.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class CMTAssist {
 public:
  virtual ~CMTAssist() = default;

  // Rebuilds the window list. Returns the accounts (when asked for), else the
  // executable paths (when asked for), else empty text; comma-separated.
  std::wstring SnapshotTerminalWindows(bool withAccounts, bool withPaths);

  std::wstring m_ClassPrefix = L"MetaQuotes::MetaTrader";
  std::vector<std::wstring> m_Handles;   // decimal window handles, every window
  std::vector<std::wstring> m_Accounts;  // in account mode
  std::vector<std::wstring> m_Servers;   // in account mode
  std::vector<std::wstring> m_ExePaths;  // in path mode
};

extern CMTAssist g_mtAssist;

// The window classes of the MetaTrader 4 and MetaTrader 5 main windows, in search order.
extern const wchar_t* const kTerminalWindowClasses[2];

// A window handle as the program writes it for others (signed decimal), and back;
// null for a text that names no handle.
std::wstring WindowHandleText(HWND window);
HWND WindowFromHandleText(const std::wstring& text);

// Cuts a terminal title such as "12345678: Broker-Demo - Demo Account - [EURUSD,H1]"
// into account and server; false (both empty) when it has neither ":" nor "-" in place.
bool CutTerminalTitle(const std::wstring& title, std::wstring& account, std::wstring& server);
// The executable path of the process behind a window, with a drive letter; empty on failure.
std::wstring GetWindowExePath(HWND window);
// The main window of the terminal whose executable is FindTerminalExe(pathOrExe); null when not running.
HWND FindTerminalWindow(const std::wstring& pathOrExe);
// The window is one of another process running the program `exePath` (its process
// image, compared as the program compares paths): never a window of this program.
bool IsWindowOfProgram(HWND window, const std::wstring& exePath);
// A running terminal's process, found by its process image in any session.
struct TerminalProcess {
  DWORD m_Pid = 0;
  bool m_bOtherSession = false;  // runs in another session (a remote desktop, a service)
  HWND m_Window = nullptr;       // its main window here; null when it shows none we can reach
};
// The process running the program `exePath` (compared as the program compares
// paths), with its window when one is reachable from here. False when none runs.
bool FindTerminalProcess(const std::wstring& exePath, TerminalProcess& found);
// A process runs the program, whether or not a window of it can be seen from here.
bool IsTerminalRunning(const std::wstring& exePath);
// The account last logged in according to the journals of the data folder, else of
// the installation folder; empty when none says.
std::wstring GetAccountFromLogs(const std::wstring& installDir);
// Journals already read are not read again while their size and time stay; after
// this every journal is read afresh, as at the program's start.
void ForgetJournalsSeen();
// The account in one journal's text, by the "': login" / "': authorized" lines; empty when none.
std::wstring FindAccountInJournal(const std::wstring& text);
