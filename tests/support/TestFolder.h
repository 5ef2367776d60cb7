// Helpers for tests: a temporary folder per test, and raw file bytes.
#pragma once
#include <string>

// A fresh folder under the Wine prefix's temporary folder, removed with its
// contents when the object goes.
class CTestFolder {
 public:
  CTestFolder();
  ~CTestFolder();
  CTestFolder(const CTestFolder&) = delete;
  CTestFolder& operator=(const CTestFolder&) = delete;
  // The folder, with a trailing backslash.
  const std::wstring& Path() const { return m_Path; }
  // Path() + relative.
  std::wstring operator/(const std::wstring& relative) const { return m_Path + relative; }

 private:
  std::wstring m_Path;
};

// Writes bytes to a file, creating its folder; false on failure.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// The whole file as bytes; empty when it cannot be read.
std::string ReadBytes(const std::wstring& path);
// Sets a file's last write time to a local date and time; false when it cannot.
bool SetLocalWriteTime(const std::wstring& path, int year, int month, int day, int hour, int minute, int second);
// The build folder (the test programs' folder is its "bin"), with a trailing backslash;
// the earlier release's sample set lies in its "sample-set-old".
std::wstring BuildFolder();
// A string of raw bytes from a wide text's UTF-16LE units.
std::string Utf16Bytes(const std::wstring& text);
