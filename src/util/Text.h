// Text helpers used everywhere: replace, trim, case, split, format, code pages.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// Replaces every occurrence of `from` (left to right, not re-scanning the
// replacement); an empty `from` leaves the text unchanged.
std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to);
// Removes every occurrence of `part`, found without regard to case; the rest keeps its case.
std::wstring EraseAllNoCase(const std::wstring& text, const std::wstring& part);
// Replaces `from` by `to` again and again until no `from` is left. Stops after one
// pass when `to` contains `from` (that would never end).
std::wstring ReplaceUntilGone(std::wstring text, const std::wstring& from, const std::wstring& to);

// White space: blank, tab, CR, LF, VT, FF.
// True for a non-empty text of the digits 0-9 only.
bool IsDigits(const std::wstring& text);
std::wstring Trim(const std::wstring& text);
std::wstring TrimLeft(const std::wstring& text);
std::wstring TrimRight(const std::wstring& text);
// Removes any of `chars` from the end.
std::wstring TrimRightChars(const std::wstring& text, const wchar_t* chars);
// Text from outside (another program's report, a journal line, a name read from a
// file) made fit to show, store, log, print and write as JSON: the one cleaning
// every such text gets. Valid UTF-16 (a lone surrogate becomes U+FFFD), on one line
// (C0 and C1 controls, line and paragraph separators become blanks), without the
// controls that reorder what is shown (U+202A..U+202E, U+2066..U+2069, U+200E/F,
// U+061C), and at most `maxChars` long (cut with "…", never inside a pair).
std::wstring SafeText(const std::wstring& text, size_t maxChars = 2048);
// Removes any of `chars` from the start.
std::wstring TrimLeftChars(const std::wstring& text, const wchar_t* chars);

// Lower case as the system does it (CharLowerBuffW), not towlower.
std::wstring ToLower(std::wstring text);
// Upper case as the system does it (CharUpperBuffW).
std::wstring ToUpperText(std::wstring text);
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);

bool StartsWith(const std::wstring& text, const std::wstring& prefix);
bool EndsWith(const std::wstring& text, const std::wstring& suffix);
bool Contains(const std::wstring& text, const std::wstring& part);

// Splits at `sep`; empty pieces are kept ("a,,b" gives three pieces, "" gives one).
std::vector<std::wstring> Split(const std::wstring& text, wchar_t sep);
// Splits at `sep` and drops empty pieces.
std::vector<std::wstring> SplitNonEmpty(const std::wstring& text, wchar_t sep);

// One line of a text: [m_Start, m_End) without its line end; the next line starts at m_Next.
struct TextLine {
  size_t m_Start, m_End, m_Next;
};
// The text's lines, split at "\r\n", "\n" or a lone "\r"; at least one (the empty text has one empty line).
std::vector<TextLine> SplitLines(const std::wstring& text);

// printf-style formatting; use %ls for wide strings (the same on MSVC and mingw).
std::wstring Format(const wchar_t* format, ...);

// Leading decimal integer as the C library reads it (blanks, sign, digits); 0 without digits.
long ToInt(const std::wstring& text);

// Code-page conversions. Invalid input bytes become U+FFFD; characters a code
// page cannot hold become its default character. Never fail on any input.
std::wstring ToWide(const char* bytes, size_t count, UINT codePage);
std::wstring ToWide(const std::string& bytes, UINT codePage);
std::string ToBytes(const std::wstring& text, UINT codePage);
