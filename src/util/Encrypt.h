// CEncrypt: the scheme that keeps fixed texts (product texts, web and contact
// values, registry key paths) and parts of the EA reports scrambled. The EAs use
// the same scheme; docs/scrambling.md describes it for their authors.
#pragma once
#include <string>

class CEncrypt {
 public:
  // UTF-8 bytes, each XOR-ed with the key byte and a position byte, as upper-case hex.
  std::wstring Scramble(const std::wstring& text) const;
  // The reverse; empty for a text that is not an even run of hex digits or not UTF-8.
  std::wstring Unscramble(const std::wstring& text) const;
};

extern CEncrypt g_encrypt;

std::wstring Scramble(const std::wstring& text);
std::wstring Unscramble(const std::wstring& text);
