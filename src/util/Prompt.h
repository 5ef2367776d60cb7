// The one place where a person answers: message boxes, Yes/No questions, the
// folder picker, and opening an address or a folder in the shell. The program
// uses the Win32 version; tests install a scripted one that answers from a queue.
#pragma once
#include <windows.h>
#include <string>

// Every question the program asks, so that an answer that is not a person's (a
// test's script, the command line) is given by what is asked, not by its wording.
enum PromptId {
  kPromptMessage,            // a message, not a question
  kAskCloseRunning,          // close the running terminals for the install and start them again?
  kAskUpdate,                // bring the terminals' older copier up to date?
  kAskCloseAll,              // close every terminal?
  kAskCloseSelected,         // close the chosen terminals?
  kAskDuplicateListed,       // the terminal is listed: duplicate it for another account?
  kAskDuplicate,             // duplicate the chosen terminal?
  kAskRecycleFolders,        // the removed rows' folders to the Recycle Bin too?
  kAskRunHigherVersion,      // run the newer copy of the program instead?
  kAskStopAccountCopiedNote, // stop saying that a click copies the account?
  kAskChooseTerminalFirst,   // nothing listed: choose a terminal's folder first?
  kAskInstallDllCannotLoad,  // the helper DLL will not load in a terminal: install there anyway?
};

class IUserPrompt {
 public:
  virtual ~IUserPrompt() = default;
  // Shows a modal message box for `id`; returns the button pressed (IDOK, IDYES, IDNO...).
  virtual int Message(HWND owner, PromptId id, const std::wstring& text, const std::wstring& title, UINT type) = 0;
  // The shell's folder picker; the chosen folder with a trailing backslash, or empty when cancelled.
  virtual std::wstring PickFolder(HWND owner, const std::wstring& title, const std::wstring& initial) = 0;
  // The shell's "open" of `file` (a program, a document, a folder or an address) with
  // `params`: the shell's result code, above 32 on success.
  virtual INT_PTR ShellOpen(const std::wstring& file, const std::wstring& params, int show) = 0;
  // Starts a whole command line: above 31 on success, else 0 or the reason (2, 3, 11),
  // as the system's command runner answers.
  virtual UINT RunCommandLine(const std::wstring& commandLine, int show) = 0;
};

// Opens a web address or a folder with the shell; false when the shell refused.
bool OpenInShell(const std::wstring& target, int show = SW_SHOWNORMAL);

// The prompt in use (the Win32 one unless a test installed another).
IUserPrompt& Prompt();
// One of the program's message boxes is open on this thread (its modal loop runs).
bool PromptBoxOpen();
// Installs `prompt` (nullptr restores the Win32 one); returns the one it replaces.
IUserPrompt* SetPrompt(IUserPrompt* prompt);

// The title of the program's message boxes: its file name without extension.
std::wstring MessageTitle();
// A plain message box (OK) titled with the program's name, owned by `owner`.
void ShowMessage(const std::wstring& text, HWND owner = nullptr);
// A Yes/No question titled `title` (the program's name when empty); true for Yes.
// A question whose Yes closes or destroys something has No as its default button,
// so that Enter pressed out of habit changes nothing.
bool AskYesNo(PromptId id, const std::wstring& text, const std::wstring& title = std::wstring(), HWND owner = nullptr);
// A Yes/No/Cancel question with Cancel as its default button: IDYES, IDNO or IDCANCEL.
int AskYesNoCancel(PromptId id, const std::wstring& text, HWND owner = nullptr);
