// Existence, creation, copying, moving and removal of files and folders.
#include "util/FileCtrl.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "util/DryRun.h"
#include "util/ScopedWin.h"
#include "util/StepClock.h"
#include "util/System.h"
#include "util/Text.h"
#include "util/UndoScope.h"

namespace {

// Polls until nothing stands at the path, for at most `ms` milliseconds.
bool WaitUntilGone(const CFileCtrl& files, const std::wstring& path, DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  while (files.GetPathType(path) != kPathNone) {
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
  return true;
}

// Renames a file to a free name beside it, where an undo scope keeps it; the new
// name, or empty when the system refused.
std::wstring RenameAside(const std::wstring& path) {
  // Noted before it is taken, under a name that is free: recovery must never take
  // a set-aside copy left by someone else for this one.
  if (CUndoScope* undo = CUndoScope::Active()) {
    std::wstring aside = CUndoScope::AsideName(path);
    undo->AboutToSetAside(path, aside);
    return MoveFileExW(ApiPath(path).c_str(), ApiPath(aside).c_str(), 0) ? aside : std::wstring();
  }
  // The usual name is tried first: a rename refuses a name that is taken, which
  // costs less than looking for it (a look for a missing file reads its folder).
  std::wstring aside = path + CUndoScope::kAsideSuffix;
  if (MoveFileExW(ApiPath(path).c_str(), ApiPath(aside).c_str(), 0)) return aside;
  if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) return std::wstring();
  aside = CUndoScope::AsideName(path);
  return MoveFileExW(ApiPath(path).c_str(), ApiPath(aside).c_str(), 0) ? aside : std::wstring();
}

// Nothing there to keep whole: the new file goes straight into place, made by
// `write(target, failIfExists)`. kCopyTaken when something stands at `dest` after all.
template <typename Write>
int IntoFreePlace(const std::wstring& dest, Write write) {
  if (CUndoScope* undo = CUndoScope::Active()) {
    // Written beside first: a copy cut short by the end of the program is never
    // taken for a whole file, and a whole one is known to be ours.
    std::wstring temp = dest + L".pelorin~";
    undo->AboutToWriteBeside(dest);
    if (write(ApiPath(temp), false) && g_file.PlaceNewFile(temp, dest)) return kCopyDone;
    DWORD error = GetLastError();
    DeleteFileW(ApiPath(temp).c_str());
    SetLastError(error);
    return error == ERROR_ALREADY_EXISTS ? kCopyTaken : kCopyFailed;
  }
  if (write(ApiPath(dest), true)) return kCopyDone;
  DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return kCopyTaken;
  DeleteFileW(ApiPath(dest).c_str());  // what a failed copy may have left is ours
  SetLastError(error);
  return kCopyFailed;
}

int CopyIntoFreePlace(const std::wstring& source, const std::wstring& dest) {
  return IntoFreePlace(dest, [&source](const std::wstring& target, bool failIfExists) {
    return CopyFileW(ApiPath(source).c_str(), target.c_str(), failIfExists) != FALSE;
  });
}

// Writes `bytes` whole into a new file `target` (an API path) with `modified` as
// its time; false with the system's error.
bool WriteWholeFile(const std::wstring& target, bool failIfExists, const std::string& bytes, const FILETIME& modified) {
  CScopedFile file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  // A write that stops short (the disk filled up) is asked for the rest, which
  // fails with the system's reason.
  bool whole = true;
  DWORD error = 0;
  for (size_t done = 0; whole && done < bytes.size();) {
    DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20)), written = 0;
    if (!WriteFile(file.Get(), bytes.data() + done, part, &written, nullptr)) error = GetLastError();
    else if (written == 0) error = ERROR_DISK_FULL;  // no progress: no room left
    whole = error == 0;
    done += written;
  }
  if (whole && !SetFileTime(file.Get(), nullptr, nullptr, &modified)) {
    whole = false;
    error = GetLastError();
  }
  file.Close();
  SetLastError(error);
  return whole;
}

thread_local CTerminalFilesScope* t_terminalFiles = nullptr;

