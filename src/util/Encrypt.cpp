/*
 * Scrambles text by XOR-ing each UTF-8 byte with a mask built from the key and the byte's
 * position, then writing it as two hex digits. Because XOR undoes itself, Unscramble applies the
 * same masks.
 */
#include "util/Encrypt.h"

#include <windows.h>

#include "util/Text.h"

CEncrypt g_encrypt;

namespace {

const char kKey[] = "Pelorin.kvor";
const size_t kKeyLength = sizeof(kKey) - 1;

unsigned char Mask(size_t i) {
  // The position byte is (i*29+7) mod 256: 7 for byte 0 and 36 for byte 1. The key repeats every
  // kKeyLength bytes.
  return static_cast<unsigned char>(kKey[i % kKeyLength] ^ ((i * 29 + 7) & 0xFF));
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

}  // namespace

std::wstring CEncrypt::Scramble(const std::wstring& text) const {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::string bytes = ToBytes(text, CP_UTF8);
  std::wstring out;
  out.reserve(bytes.size() * 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]) ^ Mask(i);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::wstring CEncrypt::Unscramble(const std::wstring& text) const {
  if (text.size() % 2) return std::wstring();
  std::string bytes(text.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Hex digits of either case are read.
    int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::wstring();
    bytes[i] = static_cast<char>((hi << 4 | lo) ^ Mask(i));
  }
  // Bytes that are not valid UTF-8 give an empty result rather than a text with replacement
  // characters.
  if (!bytes.empty() &&
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) == 0)
    return std::wstring();
  return ToWide(bytes, CP_UTF8);
}

std::wstring Scramble(const std::wstring& text) { return g_encrypt.Scramble(text); }
std::wstring Unscramble(const std::wstring& text) { return g_encrypt.Unscramble(text); }
