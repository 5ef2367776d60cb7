// A terminal's journal read from its end: the lines that hold one of the copier's
// phrases, found on the raw bytes a window at a time.
#include "terminal/JournalFile.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <type_traits>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "util/FileCtrl.h"
#include "util/ScopedWin.h"

namespace {

// A journal is read from its end this much at a time.
const ULONGLONG kWindowBytes = 1u << 20;
// How much of a journal line is read.
const size_t kMaxLineUnits = 4096;

// Every line the health reading takes for the copier (JournalHealth.cpp's Classify)
// holds one of these (lower case, none shorter than kShortestPhrase): the journals are searched for them, not for the copier's
// names, which its own prints repeat on every line.
const char* const kPhrases[] = {"trading", "successfully", "initialized", "removed", "not load", "not allowed"};
const size_t kShortestPhrase = 7;

template <typename Unit>
bool IsClockTime(const Unit* field, size_t size) {
  if (size < 8) return false;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (field[i] < '0' || field[i] > '9') return false;
  return field[2] == ':' && field[5] == ':';
}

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
  // Room for `size` bytes; a window made is a whole window, so that one kept for the
  // next journal fits any journal.
  char* Fit(size_t size) {
    if (size > capacity) {
      capacity = std::max<size_t>(size, static_cast<size_t>(kWindowBytes));
      data.reset(new char[capacity]);
    }
    return data.get();
  }
};

// Windows kept from one reading to the next, for any thread: fresh memory costs a
// page fault per page, which a list of 400 terminals would pay for every journal.
std::mutex g_spareLock;
std::vector<JournalWindow> g_spare;
const size_t kSpareKept = 8;  // at most 8 MB stays

JournalWindow TakeSpareWindow() {
  std::lock_guard<std::mutex> hold(g_spareLock);
  if (g_spare.empty()) return JournalWindow();
  JournalWindow window = std::move(g_spare.back());
  g_spare.pop_back();
  return window;
}

void GiveBackWindow(JournalWindow window) {
  std::lock_guard<std::mutex> hold(g_spareLock);
  if (window.capacity && g_spare.size() < kSpareKept) g_spare.push_back(std::move(window));
}

// A journal read from its end a window at a time: whatever the file holds, no more
// than one window of it is in memory. Lines are whole within a window (a window
// begins after a line end); a line longer than a window is no terminal's line and
// is passed over.
template <typename Unit>
class CJournalFileOf : public CJournalFile {
 public:
  // `file`: open for reading; `base`: where the text begins (after its mark);
  // `size`: the file's size in bytes; `loaded`: the whole file is in `window` already
  // (a journal within one window).
  CJournalFileOf(CScopedFile file, ULONGLONG base, ULONGLONG size, const std::wstring& day, const TextEncoding& encoding,
                 JournalWindow window, bool loaded)
      : m_File(std::move(file)), m_Base(base), m_End(base + (size - base) / sizeof(Unit) * sizeof(Unit)), m_Day(day),
        m_Encoding(encoding), m_Window(std::move(window)) {
    if (!loaded) return;
    m_Offset = static_cast<size_t>(base);
    m_Limit = static_cast<size_t>((m_End - base) / sizeof(Unit));
    m_End = m_Base;
  }
  ~CJournalFileOf() override { GiveBackWindow(std::move(m_Window)); }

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
    if (!SetFilePointerEx(m_File.Get(), at, nullptr, FILE_BEGIN) ||
        !ReadFile(m_File.Get(), into, static_cast<DWORD>(count), &got, nullptr) || got != count) {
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

  CScopedFile m_File;
  ULONGLONG m_Base, m_End;  // the lines still to be walked lie in [m_Base, m_End) of the file
  std::wstring m_Day;
  TextEncoding m_Encoding;
  JournalWindow m_Window;
  size_t m_Offset = 0;     // where the window's text begins in its buffer
  size_t m_First = 0, m_Limit = 0;  // the window's lines still to be walked: [m_First, m_Limit) in units
  bool m_bInLongLine = false;
};

}  // namespace

CJournalFile::~CJournalFile() = default;

std::unique_ptr<CJournalFile> OpenJournalFile(const std::wstring& path, const std::wstring& day) {
  // Shared with the terminal, which keeps writing it.
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0) return nullptr;
  ULONGLONG bytes = static_cast<ULONGLONG>(size.QuadPart);
  // A journal within one window (as good as every one) is read in one call.
  bool whole = bytes <= kWindowBytes;
  size_t head = whole ? static_cast<size_t>(bytes) : 3;
  JournalWindow window = TakeSpareWindow();
  char* into = window.Fit(head);
  DWORD got = 0;
  if (!ReadFile(file.Get(), into, static_cast<DWORD>(head), &got, nullptr) || got != head) {
    GiveBackWindow(std::move(window));
    return nullptr;
  }
  size_t mark = 0;
  TextEncoding encoding = DetectEncoding(std::string(into, std::min<size_t>(head, 3)), CP_ACP, mark);
  if (bytes <= mark) {
    GiveBackWindow(std::move(window));
    return nullptr;
  }
  // The phrases are ASCII: the same bytes in every code page a terminal writes; the
  // mark's two bytes keep UTF-16 units aligned.
  if (encoding.m_Coding == kCodingUtf16)
    return std::unique_ptr<CJournalFile>(
        new CJournalFileOf<wchar_t>(std::move(file), mark, bytes, day, encoding, std::move(window), whole));
  return std::unique_ptr<CJournalFile>(
      new CJournalFileOf<char>(std::move(file), mark, bytes, day, encoding, std::move(window), whole));
}
