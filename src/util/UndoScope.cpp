#include "util/UndoScope.h"

#include <windows.h>

#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {
thread_local CUndoScope* t_active = nullptr;

// Puts a file's old bytes back as a write puts new ones: beside it, then over it.
void PutBack(const std::wstring& path, const std::string& bytes) {
  std::wstring temp = g_file.WriteBeside(path, bytes);
  if (!temp.empty() && !MoveFileExW(ApiPath(temp).c_str(), ApiPath(path).c_str(), MOVEFILE_REPLACE_EXISTING))
    DeleteFileW(ApiPath(temp).c_str());
}
}

CUndoScope::CUndoScope() : m_Outer(t_active) { t_active = this; }

CUndoScope::~CUndoScope() { Rollback(); }

CUndoScope* CUndoScope::Active() { return t_active; }

std::wstring CUndoScope::AsideName(const std::wstring& path) {
  std::wstring aside = path + kAsideSuffix;
  for (int n = 2; g_file.GetPathType(aside) != kPathNone && n < 1000; ++n) aside = path + Format(L".pelorin-old%d~", n);
  return aside;
}

void CUndoScope::Created(const std::wstring& path) { m_Steps.push_back({kCreated, path, L""}); }
void CUndoScope::Kept(const std::wstring& path, const std::wstring& aside) { m_Steps.push_back({kKept, path, aside}); }
void CUndoScope::KeptBytes(const std::wstring& path, const std::string& bytes) {
  m_Steps.push_back({kKeptBytes, path, L"", bytes});
}
void CUndoScope::Renamed(const std::wstring& from, const std::wstring& to) { m_Steps.push_back({kRenamed, from, to}); }

void CUndoScope::Close() {
  m_bOpen = false;
  if (t_active == this) t_active = m_Outer;
}

void CUndoScope::Commit() {
  if (!m_bOpen) return;
  Close();
  if (m_Outer) {
    m_Outer->m_Steps.insert(m_Outer->m_Steps.end(), m_Steps.begin(), m_Steps.end());
  } else {
    for (const auto& step : m_Steps)
      if (step.m_Kind == kKept) DeleteFileW(ApiPath(step.m_Other).c_str());
  }
  m_Steps.clear();
}

void CUndoScope::Rollback() {
  if (!m_bOpen) return;
  Close();
  for (auto it = m_Steps.rbegin(); it != m_Steps.rend(); ++it) {
    std::wstring path = ApiPath(it->m_Path), other = ApiPath(it->m_Other);
    switch (it->m_Kind) {
      case kCreated: DeleteFileW(path.c_str()); break;
      case kKept: MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING); break;
      case kKeptBytes: PutBack(it->m_Path, it->m_Bytes); break;
      case kRenamed: MoveFileExW(other.c_str(), path.c_str(), 0); break;
    }
  }
  m_Steps.clear();
}
