// The program's jobs from a command line, without a window or a question: list
// the terminals, install or uninstall the copier, update it, each on the stored
// list the window uses and through the same flows as its buttons; --dry-run says
// what would change and writes nothing.
#pragma once
#include <string>
#include <vector>

// Exit codes: every chosen terminal done (or nothing to do), a terminal failed,
// the command was not understood, another program of ours holds the terminals.
enum ConsoleExit { kExitDone = 0, kExitFailed = 1, kExitUsage = 2, kExitBusy = 3 };

// Where the command line's output goes: results to standard output, complaints
// and notes to standard error.
class IConsoleOut {
 public:
  virtual ~IConsoleOut() = default;
  virtual void Write(const std::wstring& text) = 0;
  virtual void Error(const std::wstring& text) = 0;
};

// Runs one command line (the arguments after the program's name) with the
// profile already built; its exit code.
int RunConsoleJob(const std::vector<std::wstring>& args, IConsoleOut& out);

// The text with JSON's escapes, without the quotes around it.
std::wstring JsonEscape(const std::wstring& text);
