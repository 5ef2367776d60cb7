/*
 * Routes message boxes, the folder picker, shell opens and command starts through IUserPrompt,
 * with a static Win32 implementation used whenever Prompt() finds nothing installed. SetPrompt
 * swaps the prompt in use and returns the previous one, so a test can install a scripted prompt
 * and later put the old one back.
 */
#include "util/Prompt.h"

#include <shlobj.h>
#include <shellapi.h>

#include <vector>

#include "util/ScopedWin.h"

namespace {

// At the dialog's start this selects the folder passed in `data`; as the user moves, it writes the
// chosen folder's path into the status line.
int CALLBACK BrowseCallback(HWND wnd, UINT msg, LPARAM lParam, LPARAM data) {
  if (msg == BFFM_INITIALIZED) {
    const wchar_t* initial = reinterpret_cast<const wchar_t*>(data);
    if (initial && *initial) SendMessageW(wnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(initial));
  } else if (msg == BFFM_SELCHANGED) {
    // The status line follows the folder the user moves to.
    wchar_t path[MAX_PATH] = L"";
    if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path))
      SendMessageW(wnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
  }
  return 0;
}

// Raised before MessageBoxW and lowered after it returns, so PromptBoxOpen sees it above zero
// while a Win32 box is up, nested boxes included.
int g_boxesOpen = 0;

class CWin32Prompt : public IUserPrompt {
 public:
  int Message(HWND owner, PromptId, const std::wstring& text, const std::wstring& title, UINT type) override {
    ++g_boxesOpen;
    int answer = MessageBoxW(owner, text.c_str(), title.c_str(), type);
    --g_boxesOpen;
    return answer;
  }

  std::wstring PickFolder(HWND owner, const std::wstring& title, const std::wstring& initial) override {
    CComInit com;
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.lpszTitle = title.empty() ? L"Select Folder" : title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(initial.c_str());
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
    if (!item) return std::wstring();
    wchar_t path[MAX_PATH] = L"";
    BOOL ok = SHGetPathFromIDListW(item, path);
    CoTaskMemFree(item);
    if (!ok || !*path) return std::wstring();
    std::wstring folder = path;
    if (folder.back() != L'\\') folder += L'\\';
    return folder;
  }

  INT_PTR ShellOpen(const std::wstring& file, const std::wstring& params, int show) override {
    HINSTANCE result =
        ShellExecuteW(nullptr, L"open", file.c_str(), params.empty() ? nullptr : params.c_str(), nullptr, show);
    return reinterpret_cast<INT_PTR>(result);
  }

  UINT RunCommandLine(const std::wstring& commandLine, int show) override {
    // As WinExec runs it, in wide characters so that any address survives.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_FORMAT ? error : 0;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    // Both handles are closed without waiting for the process; 33 is above 31, the success range
    // the header gives.
    return 33;
  }
};

CWin32Prompt g_win32Prompt;
IUserPrompt* g_prompt = nullptr;

}  // namespace

bool PromptBoxOpen() { return g_boxesOpen > 0; }

IUserPrompt& Prompt() { return g_prompt ? *g_prompt : g_win32Prompt; }

IUserPrompt* SetPrompt(IUserPrompt* prompt) {
  // Taken through Prompt(), so the Win32 prompt comes back rather than nullptr when nothing was
  // installed.
  IUserPrompt* old = &Prompt();
  g_prompt = prompt;
  return old;
}

bool OpenInShell(const std::wstring& target, int show) { return Prompt().ShellOpen(target, L"", show) > 32; }
