/*
 * Tests how the application info is filled in and derived. Most tests read the finished global
 * AppInfo; the rest work on a local CAppInfo so they can change fields without touching it. The
 * finishing calls must run in order: SetAppInfo first, then PrepareWebFields. CScriptedPrompt
 * records each prompt the code shows, and the tests count and read those records.
 */
#include <gtest/gtest.h>

#include "ScriptedPrompt.h"
#include "app/AppInfo.h"
#include "app/Lang.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "Version.h"

// The title and captions checked here are the Chinese ones, so this test needs the simplified
// language index that the next line asserts. The caption and version copy other fields, and the
// versioned title is the title plus " - V" plus the file version.
TEST(AppInfo, DefaultEdition) {
  const CAppInfo& a = AppInfo;
  EXPECT_EQ(a.m_ProductID, L"Pelorin");
  EXPECT_EQ(a.m_EditionCode, L"trykvd");
  EXPECT_EQ(a.m_BuildVersion, PELORIN_VERSION_WTEXT);
  EXPECT_EQ(a.m_ShortName, L"kvor");
  EXPECT_EQ(a.m_BrandDir, L"Tavrel");
  EXPECT_EQ(a.m_Section, L"EA");
  EXPECT_FALSE(a.m_bMainMode);
  EXPECT_TRUE(a.m_bMainExtras);
  EXPECT_TRUE(a.m_bShowBanner);
  EXPECT_TRUE(a.m_bMakerLinks);
  EXPECT_TRUE(a.m_bOnlineLine);
  EXPECT_FALSE(a.m_bBranded);
  EXPECT_FALSE(a.m_bPasswordGate);
  EXPECT_EQ(a.m_EditionTag, L"");
  EXPECT_EQ(g_lang.GetIndex(), kLangSimplified);
  EXPECT_EQ(a.m_Title, L"Tavrel跟单系统");
  EXPECT_EQ(a.m_Caption, a.m_Title);
  EXPECT_EQ(a.m_AboutLine, L"Tavrel跟单系统 多终端安装工具");
  EXPECT_EQ(a.m_ProviderCaption, L"安装喊单系统");
  EXPECT_EQ(a.m_ReceiverCaption, L"安装跟单系统");
  EXPECT_EQ(a.m_FileVersion, L"2.0.0.7");
  EXPECT_EQ(a.m_Version, a.m_FileVersion);
  EXPECT_EQ(a.m_TitleVer, L"Tavrel跟单系统 - V" + a.m_FileVersion);
}

TEST(AppInfo, FoldersAndKeys) {
  const CAppInfo& a = AppInfo;
  // Each standard folder ends in a backslash and exists. That is why the derived folders below
  // simply append names to them without adding a separator.
  for (const std::wstring* folder : {&a.m_DocDir, &a.m_AppDataDir, &a.m_LocalAppDataDir, &a.m_TempDir}) {
    ASSERT_FALSE(folder->empty());
    EXPECT_EQ(folder->back(), L'\\');
    EXPECT_TRUE(g_file.IsFolderExist(*folder)) << *folder;
  }
  EXPECT_EQ(a.m_ProgramDir, g_file.GetAppFolder());
  EXPECT_EQ(a.m_DataDir, a.m_DocDir + L"Tavrel\\kvor\\");
  // The data subfolder is the data folder plus the name of the program's own folder, with a
  // trailing backslash.
  EXPECT_EQ(a.m_DataSubDir, a.m_DataDir + g_file.GetFileName(a.m_ProgramDir) + L"\\");
  EXPECT_EQ(a.m_BaseDir, L"Software\\Tavrel\\");
  EXPECT_EQ(a.m_ProductDir, L"Software\\Tavrel\\Pelorin");
  EXPECT_EQ(a.m_AppDir, L"Software\\Tavrel\\Pelorin\\App");
}

