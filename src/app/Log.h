// g_log: the program's log of what it did to the user's terminals
// ("installer.log" in the data folder), one time-stamped line per event.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

class CLogger {
 public:
  static const uint64_t kSizeCheckMs = 300000;   // at most one size check per five minutes
  static const uint64_t kMaxLogBytes = 2048000;  // a larger log is started afresh

  // Always writes. A message of nothing but line breaks writes nothing; a failed
  // append shows nothing, and sets m_bFailed (for the command line to say once).
  void Write(const std::wstring& message);
  // Writes only while m_bLogEnabled (which a program file named "..._log.exe" turns on).
  void WriteConditional(const std::wstring& message);
  // The file the log goes to, resolved on the first write; empty without a data folder.
  std::wstring ResolvePath();

  std::wstring m_LogPath;
  uint64_t m_LastSizeCheck = 0;
  HWND m_OwnerWnd = nullptr;
  bool m_bLogEnabled = true;
  bool m_bLogScrambled = false;
  bool m_bFailed = false;
  std::wstring m_LogName;
  std::wstring m_LogSubDir;

 private:
  void CheckSize();
};

extern CLogger g_log;
