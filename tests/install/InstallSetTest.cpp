/*
 * Checks how CInstallSet reads an installation set: which EA is chosen for each role and edition,
 * the masks used to match EAs, which helper DLL and library stamp are chosen, where the stamp file
 * goes, and the list of known copier EA names. Most tests point m_AppFolder at a temporary folder
 * and write files whose only meaning is their name and size.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ScriptedPrompt.h"
#include "TestFolder.h"
#include "app/AppInfo.h"
#include "app/Lang.h"
#include "install/InstallSet.h"
#include "render/RowText.h"
#include "util/FileCtrl.h"

// Reads the sample set shipped beside the test program.
TEST(InstallSet, SampleSetBesideTheProgram) {
  CInstallSet set;
  set.DiscoverEAs(kRoleProvider);
  set.DiscoverEAs(kRoleReceiver);
  EXPECT_EQ(set.m_Provider4, L"TavrelSignalProvider");
  EXPECT_EQ(set.m_Provider5, L"TavrelSignalProvider");
  EXPECT_EQ(set.m_Receiver4, L"TavrelSignalReceiver");
  EXPECT_EQ(set.EaName(kRoleReceiver, 5), L"TavrelSignalReceiver");
  set.ChooseHelperDll();
  EXPECT_EQ(set.m_Dll4Name, L"dravo4.dll");
  EXPECT_EQ(set.m_Dll5Name, L"dravo5.dll");
  EXPECT_EQ(set.m_DllName, L"dravo5.dll");
  EXPECT_EQ(set.m_LibStampName, L"dravo.lib");
  EXPECT_EQ(set.m_DllVersion, L"5.2.0.18");
  EXPECT_TRUE(set.m_bPlainDll);
}

// The receiver's EAs are the larger ones, yet each role still gets the EA named for it, whichever
// is larger.
TEST(InstallSet, AnEaNamedForTheOtherRoleIsNeverChosen) {
  // A set without role folders: both roles' EAs beside the program, the receiver's the larger.
  CTestFolder dir;
  CInstallSet set;
  set.m_AppFolder = dir.Path();
  WriteBytes(dir / L"experts\\TavrelSignalReceiver.ex4", std::string(90000, 'x'));
  WriteBytes(dir / L"experts\\TavrelSignalProvider.ex4", std::string(60000, 'x'));
  WriteBytes(dir / L"experts\\Tavrel跟单.ex5", std::string(90000, 'x'));
  WriteBytes(dir / L"experts\\Tavrel喊单.ex5", std::string(60000, 'x'));
  set.DiscoverEAs(kRoleProvider);
  set.DiscoverEAs(kRoleReceiver);
  EXPECT_EQ(set.m_Provider4, L"TavrelSignalProvider");
  EXPECT_EQ(set.m_Provider5, L"Tavrel喊单");
  EXPECT_EQ(set.m_Receiver4, L"TavrelSignalReceiver");
  EXPECT_EQ(set.m_Receiver5, L"Tavrel跟单");
}

// The built-in lists for each role; a provider list set in AppInfo replaces the built-in one
// entirely.
TEST(InstallSet, MasksByRoleAndEdition) {
  CInstallSet set;
  EXPECT_EQ(set.EaMasks(kRoleProvider), L"*Tavrel*;*Tavrel*;*Tavrel*;*Quillon*Master*.ex*;*Quillon*Sender*.ex*;*喊单*.ex*");
  EXPECT_EQ(set.EaMasks(kRoleReceiver), L"*Tavrel*;*Tavrel*;*Tavrel*;*Quillon*Slave*.ex*;*Quillon*Copier*.ex*;*跟单*.ex*");
  CAppInfo saved = AppInfo;
  AppInfo.m_ProviderMasks = L"Orbis*Master*.ex?";
  EXPECT_EQ(set.EaMasks(kRoleProvider), L"Orbis*Master*.ex?");
  AppInfo = saved;
}

// Among matching EAs the largest of each edition wins, so Large (20000) beats Small (10000), and
// Unrelated (90000) is never considered.
TEST(InstallSet, LargestEaOfEachKindWins) {
  CTestFolder dir;
  CInstallSet set;
  set.m_AppFolder = dir.Path();
  std::wstring experts = dir / L"喊单系统\\experts\\";
  WriteBytes(experts + L"Tavrel Small.ex4", std::string(10000, 'x'));
  WriteBytes(experts + L"Tavrel Large.ex4", std::string(20000, 'x'));
  WriteBytes(experts + L"Tavrel Other.ex5", std::string(5000, 'x'));
  WriteBytes(experts + L"Unrelated.ex4", std::string(90000, 'x'));
  set.DiscoverEAs(kRoleProvider);
  EXPECT_EQ(set.m_Provider4, L"Tavrel Large");
  EXPECT_EQ(set.m_Provider5, L"Tavrel Other");
  // No receiver folder and nothing matching beside the program: both names stay empty.
  set.DiscoverEAs(kRoleReceiver);
  EXPECT_EQ(set.m_Receiver4, L"");
  EXPECT_EQ(set.m_Receiver5, L"");
  // The Latin role word is tried when nothing else matched.
  WriteBytes(dir / L"跟单系统\\experts\\GenDanEA.ex4", "x");
  set.DiscoverEAs(kRoleReceiver);
  EXPECT_EQ(set.m_Receiver4, L"GenDanEA");
  // A receiver set in its "交易系统" folder.
  WriteBytes(dir / L"跟单系统\\交易系统\\experts\\Tavrel跟单.ex5", "x");
  // Once the 交易系统 folder exists it is searched instead of the experts folder beside it, so
  // GenDanEA.ex4 no longer counts and the MT4 name goes empty.
  set.DiscoverEAs(kRoleReceiver);
  EXPECT_EQ(set.m_Receiver5, L"Tavrel跟单");
  EXPECT_EQ(set.m_Receiver4, L"");
}

TEST(InstallSet, HelperDllChoice) {
  struct Case {
    std::vector<const wchar_t*> files;
    const wchar_t* mt4;
    const wchar_t* mt5;
    bool plain;
    const wchar_t* libStamp;
  } cases[] = {
      {{L"pulgan.dll", L"dravo4.dll", L"dravo5.dll"}, L"pulgan.dll", L"pulgan.dll", true, L"pulgan.lib"},
      {{L"dravow.dll"}, L"dravow.dll", L"dravow.dll", false, L"dravow.lib"},
      {{L"dravo4.dll"}, L"dravo4.dll", L"dravo4.dll", true, L"dravo.lib"},
      {{L"dravow4.dll", L"dravo5.dll"}, L"dravow4.dll", L"dravo5.dll", false, L"dravo.lib"},
      {{L"dravo5.dll"}, L"", L"", true, L""},
      {{}, L"", L"", true, L""},
  };
  for (const auto& c : cases) {
    CTestFolder dir;
    // Each DLL holds just "MZ", since only its name decides.
    for (const wchar_t* file : c.files) WriteBytes(dir / (std::wstring(L"libraries\\") + file), "MZ");
    CInstallSet set;
    set.m_AppFolder = dir.Path();
    set.ChooseHelperDll();
    EXPECT_EQ(set.m_Dll4Name, c.mt4) << c.files.size();
    EXPECT_EQ(set.m_Dll5Name, c.mt5) << c.files.size();
    EXPECT_EQ(set.m_bPlainDll, c.plain) << c.mt4;
    EXPECT_EQ(set.m_LibStampName, c.libStamp) << c.mt4;
  }
}

TEST(InstallSet, StampFile) {
  CTestFolder dir;
  CAppInfo saved = AppInfo;
  AppInfo.m_TempDir = dir / L"Temp\\";
  AppInfo.m_DocDir = dir / L"Documents\\";
  // The fault as the window's box and the command line say it.
  auto InstallStamp = [&] { return StampFaultText(InstallStampFile(dir / L"set")); };
  // Without a helper DLL no stamp is needed, so the fault text is empty.
  EXPECT_EQ(InstallStamp(), L"");  // no DLL: no stamp needed
  WriteBytes(dir / L"set\\libraries\\dravo4.dll", "MZ");
  EXPECT_EQ(InstallStamp(), g_lang.GetText(kTextSetFilesNotFound));
  // With dravo.sin present it is copied into both the Temp and the Documents product folders.
  WriteBytes(dir / L"set\\dravo.sin", "stamp");
  EXPECT_EQ(InstallStamp(), L"");
  EXPECT_EQ(ReadBytes(dir / L"Temp\\Tavrel\\kvor\\dravo.sin"), "stamp");
  EXPECT_EQ(ReadBytes(dir / L"Documents\\Tavrel\\kvor\\dravo.sin"), "stamp");
  // A file where the product's folder should be.
  g_file.RemoveFolderTree(dir / L"Temp\\Tavrel");
  // A file standing at the kvor folder's path gives the cannot-access text with that path in
  // brackets.
  WriteBytes(dir / L"Temp\\Tavrel\\kvor", "in the way");
  EXPECT_EQ(InstallStamp(), g_lang.GetText(kTextCannotAccess) + L"[" + dir / L"Temp\\Tavrel\\kvor\\]");
  g_file.RemoveFolderTree(dir / L"Temp\\Tavrel");
  // A file at the Tavrel path one level higher gives the cannot-create-folder text instead.
  WriteBytes(dir / L"Temp\\Tavrel", "in the way");
  EXPECT_EQ(InstallStamp(), g_lang.GetText(kTextCannotCreateFolder) + dir / L"Temp\\Tavrel\\kvor\\");
  AppInfo = saved;
}

TEST(InstallSet, KnownCopierNames) {
  StringList names = KnownCopierEaNames();
  EXPECT_NE(std::find(names.begin(), names.end(), L"__Tavrel Signal Provider"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), L"__Tavrel跟單系統"), names.end());
  // Exactly 19 names, including both spellings checked above.
  EXPECT_EQ(names.size(), 19u);
}
