#include "terminal/Config.h"

#include <windows.h>

#include "app/AppInfo.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

CConfig g_config;

std::wstring CIniFile::Read(const std::wstring& section, const std::wstring& key) const {
  if (m_Path.empty()) return std::wstring();
  // A long terminal list must come back whole: grow the buffer until it fits.
  std::wstring value(131071, L'\0');
  for (;;) {
    DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", &value[0], static_cast<DWORD>(value.size()),
                                       m_Path.c_str());
    if (n + 1 < value.size() || value.size() >= (64u << 20)) {
      value.resize(n);
      return value;
    }
    value.assign(value.size() * 4, L'\0');
  }
}

bool CIniFile::Write(const std::wstring& section, const std::wstring& key, const std::wstring& value) const {
  if (m_Path.empty()) return false;
  std::wstring clean = ReplaceAll(ReplaceAll(value, L"\r", L""), L"\n", L"");
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), clean.c_str(), m_Path.c_str()) != FALSE;
}

void CConfig::SetPath(const std::wstring& path) {
  m_Path = path;
  if (!m_Path.empty()) Prepare();
}

std::wstring CConfig::Path() const {
  return m_Path.empty() ? g_file.GetAppFolder() + AppInfo.m_ProductID + L".cfg" : m_Path;
}

void CConfig::Prepare() const {
  std::wstring path = Path();
  if (g_file.GetPathType(path) != kPathNone) return;
  g_file.CreateFolder(g_file.GetParentFolder(path));
  g_file.WriteTextFile(path, L"", true, L"unicode");
}

std::wstring CConfig::Read(const std::wstring& key) const {
  return CIniFile(Path()).Read(ToUpperText(AppInfo.m_Section), ToUpperText(key));
}

bool CConfig::Write(const std::wstring& key, const std::wstring& value) const {
  Prepare();
  return CIniFile(Path()).Write(ToUpperText(AppInfo.m_Section), ToUpperText(key), value);
}
