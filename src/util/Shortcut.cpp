/*
 * Creates and reads shell links through the IShellLinkW COM object, saving and loading them
 * through its IPersistFile side; each call initializes COM for its own duration.
 * PlaceDesktopShortcut combines the two to keep one desktop link pointing at this program.
 */
#include "util/Shortcut.h"

#include <windows.h>
#include <shlobj.h>

#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

bool CreateShortcut(const std::wstring& linkPath, const std::wstring& target) {
  CComInit com;
  CComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Out()))))
    return false;
  link->SetPath(target.c_str());
  link->SetWorkingDirectory(g_file.GetParentFolder(target).c_str());
  link->SetShowCmd(SW_SHOW);
  CComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out())))) return false;
  return SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}

std::wstring GetShortcutTarget(const std::wstring& linkPath) {
  CComInit com;
  CComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Out()))))
    return std::wstring();
  CComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()))) ||
      FAILED(file->Load(linkPath.c_str(), STGM_READ)))
    return std::wstring();
  wchar_t target[MAX_PATH] = L"";
  // SLGP_RAWPATH asks for the stored path without expanding environment strings.
  if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return std::wstring();
  return target;
}

std::wstring PlaceDesktopShortcut(const std::wstring& commonDesktop, const std::wstring& userDesktop,
                                  const std::wstring& name, const std::wstring& appPath) {
  std::wstring link = JoinPath(commonDesktop, name + L".lnk");
  // The desktops are checked in order: the all-users desktop first, then the user's. With a link
  // on neither, a new one is made on the user's desktop.
  if (g_file.GetPathType(link) == kPathNone) {
    link = JoinPath(userDesktop, name + L".lnk");
    if (g_file.GetPathType(link) == kPathNone) return CreateShortcut(link, appPath) ? link : std::wstring();
  }
  std::wstring target = ToLower(GetShortcutTarget(link));
  if (target == ToLower(appPath)) return link;
  // Another copy of the program: a newer one keeps its shortcut.
  std::wstring other = g_file.FindFileInFolder(g_file.GetParentFolder(target), g_file.GetFileName(appPath));
  std::wstring otherVersion = g_file.GetFileVersion(other);
  if (!other.empty() && !otherVersion.empty() &&
      g_file.CompareVersion(otherVersion, g_file.GetFileVersion(appPath)) == -1)
    return link;
  return CreateShortcut(link, appPath) ? link : std::wstring();
}
