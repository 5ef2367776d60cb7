// TerminalRecord: one MetaTrader installation as the terminal list knows it.
// Only the list's own fields are stored; kind, executable, data folder, MQL
// folder and launch arguments are derived from m_InstallDir when needed.
#pragma once
#include <string>

struct TerminalRecord {
  std::wstring m_InstallDir;  // absolute, no trailing backslash except for a drive root
  std::wstring m_Role;        // "Provider", "Receiver", "EA" or any other text
  bool m_bChecked = false;
  std::wstring m_Account;     // digits, empty when unknown
  std::wstring m_Extra;       // the name column (main-program mode)
};
