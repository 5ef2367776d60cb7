/*
 * These tests check the prompt seam. A CScriptedPrompt installed in a scope takes the program's
 * prompt until it leaves that scope, and it records every message shown, with its title, box type
 * and question id. It answers a question first from its per-question map, then from its queue, and
 * with Yes when the queue is empty. ShowMessage, AskYesNo and the folder picker all go through it,
 * so no real window ever appears.
 */
#include <gtest/gtest.h>

#include "ScriptedPrompt.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"

TEST(Prompt, MessagesAreTitledWithTheProgramName) {
  CScriptedPrompt prompt;
  prompt.answers = {IDOK, IDNO, IDYES};
  ShowMessage(L"INVDOCPATH!");
  EXPECT_FALSE(AskYesNo(kAskUpdate, L"是否继续?"));
  EXPECT_TRUE(AskYesNo(kAskCloseAll, L"again?", L"Tavrel跟单系统"));
  ASSERT_EQ(prompt.shown.size(), 3u);
  // Without a title argument, the message takes the running program's name, which here is the test
  // executable test_util.
  EXPECT_EQ(prompt.shown[0].title, L"test_util");
  EXPECT_EQ(prompt.shown[0].type & MB_TYPEMASK, static_cast<unsigned>(MB_OK));
  EXPECT_EQ(prompt.shown[1].type & MB_TYPEMASK, static_cast<unsigned>(MB_YESNO));
  EXPECT_EQ(prompt.shown[2].title, L"Tavrel跟单系统");
  // Questions() lists only the ids of AskYesNo calls, so the plain message adds nothing to it.
  EXPECT_EQ(prompt.Questions(), (std::vector<PromptId>{kAskUpdate, kAskCloseAll}));
}

TEST(Prompt, AQuestionIsAnsweredByWhatItAsks) {
  CScriptedPrompt prompt;
  prompt.answersTo[kAskRecycleFolders] = IDNO;
  prompt.answers = {IDNO};
  // Whatever its wording, and ahead of the queue.
  EXPECT_FALSE(AskYesNo(kAskRecycleFolders, L"确定要删除 …… 吗？"));
  EXPECT_FALSE(AskYesNo(kAskRecycleFolders, L"Are you sure to delete ... ?"));
  EXPECT_FALSE(AskYesNo(kAskDuplicate, L"确定要删除 …… 吗？"));  // from the queue
  EXPECT_TRUE(AskYesNo(kAskDuplicate, L"again"));              // the queue is empty: Yes
}

TEST(Prompt, FolderPickerGoesThroughTheSeam) {
  CScriptedPrompt prompt;
  prompt.folders = {L"D:\\MT4\\"};
  EXPECT_EQ(g_file.BrowseFolder(nullptr, L"请选择", L"C:\\"), L"D:\\MT4\\");
  // The folder queue is now empty, which reads as a cancelled picker and gives empty text; the
  // initial folder is still recorded.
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
