/*
 * Plays the user in tests. The constructor installs this object through SetPrompt and keeps the
 * prompt it replaced, which the destructor restores, so nested instances restore correctly only
 * when destroyed in reverse order. Each call records what was asked and answers from the front of
 * its queue, or with a fixed default once the queue is empty; ShellOpen and RunCommandLine default
 * to 33.
 */
#include "ScriptedPrompt.h"

CScriptedPrompt::CScriptedPrompt() : m_Previous(SetPrompt(this)) {}

CScriptedPrompt::~CScriptedPrompt() { SetPrompt(m_Previous); }

int CScriptedPrompt::Message(HWND, PromptId id, const std::wstring& text, const std::wstring& title, UINT type) {
  shown.push_back({text, title, type, id});
  if (onShown) onShown();
  // A per-question answer wins over the queue and is not used up, so it answers that question
  // every time it is asked.
  auto given = answersTo.find(id);
  if (given != answersTo.end()) return given->second;
  if (!answers.empty()) {
    int answer = answers.front();
    answers.pop_front();
    // kEnter is turned into the box's default button instead of being returned as -1.
    return answer == kEnter ? DefaultButton(type) : answer;
  }
  return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDYES;
}

int CScriptedPrompt::DefaultButton(UINT type) {
  static const std::vector<int> kButtons[] = {{IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
                                              {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO}, {IDRETRY, IDCANCEL}};
  // MB_DEFMASK covers bits 8 to 11, so MB_YESNO | MB_DEFBUTTON2 gives kind 4 and index 1, which
  // picks IDNO; an index past the box's buttons falls back to the first.
  size_t kind = type & MB_TYPEMASK, index = (type & MB_DEFMASK) >> 8;
  if (kind >= ARRAYSIZE(kButtons)) return IDOK;
  const std::vector<int>& buttons = kButtons[kind];
  return buttons[index < buttons.size() ? index : 0];
}

std::wstring CScriptedPrompt::PickFolder(HWND, const std::wstring&, const std::wstring& initial) {
  pickerInitials.push_back(initial);
  if (folders.empty()) return std::wstring();
  std::wstring folder = folders.front();
  folders.pop_front();
  return folder;
}

INT_PTR CScriptedPrompt::ShellOpen(const std::wstring& file, const std::wstring& params, int show) {
  opened.push_back(params.empty() ? file : file + L" " + params);
  openedShows.push_back(show);
  if (shellResults.empty()) return 33;
  INT_PTR result = shellResults.front();
  shellResults.pop_front();
  return result;
}

UINT CScriptedPrompt::RunCommandLine(const std::wstring& commandLine, int) {
  commands.push_back(commandLine);
  if (commandResults.empty()) return 33;
  UINT result = commandResults.front();
  commandResults.pop_front();
  return result;
}

std::vector<PromptId> CScriptedPrompt::Questions() const {
  std::vector<PromptId> ids;
  for (const auto& s : shown)
    if (s.id != kPromptMessage) ids.push_back(s.id);
  return ids;
}

std::vector<std::wstring> CScriptedPrompt::Texts() const {
  std::vector<std::wstring> texts;
  for (const auto& s : shown) texts.push_back(s.text);
  return texts;
}
