// What the benchmarks share: a clock and a fresh work folder.
#pragma once
#include <windows.h>
#include <string>

#include "util/FileCtrl.h"

inline double Seconds() {
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  return static_cast<double>(now.QuadPart) / freq.QuadPart;
}

// An empty folder of that name under the temporary folder, with a trailing backslash.
inline std::wstring FreshWorkFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH + 1] = L"";
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + name + L"\\";
  g_file.RemoveFolderTree(folder);
  g_file.CreateFolder(folder);
  return folder;
}
