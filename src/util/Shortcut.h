// Shell links, and the program's own desktop shortcut.
#pragma once
#include <string>

// A shell link to `target`, working folder the target's folder, shown normally. False on failure.
bool CreateShortcut(const std::wstring& linkPath, const std::wstring& target);
// The target stored in a shell link; empty on failure.
std::wstring GetShortcutTarget(const std::wstring& linkPath);

// Keeps one desktop shortcut named `name` pointing to the program at `appPath`.
// A shortcut on the all-users desktop is used when one stands there, else the
// user's desktop. An existing shortcut to another copy of the program is kept
// when that copy is newer; otherwise it is pointed here. Returns the link's path
// (empty when none could be made).
std::wstring PlaceDesktopShortcut(const std::wstring& commonDesktop, const std::wstring& userDesktop,
                                  const std::wstring& name, const std::wstring& appPath);
