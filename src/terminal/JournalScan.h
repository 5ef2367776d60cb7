// The byte-level walk of a journal's text, for 8-bit and UTF-16 units alike: the
// copier's phrases found backwards 16 places at a time, line ends, clock times, and
// runs of bytes compared 16 at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace JournalScan {

// Every line the health reading takes for the copier (JournalHealth.cpp's Classify)
// holds one of these (lower case, none shorter than kShortestPhrase): the journals
// are searched for them, not for the copier's names, which its own prints repeat on
// every line.
const char* const kPhrases[] = {"trading", "successfully", "initialized", "removed", "not load", "not allowed"};
const size_t kShortestPhrase = 7;

// Whether a field begins with a clock time "HH:MM:SS".
template <typename Unit>
bool IsClockTime(const Unit* field, size_t size) {
  if (size < 8) return false;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (field[i] < '0' || field[i] > '9') return false;
  return field[2] == ':' && field[5] == ':';
}

template <typename Unit>
unsigned Digits2(const Unit* at) {
  return static_cast<unsigned>(at[0] - '0') * 10 + static_cast<unsigned>(at[1] - '0');
}

// The milliseconds of a field that begins with a clock time (IsClockTime): "HH:MM:SS"
// and up to three digits after a dot, read as a fraction of the second, so that keys
// keep the order of the texts; whatever else the field holds is no time.
template <typename Unit>
uint64_t ClockMs(const Unit* field, size_t size) {
  uint64_t ms = (Digits2(field) * 3600u + Digits2(field + 3) * 60u + Digits2(field + 6)) * 1000u;
  if (size < 10 || field[8] != '.') return ms;
  const unsigned scale[3] = {100, 10, 1};
  for (size_t i = 0; i < 3 && 9 + i < size; ++i) {
    unsigned digit = static_cast<unsigned>(field[9 + i]) - '0';
    if (digit > 9) break;
    ms += digit * scale[i];
  }
  return ms;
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

#if defined(__SSE2__) || defined(_M_X64)
// Whether 16 bytes are the same where `ignored` holds 0 (elsewhere it holds 0xFF).
inline bool Same16(const char* a, const char* b, const char* ignored) {
  __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  if (ignored) same = _mm_or_si128(same, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ignored)));
  return _mm_movemask_epi8(same) == 0xFFFF;
}
#endif

// Whether two runs of bytes are the same where `ignored` holds 0 (elsewhere, 0xFF),
// or everywhere without it; 16 at a time (the C library's compare is a byte loop
// under Wine, and a flood's lines are compared by the million).
inline bool SameBytes(const char* a, const char* b, size_t size, const char* ignored = nullptr) {
#if defined(__SSE2__) || defined(_M_X64)
  if (size >= 16) {
    // The last 16 (which may overlap the ones before), then 16 at a time.
    size_t last = size - 16;
    if (!Same16(a + last, b + last, ignored ? ignored + last : nullptr)) return false;
    for (size_t at = 0; at < last; at += 16)
      if (!Same16(a + at, b + at, ignored ? ignored + at : nullptr)) return false;
    return true;
  }
#endif
  for (size_t i = 0; i < size; ++i)
    if (a[i] != b[i] && !(ignored && ignored[i])) return false;
  return true;
}

// The milliseconds of a clock field of digits where its pattern ("HH:MM:SS" and
// after a dot up to three) has them; false when one of them is no digit.
template <typename Unit>
inline bool ClockDigits(const Unit* c, size_t size, uint64_t& ms) {
  auto digit = [c](size_t i) { return static_cast<unsigned>(static_cast<typename std::make_unsigned<Unit>::type>(c[i])) - '0'; };
  unsigned h1 = digit(0), h2 = digit(1), m1 = digit(3), m2 = digit(4), s1 = digit(6), s2 = digit(7);
  unsigned f1 = size > 9 ? digit(9) : 0, f2 = size > 10 ? digit(10) : 0, f3 = size > 11 ? digit(11) : 0;
  if ((h1 > 9) | (h2 > 9) | (m1 > 9) | (m2 > 9) | (s1 > 9) | (s2 > 9) | (f1 > 9) | (f2 > 9) | (f3 > 9)) return false;
  ms = ((h1 * 10 + h2) * 3600u + (m1 * 10 + m2) * 60u + s1 * 10 + s2) * 1000u + f1 * 100 + f2 * 10 + f3;
  return true;
}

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

}  // namespace JournalScan
