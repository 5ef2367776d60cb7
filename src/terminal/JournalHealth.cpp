#include "terminal/JournalHealth.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "app/Lang.h"
#include "terminal/DataFolders.h"
#include "terminal/InstallTimes.h"
#include "terminal/TerminalLayout.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// Journals larger than this are not read (a terminal flooded by an EA's prints).
const size_t kMaxJournalBytes = 64u << 20;

bool IsClockTime(const std::wstring& field) {
  if (field.size() < 8) return false;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (!iswdigit(field[i])) return false;
  return field[2] == L':' && field[5] == L':';
}

bool Has(const std::wstring& lower, const wchar_t* part) { return lower.find(part) != std::wstring::npos; }

// The number in the last "[…]" of a text; 0 without one.
int ErrorNumber(const std::wstring& text) {
  size_t open = text.rfind(L'['), close = text.rfind(L']');
  if (open == std::wstring::npos || close == std::wstring::npos || close <= open + 1 || close - open > 8) return 0;
  std::wstring digits = text.substr(open + 1, close - open - 1);
  return IsDigits(digits) ? ToInt(digits) : 0;
}

// "YYYYMMDD" of the day before `day`.
std::wstring DayBefore(const std::wstring& day) {
  SYSTEMTIME t = {};
  if (day.size() != 8 || !IsDigits(day)) return std::wstring();
  t.wYear = static_cast<WORD>(ToInt(day.substr(0, 4)));
  t.wMonth = static_cast<WORD>(ToInt(day.substr(4, 2)));
  t.wDay = static_cast<WORD>(ToInt(day.substr(6, 2)));
  FILETIME f;
  if (!SystemTimeToFileTime(&t, &f)) return std::wstring();
  ULARGE_INTEGER n = {};
  n.LowPart = f.dwLowDateTime;
  n.HighPart = f.dwHighDateTime;
  n.QuadPart -= 864000000000ULL;  // one day in 100 ns
  f.dwLowDateTime = n.LowPart;
  f.dwHighDateTime = n.HighPart;
  if (!FileTimeToSystemTime(&f, &t)) return std::wstring();
  return Format(L"%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
}

struct Entry {
  std::wstring time, text, lower;
};

}  // namespace

bool SplitJournalLine(const std::wstring& line, std::wstring& time, std::wstring& text) {
  std::vector<std::wstring> fields = Split(TrimRightChars(line, L"\r"), L'\t');
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!IsClockTime(fields[i])) continue;
    time = fields[i];
    text.clear();
    for (size_t j = i + 1; j < fields.size(); ++j) text += (j > i + 1 ? L"\t" : L"") + fields[j];
    return true;
  }
  return false;
}

