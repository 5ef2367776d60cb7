#include <gtest/gtest.h>

#include <regex>

#include "TestFolder.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

TEST(Version, InstallerCarriesItsFileVersion) {
  EXPECT_EQ(g_file.GetFileVersion(g_file.GetAppFolder() + L"Installer.exe"), L"5.0.22.101");
}

TEST(Version, CommaFormWithRemarkIsCleaned) {
  // This test program's own resource says "1, 2, 3, 4 (beta)".
  EXPECT_EQ(g_file.GetModuleVersion(), L"1.2.3.4");
}

TEST(Version, FilesWithoutAVersion) {
  CTestFolder dir;
  WriteBytes(dir / L"fake.dll", "MZ this is not a real program");
  WriteBytes(dir / L"empty.exe", "");
  EXPECT_EQ(g_file.GetFileVersion(dir / L"fake.dll"), L"");
  EXPECT_EQ(g_file.GetFileVersion(dir / L"empty.exe"), L"");
  EXPECT_EQ(g_file.GetFileVersion(dir / L"missing.exe"), L"");
  EXPECT_EQ(g_file.GetFileVersion(dir.Path()), L"");
}

TEST(Version, Compare) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int expected;
  } cases[] = {
      {L"2.1.0.3", L"2.1.0.10", 1}, {L" 2.1 ", L"2.1", 0},    {L"2.1.1", L"2.1", -1},  {L"1.2", L"1.1.5", 1},
      {L"1.0", L"1.00", -1},        {L"5.0.22.101", L"5.0.22.101", 0}, {L"5.0.9", L"5.0.10", 1},
      {L"5.0.10", L"5.0.9", -1},    {L"1.a", L"1.1", 1},      {L"1.2beta", L"1.3", 1}, {L"", L"", 0},
      {L"", L"1", 1},              {L"1..2", L"1.0.3", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(g_file.CompareVersion(c.a, c.b), c.expected) << c.a << L" vs " << c.b;
}

TEST(Version, FileTimeTexts) {
  CTestFolder dir;
  WriteBytes(dir / L"f.txt", "x");
  std::wregex form(L"\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}:\\d{1,2}:\\d{1,2}");
  for (int which : {1, 2, 3}) {
    EXPECT_TRUE(std::regex_match(g_file.GetFileTimeText(dir / L"f.txt", which), form)) << which;
  }
  EXPECT_TRUE(std::regex_match(g_file.GetFileTimeText(dir.Path(), 0), form));
  EXPECT_EQ(g_file.GetFileTimeText(dir / L"missing", 0), L"");

  // No leading zeros: a time set to 2024-05-01 09:03:05 local reads back as such.
  SYSTEMTIME local = {2024, 5, 0, 1, 9, 3, 5, 0}, utc;
  FILETIME ft;
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  SystemTimeToFileTime(&utc, &ft);
  HANDLE h = CreateFileW((dir / L"f.txt").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  EXPECT_EQ(g_file.GetFileTimeText(dir / L"f.txt", 0), L"2024-5-1 9:3:5");
}

TEST(Program, AppPathAndFolder) {
  std::wstring path = g_file.GetAppPath();
  EXPECT_EQ(g_file.GetFileName(path), L"test_util.exe");
  EXPECT_TRUE(g_file.IsFileExist(path));
  EXPECT_EQ(g_file.GetAppFolder(), g_file.GetParentFolder(path));
  EXPECT_EQ(g_file.GetAppFolder().back(), L'\\');
  EXPECT_EQ(g_file.GetLongPath(L"C:\\no-tilde"), L"C:\\no-tilde");
  EXPECT_EQ(g_file.FindAppFile(L"installer.exe"), ToLower(g_file.GetAppFolder() + L"Installer.exe"));
}

TEST(Program, RunProgramStartsAProgramWithItsParameters) {
  CTestFolder dir;
  std::wstring marker = dir / L"started.txt";
  // The parameters ride in the file text after "<program>.exe ".
  ASSERT_TRUE(g_file.RunProgram(L"C:\\windows\\system32\\cmd.exe /c echo ran> \"" + marker + L"\"", L"", SW_HIDE));
  for (int i = 0; i < 200 && !g_file.IsFileExist(marker); ++i) Sleep(50);
  EXPECT_TRUE(g_file.IsFileExist(marker));
  EXPECT_FALSE(g_file.RunProgram(dir / L"no-such-program.exe", L"", SW_HIDE));
  EXPECT_FALSE(g_file.RunProgram(L"", L"", SW_HIDE));
}