// A full path without its "\\?\" prefix and its volume ("C:", "UNC\server\share"), lower-cased.
std::wstring PathBelowVolume(std::wstring path) {
  if (StartsWith(path, L"\\\\?\\")) path.erase(0, 4);
  if (StartsWith(path, L"UNC\\")) path.erase(0, 4);
  else if (StartsWith(path, L"\\\\")) path.erase(0, 2);
  else if (path.size() >= 2 && path[1] == L':') return ToLower(path.substr(2));
  // A share: past the server and share names.
  size_t server = path.find(L'\\'), share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
  return share == std::wstring::npos ? std::wstring() : ToLower(path.substr(share));
}

// Refuses a change to a file of the terminal being worked on that is a link.
bool RefuseLink(const std::wstring& path) {
  return CTerminalFilesScope::Covers(path) && !IsPlainFile(path);
}

}  // namespace

CTerminalFilesScope::CTerminalFilesScope(const std::vector<std::wstring>& folders) : m_Outer(t_terminalFiles) {
  for (const auto& folder : folders)
    if (!StrictFullPath(folder).empty()) m_Folders.push_back(StrictFullPath(folder));
  t_terminalFiles = this;
}

CTerminalFilesScope::~CTerminalFilesScope() { t_terminalFiles = m_Outer; }

std::vector<std::wstring> CTerminalFilesScope::Folders() {
  std::vector<std::wstring> folders;
  for (CTerminalFilesScope* scope = t_terminalFiles; scope; scope = scope->m_Outer)
    folders.insert(folders.begin(), scope->m_Folders.begin(), scope->m_Folders.end());
  return folders;
}

bool CTerminalFilesScope::Covers(const std::wstring& path) {
  if (!t_terminalFiles) return false;
  std::wstring strict = StrictFullPath(g_file.NormalizePath(path));
  for (CTerminalFilesScope* scope = t_terminalFiles; scope; scope = scope->m_Outer)
    for (const auto& folder : scope->m_Folders)
      if (IsPathWithin(strict, folder)) return true;
  return false;
}

bool IsPlainFile(const std::wstring& path) {
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.IsValid()) return true;  // nothing there, or nothing we could reach either
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  bool plain = !GetFileInformationByHandleEx(file.Get(), FileAttributeTagInfo, &tag, sizeof(tag)) ||
               !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  if (plain && RunsUnderWine()) {
    // Wine opens what a Unix link points to and says nothing; the final path tells.
    std::wstring reached(MAX_PATH * 2, L'\0');
    DWORD size = GetFinalPathNameByHandleW(file.Get(), &reached[0], static_cast<DWORD>(reached.size()), FILE_NAME_NORMALIZED);
    if (size >= reached.size()) {  // a long path: asked again with the room it needs
      reached.resize(size + 1);
      size = GetFinalPathNameByHandleW(file.Get(), &reached[0], static_cast<DWORD>(reached.size()), FILE_NAME_NORMALIZED);
    }
    std::wstring opened = g_file.GetLongPath(g_file.NormalizePath(path));
    plain = size == 0 || size >= reached.size() || PathBelowVolume(reached.substr(0, size)) == PathBelowVolume(opened);
  }
  if (!plain) SetLastError(kErrorLinkRefused);
  return plain;
}

void FileFault::Record(const std::wstring& path) {
  DWORD error = GetLastError();
  if (Failed()) return;
  m_Path = path;
  m_Error = error ? error : ERROR_WRITE_FAULT;
}

