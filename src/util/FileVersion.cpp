// Version resources, version comparison and file time texts.
#include <vector>

#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

std::wstring CFileCtrl::GetFileVersion(const std::wstring& path) const {
  if (!IsFileExist(path)) return std::wstring();
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return std::wstring();
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::wstring();

  struct Translation { WORD language; WORD codePage; };
  Translation* pairs = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pairs), &bytes) ||
      !pairs)
    return std::wstring();

  std::wstring version;
  for (UINT i = 0; i < bytes / sizeof(Translation) && version.empty(); ++i) {
    std::wstring query = Format(L"\\StringFileInfo\\%04x%04x\\%ls", pairs[i].language, pairs[i].codePage,
                                L"FileVersion");
    wchar_t* value = nullptr;
    UINT chars = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars) || !value)
      continue;
    // The length may count the terminating zero; never read past what was given.
    std::wstring text(value, wcsnlen(value, chars));
    text = Trim(ReplaceAll(text, L"?", L""));
    if (text == L"(null)") text.clear();
    version = text;
  }
  version = ReplaceAll(ReplaceAll(version, L" ", L""), L",", L".");
  for (wchar_t stop : {L'(', L'_', L'#'}) {
    size_t pos = version.find(stop);
    if (pos != std::wstring::npos) version.resize(pos);
  }
  return version;
}

std::wstring CFileCtrl::GetModuleVersion() const { return GetFileVersion(GetAppPath()); }

int CFileCtrl::CompareVersion(const std::wstring& a, const std::wstring& b) const {
  std::wstring left = Trim(a), right = Trim(b);
  if (left == right) return 0;
  std::vector<std::wstring> lp = Split(left, L'.'), rp = Split(right, L'.');
  if (lp.size() != rp.size()) return rp.size() > lp.size() ? 1 : -1;
  for (size_t i = 0; i < lp.size(); ++i) {
    long l = ToInt(lp[i]), r = ToInt(rp[i]);
    if (l != r) return r > l ? 1 : -1;
  }
  return -1;
}

std::wstring CFileCtrl::GetFileTimeText(const std::wstring& path, int which) const {
  if (GetPathType(path) == kPathNone) return std::wstring();
  CScopedFile item(CreateFileW(ApiPath(path).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!item.IsValid()) return std::wstring();
  FILETIME created, accessed, written;
  if (!GetFileTime(item.Get(), &created, &accessed, &written)) return std::wstring();
  const FILETIME& chosen = which == 1 ? created : which == 2 ? accessed : written;
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&chosen, &local) || !FileTimeToSystemTime(&local, &st)) return std::wstring();
  return Format(L"%d-%d-%d %d:%d:%d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}