TEST(AppInfo, WebAndContactFieldsInChinese) {
  const CAppInfo& a = AppInfo;
  EXPECT_EQ(a.m_HomeUrl, L"https://www.tavrel.example/cn");
  EXPECT_EQ(a.m_AboutUrl, L"https://www.tavrel.example/cn/guanyu");
  EXPECT_EQ(a.m_HelpUrl, L"https://www.tavrel.example/cn/help/installer.html");
  EXPECT_EQ(a.m_BannerUrl, L"https://www.tavrel.example/cn/banner.html");
  EXPECT_EQ(a.m_Email, L"kefu@tavrel.example");
  EXPECT_EQ(a.m_ChatId, L"800123456");
}

TEST(AppInfo, DataFolderByType) {
  CScriptedPrompt prompt;
  // This works on a copy, so changing the data folder type leaves the global AppInfo as it was.
  CAppInfo info = AppInfo;
  struct Case {
    int type;
    std::wstring expected;
  } cases[] = {{0, info.m_ProgramDir + L"pdat\\"},
               {1, info.m_AppDataDir + L"Tavrel\\kvor\\"},
               {2, info.m_DocDir + L"Tavrel\\kvor\\"},
               {7, L""}};
  // Types 0 to 2 each pick a base folder. Type 7 is none of them: it leaves the data folder empty
  // and shows a single prompt. The assert after the loop shows the first three types show nothing.
  for (const auto& c : cases) {
    info.m_DataDirType = c.type;
    ComputeDataFolders(info);
    EXPECT_EQ(info.m_DataDir, c.expected) << c.type;
  }
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, L"INVDATADIRTYPE");
  EXPECT_EQ(prompt.shown[0].title, L"test_app");

  // Once the naming fields are cleared, the empty product ID is reported, yet the brand folder
  // still comes back filled in.
  info.m_DataDirType = 2;
  info.m_ProductID.clear();
  info.m_ShortName.clear();
  info.m_BrandDir.clear();
  ComputeDataFolders(info);
  EXPECT_EQ(prompt.shown.back().text, L"DV#m_ProductID is empty.");
  EXPECT_EQ(info.m_BrandDir, L"Tavrel");
}

TEST(AppInfo, FinishingStepsRunOnce) {
  CScriptedPrompt prompt;
  CAppInfo info;
  info.m_FileVersion = L"";
  SetAppInfo(info);  // no edition code: reported, and the work goes on
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{L"SA#SetAppInfo is empty."}));
  EXPECT_EQ(info.m_TitleVer, L"Tavrel跟单系统");  // no version, no " - V"
  // A second SetAppInfo on the same info keeps the changed title, so the finishing step does not
  // run twice.
  info.m_Title = L"changed";
  SetAppInfo(info);
  EXPECT_EQ(info.m_Title, L"changed");

  PrepareWebFields(info);
  EXPECT_EQ(info.m_HomeUrl, L"https://www.tavrel.example/cn");
  std::wstring help = info.m_HelpUrl;
  // Calling this a second time leaves both addresses unchanged. The prompt count staying at one
  // shows that neither repeated call reported anything.
  PrepareWebFields(info);
  EXPECT_EQ(info.m_HomeUrl, L"https://www.tavrel.example/cn");  // not unscrambled twice
  EXPECT_EQ(info.m_HelpUrl, help);
  EXPECT_EQ(prompt.shown.size(), 1u);

  // An info that never went through SetAppInfo makes PrepareWebFields report an invalid procedure.
  CAppInfo notSet;
  PrepareWebFields(notSet);
  EXPECT_EQ(prompt.shown.back().text, L"DV#InvalidProcedure.");
}

TEST(AppInfo, EnglishContactValues) {
  CScriptedPrompt prompt;
  g_lang.SetIndex(kLangEnglish);
  CAppInfo info;
  info.m_EditionCode = L"trykvd";
  SetAppInfo(info);
  PrepareWebFields(info);
  // The language is restored before the checks, so the rest of the tests see the simplified index
  // again. In English the chat ID is empty and no prompt is shown.
  g_lang.SetIndex(kLangSimplified);
  EXPECT_EQ(info.m_Title, L"Tavrel Trade Copier");
  EXPECT_EQ(info.m_HomeUrl, L"https://www.tavrel.example/en");
  EXPECT_EQ(info.m_ChatId, L"");
  EXPECT_EQ(info.m_Email, L"support@tavrel.example");
  EXPECT_EQ(info.m_AboutUrl, L"https://www.tavrel.example/en/about");
  EXPECT_EQ(info.m_Caption, L"Tavrel Trade Copier");
  EXPECT_EQ(info.m_ProviderCaption, L"Install Signal Provider");
  EXPECT_TRUE(prompt.shown.empty());
}

