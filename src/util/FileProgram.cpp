// The program's own file, its command line, and starting other programs.
#include <windows.h>
#include <shellapi.h>

#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/Text.h"

// Expands short tilde names only when the text holds a "~". It asks for the size first and then
// fills the buffer. The input comes back unchanged on any failure, or when the second call needs
// more room than the first reported.
std::wstring CFileCtrl::GetLongPath(const std::wstring& path) const {
  if (path.find(L'~') == std::wstring::npos) return path;
  DWORD n = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (n == 0) return path;
  std::wstring out(n, L'\0');
  n = GetLongPathNameW(path.c_str(), &out[0], n);
  if (n == 0 || n >= out.size()) return path;
  out.resize(n);
  return out;
}

std::wstring CFileCtrl::GetAppPath() const {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A completely filled buffer means the name was cut off, so the buffer doubles and the call
    // repeats.
    DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return GetLongPath(path);
}

std::wstring CFileCtrl::GetAppFolder() const { return GetParentFolder(GetAppPath()); }

std::wstring CFileCtrl::FindFileInFolder(const std::wstring& folder, const std::wstring& name) const {
  StringList files;
  ListFiles(folder, files, true);
  return FindNameInList(files, name);
}

// Stars are removed and the rest is matched as a lowercase substring starting from the second
// character. The first matching entry is returned lowercased, so "*setup*" finds
// "C:\App\Setup.exe" as "c:\app\setup.exe".
std::wstring FindNameInList(const StringList& files, const std::wstring& name) {
  std::wstring wanted = ToLower(ReplaceAll(name, L"*", L""));
  if (wanted.empty()) return std::wstring();
  for (const auto& file : files) {
    std::wstring lower = ToLower(file);
    if (lower.find(wanted, 1) != std::wstring::npos) return lower;
  }
  return std::wstring();
}

std::wstring CFileCtrl::FindAppFile(const std::wstring& name) const { return FindFileInFolder(GetAppFolder(), name); }

void CFileCtrl::ListAppFiles(StringList& list, const std::wstring& mask) const {
  ListFiles(GetAppFolder(), list, true, mask);
}

// Returns the text after the first ".exe " or, failing that, after ".exe" " with a quote, so
// "C:\p\a.exe" /x gives "/x". With neither present the result is empty.
std::wstring CFileCtrl::GetCommandArgsOf(const std::wstring& commandLine) const {
  // Matched without regard to case: Windows hands out "INSTALLER.EXE" as readily.
  std::wstring lower = ToLower(commandLine);
  for (const wchar_t* end : {L".exe ", L".exe\" "}) {
    size_t pos = lower.find(end);
    if (pos != std::wstring::npos) return commandLine.substr(pos + wcslen(end));
  }
  return std::wstring();
}

std::wstring CFileCtrl::GetCommandArgs() const { return GetCommandArgsOf(GetCommandLineW()); }

// A "*" past the first character splits the program from its parameters; otherwise the first blank
// after ".exe" does. "tool*-x" gives "tool" and "-x", and "notepad.exe a.txt" gives "notepad.exe"
// and "a.txt"; both parts are trimmed.
void CFileCtrl::SplitProgramText(const std::wstring& text, std::wstring& program, std::wstring& params) const {
  program = text;
  params.clear();
  size_t star = text.find(L'*');
  if (star != std::wstring::npos && star > 0) {
    program = text.substr(0, star);
    params = text.substr(star + 1);
  } else {
    size_t exe = ToLower(text).find(L".exe", 1);
    size_t blank = exe == std::wstring::npos ? std::wstring::npos : text.find(L' ', exe);
    if (blank != std::wstring::npos) {
      program = text.substr(0, blank);
      params = text.substr(blank + 1);
    }
  }
  program = Trim(program);
  params = Trim(params);
}

bool CFileCtrl::RunProgram(const std::wstring& file, const std::wstring& params, int show) const {
  std::wstring program = file, arguments = params;
  // A program that stands where it is named is never split at a folder's ".exe ".
  if (params.empty() && GetPathType(file) != kPathFile) SplitProgramText(file, program, arguments);
  if (program.empty()) return false;
  HINSTANCE result = ShellExecuteW(nullptr, L"Open", program.c_str(),
                                   arguments.empty() ? nullptr : arguments.c_str(), nullptr, show);
  // ShellExecuteW reports success by returning a value above 32.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool CFileCtrl::RunCommand(const std::wstring& commandLine) const {
  return RunProgram(commandLine, std::wstring(), SW_SHOWNORMAL);
}

std::wstring CFileCtrl::BrowseFolder(HWND owner, const std::wstring& title, const std::wstring& initial) const {
  return Prompt().PickFolder(owner, title, initial);
}
