#include "install/CopyFolder.h"

#include "app/Log.h"
#include "util/Checksum.h"
#include "util/DryRun.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/StepClock.h"
#include "util/Text.h"

namespace {
// Install message 10: a DLL that a running terminal holds could not be written.
const wchar_t kSetAsideMask[] = L"*.dll.held*~";
const wchar_t kSetAsideSuffix[] = L".held~";  // the first name a DLL is set aside under

// A free name beside a held DLL for setting it aside.
std::wstring SetAsideName(const std::wstring& dll) {
  std::wstring aside = dll + kSetAsideSuffix;
  for (int n = 2; g_file.GetPathType(aside) != kPathNone && n < 1000; ++n) aside = dll + Format(L".held%d~", n);
  return aside;
}

// The size and time of a file of the installation set, asked once per batch.
bool SourceStamp(CInstallContext& context, const std::wstring& source, FileStamp& stamp) {
  if (!context.m_Source) return StampFile(source, stamp);
  auto found = context.m_Source->stamps.find(source);
  if (found != context.m_Source->stamps.end()) {
    stamp = found->second;
    return true;
  }
  if (!StampFile(source, stamp)) return false;
  context.m_Source->stamps.emplace(source, stamp);
  return true;
}

// The destination already holds the file: same size and write time (a copy keeps
// the source's time), else the same MD5 digest; only files that differ in size or
// time are hashed.
bool SameFile(CInstallContext& context, const std::wstring& source, const std::wstring& destination,
              const FileStamp& b) {
  FileStamp a;
  if (!SourceStamp(context, source, a) || IsDeviceName(destination)) return false;
  if (a.size != b.size) return false;
  if (a == b) return true;
  return g_checksum.GetFileMD5(source) == g_checksum.GetFileMD5(destination);
}

// The source folder's files that match the mask, listed once per batch when the
// context keeps what the batch learnt of the set.
const StringList& SourceFiles(CInstallContext& context, const std::wstring& folder, const std::wstring& mask,
                              StringList& own) {
  std::wstring key = folder + L"|" + mask;
  if (context.m_Source) {
    auto found = context.m_Source->lists.find(key);
    if (found != context.m_Source->lists.end()) return found->second;
  }
  StringList& files = context.m_Source ? context.m_Source->lists[key] : own;
  if (!mask.empty()) g_file.ListFiles(folder, files, false, mask);
  return files;
}

// A tree that has a "Libraries" folder is an MQL4/MQL5 tree; the old MetaTrader 4
// layout keeps libraries and indicators under "experts".
bool IsMqlTree(const std::wstring& targetRoot) { return g_file.IsFolderExist(WithSlash(targetRoot) + L"Libraries"); }

// Where `folder` of the installation set goes below a tree, spelt as the terminals
// spell their folders, so that the file system (Wine above all) finds each path at
// once: "Experts", "Libraries" and "Indicators" in an MQL tree.
std::wstring TargetRelative(bool mqlTree, const std::wstring& folder) {
  std::wstring relative = L"\\" + ToLower(folder) + L"\\";
  if (mqlTree) {
    for (const wchar_t* name : {L"Experts", L"Libraries", L"Indicators"})
      relative = ReplaceAll(relative, L"\\" + ToLower(name) + L"\\", L"\\" + std::wstring(name) + L"\\");
  } else {
    relative = ReplaceAll(ReplaceAll(relative, L"\\libraries\\", L"\\experts\\libraries\\"), L"\\indicators\\",
                          L"\\experts\\indicators\\");
    relative = ReplaceAll(relative, L"\\experts\\experts\\", L"\\experts\\");
  }
  return relative.substr(1);
}

// The largest set file held in memory for a batch; a larger one is copied by its path.
constexpr LONGLONG kMaxHeldSourceBytes = 16 << 20;

// The set file's bytes as the batch read them once; null when they are not held.
const CSourceCache::Bytes* SourceBytes(CInstallContext& context, const std::wstring& file) {
  if (!context.m_Source) return nullptr;
  auto found = context.m_Source->bytes.find(file);
  if (found == context.m_Source->bytes.end()) {
    CStepTime clock(kStepFileCopies);
    CSourceCache::Bytes& bytes = context.m_Source->bytes[file];
    CScopedFile source(CreateFileW(ApiPath(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    DWORD got = 0;
    if (source.IsValid() && GetFileSizeEx(source.Get(), &size) && size.QuadPart <= kMaxHeldSourceBytes &&
        GetFileTime(source.Get(), nullptr, nullptr, &bytes.m_Modified)) {
      bytes.m_Bytes.resize(static_cast<size_t>(size.QuadPart));
      bytes.m_bRead = ReadFile(source.Get(), &bytes.m_Bytes[0], static_cast<DWORD>(size.QuadPart), &got, nullptr) &&
                      got == size.QuadPart;
    }
    if (!bytes.m_bRead) bytes.m_Bytes.clear();
    found = context.m_Source->bytes.find(file);
  }
  return found->second.m_bRead ? &found->second : nullptr;
}

// A set file into a place thought free: written from the bytes the batch holds (a
// copy would open its source again for every terminal), else copied by its path;
// as CopyFileToFree, kCopyTaken when something stands there.
int CopyToFree(CInstallContext& context, const std::wstring& file, const std::wstring& destination) {
  const CSourceCache::Bytes* bytes = CDryRun::Active() ? nullptr : SourceBytes(context, file);
  if (!bytes) return g_file.CopyFileToFree(file, destination);
  int code = g_file.WriteFileToFree(bytes->m_Bytes, bytes->m_Modified, destination);
  // A folder that is missing is made, and the file written again.
  if (code == kCopyFailed && GetLastError() == ERROR_PATH_NOT_FOUND && g_file.CreateFolder(g_file.GetParentFolder(destination)))
    code = g_file.WriteFileToFree(bytes->m_Bytes, bytes->m_Modified, destination);
  return code;
}

// Deletes the DLLs set aside in a libraries folder (those a terminal still holds stay).
void ClearSetAsideIn(const std::wstring& folder) {
  StringList held;
  g_file.ListFiles(folder, held, false, kSetAsideMask);
  for (const auto& file : held) g_file.RemoveFile(file);
}

// Puts one file of the set where something may stand already: the same file stays,
// a DLL that a running terminal holds is set aside, anything else is replaced. False
// when nothing is left to report (the file was the same, or a held DLL was dealt
// with); else `code` is the copy's result.
bool PlaceFile(CInstallContext& context, const std::wstring& file, const std::wstring& destination, bool isDll,
               bool keepUsers, bool& clearedAside, int& code) {
  FileStamp existing;
  bool exists = !IsDeviceName(destination) && StampFile(destination, existing);
  if (!exists) context.m_bFresh = true;
  if (exists && SameFile(context, file, destination, existing)) return false;
  // The user's own file of that name is moved beside, never overwritten.
  if (exists && keepUsers && g_file.GetPathType(UsersFileAside(destination)) == kPathNone) {
    if (!g_file.RenameFile(destination, UsersFileAside(destination))) {
      code = kCopyFailed;
      return true;
    }
    context.m_KeptUsersFiles.push_back(g_file.GetFileName(destination));
    exists = false;
  }
  // DLLs set aside by an earlier install lie beside a DLL of ours, and go when that
  // DLL is next replaced (or at uninstall): an install that changes nothing in a
  // terminal writes nothing there.
  if (isDll && exists && !clearedAside) {
    ClearSetAsideIn(g_file.GetParentFolder(destination));
    clearedAside = true;
  }
  // A DLL that a running terminal holds can be renamed though not overwritten: it
  // is set aside and the new one put in its place; the terminal loads it at its
  // next start. When even that fails, the terminal must be closed first.
  if (isDll && exists && g_file.IsFileHeld(destination)) {
    std::wstring aside = SetAsideName(destination);
    bool renamed = g_file.RenameFile(destination, aside);
    bool replaced = renamed && g_file.CopyFileTo(file, destination, true) == kCopyDone;
    if (renamed && !replaced) g_file.RenameFile(aside, destination);
    if (context.m_bTrace) g_log.Write(Format(L"CFR:%d,%ls,%ls", replaced ? 1 : 0, file.c_str(), destination.c_str()));
    if (replaced) context.m_bRestart = true;
    else context.m_bHeld = true;
    return false;
  }
  // Where nothing stood a moment ago the copy goes straight into place.
  code = exists ? g_file.CopyFileTo(file, destination, true) : CopyToFree(context, file, destination);
  // Something appeared there meanwhile: it is replaced as any file is.
  if (code == kCopyTaken) code = g_file.CopyFileTo(file, destination, true);
  return true;
}

}  // namespace

std::wstring UsersFileAside(const std::wstring& path) { return path + L".user"; }

void ClearSetAsideDlls(const std::wstring& mqlRoot) {
  if (mqlRoot.empty()) return;
  // Only where the install puts the DLLs.
  ClearSetAsideIn(WithSlash(mqlRoot) + TargetRelative(IsMqlTree(mqlRoot), L"libraries"));
}

bool SkipForKind(int kind, const std::wstring& path) {
  std::wstring lower = ToLower(path);
  if (kind == 5) return Contains(lower, L".ex4") || Contains(lower, L"4.dll");
  return Contains(lower, L".ex5") || Contains(lower, L"5.dll");
}

std::wstring TemplatesFolder(const std::wstring& mqlRoot) {
  std::wstring root = WithSlash(mqlRoot), name = ToLower(g_file.GetFileName(root));
  if (name == L"mql5") return root + L"Profiles\\Templates\\";
  if (name == L"mql4") return g_file.GetParentFolder(root) + L"templates\\";
  return root + L"templates\\";
}

int CopyFolder(CInstallContext& context, const std::wstring& sourceRoot, const std::wstring& targetRoot,
               const std::wstring& folder) {
  CStepTime clock(kStepChoosing);
  std::wstring name = ToLower(folder);
  std::wstring mask = L"*";
  if (name == L"experts") mask = context.m_ExpertsMask;
  if (name == L"libraries" || name == L"experts\\libraries") mask = context.m_LibrariesMask;
  std::wstring source = WithSlash(sourceRoot) + folder + L"\\";
  // Templates lie in the same place in either layout.
  if (name != L"templates" && context.m_TargetRoot != targetRoot) {
    context.m_TargetRoot = targetRoot;
    context.m_bMqlTree = IsMqlTree(targetRoot);
  }
  std::wstring target = WithSlash(targetRoot) + TargetRelative(context.m_bMqlTree, folder);
  StringList own;
  const StringList& files = SourceFiles(context, source, mask, own);
  if (context.m_bTrace) g_log.Write(Format(L"IF:%d#%ls,%ls", static_cast<int>(files.size()), target.c_str(), mask.c_str()));

  int handled = 0;
  bool isDllFolder = Contains(name, L"libraries"), clearedAside = false;
  bool keepUsers = context.m_bKeepUsersFiles && (name == L"templates" || name == L"indicators");
  for (const auto& file : files) {
    if (SkipForKind(context.m_Kind, file)) continue;
    std::wstring fileName = g_file.GetFileName(file), destination = target + fileName;
    ++handled;
    if (name == L"experts") context.m_Eas.push_back(fileName);
    else if (name == L"indicators") context.m_Indicators.push_back(fileName);
    else if (name == L"templates") context.m_Templates.push_back(fileName);
    bool isDll = isDllFolder || EndsWith(ToLower(fileName), L".dll");
    // Once one file of the set was missing from the terminal the rest usually are
    // too: each goes straight into place, and is looked at only when something stands there.
    int code = context.m_bFresh ? CopyToFree(context, file, destination) : kCopyTaken;
    if (code == kCopyTaken && !PlaceFile(context, file, destination, isDll, keepUsers, clearedAside, code)) continue;
    DWORD error = GetLastError();
    if (isDll && context.m_bTrace) g_log.Write(Format(L"CFR:%d,%ls,%ls", code, file.c_str(), destination.c_str()));
    if (code == kCopyDone) continue;
    SetLastError(error);
    context.m_Fault.Record(destination);
    context.m_Failed.push_back(destination);
  }
  return handled;
}
