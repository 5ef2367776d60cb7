#include "util/JobLock.h"

#include "util/DryRun.h"
#include "util/FileCtrl.h"

CJobLock g_jobLock;

namespace {

bool LockByte(HANDLE file, DWORD offset) {
  OVERLAPPED at = {};
  at.Offset = offset;
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

void UnlockByte(HANDLE file, DWORD offset) {
  OVERLAPPED at = {};
  at.Offset = offset;
  UnlockFileEx(file, 0, 1, 0, &at);
}

}  // namespace

void CJobLock::SetPath(const std::wstring& path) {
  if (path == m_Path) return;
  m_File.Close();
  m_Depth[0] = m_Depth[1] = 0;
  m_Path = path;
}

bool CJobLock::Open() {
  if (m_File.IsValid()) return true;
  g_file.CreateFolder(g_file.GetParentFolder(m_Path));
  // Every holder opens it shared: the byte ranges are the lock, not the file.
  m_File.Attach(CreateFileW(ApiPath(m_Path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  return m_File.IsValid();
}

bool CJobLock::Enter(Range range, DWORD waitMs) {
  if (m_Path.empty()) return true;
  if (m_Depth[range] > 0) {
    ++m_Depth[range];
    return true;
  }
  if (!Open()) {
    // A dry run where no program of ours ever kept its list (a fresh host in an
    // automation's check mode): there is no folder to lock in, the dry run may make
    // none, and it changes nothing that another job could meet half-made.
    DWORD folder = GetFileAttributesW(ApiPath(g_file.GetParentFolder(m_Path)).c_str());
    if (CDryRun::Active() && (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))) {
      m_Depth[range] = 1;
      return true;
    }
    return false;
  }
  ULONGLONG until = GetTickCount64() + waitMs;
  for (;;) {
    if (LockByte(m_File.Get(), range)) {
      m_Depth[range] = 1;
      return true;
    }
    if (GetTickCount64() >= until) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return false;
    }
    Sleep(50);
  }
}

void CJobLock::Leave(Range range) {
  if (m_Path.empty() || m_Depth[range] == 0) return;
  if (--m_Depth[range] == 0 && m_File.IsValid()) UnlockByte(m_File.Get(), range);
}

bool CJobLock::HeldElsewhere(Range range) {
  if (m_Path.empty() || m_Depth[range] > 0) return false;
  if (!Enter(range, 0)) return m_File.IsValid();
  Leave(range);
  return false;
}
