// CIniFile: one INI file through the platform's private-profile functions.
// CConfig: the program's settings file tcinst.cfg, section m_Section.
#pragma once
#include <string>

class CIniFile {
 public:
  explicit CIniFile(const std::wstring& path = std::wstring()) : m_Path(path) {}
  void SetPath(const std::wstring& path) { m_Path = path; }
  const std::wstring& Path() const { return m_Path; }
  // The value, whole however long; empty when the file, section or key is missing.
  std::wstring Read(const std::wstring& section, const std::wstring& key) const;
  // Writes the value with its line breaks removed; false when the platform refused.
  bool Write(const std::wstring& section, const std::wstring& key, const std::wstring& value) const;

 private:
  std::wstring m_Path;
};

class CConfig {
 public:
  // The settings file; without one, <product id>.cfg beside the program. A file
  // that does not exist yet gets its folder, and is started as UTF-16 so that
  // folder names in any language are kept.
  void SetPath(const std::wstring& path);
  std::wstring Path() const;
  // A key of section m_Section (names are upper-cased).
  std::wstring Read(const std::wstring& key) const;
  bool Write(const std::wstring& key, const std::wstring& value) const;

 private:
  void Prepare() const;
  std::wstring m_Path;
};

extern CConfig g_config;
