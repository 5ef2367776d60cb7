// CMTData: the registry side of the exchange with the copier EAs, under
// HKEY_CURRENT_USER\<product key>: "\Status" holds one heartbeat per live EA,
// "\Data" the long reports of the EAs and the program's messages to them.
#pragma once
#include <windows.h>

#include <string>

// The lowest copier EA version the program works with: told to the EAs at start
// ("mineaver") and kept in the instance record ("vem").
extern const wchar_t kMinEaVersion[];

class CMTData {
 public:
  // The accounts whose EA beat within the last 30 seconds, joined by ",", in the
  // registry's order; empty when none or the key cannot be opened.
  std::wstring GetOnlineAccounts() const;
  // The messages waiting for that account's EA; empty for an account <= 0 or none.
  std::wstring ReadAccountData(const std::wstring& account) const;
  // A value of "\Data" by name (as a "regdat" report names it); empty when missing
  // or longer than 1023 characters.
  std::wstring ReadDataValue(const std::wstring& name) const;
  // Leaves a message for the account's EA: "succ", "ERR#MSG#POST#1" for an account
  // <= 0, "ERR#MSG#POST#2" for an empty message, "ERR#MSG#POST" when the write
  // failed. Waits up to `maxWaitMs`, pumping the window messages, while the EA
  // has not yet taken the earlier ones; an earlier entry of the same sender is replaced.
  std::wstring PostToAccount(const std::wstring& account, const std::wstring& sender, const std::wstring& message,
                             DWORD maxWaitMs = 200) const;

  std::wstring StatusKey() const;
  std::wstring DataKey() const;
};

extern CMTData g_mtData;

// The account number of a text: its value when it is a decimal number above 0, else 0.
long long AccountNumber(const std::wstring& account);
