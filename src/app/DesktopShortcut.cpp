// The program's own desktop shortcut, named after the main window's caption.
#include "app/DesktopShortcut.h"

#include "app/AppInfo.h"
#include "util/FileCtrl.h"
#include "util/Shortcut.h"
#include "util/System.h"
#include "util/Text.h"

std::wstring DesktopShortcutName(const CAppInfo& info) {
  std::wstring name = info.m_Caption;
  // Partner brands ship without the maker's name.
  if (!info.m_bMakerLinks || info.m_bBranded)
    for (const wchar_t* brand : {L"Tavrel", L"塔维尔", L"塔維爾"}) name = ReplaceAll(name, brand, L"");
  return Trim(name);
}

std::wstring EnsureDesktopShortcut() {
  return PlaceDesktopShortcut(g_sys.GetCommonDesktopFolder(), g_sys.GetUserDesktopFolder(),
                              DesktopShortcutName(AppInfo), g_file.GetAppPath());
}
