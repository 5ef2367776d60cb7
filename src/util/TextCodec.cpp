/*
 * Chooses a text encoding from a byte-order mark, from a writer's name, or from a check that
 * unmarked bytes are valid UTF-8, and converts between bytes and wide text. The TextEncoding that
 * DetectEncoding returns is what DecodeText and EncodeExactly take. EncodeExactly decodes its own
 * output again and succeeds only when that gives back the same text.
 */
#include "util/TextCodec.h"

#include <cstring>

#include "util/Text.h"

namespace {

bool IsAscii(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  return true;
}

}  // namespace

std::wstring TextEncoding::Name() const {
  if (m_Coding == kCodingUtf16) return L"unicode";
  return m_Coding == kCodingUtf8 ? L"utf-8" : L"";
}

std::string TextEncoding::MarkBytes() const {
  if (!m_bMark) return std::string();
  if (m_Coding == kCodingUtf16) return "\xFF\xFE";
  return m_Coding == kCodingUtf8 ? "\xEF\xBB\xBF" : "";
}

TextEncoding EncodingByName(const std::wstring& name) {
  std::wstring lower = ToLower(name);
  TextEncoding encoding;
  if (lower == L"unicode") encoding.m_Coding = kCodingUtf16;
  else if (Contains(lower, L"utf")) encoding.m_Coding = kCodingUtf8;
  encoding.m_bMark = encoding.m_Coding != kCodingAnsi;
  return encoding;
}

TextEncoding DetectEncoding(const std::string& bytes, UINT codePage, size_t& markLength) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  TextEncoding encoding;
  encoding.m_CodePage = codePage;
  markLength = 0;
  if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    encoding.m_Coding = kCodingUtf16;
    markLength = 2;
  } else if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    encoding.m_Coding = kCodingUtf8;
    markLength = 3;
  }
  encoding.m_bMark = markLength > 0;
  if (codePage == kCodePageAnsiOrUtf8) {
    // The pseudo code page is never passed on; files read as ANSI use CP_ACP.
    encoding.m_CodePage = CP_ACP;
    // UTF-8 is chosen only when there is no mark, some byte is above 0x7F, and a strict conversion
    // (MB_ERR_INVALID_CHARS) accepts every byte. For example, C3 A9 reads as UTF-8, while a lone
    // E9 stays ANSI.
    if (!markLength && !IsAscii(bytes.data(), bytes.size()) &&
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) > 0)
      encoding.m_Coding = kCodingUtf8;
  }
  return encoding;
}

std::wstring DecodeText(const char* bytes, size_t count, const TextEncoding& encoding) {
  if (encoding.m_Coding == kCodingUtf16) {
    // An odd last byte is left out; the units are copied as they lie, little-endian as on Windows.
    std::wstring text(count / 2, L'\0');
    if (!text.empty()) memcpy(&text[0], bytes, text.size() * 2);
    return text;
  }
  // Plain ASCII widens one byte to one character with no system call.
  if (IsAscii(bytes, count)) return std::wstring(bytes, bytes + count);
  return ToWide(bytes, count, encoding.m_Coding == kCodingUtf8 ? CP_UTF8 : encoding.m_CodePage);
}

bool EncodeExactly(const std::wstring& text, const TextEncoding& encoding, std::string& bytes) {
  bytes.clear();
  if (text.empty()) return true;
  if (encoding.m_Coding == kCodingUtf16) {
    bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return true;
  }
  bool utf8 = encoding.m_Coding == kCodingUtf8;
  UINT codePage = utf8 ? CP_UTF8 : encoding.m_CodePage;
  DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  // For CP_UTF8 the API requires a null used-default pointer, so there the check comes from
  // WC_ERR_INVALID_CHARS making the call fail instead.
  BOOL* lost = utf8 ? nullptr : &usedDefault;
  int n = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, lost);
  if (n <= 0 || usedDefault) return false;
  bytes.resize(n);
  WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), &bytes[0], n, nullptr, lost);
  // A code page may still map a character to another one; only an exact way back counts.
  return !usedDefault && DecodeText(bytes.data(), bytes.size(), encoding) == text;
}
