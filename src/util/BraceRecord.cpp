/*
 * Reads values out of loosely formed brace records. SetRecord keeps two copies of the record: its
 * own text, from which values are read, and a lower-cased one, in which keys are found. Positions
 * found in one copy are read in the other, so both copies must have the same length. A lookup
 * finds where the key's value starts, then cuts the value out according to its first character.
 */
#include "util/BraceRecord.h"

#include "util/Text.h"


namespace {

const size_t npos = std::wstring::npos;

// Line feeds are not listed here because SetRecord removed every one.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; }

// The bracket that closes the one at `open`, counting nested pairs; npos when none.
size_t MatchingClose(const std::wstring& text, size_t open, wchar_t opening, wchar_t closing) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == opening) ++depth;
    else if (text[i] == closing && --depth == 0) return i;
  }
  return npos;
}

// The next `quote` after `from` that no backslash escapes (an escaped backslash
// escapes nothing); npos when none.
size_t ClosingQuote(const std::wstring& text, size_t from, wchar_t quote) {
  for (size_t i = from; i < text.size(); ++i) {
    // A backslash steps over the character after it, so in "a\'b'" the escaped quote is passed and
    // the last quote is returned; the backslash stays in the value.
    if (text[i] == L'\\') ++i;
    else if (text[i] == quote) return i;
  }
  return npos;
}

}  // namespace

void CBraceRecord::SetRecord(const std::wstring& text) {
  std::wstring record = Trim(ReplaceAll(text, L"\n", L""));
  // Only one square bracket is stripped at each end, so "[{a:1}]" becomes "{a:1}"; a braceless
  // "a:1" gets its braces and also becomes "{a:1}".
  if (StartsWith(record, L"[")) record.erase(0, 1);
  if (EndsWith(record, L"]")) record.pop_back();
  if (!StartsWith(record, L"{")) record.insert(0, L"{");
  if (!EndsWith(record, L"}")) record += L'}';
  m_Record = record;
  m_Lower = ToLower(record);
}

size_t CBraceRecord::FindValueStart(const std::wstring& key, size_t from) const {
  const std::wstring forms[] = {L"\"" + key + L"\":", L"\"" + key + L"\" :", L"'" + key + L"':",
                                L"," + key + L":", L", " + key + L":"};
  // The quoted and comma forms come first, each searched over the rest of the record: the first
  // form that occurs anywhere wins, even when a later form occurs earlier.
  for (const auto& form : forms) {
    size_t pos = m_Lower.find(form, from);
    if (pos != npos) return pos + form.size();
  }
  // A bare key: followed by ":" after quotes and blanks, preceded by "{", a quote or ",".
  for (size_t pos = m_Lower.find(key, from); pos != npos; pos = m_Lower.find(key, pos + 1)) {
    size_t after = pos + key.size();
    while (after < m_Lower.size() && (IsBlank(m_Lower[after]) || m_Lower[after] == L'"' || m_Lower[after] == L'\''))
      ++after;
    if (after >= m_Lower.size() || m_Lower[after] != L':') continue;
    size_t before = pos;
    while (before > 0 && IsBlank(m_Lower[before - 1])) --before;
    if (before == 0) continue;
    wchar_t c = m_Lower[before - 1];
    if (c == L'{' || c == L'"' || c == L'\'' || c == L',') return after + 1;
  }
  return npos;
}

std::wstring CBraceRecord::ReadValue(size_t start) const {
  while (start < m_Record.size() && IsBlank(m_Record[start])) ++start;
  if (start >= m_Record.size()) return std::wstring();
  wchar_t first = m_Record[start];
  size_t end = npos;
  std::wstring value;
  // A quoted record such as '{a:1}' runs to the first "}" followed by the same quote; the value
  // keeps the braces and drops the quotes.
  if ((first == L'"' || first == L'\'') && start + 1 < m_Record.size() && m_Record[start + 1] == L'{') {
    end = m_Record.find(std::wstring(L"}") + first, start + 1);
    if (end != npos) value = m_Record.substr(start + 1, end + 1 - (start + 1));
  } else if (first == L'"' || first == L'\'') {
    end = ClosingQuote(m_Record, start + 1, first);
    if (end != npos) value = m_Record.substr(start + 1, end - start - 1);
  } else if (first == L'[' || first == L'{') {
    end = MatchingClose(m_Record, start, first, first == L'[' ? L']' : L'}');
    if (end != npos) value = m_Record.substr(start, end - start + 1);
  } else {
    // A bare value ends at the next "," or "}": in "{n: 42 }" it is " 42 ", trimmed to "42", and
    // null in any case comes back empty.
    end = m_Record.find_first_of(L",}", start);
    if (end != npos) {
      value = m_Record.substr(start, end - start);
      for (const wchar_t* gone : {L"\n", L"\r", L"\t", L"}"}) value = ReplaceAll(value, gone, L"");
      value = Trim(value);
      if (EqualsNoCase(value, L"null")) value.clear();
    }
  }
  // When no end is found, the value is the rest of the record short of its last character, the
  // closing brace that SetRecord ensured.
  if (end == npos) value = Trim(m_Record.substr(start, m_Record.size() - 1 - start));
  return value;
}

std::wstring CBraceRecord::GetRecordValue(const std::wstring& key) const {
  std::wstring lowerKey = ToLower(key);
  if (lowerKey.empty()) return L"NULL";
  // A dotted key is a path: each part is looked for after the previous part's ":".
  size_t start = 0;
  // Each part is searched for anywhere after the previous part's value start, not only inside that
  // value.
  for (const auto& part : SplitNonEmpty(lowerKey, L'.')) {
    start = FindValueStart(part, start);
    if (start == npos) return L"NULL";
  }
  return ReadValue(start);
}

std::wstring CBraceRecord::GetRecordText(const std::wstring& key) const {
  std::wstring value = GetRecordValue(key);
  // A quoted value that reads exactly "NULL" comes back empty as well.
  return value == L"NULL" ? std::wstring() : value;
}

long CBraceRecord::GetRecordInt(const std::wstring& key) const { return ToInt(GetRecordText(key)); }
