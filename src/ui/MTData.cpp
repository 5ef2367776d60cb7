/*
 * Keeps the registry exchange with the EAs, with heartbeats under Status and pending messages
 * under Data, one value per account number. AccountNumber gates every read and post, so only plain
 * decimal numbers become value names. PostToAccount reads the pending text, waits for the EA to
 * take it, then writes it back merged with the new entry.
 */
#include "ui/MTData.h"

#include <windows.h>

#include <algorithm>

#include "app/AppInfo.h"
#include "util/DateTime.h"
#include "util/MessagePump.h"
#include "util/RegCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

extern const wchar_t kMinEaVersion[] = L"5.0.20.0";

CMTData g_mtData;

namespace {
const DWORD kOnlineMs = 30000;
}

long long AccountNumber(const std::wstring& account) {
  std::wstring text = Trim(account);
  // At most 18 digits keeps stoll within long long. " 12345 " gives 12345, while "12a" or "0"
  // gives 0.
  if (text.empty() || text.size() > 18 || text.find_first_not_of(L"0123456789") != std::wstring::npos) return 0;
  return std::stoll(text);
}

std::wstring CMTData::StatusKey() const { return AppInfo.m_ProductDir + L"\\Status"; }
std::wstring CMTData::DataKey() const { return AppInfo.m_ProductDir + L"\\Data"; }

std::wstring CMTData::GetOnlineAccounts() const {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, StatusKey().c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &raw) != ERROR_SUCCESS)
    return std::wstring();
  CScopedKey key(raw);
  DWORD now = GetTickCount();
  std::wstring online;
  for (const auto& name : g_reg.ListRegValueNames(key.Get())) {
    std::optional<DWORD> beat = g_reg.ReadRegDword(key.Get(), name);
    // Unsigned, so a tick count that wrapped round still measures right.
    if (!beat || *beat == 0 || now - *beat >= kOnlineMs || name.size() < 2) continue;
    online += name.substr(1) + L",";
  }
  return TrimRightChars(online, L",");
}

std::wstring CMTData::ReadDataValue(const std::wstring& name) const {
  return name.empty() ? std::wstring() : g_reg.ReadRegString(HKEY_CURRENT_USER, DataKey(), name);
}

std::wstring CMTData::ReadAccountData(const std::wstring& account) const {
  long long number = AccountNumber(account);
  return number <= 0 ? std::wstring() : ReadDataValue(Format(L"%lld", number));
}

std::wstring CMTData::PostToAccount(const std::wstring& account, const std::wstring& sender,
                                    const std::wstring& message, DWORD maxWaitMs) const {
  if (AccountNumber(account) <= 0) return L"ERR#MSG#POST#1";
  if (message.empty()) return L"ERR#MSG#POST#2";
  std::wstring pending = ReadAccountData(account);
  // A message that is already pending is reported as posted and not written again.
  if (!pending.empty() && Contains(pending, message)) return L"succ";
  // The EA takes its messages within a beat or two: wait for it, keeping the window alive.
  for (DWORD waited = 0; waited < maxWaitMs && !pending.empty(); waited += 100) {
    PumpMessagesFor(std::min<DWORD>(100, maxWaitMs - waited));
    pending = ReadAccountData(account);
  }
  // "@" separates the fields and "|" the entries, so both are escaped in the text.
  std::wstring escaped = ReplaceAll(ReplaceAll(message, L"@", L"#{AT}#"), L"|", L"#{SP}#");
  std::wstring text = NowText() + L"@" + sender + L"@" + escaped;
  // Entries the EA has not taken yet stay, but an older one of the same sender
  // gives way to the new one.
  for (const auto& entry : SplitNonEmpty(pending, L'|'))
    if (!Contains(entry, L"@" + sender + L"@")) text = entry + L"|" + text;
  return g_reg.WriteRegString(DataKey(), Format(L"%lld", AccountNumber(account)), text) ? L"succ" : L"ERR#MSG#POST";
}
