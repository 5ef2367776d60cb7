#include "terminal/JournalHealth.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "terminal/DataFolders.h"
#include "terminal/InstallTimes.h"
#include "terminal/JournalFile.h"
#include "terminal/TerminalLayout.h"
#include "util/DateTime.h"
#include "util/FileCtrl.h"
#include "util/Text.h"
#include "util/TextCodec.h"

namespace {

// How much of the deciding line is shown.
const size_t kMaxShownLine = 512;

bool Has(const std::wstring& lower, const wchar_t* part) { return lower.find(part) != std::wstring::npos; }

// The number in the last "[…]" of a text; 0 without one.
int ErrorNumber(const std::wstring& text) {
  size_t open = text.rfind(L'['), close = text.rfind(L']');
  if (open == std::wstring::npos || close == std::wstring::npos || close <= open + 1 || close - open > 8) return 0;
  std::wstring digits = text.substr(open + 1, close - open - 1);
  return IsDigits(digits) ? ToInt(digits) : 0;
}

// The kinds of line that concern the copier, whatever the state before them.
enum LineKind {
  kLineOther,
  kLineTradingOff,
  kLineTradingOn,
  kLineDllRefused,
  kLineDllCannotLoad,  // with its error number
  kLineDllNotLoaded,   // a call into a DLL that did not load
  kLineEaStopped,      // removed, not initialized
  kLineEaLoaded,       // loaded or initialized: decides afresh, whatever came before
};

// What a line's text (lower-cased) says; `eaName` and `dllName` lower-cased. The
// terminal's words about an EA are "Expert <name> <chart>: loaded successfully" or
// "…: removed", and "<name> <chart>: initialized" or "…: not initialized": the same
// words elsewhere in a print of the EA's own ("…: order removed") say nothing.
LineKind Classify(const std::wstring& lower, const std::wstring& eaName, const std::wstring& dllName, int& error) {
  // Automated trading concerns every EA of the terminal.
  if (Has(lower, L"automated trading is disabled") || Has(lower, L"automated trading disabled") ||
      Has(lower, L"autotrading disabled") || Has(lower, L"algo trading disabled"))
    return kLineTradingOff;
  if (Has(lower, L"automated trading is enabled") || Has(lower, L"automated trading enabled") ||
      Has(lower, L"autotrading enabled") || Has(lower, L"algo trading enabled"))
    return kLineTradingOn;
  bool aboutEa = !eaName.empty() && Has(lower, eaName.c_str());
  bool aboutDll = !dllName.empty() && Has(lower, dllName.c_str());
  if (!aboutEa && !aboutDll) return kLineOther;
  if (Has(lower, L"dll is not allowed") || Has(lower, L"dll loading is not allowed") ||
      Has(lower, L"dll calls are not allowed") || Has(lower, L"dll imports are not allowed"))
    return kLineDllRefused;
  if (aboutDll && Has(lower, L"cannot load")) {
    error = ErrorNumber(lower);
    return kLineDllCannotLoad;
  }
  if (aboutDll && Has(lower, L"is not loaded")) return kLineDllNotLoaded;
  // These follow a line that said it already.
  if (!aboutEa || Has(lower, L"uninit reason") || Has(lower, L"unresolved import")) return kLineOther;
  std::wstring said = TrimRight(lower);
  bool aboutExpert = StartsWith(said, L"expert ");
  if ((aboutExpert && EndsWith(said, L"removed")) || EndsWith(said, L" not initialized")) return kLineEaStopped;
  if ((aboutExpert && EndsWith(said, L"loaded successfully")) || EndsWith(said, L": initialized")) return kLineEaLoaded;
  return kLineOther;
}

void ApplyKind(LineKind kind, int error, TerminalHealth& health) {
  switch (kind) {
    case kLineTradingOff:
      health.m_bTradingOff = true;
      if (health.m_State == kHealthRunning) health.m_State = kHealthTradingOff;
      break;
    case kLineTradingOn:
      health.m_bTradingOff = false;
      if (health.m_State == kHealthTradingOff) health.m_State = kHealthRunning;
      break;
    case kLineDllRefused: health.m_State = kHealthDllRefused; break;
    case kLineDllCannotLoad:
      health.m_State = kHealthDllCannotLoad;
      health.m_Error = error;
      break;
    case kLineDllNotLoaded: health.m_State = kHealthDllCannotLoad; break;
    case kLineEaStopped:
      if (health.m_State != kHealthDllCannotLoad && health.m_State != kHealthDllRefused) health.m_State = kHealthNotLoaded;
      break;
    case kLineEaLoaded:
      health.m_State = health.m_bTradingOff ? kHealthTradingOff : kHealthRunning;
      health.m_Error = 0;
      break;
    default: break;
  }
}

// What a run of lines does to whatever state it starts from: a table over the
// states and the trading switch, each entry the state it ends in and the error it
// sets (or the one it started with). Lines are met newest first, so each is put
// before the run: the memory is the table's, however many lines a journal holds.
class CHealthFold {
 public:
  CHealthFold() {
    for (int s = 0; s < kStates; ++s)
      for (int off = 0; off < 2; ++off) m_Out[s][off] = Normal({static_cast<HealthState>(s), off != 0, true, 0});
  }
  // Puts a line before the run; whether that changed what the run does.
  bool Prepend(LineKind kind, int error) {
    // A flood repeats a few lines: one that left the run as it was leaves it so again.
    for (const auto& idle : m_Idle)
      if (idle.first == kind && idle.second == error) return false;
    Out folded[kStates][2];
    for (int s = 0; s < kStates; ++s)
      for (int off = 0; off < 2; ++off) {
        TerminalHealth h;
        h.m_State = static_cast<HealthState>(s);
        h.m_bTradingOff = off != 0;
        h.m_Error = kKeep;
        ApplyKind(kind, error, h);
        Out then = m_Out[h.m_State][h.m_bTradingOff ? 1 : 0];
        if (then.keepError) {
          then.keepError = h.m_Error == kKeep;
          then.error = then.keepError ? 0 : h.m_Error;
        }
        folded[s][off] = Normal(then);
      }
    if (std::equal(&folded[0][0], &folded[0][0] + kStates * 2, &m_Out[0][0])) {
      if (m_Idle.size() < 16) m_Idle.push_back({kind, error});
      return false;
    }
    std::copy(&folded[0][0], &folded[0][0] + kStates * 2, &m_Out[0][0]);
    m_Idle.clear();
    return true;
  }
  // Every state the run may start from ends the same: older lines change nothing.
  bool Constant() const {
    for (int s = 0; s < kStates; ++s)
      for (int off = 0; off < 2; ++off)
        if (!(m_Out[s][off] == m_Out[0][0])) return false;
    return true;
  }
  void ApplyTo(TerminalHealth& health) const {
    const Out& out = m_Out[health.m_State][health.m_bTradingOff ? 1 : 0];
    health.m_State = out.state;
    health.m_bTradingOff = out.off;
    if (!out.keepError) health.m_Error = out.error;
  }

