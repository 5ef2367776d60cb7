/*
 * These tests cover version handling. VersionFromResource, the program's own parser of version
 * resources, must agree with the system's GetFileVersionInfoW on system programs and on damaged
 * copies. Other tests compare version texts, format file times, and check the program's own path
 * and how it starts programs. The damage tests set header bytes and resource length words to bad
 * values and require only that reading returns a short result.
 */
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "TestFolder.h"
#include "util/FileCtrl.h"
#include "util/Text.h"
#include "Version.h"

TEST(Version, InstallerCarriesItsFileVersion) {
  // The installer's resource must carry the build's version text.
  EXPECT_EQ(g_file.GetFileVersion(g_file.GetAppFolder() + L"Installer.exe"), PELORIN_VERSION_WTEXT);
}

TEST(Version, CommaFormWithRemarkIsCleaned) {
  // This test program's own resource says "1, 2, 3, 4 (beta)".
  EXPECT_EQ(g_file.GetModuleVersion(), L"1.2.3.4");
}

TEST(Version, FilesWithoutAVersion) {
  CTestFolder dir;
  // An MZ start alone is not a readable program, and empty files, missing files and folders
  // likewise give empty text.
  WriteBytes(dir / L"fake.dll", "MZ this is not a real program");
  WriteBytes(dir / L"empty.exe", "");
  EXPECT_EQ(g_file.GetFileVersion(dir / L"fake.dll"), L"");
  EXPECT_EQ(g_file.GetFileVersion(dir / L"empty.exe"), L"");
  EXPECT_EQ(g_file.GetFileVersion(dir / L"missing.exe"), L"");
  EXPECT_EQ(g_file.GetFileVersion(dir.Path()), L"");
}

// The program's own reading of version resources agrees with the system's on every
// program file the system carries, and on damaged copies of one.
TEST(Version, ReadsWhatTheSystemReads) {
  auto systemVersion = [](const std::wstring& path) {
    DWORD handle = 0, size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    // The vector gets at least one byte so it has storage even when the size is 0.
    std::vector<BYTE> block(size ? size : 1);
    if (!size || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::wstring();
    return VersionFromResource(block.data(), block.size());
  };
  wchar_t system[MAX_PATH] = L"";
  GetSystemDirectoryW(system, MAX_PATH);
  StringList files;
  g_file.ListFiles(system, files, false, L"*.dll;*.exe");
  // Requiring more than 20 files and 20 versions keeps an empty listing from passing unnoticed.
  ASSERT_GT(files.size(), 20u);
  int versioned = 0;
  for (const auto& file : files) {
    std::wstring expected = systemVersion(file);
    versioned += expected.empty() ? 0 : 1;
    EXPECT_EQ(g_file.GetFileVersion(file), expected) << file;
  }
  EXPECT_GT(versioned, 20);
  // A program cut short or with its headers scrambled reads as the system reads it (or not at all).
  CTestFolder dir;
  std::string bytes;
  ASSERT_TRUE(g_file.ReadBinaryFile(g_file.GetAppFolder() + L"Installer.exe", bytes));
  // The cut points run from inside the first header to near the end of the file.
  for (size_t cut : {size_t(64), size_t(300), size_t(1024), bytes.size() / 2, bytes.size() - 100}) {
    WriteBytes(dir / L"cut.exe", bytes.substr(0, cut));
    EXPECT_EQ(g_file.GetFileVersion(dir / L"cut.exe"), systemVersion(dir / L"cut.exe")) << cut;
  }
  // Four bytes at each offset are set to 0xFF; 0x3c is where the DOS header holds the offset of
  // the PE header.
  for (size_t at : {size_t(0x3c), size_t(0x80), size_t(0x86), size_t(0x100), size_t(0x180), size_t(0x200)}) {
    std::string broken = bytes;
    for (size_t i = at; i < at + 4 && i < broken.size(); ++i) broken[i] = static_cast<char>(0xFF);
    WriteBytes(dir / L"broken.exe", broken);
    EXPECT_EQ(g_file.GetFileVersion(dir / L"broken.exe"), systemVersion(dir / L"broken.exe")) << at;
  }
}

TEST(Version, Compare) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int expected;
  } cases[] = {
      {L"2.1.0.3", L"2.1.0.10", 1}, {L" 2.1 ", L"2.1", 0},    {L"2.1.1", L"2.1", -1},  {L"1.2", L"1.1.5", -1},
      {L"1.0", L"1.00", 0},         {L"5.0.22.101", L"5.0.22.101", 0}, {L"5.0.9", L"5.0.10", 1},
      {L"5.0.10", L"5.0.9", -1},    {L"1.a", L"1.1", 1},      {L"1.2beta", L"1.3", 1}, {L"", L"", 0},
      {L"", L"1", 1},              {L"1..2", L"1.0.3", 1},   {L"1.02", L"1.2", 0},    {L"1.2.3", L"1.10", 1},
      {L"1.2", L"1.2.0.0", 0},     {L"5.2.0.18", L"5.2.0.9", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(g_file.CompareVersion(c.a, c.b), c.expected) << c.a << L" vs " << c.b;
    EXPECT_EQ(g_file.CompareVersion(c.b, c.a), -c.expected) << c.b << L" vs " << c.a;  // either way round
  }
}

