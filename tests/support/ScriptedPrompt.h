// The scripted stand-in for the person at the keyboard: records every message
// and question, answers from a queue, and installs itself for its lifetime.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "util/Prompt.h"

class CScriptedPrompt : public IUserPrompt {
 public:
  struct Shown {
    std::wstring text;
    std::wstring title;
    unsigned type;
  };

  CScriptedPrompt();
  ~CScriptedPrompt() override;

  int Message(HWND owner, const std::wstring& text, const std::wstring& title, UINT type) override;
  std::wstring PickFolder(HWND owner, const std::wstring& title, const std::wstring& initial) override;
  bool OpenInShell(const std::wstring& target, int show) override;

  // Answers for the next message boxes (IDYES, IDNO...); an empty queue answers IDOK / IDYES.
  std::deque<int> answers;
  // Folders for the next folder pickers; an empty queue means "cancelled".
  std::deque<std::wstring> folders;
  std::vector<Shown> shown;
  std::vector<std::wstring> opened;
  std::vector<int> openedShows;  // the show command of each
  std::vector<std::wstring> pickerInitials;

  // The texts of everything shown, in order.
  std::vector<std::wstring> Texts() const;

 private:
  IUserPrompt* m_Previous;
};
