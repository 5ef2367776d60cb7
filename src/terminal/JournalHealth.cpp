#include "terminal/JournalHealth.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "app/Lang.h"
#include "terminal/DataFolders.h"
#include "terminal/InstallTimes.h"
#include "terminal/TerminalLayout.h"
#include "util/DateTime.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"
#include "util/TextDocument.h"

namespace {

// A journal is read from its end this much at a time.
const ULONGLONG kWindowBytes = 1u << 20;
// How much of a journal line is read, and how much of the deciding one is shown.
const size_t kMaxLineUnits = 4096;
const size_t kMaxShownLine = 512;

template <typename Unit>
bool IsClockTime(const Unit* field, size_t size) {
  if (size < 8) return false;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (field[i] < '0' || field[i] > '9') return false;
  return field[2] == ':' && field[5] == ':';
}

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

// Every line Classify takes for the copier holds one of these (lower case, none shorter
// than kShortestPhrase): the journals are searched for them, not for the copier's
// names, which its own prints repeat on every line.
const char* const kPhrases[] = {"trading", "successfully", "initialized", "removed", "not load", "not allowed"};
const size_t kShortestPhrase = 7;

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

// A line of a journal that may concern the copier.
struct JournalLine {
  std::wstring key;   // "YYYYMMDD " and the clock time as the journal wrote it
  std::string bytes;  // what follows the time, as the file holds it (bounded)
  const TextEncoding* encoding = nullptr;
  std::wstring Text() const { return DecodeText(bytes.data(), bytes.size(), *encoding); }
};

// One journal file read from its end: the lines that hold a phrase, found without
// decoding or lower-casing the thousands of other lines.
class CJournalFile {
 public:
  virtual ~CJournalFile() = default;
  // The previous such line; false at the start.
  virtual bool Previous(JournalLine& line) = 0;
};

// ASCII letters in lower case; other units as they are. A line found by its phrase
// is read again in full (decoded, lower-cased) before it counts.
template <typename Unit>
inline unsigned Folded(Unit unit) {
  unsigned c = static_cast<unsigned>(static_cast<typename std::make_unsigned<Unit>::type>(unit));
  return c - 'A' < 26u ? c + 32 : c;
}

// Finds the phrases backwards in a text, ASCII letters in either case. A place is
// looked at only when its first unit and the one kProbe after it are a phrase's
// (tested for a block of places at once, as in SIMD substring searches): the
// phrases' letters are the commonest of any text, those pairs are rare.
const size_t kProbe = kShortestPhrase - 1;
const size_t kPhraseCount = sizeof(kPhrases) / sizeof(kPhrases[0]);

template <typename Unit>
bool PhraseAt(const Unit* text, size_t at, size_t end) {
  for (const char* phrase : kPhrases) {
    size_t i = 0;
    while (phrase[i] && at + i < end && Folded(text[at + i]) == static_cast<unsigned>(phrase[i])) ++i;
    if (!phrase[i]) return true;
  }
  return false;
}

#if defined(__SSE2__) || defined(_M_X64)
// 16 places of a text as bytes of one SSE2 register, letters folded by setting 0x20
// (which turns no other unit into a lower-case letter). UTF-16 units are packed into
// bytes: a unit above 0xFF becomes a blank or 0xFF, which no phrase has first or at the probe.
inline __m128i Load16(const char* p) {
  return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(0x20));
}
inline __m128i Load16(const wchar_t* p) {
  __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  return _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi8(0x20));
}

inline unsigned HighestBit(unsigned mask) {
#if defined(_MSC_VER)
  unsigned long bit = 0;
  _BitScanReverse(&bit, mask);
  return bit;
#else
  return 31 - static_cast<unsigned>(__builtin_clz(mask));
#endif
}

// Where the last phrase that ends at or before `end` starts; npos when none.
template <typename Unit>
size_t PhraseBefore(const Unit* text, size_t end) {
  const size_t kBlock = 16;
  if (end < kShortestPhrase) return std::wstring::npos;
  __m128i first[kPhraseCount], probe[kPhraseCount];
  for (size_t p = 0; p < kPhraseCount; ++p) {
    first[p] = _mm_set1_epi8(kPhrases[p][0]);
    probe[p] = _mm_set1_epi8(kPhrases[p][kProbe]);
  }
  size_t places = end - kShortestPhrase + 1;  // the places [0, places) may start one
  while (places >= kBlock) {
    size_t block = places - kBlock;
    __m128i a = Load16(text + block), b = Load16(text + block + kProbe), hits = _mm_setzero_si128();
    for (size_t p = 0; p < kPhraseCount; ++p)
      hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(a, first[p]), _mm_cmpeq_epi8(b, probe[p])));
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask;) {
      unsigned bit = HighestBit(mask);
      if (PhraseAt(text, block + bit, end)) return block + bit;
      mask &= ~(1u << bit);
    }
    places = block;
  }
  while (places-- > 0)
    if (PhraseAt(text, places, end)) return places;
  return std::wstring::npos;
}
#else
template <typename Unit>
size_t PhraseBefore(const Unit* text, size_t end) {
  for (size_t at = end >= kShortestPhrase ? end - kShortestPhrase + 1 : 0; at-- > 0;)
    if (PhraseAt(text, at, end)) return at;
  return std::wstring::npos;
}
#endif

