// CTextDocument: a text file of the user's (a chart, order.wnd, an INI file) edited
// so that only the lines the program changes differ. The encoding, byte-order mark,
// line ends and every other byte stay as they were.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "util/TextCodec.h"

class CTextDocument {
 public:
  // Files read for their text are at most this large; larger ones are refused.
  static const size_t kMaxBytes = 512u << 20;

  // Reads the whole file. False, and an empty document, when nothing readable stands
  // there, it is larger than `maxBytes`, or it could not be read to its end.
  bool Load(const std::wstring& path, size_t maxBytes = kMaxBytes, UINT codePage = CP_ACP);
  // Takes `bytes` as the contents of the file at `path` (which is not read).
  void Parse(const std::wstring& path, std::string bytes, UINT codePage = CP_ACP);
  const std::wstring& Path() const { return m_Path; }
  const std::wstring& Text() const { return m_Text; }
  const TextEncoding& Encoding() const { return m_Encoding; }
  // Holds NUL characters: no text file; the program never edits it.
  bool IsBinary() const { return m_Text.find(L'\0') != std::wstring::npos; }

  // The bytes of the file with `text` in place of its text: lines equal to the
  // file's keep their bytes; changed and added lines are written in the file's
  // encoding with its line ends. False when a changed line cannot be written
  // exactly (a character the encoding lacks, or bytes of the old line that do not
  // decode and encode back to themselves).
  bool Render(const std::wstring& text, std::string& bytes) const;
  // Render, written beside the file and then moved over it. False, the file
  // unchanged and the last error set, when anything fails or the file was never
  // loaded whole; true at once when the text is unchanged.
  bool Save(const std::wstring& text) const;

 private:
  struct Line {
    size_t m_Byte, m_Bytes, m_EndBytes;  // content and line end in the file's bytes
    size_t m_Char, m_Chars, m_EndChars;  // the same in m_Text
  };
  std::wstring LineText(size_t index) const { return m_Text.substr(m_Lines[index].m_Char, m_Lines[index].m_Chars); }
  bool RoundTrips(const Line& line) const;

  std::wstring m_Path;
  bool m_bLoaded = false;
  std::string m_Bytes;
  std::wstring m_Text;
  TextEncoding m_Encoding;
  size_t m_Mark = 0;
  size_t m_Tail = 0;  // bytes after the last whole character (an odd byte of UTF-16)
  std::vector<Line> m_Lines;
  std::string m_LineEnd = "\r\n";  // the file's most common line end, in its encoding
};
