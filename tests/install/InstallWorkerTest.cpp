// One terminal's install as the buttons run it: the row's result says what
// happened, and a terminal whose chart cannot be written keeps its settings.
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "app/ErrorText.h"
#include "app/Lang.h"
#include "install/ChartProfile.h"
#include "install/InstallFlow.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

class Worker : public DemoFixture {
 protected:
  void SetUp() override {
    DemoFixture::SetUp();
    savedLanguage = g_lang.GetIndex();
    g_lang.Init();
    g_lang.SetIndex(kLangSimplified);  // the set's role folders carry the Chinese names
    AppInfo.m_TempDir = dir / L"Temp\\";
    AppInfo.m_DocDir = dir / L"Documents\\";
    set.DiscoverEAs(kRoleReceiver);
  }
  void TearDown() override {
    g_lang.SetIndex(savedLanguage);
    DemoFixture::TearDown();
  }
  std::wstring Install(const DemoTerminal& t) {
    CInstallContext context;
    context.m_LibrariesMask = L"*.dll";
    CInstallBatch batch;
    return RoleWorker(set, context, batch, kRoleReceiver, t.installDir);
  }
  CInstallSet set;
  int savedLanguage = 0;
};

}  // namespace

TEST_F(Worker, NoProfileToWriteIntoIsNoSuccess) {
  const DemoTerminal& mt4 = Terminal(4);
  g_file.RemoveFolderTree(mt4.dataDir + L"profiles");
  g_file.RemoveFolderTree(mt4.installDir + L"profiles");
  // Without a chart the terminal would never start the EA: run it once first.
  EXPECT_EQ(Install(mt4), InstallMessage(12));
}

TEST_F(Worker, AChartThatCannotBeWrittenFailsTheRowAndKeepsTheSettings) {
  const DemoTerminal& mt4 = Terminal(4);
  std::wstring profile = mt4.dataDir + L"profiles\\Default\\", ini = mt4.dataDir + L"config\\experts.ini";
  WriteBytes(ini, std::string(300, '\x07'));
  std::string settings = ReadBytes(ini);
  g_file.RemoveFile(ChartFile(profile, 1));
  g_file.CreateFolder(ChartFile(profile, 1));  // something that is no chart holds the name
  std::wstring result = Install(mt4);
  EXPECT_TRUE(StartsWith(result, InstallMessage(7) + L":\n" + ChartFile(profile, 1))) << result;
  EXPECT_NE(result.find(ErrorReason(ERROR_ALREADY_EXISTS)), std::wstring::npos) << result;
  EXPECT_EQ(ReadBytes(ini), settings);  // put back with the chart
  // With the name free again, the same install succeeds.
  g_file.RemoveFolderTree(ChartFile(profile, 1));
  EXPECT_TRUE(StartsWith(Install(mt4), L"SUCC"));
  EXPECT_NE(ReadBytes(ini), settings);
}

TEST_F(Worker, TheTreeTheTerminalLoadsDecides) {
  // An older EA in the installation folder that cannot be replaced (read-only, as
  // under Program Files without administrator rights); the data folder's copy works.
  const DemoTerminal& mt4 = Terminal(4);
  std::wstring stuck = mt4.installDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4";
  WriteBytes(stuck, "older");
  SetFileAttributesW(stuck.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Install(mt4), L"SUCC - ADMIN");
  EXPECT_EQ(ReadBytes(stuck), "older");
  EXPECT_TRUE(g_file.IsFileExist(mt4.dataDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4"));
  // A portable terminal loads from its own folder: there the refusal fails the install.
  const DemoTerminal& portable = Portable();
  std::wstring own = portable.installDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4";
  WriteBytes(own, "older");
  SetFileAttributesW(own.c_str(), FILE_ATTRIBUTE_READONLY);
  std::wstring result = Install(portable);
  EXPECT_TRUE(StartsWith(ToLower(result), ToLower(InstallMessage(7) + L":\n" + own))) << result;
  EXPECT_NE(result.find(ErrorReason(ERROR_ACCESS_DENIED)), std::wstring::npos) << result;
  SetFileAttributesW(stuck.c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW(own.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Worker, ATerminalThatNeverRanHasNoExpertsFolder) {
  const DemoTerminal& portable = Portable();
  g_file.RemoveFolderTree(portable.installDir + L"MQL4");
  EXPECT_EQ(Install(portable), InstallMessage(12));
}

TEST_F(Worker, TemplatesGoWhereTheTerminalKeepsThem) {
  const DemoTerminal& mt4 = Terminal(4);
  const DemoTerminal& mt5 = Terminal(5);
  EXPECT_TRUE(StartsWith(Install(mt4), L"SUCC"));
  EXPECT_TRUE(StartsWith(Install(mt5), L"SUCC"));
  EXPECT_TRUE(g_file.IsFileExist(mt4.dataDir + L"templates\\TavrelCopier.tpl"));
  EXPECT_TRUE(g_file.IsFileExist(mt5.dataDir + L"MQL5\\Profiles\\Templates\\TavrelCopier.tpl"));
  // The verbose result names them.
  CInstallContext context;
  context.m_LibrariesMask = L"*.dll";
  context.m_ExpertsMask = set.EaMasks(kRoleReceiver);
  CInstallBatch batch;
  std::wstring text = InstallWorker(context, batch, set.SourceFolder(kRoleReceiver), mt4.installDir, true,
                                    set.EaName(kRoleReceiver, 4), kRoleReceiver);
  EXPECT_NE(text.find(InstallMessage(6) + L"\nTavrelCopier.tpl"), std::wstring::npos) << text;
}
