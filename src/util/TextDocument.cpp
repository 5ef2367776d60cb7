/*
 * Keeps a loaded file's bytes next to their decoded text, with a table giving each line's place in
 * both, so a new text can be written with unchanged lines copied byte for byte. Load or Parse must
 * come first, and Parse resets every field so nothing from an earlier file survives. Render
 * compares the new text's lines with that table and encodes only what differs. Save calls Render
 * and hands the result and the original bytes to g_file.
 */
#include "util/TextDocument.h"

#include <cstring>
#include <utility>

#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// Where the line that starts at `start` ends (its content) and how long its line
// end is: "\r\n", "\n" or a lone "\r"; 0 for the last line without one.
template <typename Unit>
size_t LineEnd(const Unit* units, size_t count, size_t start, size_t& endLength) {
  size_t i = start;
  while (i < count && units[i] != '\n' && units[i] != '\r') ++i;
  // Example: "a\r\nb" from 0 stops at 1 with an end length of 2; the units compare with '\n' and
  // '\r' whether they are bytes or UTF-16 units.
  endLength = i == count ? 0 : (units[i] == '\r' && i + 1 < count && units[i + 1] == '\n') ? 2 : 1;
  return i;
}

}  // namespace

bool CTextDocument::Load(const std::wstring& path, size_t maxBytes, UINT codePage) {
  *this = CTextDocument();
  m_Path = path;
  std::string bytes;
  if (!g_file.ReadBinaryFile(path, bytes, maxBytes)) return false;
  Parse(path, std::move(bytes), codePage);
  return true;
}

void CTextDocument::Parse(const std::wstring& path, std::string bytes, UINT codePage) {
  *this = CTextDocument();
  m_Path = path;
  m_Bytes = std::move(bytes);
  m_bLoaded = true;
  m_Encoding = DetectEncoding(m_Bytes, codePage, m_Mark);
  const char* body = m_Bytes.data() + m_Mark;
  size_t count = m_Bytes.size() - m_Mark;
  bool wide = m_Encoding.m_Coding == kCodingUtf16;
  // A UTF-16 body of 7 bytes gives 3 units and a tail of 1.
  size_t unit = wide ? 2 : 1, units = count / unit;
  m_Tail = count % unit;
  // UTF-16 is decoded once and split by units; other encodings are split on their bytes and each
  // line is decoded alone, so m_Char follows m_Text exactly.
  std::wstring wideBody = wide ? DecodeText(body, count, m_Encoding) : std::wstring();
  size_t ends[3] = {0, 0, 0};  // "\r\n", "\n", "\r"
  for (size_t start = 0;;) {
    size_t endLength = 0;
    size_t stop = wide ? LineEnd(wideBody.data(), units, start, endLength) : LineEnd(body, units, start, endLength);
    Line line;
    // Byte offsets include the mark, so they index m_Bytes directly.
    line.m_Byte = m_Mark + start * unit;
    line.m_Bytes = (stop - start) * unit;
    line.m_EndBytes = endLength * unit;
    line.m_Char = m_Text.size();
    m_Text += wide ? wideBody.substr(start, stop - start) : DecodeText(body + start, stop - start, m_Encoding);
    line.m_Chars = m_Text.size() - line.m_Char;
    line.m_EndChars = endLength;
    if (endLength) m_Text += endLength == 2 ? L"\r\n" : wide ? std::wstring(1, wideBody[stop]) : std::wstring(1, body[stop]);
    if (endLength) ++ends[endLength == 2 ? 0 : m_Text.back() == L'\n' ? 1 : 2];
    m_Lines.push_back(line);
    // Only the last line has no end, so a file ending in a line end gets a final empty line.
    if (!endLength) break;
    start = stop + endLength;
  }
  // Ties favour "\r\n", and a file with no line ends gets it too: 3 CRLF and 3 LF keep "\r\n".
  const wchar_t* common = ends[1] > ends[0] && ends[1] >= ends[2] ? L"\n" : ends[2] > ends[0] ? L"\r" : L"\r\n";
  EncodeExactly(common, m_Encoding, m_LineEnd);
}

bool CTextDocument::RoundTrips(const Line& line) const {
  // UTF-16 lines are raw copies of their units, so they always come back the same.
  if (m_Encoding.m_Coding == kCodingUtf16) return true;
  std::string bytes;
  // The line's index comes from its address, so `line` must be an element of m_Lines.
  return EncodeExactly(LineText(&line - m_Lines.data()), m_Encoding, bytes) &&
         bytes.compare(0, std::string::npos, m_Bytes, line.m_Byte, line.m_Bytes) == 0;
}

