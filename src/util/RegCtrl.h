// CRegCtrl: plain registry access. Stateless; one global instance, g_reg.
#pragma once
#include <windows.h>
#include <optional>
#include <string>
#include <vector>

class CRegCtrl {
 public:
  virtual ~CRegCtrl() = default;
  // A string value (REG_SZ or REG_EXPAND_SZ, unexpanded); empty when the key or
  // value is missing, is no string, or is longer than 1023 characters.
  std::wstring ReadRegString(HKEY root, const std::wstring& keyPath, const std::wstring& name) const;
  // The same in the 32-bit view of the registry (WOW6432Node), where 32-bit installers write.
  std::wstring ReadRegString32(HKEY root, const std::wstring& keyPath, const std::wstring& name) const;
  // A 32-bit number from an open key; nothing when the value is missing or no number.
  std::optional<DWORD> ReadRegDword(HKEY key, const std::wstring& name) const;
  // Writes a REG_SZ value under HKEY_CURRENT_USER, creating the key; false on failure.
  bool WriteRegString(const std::wstring& keyPath, const std::wstring& name, const std::wstring& text) const;
  // All value names of an open key in enumeration order (names up to 1023 characters).
  std::vector<std::wstring> ListRegValueNames(HKEY key) const;
  // The names of an open key's subkeys in enumeration order, at most `limit` of them.
  std::vector<std::wstring> ListRegSubkeys(HKEY key, size_t limit = 4096) const;
};

extern CRegCtrl g_reg;
