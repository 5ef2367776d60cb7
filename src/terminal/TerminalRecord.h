// TerminalRecord: one MetaTrader installation as the terminal list knows it.
// Only the list's own fields are stored; kind, executable, data folder, MQL
// folder and launch arguments are derived from m_InstallDir when needed.
#pragma once
#include <string>

// The copier's role in a terminal, as its row knows it.
enum TerminalRole {
  kRoleNone = 0,
  kRoleProvider = 1,
  kRoleReceiver = 2,
  kRoleBoth = 3,     // an EA reported both roles
  kRolePlainEa = 4,  // the default edition's provider, shown as "EA"
  kRoleOther = 5,    // a role of a later EA or an older list: kept as its text
};

struct TerminalRecord {
  std::wstring m_InstallDir;  // absolute, no trailing backslash except for a drive root
  TerminalRole m_Role = kRoleNone;
  std::wstring m_RoleText;    // kRoleOther: the role as stored
  bool m_bChecked = false;
  std::wstring m_Account;     // digits, empty when unknown
  std::wstring m_Extra;       // the name column (main-program mode)
};
