// The program's own message boxes and questions, titled with its name.
#include "util/FileCtrl.h"
#include "util/Prompt.h"

std::wstring MessageTitle() { return g_file.GetFileName(g_file.GetAppPath(), false); }

void ShowMessage(const std::wstring& text, HWND owner) {
  Prompt().Message(owner, kPromptMessage, text, MessageTitle(), MB_OK);
}

namespace {
// Questions whose Yes ends something or runs another program: Enter answers No.
bool YesDestroys(PromptId id) {
  return id == kAskCloseAll || id == kAskCloseSelected || id == kAskRecycleFolders || id == kAskRunHigherVersion ||
         id == kAskCloseRunning;
}
}  // namespace

bool AskYesNo(PromptId id, const std::wstring& text, const std::wstring& title, HWND owner) {
  const std::wstring& caption = title.empty() ? MessageTitle() : title;
  UINT type = MB_YESNO | MB_ICONQUESTION | (YesDestroys(id) ? MB_DEFBUTTON2 : MB_DEFBUTTON1);
  return Prompt().Message(owner, id, text, caption, type) == IDYES;
}

int AskYesNoCancel(PromptId id, const std::wstring& text, HWND owner) {
  int answer = Prompt().Message(owner, id, text, MessageTitle(), MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
  return answer == IDYES || answer == IDNO ? answer : IDCANCEL;
}
