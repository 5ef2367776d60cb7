// The program's desktop shortcut (made at start-up in main-program mode).
#pragma once
#include <string>

struct CAppInfo;

// The shortcut's name: the caption, without the maker's brand words in partner editions.
std::wstring DesktopShortcutName(const CAppInfo& info);
// Places or refreshes the shortcut on the desktop; its path, or empty when none could be made.
std::wstring EnsureDesktopShortcut();
