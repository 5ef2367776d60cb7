#include "install/CopyFolder.h"

#include "app/Log.h"
#include "util/Checksum.h"
#include "util/Text.h"

namespace {
// Install message 10: a DLL that a running terminal holds could not be written.
const wchar_t kDllLockedMessage[] = L"Please close the running MT4 terminal, and then try again!";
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
  std::wstring name = ToLower(folder);
  std::wstring mask = L"*";
  if (name == L"experts") mask = context.m_ExpertsMask;
  if (name == L"libraries" || name == L"experts\\libraries") mask = context.m_LibrariesMask;
  std::wstring source = WithSlash(sourceRoot) + folder + L"\\";
  std::wstring target = WithSlash(targetRoot) + folder + L"\\";
  // The old MetaTrader 4 layout keeps libraries and indicators under experts.
  if (!g_file.IsFolderExist(WithSlash(targetRoot) + L"libraries")) {
    target = ReplaceAll(ReplaceAll(target, L"\\libraries\\", L"\\experts\\libraries\\"), L"\\indicators\\",
                        L"\\experts\\indicators\\");
    target = ReplaceAll(target, L"\\experts\\experts\\", L"\\experts\\");
  }
  StringList files;
  if (!mask.empty()) g_file.ListFiles(source, files, false, mask);
  if (context.m_bTrace) g_log.Write(Format(L"IF:%d#%ls,%ls", static_cast<int>(files.size()), target.c_str(), mask.c_str()));

  int handled = 0;
  bool isDllFolder = Contains(name, L"libraries");
  for (const auto& file : files) {
    if (SkipForKind(context.m_Kind, file)) continue;
    std::wstring fileName = g_file.GetFileName(file), destination = target + fileName;
    ++handled;
    if (name == L"experts") context.m_Eas.push_back(fileName);
    else if (name == L"indicators") context.m_Indicators.push_back(fileName);
    else if (name == L"templates") context.m_Templates.push_back(fileName);
    if (g_file.IsFileExist(destination) && g_checksum.GetFileMD5(file) == g_checksum.GetFileMD5(destination)) continue;
    int code = g_file.CopyFileTo(file, destination, true);
    DWORD error = GetLastError();
    bool isDll = isDllFolder || EndsWith(ToLower(fileName), L".dll");
    if (isDll && context.m_bTrace) g_log.Write(Format(L"CFR:%d,%ls,%ls", code, file.c_str(), destination.c_str()));
    if (code == kCopyDone) continue;
    // A DLL that a running terminal holds fails the install of that terminal (the
    // old DLL would not match the new EA): it must be closed first. A loaded DLL
    // refuses its replacement as access denied, like a read-only one, which is not held.
    bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                   error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
    if (isDll && refused && g_file.IsFileExist(destination) && !g_file.IsReadOnlyFile(destination)) {
      context.m_Error = kDllLockedMessage;
      continue;
    }
    SetLastError(error);
    context.m_Fault.Record(destination);
    context.m_Failed.push_back(destination);
  }
  return handled;
}
