// The program's own message boxes and questions, titled with its name.
#include "util/FileCtrl.h"
#include "util/Prompt.h"

std::wstring MessageTitle() { return g_file.GetFileName(g_file.GetAppPath(), false); }

void ShowMessage(const std::wstring& text, HWND owner) {
  Prompt().Message(owner, kPromptMessage, text, MessageTitle(), MB_OK);
}

bool AskYesNo(PromptId id, const std::wstring& text, const std::wstring& title, HWND owner) {
  const std::wstring& caption = title.empty() ? MessageTitle() : title;
  return Prompt().Message(owner, id, text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}
