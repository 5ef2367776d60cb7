// The facts a row of the terminal list stands for: the terminal's folder and
// account, the copier's role, the status, the memo and what the row's EA last
// reported. The table keeps one per row; a view's cells only render them
// (render/RowText.h), and nothing reads a cell back to learn a fact.
#pragma once
#include <windows.h>

#include <string>

#include "terminal/JobOutcome.h"
#include "terminal/JournalHealth.h"
#include "terminal/TerminalRecord.h"
#include "util/UndoScope.h"

enum RowStatus {
  kStatusNone,
  kStatusReported,  // the EA's own words (a "status" report)
  kStatusOnline,
  kStatusPaused,
  kStatusMarketClosed,
  kStatusProcessing,  // the EA fell silent
  kStatusRestarting,
  kStatusExited,
  kStatusAbnormal,
  kStatusLowEa,
  kStatusLowProgram,
  // A job's words from here on (the EA's and the monitor's come before).
  kStatusInstalled,
  kStatusInstallFailed,
  kStatusUninstalled,
  kStatusUninstallFailed,
  kStatusNothingToUninstall,
  kStatusCloseFirst,
  kStatusUpdating,
  kStatusUpdated,
  kStatusUpdateFailed,
};

// What the memo says, as far as the program acts on it.
enum MemoKind {
  kMemoDetail,    // a reason, the EA's memo or a stored text: its details are worth a click
  kMemoProgress,  // "Installing...", "Uninstalling..."
  kMemoRunning,   // the copier runs in the terminal ("Running...")
  kMemoDone,      // a job went well
  kMemoHealth,    // what the terminal's journals say of the copier (not a job's result)
  kMemoJournalRefused,  // an interrupted job's journal naming the terminal was refused
};

// The figures of the last "acinfo" report that the "Online Accounts" line sums.
struct CRowFigures {
  long long m_Orders[2] = {};
  double m_Lots[2] = {};
  double m_Equity = 0, m_Profit = 0;
};

struct CRowState {
  std::wstring m_InstallDir;  // the terminal's folder, as the list shows and stores it
  std::wstring m_Account;     // its account ("1234", or "1234*server"), when known
  std::wstring m_Name;        // the account's name as its EA reported it
  TerminalRole m_Role = kRoleNone;
  std::wstring m_RoleText;  // kRoleOther
  RowStatus m_Status = kStatusNone;
  // The last status that is not a job's word ("Completed", "Updating"...): what the
  // EA or the monitor last said, which the monitor and the "Online" line go by
  // while the cell shows a job's result.
  RowStatus m_ReportedStatus = kStatusNone;
  std::wstring m_StatusText;  // kStatusReported
  MemoKind m_MemoKind = kMemoDetail;
  std::wstring m_Memo;       // kMemoJournalRefused: the journal's path; not kMemoHealth
  TerminalHealth m_Health;  // kMemoHealth
  JournalFault m_JournalFault = JournalFault();  // kMemoJournalRefused
  // kMemoDone after an install: what the install came to, which the memo says; its
  // restart or reload note holds until the program itself closes the terminal.
  CJobOutcome m_Installed;
  // The last "acinfo" report (main-program mode): when the program received it (its
  // monotonic clock, in ms; m_bReported false until one came), the EA's chart window
  // and the top-level window that holds it, as the report named them, and whether
  // that window is the row's own terminal's (only then does the report's role count).
  bool m_bReported = false;
  ULONGLONG m_ReceivedMs = 0;
  HWND m_ChartWindow = nullptr, m_TermWindow = nullptr;
  bool m_bFromTerminal = false;
  CRowFigures m_Figures;
};

// The role as the stored list keeps it: "1", "2", "EA", the words of both roles
// joined by "+", or the role's own text.
std::wstring RoleCode(TerminalRole role, const std::wstring& text);
// The role a stored code names ("1", "2", "EA", or the current language's word);
// any other text is kept as kRoleOther with `text` set.
TerminalRole RoleFromCode(const std::wstring& code, std::wstring& text);
// The role an EA reports: "1", "2", "3" (both), "EA", else its text.
TerminalRole RoleFromReport(const std::wstring& code, std::wstring& text);