namespace {

// ApplyJournalText with the line and the names already lower-cased.
bool ApplyLowered(const std::wstring& lower, const std::wstring& eaName, const std::wstring& dllName,
                  TerminalHealth& health) {
  bool aboutEa = !eaName.empty() && Has(lower, eaName.c_str());
  bool aboutDll = !dllName.empty() && Has(lower, dllName.c_str());
  // Automated trading concerns every EA of the terminal.
  if (Has(lower, L"automated trading is disabled") || Has(lower, L"automated trading disabled") ||
      Has(lower, L"autotrading disabled") || Has(lower, L"algo trading disabled")) {
    health.m_bTradingOff = true;
    if (health.m_State == kHealthRunning) health.m_State = kHealthTradingOff;
    return true;
  }
  if (Has(lower, L"automated trading is enabled") || Has(lower, L"automated trading enabled") ||
      Has(lower, L"autotrading enabled") || Has(lower, L"algo trading enabled")) {
    health.m_bTradingOff = false;
    if (health.m_State == kHealthTradingOff) health.m_State = kHealthRunning;
    return true;
  }
  if (!aboutEa && !aboutDll) return false;
  if (Has(lower, L"dll is not allowed") || Has(lower, L"dll loading is not allowed") ||
      Has(lower, L"dll calls are not allowed") || Has(lower, L"dll imports are not allowed")) {
    health.m_State = kHealthDllRefused;
  } else if (aboutDll && Has(lower, L"cannot load")) {
    health.m_State = kHealthDllCannotLoad;
    health.m_Error = ErrorNumber(lower);
  } else if (aboutDll && Has(lower, L"is not loaded")) {
    if (health.m_State != kHealthDllCannotLoad) health.m_State = kHealthDllCannotLoad;
  } else if (!aboutEa || Has(lower, L"uninit reason") || Has(lower, L"unresolved import")) {
    return false;  // follows a line that said it already
  } else if (Has(lower, L"not initialized") || Has(lower, L"removed") || Has(lower, L"failed")) {
    if (health.m_State != kHealthDllCannotLoad && health.m_State != kHealthDllRefused) health.m_State = kHealthNotLoaded;
  } else if (Has(lower, L"loaded successfully") || Has(lower, L"initialized")) {
    health.m_State = health.m_bTradingOff ? kHealthTradingOff : kHealthRunning;
    health.m_Error = 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool ApplyJournalText(const std::wstring& text, const std::wstring& ea, const std::wstring& dll, TerminalHealth& health) {
  return ApplyLowered(ToLower(text), ToLower(ea), ToLower(dll), health);
}

namespace {

// The lines of one journal written at or after `since` that may concern the copier
// (they name its EA or DLL, or automated trading), read in place: a journal holds
// thousands of lines about everything else.
void CollectLines(const std::wstring& text, const std::wstring& day, const std::wstring& since,
                  const std::vector<std::wstring>& names, std::vector<Entry>& entries) {
  const std::wstring sinceDay = since.substr(0, 8), sinceTime = since.size() > 9 ? since.substr(9) : std::wstring();
  if (day < sinceDay || text.empty()) return;
  bool wholeDay = day > sinceDay;
  // Lower-cased once; each name's next place in it only moves forward.
  std::wstring lower = text;
  CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
  std::vector<size_t> next(names.size(), 0);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring::npos) end = text.size();
    size_t field = pos, time = std::wstring::npos, timeEnd = 0;
    while (field < end) {
      size_t tab = text.find(L'\t', field);
      if (tab == std::wstring::npos || tab > end) tab = end;
      if (tab - field >= 8 && IsClockTime(text.substr(field, 8))) {
        time = field;
        timeEnd = tab;
        break;
      }
      field = tab + 1;
    }
    pos = end + 1;
    if (time == std::wstring::npos || timeEnd >= end) continue;
    if (!wholeDay && text.compare(time, timeEnd - time, sinceTime) < 0) continue;
    size_t textStart = timeEnd + 1, textEnd = end > textStart && text[end - 1] == L'\r' ? end - 1 : end;
    bool relevant = false;
    for (size_t n = 0; n < names.size() && !relevant; ++n) {
      if (names[n].empty()) continue;
      if (next[n] != std::wstring::npos && next[n] < textStart) next[n] = lower.find(names[n], textStart);
      relevant = next[n] != std::wstring::npos && next[n] + names[n].size() <= textEnd;
    }
    if (relevant)
      entries.push_back({day + L" " + text.substr(time, timeEnd - time), text.substr(textStart, textEnd - textStart),
                         lower.substr(textStart, textEnd - textStart)});
  }
}

}  // namespace

TerminalHealth ReadTerminalHealth(const std::vector<std::wstring>& logFolders, const std::wstring& ea,
                                  const std::wstring& dll, const std::wstring& since, const std::wstring& today) {
  const std::vector<std::wstring> names = {ToLower(ea), ToLower(dll), L"trading"};
  std::vector<Entry> entries;
  for (const auto& folder : logFolders) {
    for (const std::wstring& day : {DayBefore(today), today}) {
      if (day.empty() || day + L" 99" < since) continue;  // a day that ended before the install
      CollectLines(g_file.ReadTextFile(WithSlash(folder) + day + L".log", CP_ACP, kMaxJournalBytes), day, since, names,
                   entries);
    }
  }
  // The two journals of a day interleave: by time, each file's order kept.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
  TerminalHealth health;
  for (const auto& entry : entries) {
    if (!ApplyLowered(entry.lower, names[0], names[1], health)) continue;
    health.m_Line = entry.text;
    health.m_Time = entry.time;
  }
  return health;
}

TerminalHealth HealthOfTerminal(const std::wstring& installDir, const std::wstring& ea, const std::wstring& dll) {
  std::wstring install = WithSlash(installDir), since = InstallTimeOf(installDir);
  if (install.empty() || since.empty()) return TerminalHealth();
  std::wstring data = FindDataFolder(install);
  std::vector<std::wstring> folders = {(data.empty() ? install : data) + L"logs"};
  // The experts' journal: in the MQL4/MQL5 folder, or in "experts" of the old layout.
  for (std::wstring mql : {FindDataMqlFolder(install), GetMqlRoot(install)}) {
    if (mql.empty()) continue;
    std::wstring logs = ToLower(mql) == ToLower(install) ? mql + L"experts\\logs" : mql + L"Logs";
    if (std::find(folders.begin(), folders.end(), logs) == folders.end()) folders.push_back(logs);
  }
  return ReadTerminalHealth(folders, ea, dll, since, JournalTimeNow().substr(0, 8));
}

const wchar_t* HealthCode(HealthState state) {
  switch (state) {
    case kHealthRunning: return L"running";
    case kHealthNotLoaded: return L"not-loaded";
    case kHealthDllRefused: return L"dll-refused";
    case kHealthDllCannotLoad: return L"dll-cannot-load";
    case kHealthTradingOff: return L"trading-off";
    default: return L"not-checked";
  }
}

bool IsUnhealthy(HealthState state) { return state != kHealthNotChecked && state != kHealthRunning; }

std::wstring HealthText(const TerminalHealth& health) {
  switch (health.m_State) {
    case kHealthRunning: return g_lang.GetText(kTextHealthRunning);
    case kHealthNotLoaded: return g_lang.GetText(kTextHealthNotLoaded);
    case kHealthDllRefused: return g_lang.GetText(kTextHealthDllRefused);
    case kHealthDllCannotLoad:
      return FillPlaceholders(g_lang.GetText(kTextHealthDllCannotLoad), Format(L"%d", health.m_Error));
    case kHealthTradingOff: return g_lang.GetText(kTextHealthTradingOff);
    default: return g_lang.GetText(kTextHealthNotChecked);
  }
}

std::wstring HealthAction(const TerminalHealth& health) {
  switch (health.m_State) {
    case kHealthNotChecked: return g_lang.GetText(kTextActionRunTerminal);
    case kHealthNotLoaded: return g_lang.GetText(kTextActionReloadEa);
    case kHealthDllRefused: return g_lang.GetText(kTextActionAllowDll);
    case kHealthDllCannotLoad:
      return g_lang.GetText(health.m_Error == ERROR_BAD_EXE_FORMAT ? kTextActionOtherBitness : kTextActionInstallRuntime);
    case kHealthTradingOff: return g_lang.GetText(kTextActionEnableTrading);
    default: return std::wstring();
  }
}
