/*
 * Checks the path-text helpers of g_file and IsDeviceName on tables of input and expected result:
 * file names, extensions, parent folders, path normalising, reserved device names, command-line
 * arguments and program text with its parameters. Most tables hold plain strings, and each failing
 * row is reported with its input.
 */
#include <gtest/gtest.h>

#include "TestFolder.h"

#include "util/FileCtrl.h"

struct PathCase {
  const wchar_t* path;
  const wchar_t* expected;
};

TEST(FilePath, FileName) {
  const PathCase withExt[] = {{L"C:\\a\\b\\Tool.ex4", L"Tool.ex4"}, {L"C:\\a\\b\\", L"b"}, {L"C:/a/b.txt", L"b.txt"},
                              {L"C:\\a\\b//", L"b"},                {L"plain.txt", L"plain.txt"}, {L"", L""}};
  for (const auto& c : withExt) EXPECT_EQ(g_file.GetFileName(c.path), c.expected) << c.path;
  // Passing false drops only the last extension, so "x.tar.gz" keeps "x.tar".
  EXPECT_EQ(g_file.GetFileName(L"C:\\a\\x.tar.gz", false), L"x.tar");
  EXPECT_EQ(g_file.GetFileName(L"C:\\a\\noext", false), L"noext");
}

TEST(FilePath, Extension) {
  // The extension comes back lower case with its dot. A name that starts with a dot, a dot in a
  // folder name and a trailing dot give no extension.
  const PathCase cases[] = {{L"C:\\a\\Tool.EX4", L".ex4"}, {L".cfg", L""},         {L"C:\\a\\.cfg", L""},
                            {L"C:\\dir.v2\\readme", L""},  {L"C:\\a\\b.", L""},    {L"noext", L""}};
  for (const auto& c : cases) EXPECT_EQ(g_file.GetFileExt(c.path), c.expected) << c.path;
  // Passing false leaves out the dot.
  EXPECT_EQ(g_file.GetFileExt(L"x.DLL", false), L"dll");
}

TEST(FilePath, ParentFolder) {
  // The parent keeps its trailing separator in the path's own style. A bare name and a drive root
  // have no parent.
  const PathCase cases[] = {{L"C:\\a\\b\\", L"C:\\a\\"}, {L"C:\\a\\b", L"C:\\a\\"}, {L"C:/a/b", L"C:/a/"},
                            {L"name.txt", L""},          {L"C:\\", L""},            {L"", L""}};
  for (const auto& c : cases) EXPECT_EQ(g_file.GetParentFolder(c.path), c.expected) << c.path;
}

TEST(FilePath, Normalize) {
  const PathCase cases[] = {
      {L"//srv/a//b", L"//srv\\a\\b"},
      {L"\\\\srv\\\\share\\x", L"\\\\srv\\share\\x"},
      {L"C:\\x\\\\y|\\\\srv\\z", L"C:\\x\\y|\\\\srv\\z"},
      {L"  C:/MT4//MQL4/  ", L"C:\\MT4\\MQL4\\"},
      {L"C:\\\\\\\\a", L"C:\\a"},
      {L"C:\\VerticalTwoBackslash\\x", L"C:\\VerticalTwoBackslash\\x"},  // a folder of that name stays
      {L"\\\\/srv/a", L"\\\\srv\\a"},                                    // no third separator after the prefix
      {L"//\\srv", L"//srv"},
  };
  for (const auto& c : cases) EXPECT_EQ(g_file.NormalizePath(c.path), c.expected) << c.path;
}

TEST(FilePath, DeviceNames) {
  struct Case {
    const wchar_t* path;
    bool device;
  } cases[] = {
      {L"C:\\x\\COM1", true},   {L"C:\\x\\com1.log", true}, {L"nul", true},          {L"C:\\x\\CON .txt", true},
      {L"C:\\x\\LPT9", true},   {L"C:\\x\\aux:", true},      {L"C:\\x\\CONOUT$", true},
      {L"C:\\x\\COM10", false}, {L"C:\\x\\COM", false},      {L"C:\\COM1\\x", false}, {L"C:\\x\\console", false},
      {L"C:\\x\\chart01.chr", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeviceName(c.path), c.device) << c.path;
  // A file of such a name is never opened: reading it would open the device and may block for good.
  CTestFolder dir;
  // Files with such names are reported as missing, read as empty, and refused for writing and
  // copying.
  EXPECT_EQ(g_file.GetPathType(dir / L"COM1"), kPathNone);
  EXPECT_EQ(g_file.ReadTextFile(dir / L"CON.txt"), L"");
  EXPECT_FALSE(g_file.WriteTextFile(dir / L"nul", L"x", true, L""));
  EXPECT_EQ(g_file.CopyFileTo(dir / L"COM1", dir / L"x", true), kCopyFailed);
}

TEST(FilePath, CommandArguments) {
  const PathCase cases[] = {
      {L"C:\\p\\Installer.exe", L""},
      {L"C:\\p\\Installer.exe clear", L"clear"},
      {L"\"C:\\p q\\Installer.exe\" clear /portable", L"clear /portable"},
      {L"C:\\P\\INSTALLER.EXE x", L"x"},
  };
  for (const auto& c : cases) EXPECT_EQ(g_file.GetCommandArgsOf(c.path), c.expected) << c.path;
}

TEST(FilePath, ProgramTextCarriesItsParameters) {
  struct Case {
    const wchar_t* text;
    const wchar_t* program;
    const wchar_t* params;
  } cases[] = {
      {L"C:\\MT4\\terminal.exe*/portable", L"C:\\MT4\\terminal.exe", L"/portable"},
      {L"C:\\MT4\\terminal.exe /portable /skipupdate", L"C:\\MT4\\terminal.exe", L"/portable /skipupdate"},
      {L"C:\\MT4\\terminal.exe", L"C:\\MT4\\terminal.exe", L""},
      {L"C:\\My Folder\\notes.txt", L"C:\\My Folder\\notes.txt", L""},
      {L"*x", L"*x", L""},
  };
  for (const auto& c : cases) {
    std::wstring program, params;
    g_file.SplitProgramText(c.text, program, params);
    EXPECT_EQ(program, c.program) << c.text;
    EXPECT_EQ(params, c.params) << c.text;
  }
}