// Where the line that holds `at` starts (after the line end before it, not before
// `first`) and where it ends (its line end, or `limit`): 16 bytes a step.
#if defined(__SSE2__) || defined(_M_X64)
inline unsigned NewlineMask(const char* p) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                                                 _mm_set1_epi8('\n'))));
}
inline unsigned NewlineMask(const wchar_t* p) {  // two bits a unit
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                                                  _mm_set1_epi16('\n'))));
}
template <typename Unit>
size_t LineStart(const Unit* text, size_t at, size_t first) {
  const size_t step = 16 / sizeof(Unit);
  while (at - first >= step) {
    if (unsigned mask = NewlineMask(text + at - step)) return at - step + HighestBit(mask) / sizeof(Unit) + 1;
    at -= step;
  }
  while (at > first && text[at - 1] != '\n') --at;
  return at;
}
template <typename Unit>
size_t LineEnd(const Unit* text, size_t at, size_t limit) {
  const size_t step = 16 / sizeof(Unit);
  while (limit - at >= step) {
    if (unsigned mask = NewlineMask(text + at)) {
#if defined(_MSC_VER)
      unsigned long bit = 0;
      _BitScanForward(&bit, mask);
#else
      unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
#endif
      return at + bit / sizeof(Unit);
    }
    at += step;
  }
  while (at < limit && text[at] != '\n') ++at;
  return at;
}
#else
template <typename Unit>
size_t LineStart(const Unit* text, size_t at, size_t first) {
  while (at > first && text[at - 1] != '\n') --at;
  return at;
}
template <typename Unit>
size_t LineEnd(const Unit* text, size_t at, size_t limit) {
  while (at < limit && text[at] != '\n') ++at;
  return at;
}
#endif

// A window's bytes: grown without being cleared first, the file's bytes fill it.
struct JournalWindow {
  std::unique_ptr<char[]> data;
  size_t capacity = 0;
  char* Fit(size_t size) {
    if (size > capacity) {
      data.reset(new char[size]);
      capacity = size;
    }
    return data.get();
  }
};

// Windows kept from one reading to the next, for any thread: fresh memory costs a
// page fault per page, which a list of 400 terminals would pay for every journal.
class CSpareWindows {
 public:
  explicit CSpareWindows(size_t count) : m_Windows(count) {
    std::lock_guard<std::mutex> hold(s_Lock);
    for (auto& window : m_Windows) {
      if (s_Spare.empty()) break;
      window = std::move(s_Spare.back());
      s_Spare.pop_back();
    }
  }
  ~CSpareWindows() {
    std::lock_guard<std::mutex> hold(s_Lock);
    for (auto& window : m_Windows)
      if (window.capacity && s_Spare.size() < kKept) s_Spare.push_back(std::move(window));
  }
  JournalWindow& operator[](size_t i) { return m_Windows[i]; }

 private:
  static const size_t kKept = 8;  // at most 8 MB stays
  std::vector<JournalWindow> m_Windows;
  static std::mutex s_Lock;
  static std::vector<JournalWindow> s_Spare;
};
std::mutex CSpareWindows::s_Lock;
std::vector<JournalWindow> CSpareWindows::s_Spare;

// A journal read from its end a window at a time: whatever the file holds, no more
// than one window of it is in memory. Lines are whole within a window (a window
// begins after a line end); a line longer than a window is no terminal's line and
// is passed over.
template <typename Unit>
class CJournalFileOf : public CJournalFile {
 public:
  // `file`: open for reading; `base`: where the text begins (after its mark);
  // `size`: the file's size in bytes; `buffer`: the caller's, for the window.
  // `loaded`: the whole file is in `window` already (a journal within one window).
  CJournalFileOf(HANDLE file, ULONGLONG base, ULONGLONG size, const std::wstring& day, const TextEncoding& encoding,
                 JournalWindow& window, bool loaded)
      : m_File(file), m_Base(base), m_End(base + (size - base) / sizeof(Unit) * sizeof(Unit)), m_Day(day),
        m_Encoding(encoding), m_Window(window) {
    if (!loaded) return;
    m_Offset = static_cast<size_t>(base);
    m_Limit = static_cast<size_t>((m_End - base) / sizeof(Unit));
    m_End = m_Base;
  }

