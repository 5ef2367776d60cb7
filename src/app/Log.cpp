#include "app/Log.h"

#include "app/AppInfo.h"
#include "util/DateTime.h"
#include "util/Encrypt.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/Text.h"

std::wstring CLogger::ResolvePath() {
  if (!m_LogPath.empty()) return m_LogPath;
  std::wstring folder = AppInfo.m_bLogInSubDir ? AppInfo.m_DataSubDir : AppInfo.m_DataDir;
  if (AppInfo.m_DataDir.empty()) return std::wstring();
  if (AppInfo.m_DataDirType == 0) m_LogName = g_file.GetFileName(g_file.GetAppPath());
  m_LogName = ReplaceAll(m_LogName, L".exe", L".log");
  if (folder.empty()) folder = g_file.GetAppFolder();
  g_file.CreateFolder(WithSlash(folder) + m_LogSubDir);
  m_LogPath = WithSlash(folder) + m_LogSubDir + m_LogName;
  // The log is UTF-8, so folder names in any language read back whole. A log an
  // earlier version wrote in the ANSI code page is left as it was; this one goes on
  // in a file beside it.
  std::string head;
  if (g_file.ReadFileHead(m_LogPath, head, 3) && !head.empty() && head != "\xEF\xBB\xBF")
    m_LogPath = (EndsWith(ToLower(m_LogPath), L".log") ? m_LogPath.substr(0, m_LogPath.size() - 4) : m_LogPath) + L"-utf8.log";
  return m_LogPath;
}

void CLogger::CheckSize() {
  uint64_t now = GetTickCount64();
  if (now - m_LastSizeCheck <= kSizeCheckMs) return;
  if (g_file.GetFileSize(m_LogPath) > static_cast<double>(kMaxLogBytes)) {
    // A failed deletion is tried again at the next write.
    if (g_file.RemoveFile(m_LogPath)) m_LastSizeCheck = now;
  } else {
    m_LastSizeCheck = now;
  }
}

namespace {
const size_t kMaxEntryChars = 8192;
}  // namespace

void CLogger::Write(const std::wstring& message) {
  // One entry is one line, whatever names from outside it carries.
  std::wstring text = SafeText(TrimRightChars(message, L"\r\n"), kMaxEntryChars);
  if (text.empty()) return;
  std::wstring line = NowText() + L" " + text;
  if (m_bLogScrambled) line = Scramble(line);
  if (ResolvePath().empty()) {
    ShowMessage(L"WLOG::" + line, m_OwnerWnd);
    return;
  }
  CheckSize();
  if (!g_file.AppendLine(m_LogPath, line, L"utf-8")) m_bFailed = true;
}

void CLogger::WriteConditional(const std::wstring& message) {
  std::wstring name = ToLower(g_file.GetFileName(g_file.GetAppPath()));
  size_t pos = name.find(L"_log.exe");
  if (pos != std::wstring::npos && pos > 0) m_bLogEnabled = true;
  if (m_bLogEnabled) Write(message);
}
