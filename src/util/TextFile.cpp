// Whole files: raw bytes, and text in UTF-16LE, UTF-8 or the ANSI code page.
#include <algorithm>
#include <string>

#include "util/DryRun.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/StepClock.h"
#include "util/Text.h"
#include "util/TextCodec.h"
#include "util/UndoScope.h"

namespace {

// A file read for one short value (a path, a profile name) is never larger.
const size_t kShortTextBytes = 64u << 10;

// Reads the whole file, refusing one larger than `maxBytes` and one that changed
// size while it was read: a file not read whole must never be written back.
bool ReadAllBytes(const std::wstring& path, std::string& bytes, size_t maxBytes) {
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size;
  if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size)) return false;
  if (static_cast<ULONGLONG>(size.QuadPart) > maxBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  bytes.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    if (!ReadFile(file.Get(), &bytes[done], want, &got, nullptr) || got == 0) return false;
    done += got;
  }
  char extra;
  DWORD got = 0;
  return ReadFile(file.Get(), &extra, 1, &got, nullptr) && got == 0;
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

// Writes a file where nothing stood; one that fails midway is removed again. False
// with the system's error, ERROR_FILE_EXISTS when something stands there.
bool WriteNewFile(const std::wstring& path, const std::string& bytes) {
  if (CUndoScope::Active()) {
    // Written beside first: a file cut short by the end of the program is never
    // taken for a whole one, and a whole one is known to be ours.
    std::wstring temp = g_file.WriteBeside(path, bytes);
    if (temp.empty()) return false;
    if (g_file.PlaceNewFile(temp, path)) return true;
    DWORD error = GetLastError();
    DeleteFileW(ApiPath(temp).c_str());
    SetLastError(error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error);
    return false;
  }
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
  if (!file.IsValid()) return false;
  bool ok = WriteAll(file.Get(), bytes);
  DWORD error = GetLastError();
  file.Close();
  if (!ok) {
    DeleteFileW(ApiPath(path).c_str());
    SetLastError(error);
    return false;
  }
  return true;
}

