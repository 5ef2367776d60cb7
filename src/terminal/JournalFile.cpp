// A terminal's journal read from its end: the lines that hold one of the copier's
// phrases, found on the raw bytes a window at a time.
#include "terminal/JournalFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "terminal/JournalScan.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

// A journal is read from its end this much at a time.
const ULONGLONG kWindowBytes = 1u << 20;
// How much of a journal line is read.
const size_t kMaxLineUnits = 4096;

using namespace JournalScan;

const uint64_t kMsPerDay = 24 * 3600 * 1000;

// The first milliseconds of a day "YYYYMMDD"; false when it is no such day.
bool DayKey(const std::wstring& day, uint64_t& key) {
  if (day.size() != 8 || !IsDigits(day)) return false;
  key = static_cast<uint64_t>(ToInt(day)) * kMsPerDay;
  return true;
}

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

// A journal's windows from its end, each read whole. A window begins after a line
// end: its first line, when it began before it, is walked with the window before.
// A line longer than a window is no terminal's line and is passed over.
template <typename Unit>
class CWindowReader {
 public:
  // The text of `file` lies in [base, end) (end within a unit).
  CWindowReader(CScopedFile file, ULONGLONG base, ULONGLONG end)
      : m_File(std::move(file)), m_Base(base), m_End(base + (end - base) / sizeof(Unit) * sizeof(Unit)) {}

  // Reads the window before the one read last into `window`; its lines to walk are
  // [first, limit) in units (none when one line fills it). False at the start, and
  // from a read that fails on.
  bool Read(JournalWindow& window, size_t& first, size_t& limit) {
    if (m_End <= m_Base) return false;
    ULONGLONG from = m_End - m_Base > kWindowBytes ? m_End - kWindowBytes : m_Base;
    size_t count = static_cast<size_t>(m_End - from);
    char* into = window.Fit(count);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(from);
    DWORD got = 0;
    if (!SetFilePointerEx(m_File.Get(), at, nullptr, FILE_BEGIN) ||
        !ReadFile(m_File.Get(), into, static_cast<DWORD>(count), &got, nullptr) || got != count) {
      m_End = m_Base;
      return false;
    }
    const Unit* text = reinterpret_cast<const Unit*>(into);
    limit = count / sizeof(Unit);
    // The end of a line longer than a window was in the window before: not walked.
    if (m_bInLongLine) {
      while (limit > 0 && text[limit - 1] != '\n') --limit;
      m_bInLongLine = limit == 0;
    }
    first = 0;
    if (from > m_Base) {
      while (first < limit && text[first] != '\n') ++first;
      if (first < limit) ++first;  // past its end
      if (first >= limit) {
        // No whole line in the window: one line fills it, and began before it.
        m_bInLongLine = true;
        first = limit = 0;
        m_End = from;
        return true;
      }
    }
    m_End = from + first * sizeof(Unit);
    return true;
  }

 private:
  CScopedFile m_File;
  ULONGLONG m_Base, m_End;  // the lines still to be read lie in [m_Base, m_End) of the file
  bool m_bInLongLine = false;
};

// A journal read from its end a window at a time: whatever the file holds, no more
// than one window of it is in memory.
template <typename Unit>
class CJournalFileOf : public CJournalFile {
 public:
  // `file`: open for reading; `base`: where the text begins (after its mark);
  // `size`: the file's size in bytes; `loaded`: the whole file is in `window` already
  // (a journal within one window).
  CJournalFileOf(CScopedFile file, ULONGLONG base, ULONGLONG size, uint64_t dayKey, const TextEncoding& encoding,
                 JournalWindow window, bool loaded)
      : m_Reader(std::move(file), base, loaded ? base : size), m_DayKey(dayKey), m_Encoding(encoding),
        m_Window(std::move(window)) {
    if (!loaded) return;
    m_Offset = static_cast<size_t>(base);
    m_Limit = static_cast<size_t>((size - base) / sizeof(Unit));
  }
  ~CJournalFileOf() override { GiveBackWindow(std::move(m_Window)); }