TEST(Version, FileTimeTexts) {
  CTestFolder dir;
  WriteBytes(dir / L"f.txt", "x");
  // Fields have no fixed width, since the text has no leading zeros.
  std::wregex form(L"\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}:\\d{1,2}:\\d{1,2}");
  for (int which : {1, 2, 3}) {
    // Each of the time choices 0 to 3 gives text of this same form.
    EXPECT_TRUE(std::regex_match(g_file.GetFileTimeText(dir / L"f.txt", which), form)) << which;
  }
  // A folder has file times too.
  EXPECT_TRUE(std::regex_match(g_file.GetFileTimeText(dir.Path(), 0), form));
  EXPECT_EQ(g_file.GetFileTimeText(dir / L"missing", 0), L"");

  // No leading zeros: a time set to 2024-05-01 09:03:05 local reads back as such.
  ASSERT_TRUE(SetLocalWriteTime(dir / L"f.txt", 2024, 5, 1, 9, 3, 5));
  EXPECT_EQ(g_file.GetFileTimeText(dir / L"f.txt", 0), L"2024-5-1 9:3:5");
}

TEST(Program, AppPathAndFolder) {
  std::wstring path = g_file.GetAppPath();
  EXPECT_EQ(g_file.GetFileName(path), L"test_util.exe");
  EXPECT_TRUE(g_file.IsFileExist(path));
  EXPECT_EQ(g_file.GetAppFolder(), g_file.GetParentFolder(path));
  EXPECT_EQ(g_file.GetAppFolder().back(), L'\\');
  // A path with no tilde comes back unchanged.
  EXPECT_EQ(g_file.GetLongPath(L"C:\\no-tilde"), L"C:\\no-tilde");
  // FindAppFile gives the lower-cased full path of a file in the program folder, matched without
  // regard to case.
  EXPECT_EQ(g_file.FindAppFile(L"installer.exe"), ToLower(g_file.GetAppFolder() + L"Installer.exe"));
}

TEST(Program, RunProgramStartsAProgramWithItsParameters) {
  CTestFolder dir;
  std::wstring marker = dir / L"started.txt";
  // The parameters ride in the file text after "<program>.exe ".
  ASSERT_TRUE(g_file.RunProgram(L"C:\\windows\\system32\\cmd.exe /c echo ran> \"" + marker + L"\"", L"", SW_HIDE));
  // cmd runs apart from this process, so the test polls for up to 200 × 50 ms = 10 s.
  for (int i = 0; i < 200 && !g_file.IsFileExist(marker); ++i) Sleep(50);
  EXPECT_TRUE(g_file.IsFileExist(marker));
  // A missing program or an empty command gives false.
  EXPECT_FALSE(g_file.RunProgram(dir / L"no-such-program.exe", L"", SW_HIDE));
  EXPECT_FALSE(g_file.RunProgram(L"", L"", SW_HIDE));
}

TEST(Version, MalformedResourcesAreReadWithinTheirBounds) {
  // Copies of a real program whose version resource claims more than it holds.
  CTestFolder dir;
  std::string program = ReadBytes(g_file.GetAppFolder() + L"Installer.exe");
  std::string key = Utf16Bytes(L"Translation"), value = Utf16Bytes(L"FileVersion");
  // Keys are stored as UTF-16 in the resource, so the test searches for the bytes of the wide
  // text.
  size_t translation = program.find(key), fileVersion = program.find(value);
  ASSERT_NE(translation, std::string::npos);
  ASSERT_NE(fileVersion, std::string::npos);
  struct Case {
    const wchar_t* name;
    size_t at;  // the 16-bit value length before the key
    unsigned short length;
  } cases[] = {
      {L"translation.exe", translation - 4, 0xFFF0},
      {L"translation-odd.exe", translation - 4, 0x0007},
      {L"value.exe", fileVersion - 4, 0xFFF0},
  };
  for (const auto& c : cases) {
    std::string bytes = program;
    // The length is written little-endian, low byte first.
    bytes[c.at] = static_cast<char>(c.length & 0xFF);
    bytes[c.at + 1] = static_cast<char>(c.length >> 8);
    WriteBytes(dir / c.name, bytes);
    std::wstring version = g_file.GetFileVersion(dir / c.name);  // must not crash or hang
    // The length cannot be trusted, so the check is only that reading returns a text under 64
    // characters.
    EXPECT_LT(version.size(), 64u) << c.name;
  }
}

TEST(Version, EveryLengthOfAResourceMayLie) {
  // Each 16-bit word of a real version resource set in turn to 0, 7 and 0xFFFF:
  // a length of 0 would loop for ever and a large one read past the block.
  std::wstring installer = g_file.GetAppFolder() + L"Installer.exe";
  std::vector<BYTE> block(GetFileVersionInfoSizeW(installer.c_str(), nullptr));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(installer.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
  EXPECT_EQ(VersionFromResource(block.data(), block.size()), PELORIN_VERSION_WTEXT);
  // The loop steps over every even offset, so each 16-bit word is damaged once with each of the
  // three values.
  for (size_t at = 0; at + 2 <= block.size(); at += 2) {
    for (WORD word : {0, 7, 0xFFFF}) {
      std::vector<BYTE> bad = block;
      bad[at] = static_cast<BYTE>(word & 0xFF);
      bad[at + 1] = static_cast<BYTE>(word >> 8);
      EXPECT_LT(VersionFromResource(bad.data(), bad.size()).size(), 64u) << at;
    }
  }
  // A five-byte block and a null block both give empty text.
  EXPECT_EQ(VersionFromResource(block.data(), 5), L"");
  EXPECT_EQ(VersionFromResource(nullptr, 0), L"");
}