TEST(AppInfo, WebAddresses) {
  const std::wstring home = L"https://www.tavrel.example/cn";
  struct Case {
    const wchar_t* stored;
    const wchar_t* expected;
  } cases[] = {
      {L"https://www.tavrel.example/cn", L"https://www.tavrel.example/cn"},  // the home page itself
      {L"help/installer.html", L"https://www.tavrel.example/cn/help/installer.html"},
      {L"\\\\docs\\\\a.html", L"https://www.tavrel.example/cn/docs/a.html"},
      {L"//x///y.htm  ", L"https://www.tavrel.example/cn/x/y.htm"},
      {L"30344C5F7084", L"https://www.tavrel.example/cn/guanyu"},  // no ".": scrambled
  };
  // A relative value is joined onto home. Backslashes become slashes, runs of slashes collapse,
  // and trailing spaces are trimmed. For example, "//x///y.htm  " becomes home plus "/x/y.htm".
  for (const auto& c : cases) EXPECT_EQ(PrepareWebAddress(home, c.stored), c.expected) << c.stored;
  // Exactly one slash is left between the two parts, whatever either side carries.
  EXPECT_EQ(JoinWebAddress(L"http://a.example//", L"/b"), L"http://a.example/b");
}

TEST(AppInfo, EditionTableLookup) {
  CScriptedPrompt prompt;
  struct Case {
    const wchar_t* code;
    const wchar_t* caption;
    bool branded;
    bool makerLinks;
    bool gate;
    const wchar_t* receiverCaption;
  } cases[] = {
      {L"trykvd", L"T", false, true, false, L"安装跟单系统"},
      {L"", L"T", false, true, false, L"安装跟单系统"},
      {L"999999", L"T", false, true, false, L"安装跟单系统"},
      {L"201801", L"Orbis跟单系统", true, false, true, L"安装跟单系统"},
      {L"209310", L"T", false, true, false, L"安装"},
  };
  // An empty or unknown code falls back to the same defaults as "trykvd". "201801" sets its own
  // caption, branding and password gate and drops the maker links. "209310" changes only the
  // receiver caption.
  for (const auto& c : cases) {
    CAppInfo info;
    info.m_Title = L"T";
    info.m_EditionCode = c.code;
    ApplyEdition(info);
    EXPECT_EQ(info.m_Caption, c.caption) << c.code;
    EXPECT_EQ(info.m_bBranded, c.branded) << c.code;
    EXPECT_EQ(info.m_bMakerLinks, c.makerLinks) << c.code;
    EXPECT_EQ(info.m_bPasswordGate, c.gate) << c.code;
    EXPECT_EQ(info.m_ReceiverCaption, c.receiverCaption) << c.code;
  }
  // Only the "201" and "209" families keep an edition tag.
  CAppInfo agent;
  // The tag set here is cleared by ApplyEdition.
  agent.m_EditionCode = L"agent07";
  agent.m_EditionTag = L"x";
  ApplyEdition(agent);
  EXPECT_EQ(agent.m_EditionTag, L"");
  CAppInfo family;
  family.m_EditionCode = L"209310";
  family.m_EditionTag = L"x";
  ApplyEdition(family);
  EXPECT_EQ(family.m_EditionTag, L"x");
  EXPECT_TRUE(family.m_bOnlineLine);
}

TEST(AppInfo, VersionOverride) {
  CAppInfo info = AppInfo;
  // OverrideVersion rebuilds the versioned title. An empty version drops the " - V" suffix
  // entirely.
  OverrideVersion(info, L"5.1.0.1");
  EXPECT_EQ(info.m_FileVersion, L"5.1.0.1");
  EXPECT_EQ(info.m_TitleVer, L"Tavrel跟单系统 - V5.1.0.1");
  OverrideVersion(info, L"");
  EXPECT_EQ(info.m_TitleVer, L"Tavrel跟单系统");
}