  bool Previous(JournalLine& line, uint64_t passOver) override {
    for (;;) {
      while (m_Limit > m_First) {
        uint64_t key = 0;
        size_t start = PassRepeats(passOver, key);
        if (start != std::wstring::npos) {
          line.key = key;
          line.bytes = reinterpret_cast<const char*>(Text() + start + m_From);
          line.size = m_TextUnits * sizeof(Unit);
          line.encoding = &m_Encoding;
          line.repeated = true;
          return true;
        }
        size_t at = m_Limit > m_First ? PhraseBefore(Text(), m_Limit) : std::wstring::npos;
        if (at == std::wstring::npos || at < m_First) break;
        start = LineStart(Text(), at, m_First);
        size_t end = LineEnd(Text(), at, m_Limit);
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
    m_Offset = 0;
    return m_Reader.Read(m_Window, m_First, m_Limit);
  }

  // A flood repeats one line: when the line before the one given last is as long and
  // holds the same bytes but for its clock's digits, it is found without searching
  // (it holds the same phrase) and its fields are where they were in the last. Walks
  // back over such lines, passing over those keyed at or above `passOver`; the start
  // of the first keyed below, with its key, or npos at a line that is no repeat.
  size_t PassRepeats(uint64_t passOver, uint64_t& key) {
    if (m_Ignored.empty()) return std::wstring::npos;
    // Kept in locals: the loop runs once a line of a flood.
    const Unit* text = Text();
    const size_t n = m_Last.size(), first = m_First, clock = m_Clock, clockSize = m_ClockSize;
    const char* last = reinterpret_cast<const char*>(m_Last.data());
    const char* ignored = m_Ignored.data();
    size_t limit = m_Limit, found = std::wstring::npos;
    while (limit - first >= n + 1 && text[limit - 1] == '\n') {
      size_t start = limit - 1 - n;
      uint64_t ms = 0;
      if ((start > first && text[start - 1] != '\n') ||
          !SameBytes(reinterpret_cast<const char*>(text + start), last, n * sizeof(Unit), ignored) ||
          !ClockDigits(text + start + clock, clockSize, ms))
        break;
      limit = start;
      if (m_DayKey + ms < passOver) {
        key = m_DayKey + ms;
        found = start;
        break;
      }
    }
    m_Limit = limit;
    return found;
  }

  // Which bytes of the line kept a line before it need not repeat: its clock's
  // digits. None (no line is tried) when its text holds no phrase (no search would
  // have found the line before), when it is not kept whole or its clock field holds
  // more than a clock.
  void KeepIgnored(const Unit* lineText, size_t units) {
    m_Ignored.clear();
    const Unit* clock = m_Last.data() + m_Clock;
    bool plain = m_ClockSize == 8 || (m_ClockSize >= 10 && m_ClockSize <= 12 && clock[8] == '.');
    uint64_t ms = 0;
    if (!m_bGave || !plain || !ClockDigits(clock, m_ClockSize, ms) ||
        PhraseBefore(lineText, units) == std::wstring::npos)
      return;
    m_Ignored.assign(m_Last.size() * sizeof(Unit), '\0');
    for (size_t i = 0; i < m_ClockSize; ++i)
      if (i != 2 && i != 5 && i != 8) memset(&m_Ignored[(m_Clock + i) * sizeof(Unit)], 0xFF, sizeof(Unit));
  }

  // The line's time and text; false without a clock time.
  bool ReadLine(size_t start, size_t end, JournalLine& line) {
    const Unit* text = Text();
    line.encoding = &m_Encoding;
    size_t whole = end;
    if (end > start && text[end - 1] == '\r') --end;
    for (size_t field = start; field < end;) {
      size_t tab = field;
      while (tab < end && text[tab] != '\t') ++tab;
      if (tab - field >= 8 && IsClockTime(text + field, tab - field)) {
        line.key = m_DayKey + ClockMs(text + field, tab - field);
        size_t from = tab < end ? tab + 1 : end;
        // A line is read only so far: the terminal's own lines are short.
        size_t upTo = std::min(end, from + kMaxLineUnits);
        line.bytes = reinterpret_cast<const char*>(text + from);
        line.size = (upTo - from) * sizeof(Unit);
        line.repeated = m_bGave && upTo - from == m_TextUnits &&
                        SameBytes(line.bytes, reinterpret_cast<const char*>(m_Last.data() + m_From), line.size);
        // A line of a terminal's length is kept whole, to try the line before it for the
        // same bytes first.
        m_bGave = upTo == end;
        m_Last.assign(text + start, m_bGave ? whole - start : 0);
        m_Clock = field - start;
        m_ClockSize = tab - field;
        m_From = from - start;
        m_TextUnits = upTo - from;
        KeepIgnored(text + from, upTo - from);
        return true;
      }
      field = tab + 1;
    }
    return false;
  }

  CWindowReader<Unit> m_Reader;
  uint64_t m_DayKey;
  // The line given last, up to its line end, when it was read whole; where its clock
  // field and its text begin in it, and their lengths.
  std::basic_string<Unit> m_Last;
  size_t m_Clock = 0, m_ClockSize = 0, m_From = 0, m_TextUnits = 0;
  bool m_bGave = false;
  std::string m_Ignored;  // KeepIgnored
  TextEncoding m_Encoding;
  JournalWindow m_Window;
  size_t m_Offset = 0;     // where the window's text begins in its buffer
  size_t m_First = 0, m_Limit = 0;  // the window's lines still to be walked: [m_First, m_Limit) in units
};

}  // namespace

CJournalFile::~CJournalFile() = default;

uint64_t JournalKeyOf(const std::wstring& time) {
  uint64_t key = 0;
  if (time.size() < 17 || time[8] != L' ' || !DayKey(time.substr(0, 8), key) || !IsClockTime(time.data() + 9, time.size() - 9))
    return UINT64_MAX;
  return key + ClockMs(time.data() + 9, time.size() - 9);
}

std::wstring JournalKeyText(uint64_t key) {
  uint64_t ms = key % kMsPerDay;
  return Format(L"%08llu %02u:%02u:%02u.%03u", static_cast<unsigned long long>(key / kMsPerDay),
                static_cast<unsigned>(ms / 3600000), static_cast<unsigned>(ms / 60000 % 60),
                static_cast<unsigned>(ms / 1000 % 60), static_cast<unsigned>(ms % 1000));
}

std::unique_ptr<CJournalFile> OpenJournalFile(const std::wstring& path, const std::wstring& day) {
  uint64_t dayKey = 0;
  if (!DayKey(day, dayKey)) return nullptr;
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
        new CJournalFileOf<wchar_t>(std::move(file), mark, bytes, dayKey, encoding, std::move(window), whole));
  return std::unique_ptr<CJournalFile>(
      new CJournalFileOf<char>(std::move(file), mark, bytes, dayKey, encoding, std::move(window), whole));
}
