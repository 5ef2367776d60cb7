/*
 * Wide-string helpers built on the standard library and the Windows text functions:
 * search-and-replace, trimming, case mapping through the system, splitting into pieces or lines,
 * printf-style formatting, and conversion between code pages and UTF-16. The functions share no
 * state. ReplaceUntilGone builds on ReplaceAll, the trims on TrimLeftChars and TrimRightChars, and
 * EqualsNoCase and EraseAllNoCase on ToLower. SafeText is the single cleaning pass for outside
 * text before it is shown or stored.
 */
#include "util/Text.h"

#include <algorithm>

#include <cstdarg>
#include <cwchar>

namespace {
const wchar_t kWhite[] = L" \t\r\n\v\f";
}

std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
  // An empty `from` would be found at every position without advancing, so it is refused.
  if (from.empty()) return text;
  size_t pos = text.find(from);
  if (pos == std::wstring::npos) return text;
  // Built anew in one pass: replacing in place moves the tail for every hit.
  std::wstring out;
  out.reserve(text.size());
  size_t start = 0;
  // The search resumes after each hit, so text inside `to` is never matched: "aXbX" with "X"
  // replaced by "YY" gives "aYYbYY".
  for (; pos != std::wstring::npos; pos = text.find(from, start)) {
    out.append(text, start, pos - start).append(to);
    start = pos + from.size();
  }
  return out.append(text, start, std::wstring::npos);
}

std::wstring EraseAllNoCase(const std::wstring& text, const std::wstring& part) {
  // Lower-casing keeps every character in place, so positions found in the
  // lower-cased copy hold in the original.
  std::wstring lower = ToLower(text), key = ToLower(part), out;
  if (key.empty()) return text;
  size_t start = 0;
  for (size_t pos = lower.find(key); pos != std::wstring::npos; pos = lower.find(key, start)) {
    out.append(text, start, pos - start);
    start = pos + key.size();
  }
  return out.append(text, start, std::wstring::npos);
}

std::wstring ReplaceUntilGone(std::wstring text, const std::wstring& from, const std::wstring& to) {
  if (from.empty()) return text;
  if (to.find(from) != std::wstring::npos) return ReplaceAll(text, from, to);
  // A run of the repeated character shrinks to one piece in a single pass, so
  // a megabyte of doubled separators costs one pass, not one per halving.
  if (to.size() == 1 && from.find_first_not_of(to[0]) == std::wstring::npos) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      size_t run = 0;
      while (i + run < text.size() && text[i + run] == to[0]) ++run;
      if (run == 0) {
        out += text[i++];
        continue;
      }
      // A run at least as long as `from` collapses to one `to`; a shorter run holds no `from` and
      // is copied as it is. With "//" to "/", "a///b" gives "a/b".
      out.append(run >= from.size() ? 1 : run, to[0]);
      i += run;
    }
    return out;
  }
  while (text.find(from) != std::wstring::npos) text = ReplaceAll(text, from, to);
  return text;
}

std::wstring TrimLeftChars(const std::wstring& text, const wchar_t* chars) {
  size_t first = text.find_first_not_of(chars);
  return first == std::wstring::npos ? std::wstring() : text.substr(first);
}

std::wstring TrimRightChars(const std::wstring& text, const wchar_t* chars) {
  size_t last = text.find_last_not_of(chars);
  return last == std::wstring::npos ? std::wstring() : text.substr(0, last + 1);
}

std::wstring TrimLeft(const std::wstring& text) { return TrimLeftChars(text, kWhite); }
std::wstring TrimRight(const std::wstring& text) { return TrimRightChars(text, kWhite); }
std::wstring Trim(const std::wstring& text) { return TrimLeft(TrimRight(text)); }

