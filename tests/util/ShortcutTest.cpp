/*
 * These tests cover .lnk shortcuts. CreateShortcut and GetShortcutTarget round-trip a target.
 * PlaceDesktopShortcut is given the common and user desktop folders, a name and this program's
 * path; it decides whether to leave, repoint or create a shortcut and returns the path of the one
 * in use. The DesktopShortcut fixture builds two copies of the program with different file
 * versions, so the choice between an older and a newer target shows.
 */
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "util/FileCtrl.h"
#include "util/Shortcut.h"
#include "util/Text.h"

namespace {

// Two copies of the program: Installer.exe (its own version) and this test program
// (1.2.3.4) renamed, each in a folder of its own, and two desktops.
class DesktopShortcut : public ::testing::Test {
 protected:
  void SetUp() override {
    g_file.CopyFileTo(g_file.GetAppFolder() + L"Installer.exe", newer, true);
    g_file.CopyFileTo(g_file.GetAppPath(), older, true);
    g_file.CreateFolder(common);
    g_file.CreateFolder(user);
  }
  CTestFolder dir;
  // Both copies share one file name and differ only in folder and version.
  std::wstring newer = dir / L"v5\\Installer.exe", older = dir / L"v1\\Installer.exe";
  std::wstring common = dir / L"Public Desktop\\", user = dir / L"Desktop\\";
};

}  // namespace

TEST(Shortcut, CreateAndReadBack) {
  CTestFolder dir;
  std::wstring target = g_file.GetAppFolder() + L"Installer.exe";
  EXPECT_TRUE(CreateShortcut(dir / L"跟单系统.lnk", target));
  // EqualsNoCase is used because the stored target may come back in different letter case than the
  // path given.
  EXPECT_TRUE(EqualsNoCase(GetShortcutTarget(dir / L"跟单系统.lnk"), target));
  EXPECT_EQ(GetShortcutTarget(dir / L"missing.lnk"), L"");
  WriteBytes(dir / L"broken.lnk", "not a link");
  // A file that is not a shortcut reads as having no target, giving empty text.
  EXPECT_EQ(GetShortcutTarget(dir / L"broken.lnk"), L"");
}

TEST_F(DesktopShortcut, MadeOnTheUserDesktopWhenNoneExists) {
  // With no shortcut on either desktop, the new one goes on the user desktop only.
  EXPECT_EQ(PlaceDesktopShortcut(common, user, L"Tavrel跟单系统", newer), user + L"Tavrel跟单系统.lnk");
  EXPECT_TRUE(EqualsNoCase(GetShortcutTarget(user + L"Tavrel跟单系统.lnk"), newer));
  EXPECT_FALSE(g_file.IsFileExist(common + L"Tavrel跟单系统.lnk"));
}

TEST_F(DesktopShortcut, ShortcutToThisProgramIsLeftAlone) {
  CreateShortcut(common + L"T.lnk", newer);
  std::wstring before = g_file.GetFileTimeText(common + L"T.lnk", 0);
  std::string bytes = ReadBytes(common + L"T.lnk");
  EXPECT_EQ(PlaceDesktopShortcut(common, user, L"T", newer), common + L"T.lnk");
  // Byte-for-byte equality shows the shortcut was not written at all, not just rewritten with the
  // same target.
  EXPECT_EQ(ReadBytes(common + L"T.lnk"), bytes);
  EXPECT_FALSE(g_file.IsFileExist(user + L"T.lnk"));
}

TEST_F(DesktopShortcut, ShortcutToAnOlderCopyIsPointedHere) {
  CreateShortcut(user + L"T.lnk", older);
  // The shortcut found keeps its place on the user desktop, and only its target changes.
  EXPECT_EQ(PlaceDesktopShortcut(common, user, L"T", newer), user + L"T.lnk");
  EXPECT_TRUE(EqualsNoCase(GetShortcutTarget(user + L"T.lnk"), newer));
}

TEST_F(DesktopShortcut, ShortcutToANewerCopyIsKept) {
  CreateShortcut(common + L"T.lnk", newer);
  // Here the running copy is the older v1, so a shortcut to the newer v5 is kept and its path
  // returned.
  EXPECT_EQ(PlaceDesktopShortcut(common, user, L"T", older), common + L"T.lnk");
  EXPECT_TRUE(EqualsNoCase(GetShortcutTarget(common + L"T.lnk"), newer));
}