 private:
  static const int kStates = kHealthTradingOff + 1;
  static const int kKeep = -2147483647 - 1;  // no error number a journal holds
  struct Out {
    HealthState state;
    bool off;
    bool keepError;
    int error;
    bool operator==(const Out& o) const {
      return state == o.state && off == o.off && keepError == o.keepError && error == o.error;
    }
  };
  // The error number counts only for a DLL that cannot load.
  static Out Normal(Out out) {
    if (out.state != kHealthDllCannotLoad) out.keepError = false, out.error = 0;
    return out;
  }
  Out m_Out[kStates][2];
  std::vector<std::pair<int, int>> m_Idle;
};

}  // namespace

namespace {

// The kinds of the last few line texts met, by their bytes: a flood repeats a few
// lines, which are then neither decoded nor lower-cased again.
class CClassified {
 public:
  LineKind Kind(const JournalLine& line, const std::wstring& eaName, const std::wstring& dllName, int& error) {
    for (const auto& known : m_Known)
      if (known.encoding == line.encoding && known.bytes.size() == line.size &&
          memcmp(known.bytes.data(), line.bytes, line.size) == 0) {
        error = known.error;
        return known.kind;
      }
    Known known = {std::string(line.bytes, line.size), line.encoding, kLineOther, 0};
    known.kind = Classify(ToLower(line.Text()), eaName, dllName, known.error);
    error = known.error;
    m_Known[m_Next++ % kSize] = known;
    return known.kind;
  }

 private:
  struct Known {
    std::string bytes;
    const TextEncoding* encoding;
    LineKind kind;
    int error;
  };
  static const size_t kSize = 8;
  Known m_Known[kSize] = {};
  size_t m_Next = 0;
};

// A journal walked from its end, and the kind of the line it is at.
struct JournalHead {
  std::unique_ptr<CJournalFile> file;
  JournalLine line;
  bool live = false;
  LineKind kind = kLineOther;
  int error = 0;
  // Moves to the previous line (passing over repeats of this one from `passOver` on);
  // a line that repeats the one before keeps its kind.
  void Next(CClassified& classified, const std::wstring& eaName, const std::wstring& dllName,
            uint64_t passOver = UINT64_MAX) {
    live = file->Previous(line, passOver);
    if (live && !line.repeated) kind = classified.Kind(line, eaName, dllName, error);
  }
};

// The newest of the journals' lines at or after `since`: on a tie, the later file's.
JournalHead* NewestHead(std::vector<JournalHead>& heads, uint64_t since) {
  JournalHead* newest = nullptr;
  for (auto& h : heads)
    if (h.live && h.line.key >= since && (!newest || h.line.key >= newest->line.key)) newest = &h;
  return newest;
}

// The keys from which `head`'s lines still come before every other journal's line.
uint64_t StillNewest(const std::vector<JournalHead>& heads, const JournalHead& head, uint64_t since) {
  uint64_t bound = since;
  for (const auto& h : heads)
    if (&h != &head && h.live && h.line.key >= since) bound = std::max(bound, h.line.key + (&h > &head ? 1 : 0));
  return bound;
}

}  // namespace

