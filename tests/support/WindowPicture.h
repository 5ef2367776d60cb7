// A picture of a window as the screen shows it, kept with the test output.
#pragma once
#include <windows.h>
#include <string>

// Saves the window's on-screen pixels as a 24-bit BMP file; false when it could not.
bool SaveWindowPicture(HWND window, const std::wstring& path);
// How many different colours the window shows (a blank window shows one or two).
int CountWindowColours(HWND window);
