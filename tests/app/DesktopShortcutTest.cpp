/*
 * Checks how the desktop shortcut name is built from the caption and its two flags, and that
 * EnsureDesktopShortcut places a link named after the caption and pointing at this program,
 * returning the same path when called again.
 */
#include <gtest/gtest.h>

#include "app/AppInfo.h"
#include "app/DesktopShortcut.h"
#include "util/FileCtrl.h"
#include "util/Shortcut.h"
#include "util/Text.h"

TEST(DesktopShortcut, NameDropsTheBrandOnlyForPartners) {
  CAppInfo info;
  info.m_Caption = L"Tavrel跟单系统";
  info.m_bMakerLinks = true;
  EXPECT_EQ(DesktopShortcutName(info), L"Tavrel跟单系统");
  info.m_bBranded = true;
  EXPECT_EQ(DesktopShortcutName(info), L"跟单系统");
  info.m_bBranded = false;
  info.m_bMakerLinks = false;
  // With both flags cleared, a caption whose words are split by a space keeps only the part after
  // the space.
  info.m_Caption = L"塔維爾 跟單系統";
  EXPECT_EQ(DesktopShortcutName(info), L"跟單系統");
}

TEST(DesktopShortcut, PlacedOnTheDesktopOfThisPrefix) {
  std::wstring link = EnsureDesktopShortcut();
  ASSERT_FALSE(link.empty());
  EXPECT_EQ(g_file.GetFileName(link), AppInfo.m_Caption + L".lnk");
  EXPECT_TRUE(EqualsNoCase(GetShortcutTarget(link), g_file.GetAppPath()));
  EXPECT_EQ(EnsureDesktopShortcut(), link);  // a second start leaves it as it is
  g_file.RemoveFile(link);
}