// Writes the whole file beside the target and then moves it into place, so the
// old file stays whole when the disk is full or the program stops midway. A new
// file is written in its place: there is nothing to keep whole. The system's
// error is kept for the caller.
bool ReplaceFileWith(const std::wstring& path, const std::string& bytes, const std::string* current = nullptr) {
  if (IsDeviceName(path)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  CDryRun* dry = CDryRun::Active();
  // Under Wine a look for a missing file reads its whole folder, and creating one
  // looks again: a file the caller did not read is tried as a new one first.
  int type = dry || current ? g_file.GetPathType(path) : kPathNone;
  if (!dry && type == kPathNone) {
    if (g_file.WriteNewBinaryFile(path, bytes)) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
    type = g_file.GetPathType(path);  // something stands there
  }
  if (type == kPathFile && g_file.IsReadOnlyFile(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (dry) {
    dry->Written(path, bytes);
    return true;
  }
  std::wstring temp = g_file.WriteBeside(path, bytes);
  if (temp.empty()) return false;
  if (g_file.MoveIntoPlace(temp, path, current)) return true;
  DWORD error = GetLastError();
  DeleteFileW(ApiPath(temp).c_str());
  SetLastError(error);
  return false;
}

// Appends `bytes`; a file this creates (or finds empty) begins with `mark`.
bool AppendTo(const std::wstring& path, const std::string& bytes, const std::string& mark) {
  if (IsDeviceName(path)) return false;
  if (CDryRun* dry = CDryRun::Active()) {
    dry->Appended(path, bytes);
    return true;
  }
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  LARGE_INTEGER size = {};
  bool empty = created || (GetFileSizeEx(file.Get(), &size) && size.QuadPart == 0);
  return WriteAll(file.Get(), empty ? mark + bytes : bytes);
}

}  // namespace

bool CFileCtrl::ReadBinaryFile(const std::wstring& path, std::string& bytes, size_t maxBytes) const {
  bytes.clear();
  if (!IsFileExist(path)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (CDryRun* dry = CDryRun::Active()) {
    if (dry->Find(path)) {
      if (dry->Content(path, bytes) && bytes.size() <= maxBytes) return true;
      bytes.clear();
      SetLastError(ERROR_FILE_TOO_LARGE);
      return false;
    }
  }
  if (ReadAllBytes(path, bytes, maxBytes)) return true;
  bytes.clear();
  return false;
}

bool CFileCtrl::ReadFileHead(const std::wstring& path, std::string& bytes, size_t count) const {
  bytes.clear();
  if (!IsFileExist(path)) return false;
  if (CDryRun* dry = CDryRun::Active()) {
    if (dry->Find(path)) {
      bool ok = dry->Content(path, bytes);
      if (bytes.size() > count) bytes.resize(count);
      return ok;
    }
  }
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  bytes.resize(count);
  DWORD got = 0;
  if (!file.IsValid() || !ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(count), &got, nullptr)) {
    bytes.clear();
    return false;
  }
  bytes.resize(got);
  return true;
}

bool CFileCtrl::WriteNewBinaryFile(const std::wstring& path, const std::string& bytes) const {
  if (path.empty() || IsDeviceName(path)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (CDryRun* dry = CDryRun::Active()) {
    if (GetPathType(path) != kPathNone) {
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    dry->Written(path, bytes);
    return true;
  }
  if (WriteNewFile(path, bytes)) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) SetLastError(ERROR_FILE_EXISTS);
  return false;
}

std::wstring CFileCtrl::WriteBeside(const std::wstring& path, const std::string& bytes) const {
  std::wstring temp = path + L".pelorin~";
  if (CUndoScope* undo = CUndoScope::Active()) undo->AboutToWriteBeside(path);
  bool ok;
  {
    CScopedFile file(CreateFileW(ApiPath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return std::wstring();
    ok = WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get());
  }
  if (ok) return temp;
  DWORD error = GetLastError();
  DeleteFileW(ApiPath(temp).c_str());
  SetLastError(error);
  return std::wstring();
}

bool CFileCtrl::WriteBinaryFile(const std::wstring& path, const std::string& bytes, const std::string* current) const {
  CStepTime clock(kStepFileCopies);
  return !path.empty() && ReplaceFileWith(path, bytes, current);
}

std::wstring CFileCtrl::ReadTextFile(const std::wstring& path, UINT codePage, size_t maxBytes) const {
  std::string bytes;
  if (!ReadBinaryFile(path, bytes, maxBytes)) return std::wstring();
  size_t mark = 0;
  TextEncoding encoding = DetectEncoding(bytes, codePage, mark);
  return DecodeText(bytes.data() + mark, bytes.size() - mark, encoding);
}

std::wstring CFileCtrl::ReadShortTextFile(const std::wstring& path) const {
  return ReadTextFile(path, CP_ACP, kShortTextBytes);
}

bool CFileCtrl::WriteTextFile(const std::wstring& path, const std::wstring& text, bool overwrite,
                              const std::wstring& encoding) const {
  if (path.empty()) return false;
  TextEncoding chosen = EncodingByName(encoding);
  std::string bytes = overwrite ? chosen.MarkBytes() : std::string();
  // Characters the ANSI code page lacks become its default character; the rest is written.
  if (chosen.m_Coding == kCodingUtf16) bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  else bytes += ToBytes(text, chosen.m_Coding == kCodingUtf8 ? CP_UTF8 : CP_ACP);
  return overwrite ? ReplaceFileWith(path, bytes) : AppendTo(path, bytes, chosen.MarkBytes());
}

bool CFileCtrl::AppendLine(const std::wstring& path, const std::wstring& text, const std::wstring& encoding) const {
  return WriteTextFile(path, text + L"\r\n", false, encoding);
}