TerminalHealth ReadTerminalHealth(const std::vector<std::wstring>& logFolders, const std::wstring& ea,
                                  const std::wstring& dll, const std::wstring& since, const std::wstring& today) {
  const std::wstring eaName = ToLower(ea), dllName = ToLower(dll);
  const uint64_t sinceKey = JournalKeyOf(since);
  CClassified classified;
  std::vector<JournalHead> heads;
  for (const auto& folder : logFolders)
    for (const std::wstring& day : {DayBefore(today), today})
      if (!day.empty() && day + L" 99" >= since) {  // not a day that ended before the install
        JournalHead head;
        head.file = OpenJournalFile(WithSlash(folder) + day + L".log", day);
        if (!head.file) continue;
        head.Next(classified, eaName, dllName);
        heads.push_back(std::move(head));
      }

  // The files' lines from the newest back, the journals merged by time (on a tie, the
  // later file's line is the later one). Lines are walked until one where the EA
  // loaded, which decides afresh; before it only the last word on trading counts.
  // What the lines since the EA's last load do is folded as they are met; the newest
  // of them is the one the user is shown.
  CHealthFold fold;
  std::wstring newestText;
  uint64_t newestKey = 0;
  bool seen = false, decided = false, tradingOff = false;
  while (JournalHead* head = NewestHead(heads, sinceKey)) {
    LineKind kind = head->kind;
    bool idle = true;  // the line did nothing: nor would its repeats that come next
    if (kind != kLineOther) {
      if (!seen) {
        // A line from a file anyone can write: shown and printed cleaned, and bounded.
        newestText = SafeText(head->line.Text(), kMaxShownLine);
        newestKey = head->line.key;
        seen = true;
      }
      if (decided) {
        if (kind == kLineTradingOff || kind == kLineTradingOn) {
          tradingOff = kind == kLineTradingOff;
          break;
        }
      } else {
        idle = !fold.Prepend(kind, head->error);
        decided = kind == kLineEaLoaded;
        // Nothing older can change what these lines came to.
        if (!idle && fold.Constant()) break;
      }
    }
    head->Next(classified, eaName, dllName, idle ? StillNewest(heads, *head, sinceKey) : UINT64_MAX);
  }
  TerminalHealth health;
  health.m_bTradingOff = tradingOff;
  fold.ApplyTo(health);
  if (seen) {
    health.m_Line = newestText;
    health.m_Time = JournalKeyText(newestKey);
  }
  return health;
}

HealthRequest HealthRequestOf(const std::wstring& installDir, const std::wstring& ea, const std::wstring& dll) {
  return HealthRequestSince(installDir, ea, dll, InstallTimeOf(installDir));
}

HealthRequest HealthRequestSince(const std::wstring& installDir, const std::wstring& ea, const std::wstring& dll,
                                 const std::wstring& since) {
  HealthRequest request;
  request.m_Folder = installDir;
  request.m_Ea = ea;
  request.m_Dll = dll;
  std::wstring install = WithSlash(installDir);
  request.m_Since = since;
  if (install.empty() || request.m_Since.empty()) return request;
  // A terminal with a data folder writes its journals there; a portable one (or one of
  // the old layout) beside its program, the experts' in MQL4\Logs or experts\logs.
  std::wstring data = FindDataFolder(install);
  std::wstring root = data.empty() ? install : data;
  std::wstring mql = data.empty() ? GetMqlRoot(install) : FindDataMqlFolder(install);
  request.m_LogFolders = {root + L"logs"};
  if (!mql.empty()) request.m_LogFolders.push_back(ToLower(mql) == ToLower(root) ? mql + L"experts\\logs" : mql + L"Logs");
  request.m_Today = JournalTimeNow().substr(0, 8);
  return request;
}

TerminalHealth ReadHealth(const HealthRequest& request) {
  if (request.m_LogFolders.empty()) return TerminalHealth();
  return ReadTerminalHealth(request.m_LogFolders, request.m_Ea, request.m_Dll, request.m_Since, request.m_Today);
}

TerminalHealth HealthOfTerminal(const std::wstring& installDir, const std::wstring& ea, const std::wstring& dll) {
  return ReadHealth(HealthRequestOf(installDir, ea, dll));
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
