// Why a file could not be read or written, in the interface's language.
#pragma once
#include <windows.h>
#include <string>

// A short reason for a system error code: the common ones from the interface
// texts (disk full, access denied, in use...), others as the system words them.
std::wstring ErrorReason(DWORD error);
