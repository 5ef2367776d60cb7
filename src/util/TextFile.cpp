// Whole text files in UTF-16LE, UTF-8 or the ANSI code page.
#include <algorithm>
#include <cstring>
#include <string>

#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

// Larger files are no text this program reads; refusing them keeps memory bounded.
const LONGLONG kMaxTextFile = 512LL << 20;

bool ReadAllBytes(const std::wstring& path, std::string& bytes) {
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size;
  if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxTextFile) return false;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!ReadFile(file.Get(), &bytes[done], want, &got, nullptr)) return false;
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  bytes.resize(done);
  return true;
}

std::string EncodeText(const std::wstring& text, const std::wstring& encoding, bool withMark) {
  std::wstring name = ToLower(encoding);
  if (name == L"unicode") {
    std::string bytes = withMark ? std::string("\xFF\xFE") : std::string();
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
  }
  bool utf8 = name.find(L"utf") != std::wstring::npos;
  std::string bytes = (withMark && utf8) ? std::string("\xEF\xBB\xBF") : std::string();
  return bytes + ToBytes(text, utf8 ? CP_UTF8 : CP_ACP);
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!WriteFile(file, bytes.data() + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

// Writes the whole file beside the target and then moves it into place, so the
// old file stays whole when the disk is full or the program stops midway.
bool ReplaceFileWith(const std::wstring& path, const std::string& bytes) {
  if (g_file.IsReadOnlyFile(path)) return false;
  std::wstring temp = path + L".pelorin~";
  bool ok;
  {
    CScopedFile file(CreateFileW(ApiPath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    ok = WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get());
  }
  ok = ok && MoveFileExW(ApiPath(temp).c_str(), ApiPath(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(ApiPath(temp).c_str());
  return ok;
}

bool AppendTo(const std::wstring& path, const std::string& bytes) {
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.IsValid() && WriteAll(file.Get(), bytes);
}

}  // namespace

bool CFileCtrl::ReadBinaryFile(const std::wstring& path, std::string& bytes) const {
  bytes.clear();
  return IsFileExist(path) && ReadAllBytes(path, bytes);
}

bool CFileCtrl::WriteBinaryFile(const std::wstring& path, const std::string& bytes) const {
  return !path.empty() && ReplaceFileWith(path, bytes);
}

std::wstring CFileCtrl::ReadTextFile(const std::wstring& path, UINT codePage) const {
  std::string bytes;
  if (!ReadBinaryFile(path, bytes)) return std::wstring();
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE && (n < 3 || b[2] != 0xFF)) {
    size_t units = (n - 2) / 2;  // an odd last byte is no character
    std::wstring text(units, L'\0');
    if (units) memcpy(&text[0], b + 2, units * 2);
    return text;
  }
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return ToWide(bytes.data() + 3, n - 3, CP_UTF8);
  return ToWide(bytes.data(), n, codePage);
}

bool CFileCtrl::WriteTextFile(const std::wstring& path, const std::wstring& text, bool overwrite,
                              const std::wstring& encoding) const {
  if (path.empty()) return false;
  if (overwrite) return ReplaceFileWith(path, EncodeText(text, encoding, true));
  return AppendTo(path, EncodeText(text, encoding, false));
}

bool CFileCtrl::AppendLine(const std::wstring& path, const std::wstring& text) const {
  return WriteTextFile(path, text + L"\r\n", false, L"");
}