  bool Previous(JournalLine& line) override {
    for (;;) {
      while (m_Limit > m_First) {
        size_t at = PhraseBefore(Text(), m_Limit);
        if (at == std::wstring::npos || at < m_First) break;
        size_t start = LineStart(Text(), at, m_First), end = LineEnd(Text(), at, m_Limit);
        m_Limit = start;
        if (ReadLine(start, end, line)) return true;
      }
      if (!ReadWindow()) return false;
    }
  }

 private:
  const Unit* Text() const { return reinterpret_cast<const Unit*>(m_Window.data.get() + m_Offset); }

  // Reads the window that ends where the lines still to be walked end; false at the start.
  bool ReadWindow() {
    if (m_End <= m_Base) return false;
    ULONGLONG from = m_End - m_Base > kWindowBytes ? m_End - kWindowBytes : m_Base;
    size_t count = static_cast<size_t>(m_End - from);
    char* into = m_Window.Fit(count);
    m_Offset = 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(from);
    DWORD got = 0;
    if (!SetFilePointerEx(m_File, at, nullptr, FILE_BEGIN) ||
        !ReadFile(m_File, into, static_cast<DWORD>(count), &got, nullptr) || got != count) {
      m_End = m_Base;
      return false;
    }
    size_t units = count / sizeof(Unit);
    m_Limit = units;
    // The end of a line longer than a window was in the window before: not walked.
    if (m_bInLongLine) {
      while (m_Limit > 0 && Text()[m_Limit - 1] != '\n') --m_Limit;
      m_bInLongLine = m_Limit == 0;
    }
    // The window's first line may have begun before it: walked with the next window.
    m_First = 0;
    if (from > m_Base) {
      while (m_First < m_Limit && Text()[m_First] != '\n') ++m_First;
      if (m_First < m_Limit) ++m_First;  // past its end
      if (m_First >= m_Limit) {
        // No whole line in the window: one line fills it, and began before it.
        m_bInLongLine = true;
        m_First = m_Limit = 0;
        m_End = from;
        return true;
      }
    }
    m_End = from + m_First * sizeof(Unit);
    return true;
  }

  // The line's time and text; false without a clock time.
  bool ReadLine(size_t start, size_t end, JournalLine& line) const {
    const Unit* text = Text();
    if (end > start && text[end - 1] == '\r') --end;
    for (size_t field = start; field < end;) {
      size_t tab = field;
      while (tab < end && text[tab] != '\t') ++tab;
      if (tab - field >= 8 && IsClockTime(text + field, tab - field)) {
        // The clock and its milliseconds; whatever else the field holds is no time.
        size_t clock = field + 8;
        if (clock + 1 < tab && text[clock] == '.')
          for (++clock; clock < tab && clock < field + 12 && text[clock] >= '0' && text[clock] <= '9';) ++clock;
        if (clock > field + 8 && text[clock - 1] == '.') --clock;
        line.key.assign(m_Day);  // in place: a flood's lines come by the million
        line.key += L' ';
        for (size_t i = field; i < clock; ++i) line.key += static_cast<wchar_t>(text[i]);
        size_t from = tab < end ? tab + 1 : end;
        // A line is read only so far: the terminal's own lines are short.
        size_t upTo = std::min(end, from + kMaxLineUnits);
        line.bytes.assign(reinterpret_cast<const char*>(text + from), (upTo - from) * sizeof(Unit));
        line.encoding = &m_Encoding;
        return true;
      }
      field = tab + 1;
    }
    return false;
  }

  HANDLE m_File;
  ULONGLONG m_Base, m_End;  // the lines still to be walked lie in [m_Base, m_End) of the file
  std::wstring m_Day;
  TextEncoding m_Encoding;
  JournalWindow& m_Window;
  size_t m_Offset = 0;     // where the window's text begins in its buffer
  size_t m_First = 0, m_Limit = 0;  // the window's lines still to be walked: [m_First, m_Limit) in units
  bool m_bInLongLine = false;
};

