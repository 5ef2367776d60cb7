/*
 * Formats, parses and compares the program's date-time texts. ParseDateTime reads a date and an
 * optional time using small readers for numbers and separators, then checks the ranges.
 * SecondsBetween parses both texts and subtracts their second counts, built from days since 1970
 * by DaysFromCivil. DayBefore steps an eight-digit date back one day through the system's file
 * time.
 */
#include "util/DateTime.h"

#include "util/Text.h"

namespace {

const long long kUnreadable = 11111;

// Reads an unsigned number of at most `maxDigits` digits at `pos`.
bool ReadNumber(const std::wstring& text, size_t& pos, int maxDigits, int& value) {
  int digits = 0;
  value = 0;
  // ASCII digits only: other scripts' digits (full-width ones) are no numbers here.
  while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9' && digits < maxDigits) {
    value = value * 10 + (text[pos++] - L'0');
    ++digits;
  }
  return digits > 0;
}

bool ReadSeparator(const std::wstring& text, size_t& pos, const wchar_t* allowed) {
  if (pos >= text.size() || !wcschr(allowed, text[pos])) return false;
  ++pos;
  return true;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  // Years are counted from March so the leap day falls at a year's end. For 1970-01-01: y = 1969,
  // era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

long long SecondsOf(const SYSTEMTIME& t) {
  return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400LL + t.wHour * 3600LL + t.wMinute * 60LL + t.wSecond;
}

}  // namespace

std::wstring DateTimeText(const SYSTEMTIME& t) {
  return Format(L"%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

std::wstring NowText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DateTimeText(now);
}

bool ParseDateTime(const std::wstring& input, SYSTEMTIME& time) {
  std::wstring text = Trim(input);
  size_t pos = 0;
  int year, month, day, hour = 0, minute = 0, second = 0;
  if (!ReadNumber(text, pos, 4, year) || !ReadSeparator(text, pos, L"-/.") || !ReadNumber(text, pos, 2, month) ||
      !ReadSeparator(text, pos, L"-/.") || !ReadNumber(text, pos, 2, day))
    return false;
  if (pos < text.size()) {
    if (!ReadSeparator(text, pos, L" T")) return false;
    while (pos < text.size() && text[pos] == L' ') ++pos;
    if (!ReadNumber(text, pos, 2, hour) || !ReadSeparator(text, pos, L":") || !ReadNumber(text, pos, 2, minute))
      return false;
    // Seconds are optional, but anything left after them makes the text unreadable.
    if (pos < text.size() && (!ReadSeparator(text, pos, L":") || !ReadNumber(text, pos, 2, second))) return false;
    if (pos != text.size()) return false;
  }
  // The day is checked against its month and year: "2023-02-29" fails and "2024-02-29" passes.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return false;
  time = SYSTEMTIME{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  return true;
}

long long SecondsBetween(const std::wstring& first, const std::wstring& second) {
  // An empty side gives 0 before any parsing, so a blank text never counts as unreadable.
  if (Trim(first).empty() || Trim(second).empty()) return 0;
  SYSTEMTIME a, b;
  if (!ParseDateTime(first, a) || !ParseDateTime(second, b) || a.wYear < 1950 || b.wYear < 1950)
    return kUnreadable;
  return SecondsOf(b) - SecondsOf(a);
}

std::wstring DayBefore(const std::wstring& day) {
  SYSTEMTIME t = {};
  // The input must be exactly eight digits. A date the system rejects, such as month 13, also
  // gives an empty result.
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
  // For example, "20240101" gives "20231231".
  return Format(L"%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
}