std::wstring ToLower(std::wstring text) {
  // Converted in place by the system; an empty text makes no call.
  if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

std::wstring ToUpperText(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  // Lower-casing keeps the length, so texts of different lengths can never match and are rejected
  // without converting.
  return a.size() == b.size() && ToLower(a) == ToLower(b);
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool Contains(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t sep) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  for (;;) {
    size_t pos = text.find(sep, start);
    // A trailing separator leaves a last empty piece: "a," gives "a" and "".
    pieces.push_back(text.substr(start, pos == std::wstring::npos ? std::wstring::npos : pos - start));
    if (pos == std::wstring::npos) break;
    start = pos + 1;
  }
  return pieces;
}

std::vector<std::wstring> SplitNonEmpty(const std::wstring& text, wchar_t sep) {
  std::vector<std::wstring> pieces;
  for (auto& piece : Split(text, sep))
    if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

std::vector<TextLine> SplitLines(const std::wstring& text) {
  std::vector<TextLine> lines;
  size_t start = 0;
  for (;;) {
    size_t stop = text.find_first_of(L"\r\n", start);
    if (stop == std::wstring::npos) {
      lines.push_back({start, text.size(), text.size()});
      return lines;
    }
    // A CR directly followed by LF is one line end. "a\r\nb" gives {0,1,3} and {3,4,4}, and "a\n"
    // ends with an empty line {2,2,2}.
    size_t next = stop + (text[stop] == L'\r' && stop + 1 < text.size() && text[stop + 1] == L'\n' ? 2 : 1);
    lines.push_back({start, stop, next});
    start = next;
  }
}

std::wstring Format(const wchar_t* format, ...) {
  std::wstring out(256, L'\0');
  // Starts at 256 characters and doubles after each failure, reaching 256 × 2^15 = 8,388,608 on
  // the sixteenth try; past that the result is empty.
  for (int attempt = 0; attempt < 16; ++attempt) {
    va_list args;
    // Restarted for each try, because one vswprintf call uses up a va_list.
    va_start(args, format);
    int n = vswprintf(&out[0], out.size(), format, args);
    va_end(args);
    if (n >= 0 && static_cast<size_t>(n) < out.size()) {
      out.resize(n);
      return out;
    }
    out.assign(out.size() * 2, L'\0');
  }
  return std::wstring();
}

long ToInt(const std::wstring& text) { return wcstol(text.c_str(), nullptr, 10); }

std::wstring ToWide(const char* bytes, size_t count, UINT codePage) {
  if (count == 0) return std::wstring();
  // Convert in pieces that fit an int; a piece never ends inside a character
  // because each piece is cut after a whole line or at the very end.
  std::wstring out;
  size_t done = 0;
  // Pieces of 64 MiB keep each count inside the int the API takes.
  const size_t kPiece = 64u << 20;
  while (done < count) {
    size_t len = count - done;
    if (len > kPiece) {
      len = kPiece;
      while (len > 1 && bytes[done + len - 1] != '\n') --len;
      if (len <= 1) len = kPiece;
    }
    // The first call measures and the second fills; a piece that converts to nothing adds nothing.
    int n = MultiByteToWideChar(codePage, 0, bytes + done, static_cast<int>(len), nullptr, 0);
    if (n > 0) {
      size_t at = out.size();
      out.resize(at + n);
      MultiByteToWideChar(codePage, 0, bytes + done, static_cast<int>(len), &out[at], n);
    }
    done += len;
  }
  return out;
}

std::wstring ToWide(const std::string& bytes, UINT codePage) {
  return ToWide(bytes.data(), bytes.size(), codePage);
}

std::string ToBytes(const std::wstring& text, UINT codePage) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(n, '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

std::wstring SafeText(const std::wstring& text, size_t maxChars) {
  std::wstring safe;
  // Reserves no more than the result can reach: the text's length, or the limit plus the ellipsis.
  safe.reserve(std::min(text.size(), maxChars + 1));
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    // A pair is a high half directly followed by a low one; it counts two toward the limit and is
    // copied whole.
    bool pair = high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    bool reorders = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
                    c == 0x061C;
    // Dropped before the length check, so these characters never count toward maxChars.
    if (reorders) continue;
    if (safe.size() + (pair ? 2 : 1) > maxChars) {
      // Room for the ellipsis, without cutting a pair in two.
      while (!safe.empty() && safe.size() + 1 > maxChars) safe.pop_back();
      // A high half left at the end would lose its low half, so it goes too.
      if (!safe.empty() && safe.back() >= 0xD800 && safe.back() <= 0xDBFF) safe.pop_back();
      if (maxChars > 0) safe += L'\x2026';
      return safe;
    }
    if (pair) {
      safe += c;
      safe += text[++i];
    } else if (high || low) {
      safe += L'\xFFFD';
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      safe += L' ';
    } else {
      safe += c;
    }
  }
  return safe;
}

bool IsDigits(const std::wstring& text) {
  return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}