// A journal file to walk from its end; null when it is empty or cannot be read.
// The phrases are ASCII: the same bytes in every code page a terminal writes.
std::unique_ptr<CJournalFile> OpenJournal(HANDLE file, const std::wstring& day, JournalWindow& window) {
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) return nullptr;
  ULONGLONG bytes = static_cast<ULONGLONG>(size.QuadPart);
  // A journal within one window (as good as every one) is read in one call.
  bool whole = bytes <= kWindowBytes;
  size_t head = whole ? static_cast<size_t>(bytes) : 3;
  char* into = window.Fit(head);
  DWORD got = 0;
  if (!ReadFile(file, into, static_cast<DWORD>(head), &got, nullptr) || got != head) return nullptr;
  size_t mark = 0;
  TextEncoding encoding = DetectEncoding(std::string(into, std::min<size_t>(head, 3)), CP_ACP, mark);
  if (bytes <= mark) return nullptr;
  if (encoding.m_Coding == kCodingUtf16)  // the mark's two bytes keep the units aligned
    return std::unique_ptr<CJournalFile>(new CJournalFileOf<wchar_t>(file, mark, bytes, day, encoding, window, whole));
  return std::unique_ptr<CJournalFile>(new CJournalFileOf<char>(file, mark, bytes, day, encoding, window, whole));
}

// The kinds of the last few line texts met, by their bytes: a flood repeats a few
// lines, which are then neither decoded nor lower-cased again.
class CClassified {
 public:
  LineKind Kind(const JournalLine& line, const std::wstring& eaName, const std::wstring& dllName, int& error) {
    for (const auto& known : m_Known)
      if (known.bytes == line.bytes && known.encoding == line.encoding) {
        error = known.error;
        return known.kind;
      }
    Known known = {line.bytes, line.encoding, kLineOther, 0};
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

}  // namespace

TerminalHealth ReadTerminalHealth(const std::vector<std::wstring>& logFolders, const std::wstring& ea,
                                  const std::wstring& dll, const std::wstring& since, const std::wstring& today) {
  const std::wstring eaName = ToLower(ea), dllName = ToLower(dll);
  // A window's buffer per file, no larger than a window whatever the file holds.
  CSpareWindows windows(logFolders.size() * 2);
  std::vector<CScopedFile> handles;
  std::vector<std::unique_ptr<CJournalFile>> files;
  for (const auto& folder : logFolders) {
    for (const std::wstring& day : {DayBefore(today), today}) {
      if (day.empty() || day + L" 99" < since) continue;  // a day that ended before the install
      // Shared with the terminal, which keeps writing it.
      handles.emplace_back(CreateFileW(ApiPath(WithSlash(folder) + day + L".log").c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
      files.push_back(handles.back().IsValid() ? OpenJournal(handles.back().Get(), day, windows[files.size()]) : nullptr);
    }
  }

  // The files' lines from the newest back, the journals merged by time (on a tie, the
  // later file's line is the later one). Lines are walked until one where the EA
  // loaded, which decides afresh; before it only the last word on trading counts.
  std::vector<JournalLine> heads(files.size());
  std::vector<bool> live(files.size());
  for (size_t i = 0; i < files.size(); ++i) live[i] = files[i] && files[i]->Previous(heads[i]);
  // What the lines since the EA's last load do, folded as they are met, and the
  // newest of them, which the user is shown.
  CHealthFold fold;
  CClassified classified;
  JournalLine line, newestSeen;
  bool seen = false, decided = false, tradingOff = false;
  for (;;) {
    size_t newest = files.size();
    for (size_t i = 0; i < files.size(); ++i)
      if (live[i] && heads[i].key >= since && (newest == files.size() || heads[i].key >= heads[newest].key)) newest = i;
    if (newest == files.size()) break;
    std::swap(line, heads[newest]);  // the buffers stay for the file's next line
    live[newest] = files[newest]->Previous(heads[newest]);
    int error = 0;
    LineKind kind = classified.Kind(line, eaName, dllName, error);
    if (kind == kLineOther) continue;
    if (decided) {
      if (kind == kLineTradingOff || kind == kLineTradingOn) {
        tradingOff = kind == kLineTradingOff;
        break;
      }
      continue;
    }
    if (!seen) newestSeen = line;
    seen = true;
    bool changed = fold.Prepend(kind, error);
    decided = kind == kLineEaLoaded;
    // Nothing older can change what these lines came to.
    if (changed && fold.Constant()) break;
  }
  TerminalHealth health;
  health.m_bTradingOff = tradingOff;
  fold.ApplyTo(health);
  if (seen) {
    // A line from a file anyone can write: shown and printed cleaned, and bounded.
    health.m_Line = SafeText(newestSeen.Text(), kMaxShownLine);
    health.m_Time = newestSeen.key;
  }
  return health;
}

HealthRequest HealthRequestOf(const std::wstring& installDir, const std::wstring& ea, const std::wstring& dll) {
  HealthRequest request;
  request.m_Folder = installDir;
  request.m_Ea = ea;
  request.m_Dll = dll;
  std::wstring install = WithSlash(installDir);
  request.m_Since = InstallTimeOf(installDir);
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
