/*
 * Thin wrappers over the registry API that turn every failure into an empty string, an empty
 * optional, false or a shorter list. Keys opened here are held in CScopedKey and closed on return;
 * ReadRegDword and the two listers work on a key the caller opened and still owns.
 */
#include "util/RegCtrl.h"

#include "util/ScopedWin.h"

CRegCtrl g_reg;

namespace {

std::wstring ReadString(HKEY root, const std::wstring& keyPath, const std::wstring& name, REGSAM view) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ | view, &raw) != ERROR_SUCCESS) return std::wstring();
  CScopedKey key(raw);
  // 2048 bytes: 1023 characters and a terminating zero that the value may lack.
  wchar_t buffer[1025] = {};
  // The 2048 bytes are two short of the buffer, so its last element always stays zero. On return
  // `bytes` holds the stored size, which bounds the string together with the first zero: a 10-byte
  // value without a terminator yields 5 characters.
  DWORD type = 0, bytes = 2048;
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
      ERROR_SUCCESS)
    return std::wstring();
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::wstring();
  return std::wstring(buffer, wcsnlen(buffer, bytes / sizeof(wchar_t)));
}

}  // namespace

std::wstring CRegCtrl::ReadRegString(HKEY root, const std::wstring& keyPath, const std::wstring& name) const {
  return ReadString(root, keyPath, name, 0);
}

std::wstring CRegCtrl::ReadRegString32(HKEY root, const std::wstring& keyPath, const std::wstring& name) const {
  return ReadString(root, keyPath, name, KEY_WOW64_32KEY);
}

std::optional<DWORD> CRegCtrl::ReadRegDword(HKEY key, const std::wstring& name) const {
  DWORD value = 0, type = 0, bytes = sizeof(value);
  // Rejects values of another type and values whose stored size is not exactly four bytes.
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof(value))
    return std::nullopt;
  return value;
}

bool CRegCtrl::WriteRegString(const std::wstring& keyPath, const std::wstring& name, const std::wstring& text) const {
  HKEY raw = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &raw, nullptr) !=
      ERROR_SUCCESS)
    return false;
  CScopedKey key(raw);
  // Stored with its terminating zero, so that every reader finds the end (the
  // system adds it anyway to a string whose next character is a zero).
  DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
         ERROR_SUCCESS;
}

std::vector<std::wstring> CRegCtrl::ListRegValueNames(HKEY key) const {
  std::vector<std::wstring> names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[1024];
    // `chars` goes in as the buffer's size with the zero included, and comes back as the name's
    // length without it.
    DWORD chars = ARRAYSIZE(name);
    LONG rc = RegEnumValueW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) continue;  // longer than we read: passed over
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, chars);
  }
  return names;
}

std::vector<std::wstring> CRegCtrl::ListRegSubkeys(HKEY key, size_t limit) const {
  std::vector<std::wstring> names;
  // Stops at `limit` names, or at the first error other than ERROR_MORE_DATA, such as
  // ERROR_NO_MORE_ITEMS past the last subkey.
  for (DWORD index = 0; names.size() < limit; ++index) {
    wchar_t name[256];  // the longest key name the registry allows is 255 characters
    DWORD chars = ARRAYSIZE(name);
    LONG rc = RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, chars);
  }
  return names;
}