bool CTextDocument::Render(const std::wstring& text, std::string& out) const {
  // The new text's lines, split by the same rule as the file's.
  struct NewLine {
    size_t m_Char, m_Chars;
    bool m_bEnd;
  };
  std::vector<NewLine> lines;
  for (size_t start = 0;;) {
    size_t endLength = 0, stop = LineEnd(text.data(), text.size(), start, endLength);
    lines.push_back({start, stop - start, endLength > 0});
    if (!endLength) break;
    start = stop + endLength;
  }
  // The lines to write, each its content bytes and its line end bytes.
  std::vector<std::pair<std::string, std::string>> pieces;
  auto same = [&](size_t i, size_t j) {
    const Line& o = m_Lines[i];
    return o.m_Chars == lines[j].m_Chars && m_Text.compare(o.m_Char, o.m_Chars, text, lines[j].m_Char, o.m_Chars) == 0;
  };
  auto lineEnd = [&](size_t j, const Line* old) {
    if (!lines[j].m_bEnd) return std::string();
    // A line with an end reuses the end bytes of the old line it replaces, otherwise the file's
    // common end; a last line without an end gets none.
    return old && old->m_EndBytes ? m_Bytes.substr(old->m_Byte + old->m_Bytes, old->m_EndBytes) : m_LineEnd;
  };
  auto keep = [&](size_t i, size_t j) {
    const Line& old = m_Lines[i];
    pieces.emplace_back(m_Bytes.substr(old.m_Byte, old.m_Bytes), lineEnd(j, &old));
  };
  auto put = [&](size_t j, const Line* old) {
    std::string bytes;
    if (!EncodeExactly(text.substr(lines[j].m_Char, lines[j].m_Chars), m_Encoding, bytes)) return false;
    pieces.emplace_back(bytes, lineEnd(j, old));
    return true;
  };
  size_t i = 0, j = 0;
  // One line of look-ahead: old [A,B,C] against new [A,C] keeps A, skips B because C matches next,
  // then keeps C.
  while (i < m_Lines.size() && j < lines.size()) {
    if (same(i, j)) {
      keep(i++, j++);
    } else if (i + 1 < m_Lines.size() && same(i + 1, j)) {
      ++i;  // a line taken out
    } else if (j + 1 < lines.size() && same(i, j + 1)) {
      if (!put(j++, nullptr)) return false;  // a line put in
    } else {
      // A changed line: only what decodes back to the same bytes is ours to rewrite.
      if (!RoundTrips(m_Lines[i]) || !put(j++, &m_Lines[i])) return false;
      ++i;
    }
  }
  // Old lines left over when the new text ends are dropped; new lines left over are appended.
  for (; j < lines.size(); ++j)
    if (!put(j, nullptr)) return false;

  std::string cr, lf;
  EncodeExactly(L"\r", m_Encoding, cr);
  EncodeExactly(L"\n", m_Encoding, lf);
  // An empty file gets the mark its encoding calls for; otherwise the original mark bytes are
  // copied.
  out = m_Bytes.empty() ? m_Encoding.MarkBytes() : m_Bytes.substr(0, m_Mark);
  for (size_t k = 0; k < pieces.size(); ++k) {
    out += pieces[k].first;
    out += pieces[k].second;
    // A lone CR before an empty line that ends in LF would join the two lines into one.
    bool joins = k + 1 < pieces.size() && pieces[k + 1].first.empty() &&
                 pieces[k + 1].second.compare(0, lf.size(), lf) == 0;
    // Example: "x" ended by CR, then an empty line ended by LF, is written "x\r\n\n", keeping two
    // lines.
    if (pieces[k].second == cr && joins) out += lf;
  }
  out.append(m_Bytes, m_Bytes.size() - m_Tail, m_Tail);
  return true;
}

bool CTextDocument::Save(const std::wstring& text) const {
  if (!m_bLoaded) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  if (text == m_Text) return true;
  std::string bytes;
  if (!Render(text, bytes)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  // The bytes read at load go along as `current` for the replacing write.
  return g_file.WriteBinaryFile(m_Path, bytes, &m_Bytes);
}
