// The scripted stand-in for the person at the keyboard: records every message
// and question, answers from a queue, and installs itself for its lifetime.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "util/Prompt.h"

class CScriptedPrompt : public IUserPrompt {
 public:
  struct Shown {
    std::wstring text;
    std::wstring title;
    unsigned type;
    PromptId id;
  };

  CScriptedPrompt();
  ~CScriptedPrompt() override;

  int Message(HWND owner, PromptId id, const std::wstring& text, const std::wstring& title, UINT type) override;
  std::wstring PickFolder(HWND owner, const std::wstring& title, const std::wstring& initial) override;
  INT_PTR ShellOpen(const std::wstring& file, const std::wstring& params, int show) override;
  UINT RunCommandLine(const std::wstring& commandLine, int show) override;

  // Answers to a question by what it asks, before the queue below.
  std::map<PromptId, int> answersTo;
  // Answers for the next message boxes (IDYES, IDNO..., or kEnter for the box's
  // default button); an empty queue answers IDOK / IDYES.
  std::deque<int> answers;
  static constexpr int kEnter = -1;
  // The button Enter presses in a box of `type`.
  static int DefaultButton(UINT type);
  // Folders for the next folder pickers; an empty queue means "cancelled".
  std::deque<std::wstring> folders;
  std::vector<Shown> shown;
  // Called as each box is shown, for a test to look at the window behind it.
  std::function<void()> onShown;
  // What the shell was asked to open (file, and its parameters when any), and how shown.
  std::vector<std::wstring> opened;
  std::vector<int> openedShows;  // the show command of each
  // The shell's answers to the next opens (above 32 succeeds); an empty queue answers 33.
  std::deque<INT_PTR> shellResults;
  // Command lines started, and the answers to the next ones (an empty queue answers 33).
  std::vector<std::wstring> commands;
  std::deque<UINT> commandResults;
  std::vector<std::wstring> pickerInitials;

  // The texts of everything shown, in order.
  std::vector<std::wstring> Texts() const;
  // What each question asked, in order (messages left out).
  std::vector<PromptId> Questions() const;

 private:
  IUserPrompt* m_Previous;
};