int CFileCtrl::GetPathType(const std::wstring& path) const {
  std::wstring bare = TrimRightChars(TrimLeftChars(path, L"\""), L"\"");
  if (bare.empty() || IsDeviceName(bare)) return kPathNone;
  if (CDryRun* dry = CDryRun::Active())
    if (const CDryRun::Entry* entry = dry->Find(bare))
      return entry->m_Kind == CDryRun::kGone ? kPathNone : entry->m_Kind == CDryRun::kFolder ? kPathFolder : kPathFile;
  DWORD attrs = GetFileAttributesW(ApiPath(bare).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return kPathNone;
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? kPathFolder : kPathFile;
}

bool CFileCtrl::IsFolderExist(const std::wstring& path) const { return GetPathType(path) == kPathFolder; }
bool CFileCtrl::IsFileExist(const std::wstring& path) const { return GetPathType(path) == kPathFile; }

bool CFileCtrl::IsReadOnlyFile(const std::wstring& path) const {
  if (CDryRun* dry = CDryRun::Active())
    if (dry->Find(path)) return false;  // made by this dry run
  DWORD attrs = GetFileAttributesW(ApiPath(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY) && (attrs & FILE_ATTRIBUTE_READONLY);
}

bool CFileCtrl::CreateFolder(const std::wstring& path) const {
  if (path.empty() || GetPathType(path) != kPathNone) return true;
  if (CDryRun* dry = CDryRun::Active()) {
    dry->MadeFolder(path);
    return true;
  }
  std::wstring parent = GetParentFolder(path);
  if (parent == path) return true;
  if (!parent.empty() && !IsFolderExist(parent)) CreateFolder(parent);
  if (!CreateDirectoryW(ApiPath(path).c_str(), nullptr)) return false;
  return IsFolderExist(path);
}

// Within an undo scope the old target is first renamed aside (renames need no
// room on the disk, so putting it back never fails for want of space), unless the
// caller read it whole: a small file's bytes are kept in memory, which spares a
// rename and a delete per file (putting them back needs the room the old file gave
// up when it was replaced). The rename is not written through: after a crash either
// file stands whole, as a written file that replaces another was flushed before it
// was moved in.
bool CFileCtrl::MoveIntoPlace(const std::wstring& temp, const std::wstring& path, const std::string* current) const {
  CStepTime clock(kStepFileCopies);
  if (RefuseLink(path)) return false;
  CUndoScope* undo = CUndoScope::Active();
  bool keepBytes = undo && current && current->size() <= CUndoScope::kKeptBytesMax;
  if (!undo || keepBytes) {
    if (keepBytes) undo->KeptBytes(path, *current);
    return MoveFileExW(ApiPath(temp).c_str(), ApiPath(path).c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  }
  if (GetPathType(path) == kPathNone) return PlaceNewFile(temp, path);
  std::wstring aside = RenameAside(path);
  if (aside.empty()) return false;
  if (!MoveFileExW(ApiPath(temp).c_str(), ApiPath(path).c_str(), 0)) {
    DWORD error = GetLastError();
    MoveFileExW(ApiPath(aside).c_str(), ApiPath(path).c_str(), 0);
    SetLastError(error);
    return false;
  }
  undo->Kept(path, aside);
  return true;
}

bool CFileCtrl::PlaceNewFile(const std::wstring& temp, const std::wstring& path) const {
  CUndoScope* undo = CUndoScope::Active();
  size_t mark = undo ? undo->AboutToCreate(path) : 0;
  if (!MoveFileExW(ApiPath(temp).c_str(), ApiPath(path).c_str(), 0)) {
    DWORD error = GetLastError();
    if (undo) undo->NotCreated(mark);
    SetLastError(error == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : error);
    return false;
  }
  if (undo) undo->Created(path);
  return true;
}

bool CFileCtrl::IsFileHeld(const std::wstring& path) const {
  if (CDryRun* dry = CDryRun::Active())
    if (dry->Find(path)) return false;
  if (!IsFileExist(path) || IsReadOnlyFile(path)) return false;
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  DWORD error = file.IsValid() ? 0 : GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_USER_MAPPED_FILE;
}

int CFileCtrl::CopyFileTo(const std::wstring& source, const std::wstring& dest, bool overwrite) const {
  CStepTime clock(kStepFileCopies);
  if (ToLower(source) == ToLower(dest)) return kCopySamePath;
  if (IsDeviceName(source) || IsDeviceName(dest)) return kCopyFailed;
  int type = GetPathType(dest);
  if (!overwrite && type == kPathFile) return kCopyDone;
  if (CDryRun* dry = CDryRun::Active()) {
    if (type == kPathFile && IsReadOnlyFile(dest)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return kCopyFailed;
    }
    dry->Copied(dest, source);
    return kCopyDone;
  }
  if (type == kPathNone) {
    CreateFolder(GetParentFolder(dest));
    int code = CopyIntoFreePlace(source, dest);
    if (code != kCopyTaken) return code;
    // Something appeared there meanwhile: it is replaced as any file is.
  }
  if (IsReadOnlyFile(dest)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return kCopyFailed;
  }
  // Copy beside the target, then replace it in one step: a full disk or a crash
  // midway never leaves a half-written file in a terminal.
  std::wstring temp = dest + L".pelorin~";
  if (CUndoScope* undo = CUndoScope::Active()) undo->AboutToWriteBeside(dest);
  if (CopyFileW(ApiPath(source).c_str(), ApiPath(temp).c_str(), FALSE) && MoveIntoPlace(temp, dest)) return kCopyDone;
  DWORD error = GetLastError();  // the caller tells why
  DeleteFileW(ApiPath(temp).c_str());
  SetLastError(error);
  return kCopyFailed;
}

int CFileCtrl::CopyFileToFree(const std::wstring& source, const std::wstring& dest) const {
  CStepTime clock(kStepFileCopies);
  if (CDryRun::Active() && GetPathType(dest) != kPathNone) return kCopyTaken;
  if (CDryRun::Active() || ToLower(source) == ToLower(dest) || IsDeviceName(source) || IsDeviceName(dest))
    return CopyFileTo(source, dest, true);
  int code = CopyIntoFreePlace(source, dest);
  if (code == kCopyFailed && GetLastError() == ERROR_PATH_NOT_FOUND) return CopyFileTo(source, dest, true);
  return code;
}

int CFileCtrl::WriteFileToFree(const std::string& bytes, const FILETIME& modified, const std::wstring& dest) const {
  CStepTime clock(kStepFileCopies);
  if (CDryRun::Active() || IsDeviceName(dest)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return kCopyFailed;
  }
  return IntoFreePlace(dest, [&](const std::wstring& target, bool failIfExists) {
    return WriteWholeFile(target, failIfExists, bytes, modified);
  });
}

int CFileCtrl::MoveFileTo(const std::wstring& source, const std::wstring& dest, bool overwrite) const {
  CStepTime clock(kStepFileCopies);
  if (ToLower(source) == ToLower(dest)) return kCopySamePath;
  if (IsDeviceName(source) || IsDeviceName(dest)) return kCopyFailed;
  if (!overwrite && IsFileExist(dest)) return kCopyDone;
  if (IsReadOnlyFile(dest)) return kCopyFailed;
  if (CDryRun* dry = CDryRun::Active()) {
    dry->Moved(dest, source);
    return kCopyDone;
  }
  if (RefuseLink(source) || RefuseLink(dest)) return kCopyFailed;
  // Replacing in one call keeps the old destination when the move fails.
  DWORD flags = MOVEFILE_COPY_ALLOWED | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(ApiPath(source).c_str(), ApiPath(dest).c_str(), flags) ? kCopyDone : kCopyFailed;
}

int CFileCtrl::CopyFolderTo(const std::wstring& source, const std::wstring& dest, bool overwrite) const {
  std::wstring from = WithSlash(source), to = WithSlash(dest);
  if (ToLower(from) == ToLower(to)) return kCopySamePath;
  if (source.empty() || !IsFolderExist(source)) return kCopyNoSource;
  // A destination inside the source would copy itself without end.
  if (StartsWith(ToLower(to), ToLower(from))) return kCopySamePath;
  if (IsFolderExist(dest)) {
    if (!overwrite) return kCopyDone;
    RemoveFolderTree(dest);
    if (!WaitUntilGone(*this, dest, 500)) return kCopySamePath;
  }
  CreateFolder(dest);

  WIN32_FIND_DATAW data;
  CScopedFind find(FindFirstFileW(ApiPath(from + L"*").c_str(), &data));
  if (!find.IsValid()) return kCopyDone;
  do {
    if (IsDots(data.cFileName)) continue;
    std::wstring entry = from + data.cFileName, counterpart = to + data.cFileName;
    int code = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? CopyFolderTo(entry, counterpart, overwrite)
                   : CopyFileTo(entry, counterpart, true);
    if (code != kCopyDone) return code;
  } while (FindNextFileW(find.Get(), &data));
  return kCopyDone;
}

bool CFileCtrl::RenameFile(const std::wstring& source, const std::wstring& dest) const {
  if (IsDeviceName(source) || IsDeviceName(dest)) return false;
  if (CDryRun* dry = CDryRun::Active()) {
    if (GetPathType(dest) != kPathNone) return false;
    dry->Moved(dest, source);
    return true;
  }
  // Without the replace flag the system refuses a destination that is taken; asking
  // first would cost a look that reads the whole folder when the name is free.
  if (RefuseLink(source)) return false;
  CUndoScope* undo = CUndoScope::Active();
  if (undo) undo->AboutToRename(source, dest);
  if (!MoveFileExW(ApiPath(source).c_str(), ApiPath(dest).c_str(), 0)) return false;
  if (undo) undo->Renamed(source, dest);
  return true;
}

bool CFileCtrl::RemoveFile(const std::wstring& path) const {
  if (!IsFileExist(path)) return true;
  if (CDryRun* dry = CDryRun::Active()) {
    dry->Removed(path);
    return true;
  }
  if (RefuseLink(path)) return false;
  CUndoScope* undo = CUndoScope::Active();
  if (!undo) return DeleteFileW(ApiPath(path).c_str()) != FALSE;
  // Within an undo scope the file is only moved aside until the scope commits.
  std::wstring aside = RenameAside(path);
  if (aside.empty()) return false;
  undo->Kept(path, aside);
  return true;
}

bool CFileCtrl::RemoveFolderTree(const std::wstring& path) const {
  std::wstring folder = TrimRightChars(path, L"\\");
  if (folder.empty()) return false;
  if (CDryRun* dry = CDryRun::Active()) {
    if (GetPathType(folder) == kPathNone) return false;
    dry->Removed(folder);
    return true;
  }
  WIN32_FIND_DATAW data;
  {
    CScopedFind find(FindFirstFileW(ApiPath(folder + L"\\*").c_str(), &data));
    if (find.IsValid()) {
      do {
        if (IsDots(data.cFileName)) continue;
        std::wstring entry = ApiPath(folder + L"\\" + data.cFileName);
        SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
        bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A linked folder is removed as a link: what it points to is not ours to empty.
        bool isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (isFolder && !isLink) RemoveFolderTree(folder + L"\\" + data.cFileName);
        else if (isFolder) RemoveDirectoryW(entry.c_str());
        else DeleteFileW(entry.c_str());
      } while (FindNextFileW(find.Get(), &data));
    }
  }
  SetFileAttributesW(ApiPath(folder).c_str(), FILE_ATTRIBUTE_NORMAL);
  return RemoveDirectoryW(ApiPath(folder).c_str()) != FALSE;
}

bool CFileCtrl::RecycleFile(const std::wstring& path) const {
  if (path.empty()) return false;
  if (CDryRun* dry = CDryRun::Active()) {
    if (GetPathType(path) == kPathNone) return false;
    dry->Removed(path);
    return true;
  }
  // The shell wants a list ending in two zero characters; any length is passed whole.
  std::vector<wchar_t> from(path.begin(), path.end());
  from.push_back(0);
  from.push_back(0);
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.data();
  // No error box either: a question nobody can answer would stall a batch.
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SIMPLEPROGRESS;
  op.lpszProgressTitle = L"Application";
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

double CFileCtrl::GetFileSize(const std::wstring& path) const {
  if (CDryRun* dry = CDryRun::Active()) {
    std::string bytes;
    if (dry->Find(path)) return dry->Content(path, bytes) ? static_cast<double>(bytes.size()) : -1;
  }
  std::wstring api = ApiPath(path);
  CScopedFile file(CreateFileW(api.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (file.IsValid() && GetFileSizeEx(file.Get(), &size)) return static_cast<double>(size.QuadPart);
  // Held open by another program: the directory entry still knows the size.
  WIN32_FIND_DATAW data;
  CScopedFind find(FindFirstFileW(api.c_str(), &data));
  if (!find.IsValid() || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  return static_cast<double>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}
