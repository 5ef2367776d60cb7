#include <gtest/gtest.h>

#include "ScriptedPrompt.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"

TEST(Prompt, MessagesAreTitledWithTheProgramName) {
  CScriptedPrompt prompt;
  prompt.answers = {IDOK, IDNO, IDYES};
  ShowMessage(L"INVDOCPATH!");
  EXPECT_FALSE(AskYesNo(L"是否继续?"));
  EXPECT_TRUE(AskYesNo(L"again?", L"Tavrel跟单系统"));
  ASSERT_EQ(prompt.shown.size(), 3u);
  EXPECT_EQ(prompt.shown[0].title, L"test_util");
  EXPECT_EQ(prompt.shown[0].type & MB_TYPEMASK, static_cast<unsigned>(MB_OK));
  EXPECT_EQ(prompt.shown[1].type & MB_TYPEMASK, static_cast<unsigned>(MB_YESNO));
  EXPECT_EQ(prompt.shown[2].title, L"Tavrel跟单系统");
}

TEST(Prompt, FolderPickerGoesThroughTheSeam) {
  CScriptedPrompt prompt;
  prompt.folders = {L"D:\\MT4\\"};
  EXPECT_EQ(g_file.BrowseFolder(nullptr, L"请选择", L"C:\\"), L"D:\\MT4\\");
  EXPECT_EQ(g_file.BrowseFolder(nullptr, L"请选择", L"D:\\"), L"");  // cancelled
  EXPECT_EQ(prompt.pickerInitials, (std::vector<std::wstring>{L"C:\\", L"D:\\"}));
}

TEST(Prompt, InstallingRestoresThePrevious) {
  IUserPrompt* before = &Prompt();
  {
    CScriptedPrompt outer;
    {
      CScriptedPrompt inner;
      EXPECT_EQ(&Prompt(), &inner);
    }
    EXPECT_EQ(&Prompt(), &outer);
  }
  EXPECT_EQ(&Prompt(), before);
}
