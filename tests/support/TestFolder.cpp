/*
 * Backs tests with a private temporary folder and raw file access. Each CTestFolder builds its
 * name from the temporary path, the process id and a process-wide counter, so folders within one
 * run or across parallel runs do not clash; a leftover of the same name is removed before the
 * folder is created, and the destructor removes the whole tree. The file helpers read and write
 * bytes with no text conversion.
 */
#include "TestFolder.h"

#include <windows.h>
#include <atomic>
#include <fstream>

#include "util/FileCtrl.h"
#include "util/Text.h"

CTestFolder::CTestFolder() {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH + 1] = L"";
  GetTempPathW(MAX_PATH, temp);
  m_Path = Format(L"%lspelorin-test-%lu-%d\\", temp, GetCurrentProcessId(), counter++);
  g_file.RemoveFolderTree(m_Path);
  g_file.CreateFolder(m_Path);
}

CTestFolder::~CTestFolder() { g_file.RemoveFolderTree(m_Path); }

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  g_file.CreateFolder(g_file.GetParentFolder(path));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // An empty string skips WriteFile and leaves put at 0, which equals the size, so an empty file
  // counts as written.
  BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(file);
  return ok && put == bytes.size();
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

std::string Utf16Bytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

bool SetLocalWriteTime(const std::wstring& path, int year, int month, int day, int hour, int minute, int second) {
  // The third field is the day of week, left 0; the local time is turned into UTC through the
  // current time zone before becoming a file time.
  SYSTEMTIME local = {static_cast<WORD>(year),   static_cast<WORD>(month),  0, static_cast<WORD>(day),
                      static_cast<WORD>(hour),   static_cast<WORD>(minute), static_cast<WORD>(second), 0},
             utc;
  FILETIME time;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &time)) return false;
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool set = SetFileTime(file, nullptr, nullptr, &time) != FALSE;
  CloseHandle(file);
  return set;
}

std::wstring BuildFolder() {
  std::wstring bin = TrimRightChars(g_file.GetAppFolder(), L"\\");
  return bin.substr(0, bin.rfind(L'\\') + 1);
}
