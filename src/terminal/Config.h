// CIniFile: one INI file through the platform's private-profile functions.
// CConfig: the program's settings file tcinst.cfg, section m_Section.
#pragma once
#include <string>
#include <utility>
#include <vector>

// An INI text file read and edited by the program itself: keys and sections match
// in any case, values are trimmed and lose one pair of surrounding quotes (as the
// platform's profile functions read them). An edit changes only the line of its
// key (or adds one) and replaces the file as a whole, written beside it first.
class CIniFile {
 public:
  using Values = std::vector<std::pair<std::wstring, std::wstring>>;

  explicit CIniFile(const std::wstring& path = std::wstring()) : m_Path(path) {}
  void SetPath(const std::wstring& path) { m_Path = path; }
  const std::wstring& Path() const { return m_Path; }
  // The value, whole however long; empty when the file, section or key is missing.
  std::wstring Read(const std::wstring& section, const std::wstring& key) const;
  // Writes the value with its line breaks removed. False, the file unchanged and the
  // last error set, when it cannot be read whole, is no INI text (ERROR_BAD_FORMAT),
  // or cannot be written.
  bool Write(const std::wstring& section, const std::wstring& key, const std::wstring& value) const;
  // Several keys of one section in one edit of the file; the same contract.
  bool Write(const std::wstring& section, const Values& values) const;

 private:
  std::wstring m_Path;
};

// The value of `key` in `section` of an INI text, as CIniFile::Read gives it.
std::wstring GetIniValue(const std::wstring& text, const std::wstring& section, const std::wstring& key);
// Every line is blank, a [section], a comment or a key=value: a file the program may edit.
bool IsIniText(const std::wstring& text);
// The text with `key` of `section` set to `value`: the key's line changed in place,
// else a line added at the end of the section, else the section added at the end.
std::wstring SetIniValue(const std::wstring& text, const std::wstring& section, const std::wstring& key,
                         const std::wstring& value);

class CConfig {
 public:
  // The settings file; without one, <product id>.cfg beside the program. A file
  // that does not exist yet gets its folder, and is started as UTF-16 so that
  // folder names in any language are kept.
  void SetPath(const std::wstring& path);
  std::wstring Path() const;
  // Whether SetPath chose the file (else Path is a default beside the program).
  bool IsChosen() const { return !m_Path.empty(); }
  // A key of section m_Section (names are upper-cased).
  std::wstring Read(const std::wstring& key) const;
  bool Write(const std::wstring& key, const std::wstring& value) const;

 private:
  void Prepare() const;
  std::wstring m_Path;
};

extern CConfig g_config;

// Where the journals of jobs on the terminals of the list kept at `listPath` go:
// a folder of the user's local application data, of that list alone.
std::wstring JournalFolderOf(const std::wstring& listPath);
