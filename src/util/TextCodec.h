// Text encodings: which one a file's bytes announce, and text to and from bytes.
// Pure: no file is read or written here.
#pragma once
#include <windows.h>
#include <string>

enum TextCoding { kCodingAnsi = 0, kCodingUtf8 = 1, kCodingUtf16 = 2 };

struct TextEncoding {
  TextCoding m_Coding = kCodingAnsi;
  bool m_bMark = false;
  UINT m_CodePage = CP_ACP;  // for kCodingAnsi
  // The text writer's name for it: "unicode", "utf-8" or "" (ANSI).
  std::wstring Name() const;
  // The mark's bytes; empty without one.
  std::string MarkBytes() const;
};

// The encoding a writer name chooses ("unicode", any name holding "utf", else ANSI), with its mark.
TextEncoding EncodingByName(const std::wstring& name);
// A code page for files written by either kind of editor: UTF-8 when the bytes
// without a mark are UTF-8 (and not plain ASCII), else the ANSI code page.
const UINT kCodePageAnsiOrUtf8 = 0x10000;
// The encoding the file's bytes announce: FF FE is UTF-16LE and EF BB BF is UTF-8
// (the mark alone decides); without a mark, `codePage`. `markLength` gets the mark's size.
TextEncoding DetectEncoding(const std::string& bytes, UINT codePage, size_t& markLength);
// The text of bytes that follow the mark. An odd last byte of UTF-16 is no character.
std::wstring DecodeText(const char* bytes, size_t count, const TextEncoding& encoding);
// The bytes of `text` (no mark). False when a character cannot be written in the
// encoding exactly (the ANSI code page lacks it, or a lone surrogate in UTF-8).
bool EncodeExactly(const std::wstring& text, const TextEncoding& encoding, std::string& bytes);
