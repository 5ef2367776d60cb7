#include <gtest/gtest.h>

#include "TestFolder.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"
#include "util/TextDocument.h"

namespace {
const std::string kUtf16Mark = "\xFF\xFE", kUtf8Mark = "\xEF\xBB\xBF";
}

TEST(TextFile, ReadsEachEncoding) {
  CTestFolder dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"utf8-mark", kUtf8Mark + "abc", L"abc"},
      {"utf8-chinese", kUtf8Mark + "\xE4\xBA\xA4\xE6\x98\x93", L"交易"},
      {"utf16-mark", kUtf16Mark + Utf16Bytes(L"origin\r\nC:\\MT4"), L"origin\r\nC:\\MT4"},
      {"utf16-odd", kUtf16Mark + Utf16Bytes(L"ab") + "c", L"ab"},  // a lone last byte is no character
      {"utf16-only-mark", kUtf16Mark, L""},
      // The mark alone decides: a first character whose low byte is FF (绿, ÿ) is still UTF-16.
      {"utf16-first-ff", kUtf16Mark + Utf16Bytes(L"绿色"), L"绿色"},
      {"utf16-y-diaeresis", kUtf16Mark + Utf16Bytes(L"\x00FFx"), L"\x00FFx"},
      {"ff-fe-ff", "\xFF\xFE\xFF", L""},
      {"ansi", "plain text\r\n", L"plain text\r\n"},
      {"empty", "", L""},
  };
  for (const auto& c : cases) {
    std::wstring path = dir / (std::wstring(c.name, c.name + strlen(c.name)) + L".txt");
    WriteBytes(path, c.bytes);
    EXPECT_EQ(g_file.ReadTextFile(path), c.text) << c.name;
  }
}

TEST(TextFile, Utf16WithoutMarkIsReadAsAnsiBytes) {
  CTestFolder dir;
  WriteBytes(dir / L"nomark.txt", Utf16Bytes(L"ab"));
  EXPECT_EQ(g_file.ReadTextFile(dir / L"nomark.txt"), std::wstring(L"a\0b\0", 4));
}

TEST(TextFile, BadInputNeverCrashes) {
  CTestFolder dir;
  WriteBytes(dir / L"bad-utf8.txt", kUtf8Mark + "ok\xC3\x28\xFF\xFE end");
  std::wstring text = g_file.ReadTextFile(dir / L"bad-utf8.txt");
  EXPECT_EQ(text.substr(0, 2), L"ok");
  EXPECT_EQ(text.substr(text.size() - 4), L" end");
  EXPECT_EQ(g_file.ReadTextFile(dir / L"missing.txt"), L"");
  EXPECT_EQ(g_file.ReadTextFile(dir.Path()), L"");
  // A file another program holds without sharing cannot be read: empty, not a crash.
  WriteBytes(dir / L"held.txt", "secret");
  CScopedFile lock(CreateFileW((dir / L"held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock.IsValid());
  EXPECT_EQ(g_file.ReadTextFile(dir / L"held.txt"), L"");
}

TEST(TextFile, WritesTheMarkOnlyWhenCreating) {
  CTestFolder dir;
  EXPECT_TRUE(g_file.WriteTextFile(dir / L"u16.chr", L"<chart>", true, L"Unicode"));
  EXPECT_TRUE(g_file.WriteTextFile(dir / L"u16.chr", L"\r\n", false, L"unicode"));
  EXPECT_EQ(ReadBytes(dir / L"u16.chr"), kUtf16Mark + Utf16Bytes(L"<chart>\r\n"));

  EXPECT_TRUE(g_file.WriteTextFile(dir / L"u8.txt", L"交易", true, L"UTF-8"));
  EXPECT_TRUE(g_file.WriteTextFile(dir / L"u8.txt", L"!", false, L"utf8"));
  EXPECT_EQ(ReadBytes(dir / L"u8.txt"), kUtf8Mark + "\xE4\xBA\xA4\xE6\x98\x93!");

  EXPECT_TRUE(g_file.WriteTextFile(dir / L"ansi.ini", L"[Experts]", true, L""));
  EXPECT_EQ(ReadBytes(dir / L"ansi.ini"), "[Experts]");

  // Overwrite replaces the whole file, mark included.
  EXPECT_TRUE(g_file.WriteTextFile(dir / L"u8.txt", L"x", true, L"utf-8"));
  EXPECT_EQ(ReadBytes(dir / L"u8.txt"), kUtf8Mark + "x");
  EXPECT_FALSE(g_file.WriteTextFile(L"", L"x", true, L""));
}

TEST(TextFile, AppendLineWritesAnsiWithLineEnd) {
  CTestFolder dir;
  EXPECT_TRUE(g_file.AppendLine(dir / L"log.txt", L"first"));
  EXPECT_TRUE(g_file.AppendLine(dir / L"log.txt", L"second"));
  EXPECT_EQ(ReadBytes(dir / L"log.txt"), "first\r\nsecond\r\n");
  // Chinese text in the ANSI code page: exact on code page 936, replaced elsewhere.
  EXPECT_TRUE(g_file.AppendLine(dir / L"cn.txt", L"安装完成"));
  if (GetACP() == 936) {
    EXPECT_EQ(g_file.ReadTextFile(dir / L"cn.txt"), L"安装完成\r\n");
  } else {
    EXPECT_EQ(ReadBytes(dir / L"cn.txt").size(), 6u);
  }
}

TEST(TextFile, FailedWriteKeepsTheOldFile) {
  CTestFolder dir;
  std::wstring path = dir / L"order.wnd";
  WriteBytes(path, "user's file");
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(g_file.WriteTextFile(path, L"replacement", true, L"unicode"));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(path), "user's file");
  {
    CScopedFile lock(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(g_file.WriteTextFile(path, L"replacement", true, L"unicode"));
    EXPECT_FALSE(g_file.AppendLine(path, L"more"));
  }
  EXPECT_EQ(ReadBytes(path), "user's file");
  StringList leftovers;
  g_file.ListFiles(dir.Path(), leftovers, false, L"*.pelorin~");
  EXPECT_TRUE(leftovers.empty());
}

TEST(TextFileDocument, RendersOnlyTheLinesThatChange) {
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring from, to;  // one line's text before and after
    std::string expected;
  } cases[] = {
      {"ansi crlf, byte FF kept", "a=\xFF\r\nwindow_type=1\r\nz", L"window_type=1", L"window_type=3",
       "a=\xFF\r\nwindow_type=3\r\nz"},
      {"lf", "x\nname=EA\ny\n", L"name=EA", L"name=RemovedEA", "x\nname=RemovedEA\ny\n"},
      {"utf-8 mark", kUtf8Mark + "\xE7\xBB\xBF\nk=1\n", L"k=1", L"k=2", kUtf8Mark + "\xE7\xBB\xBF\nk=2\n"},
      {"utf-16 mark", kUtf16Mark + Utf16Bytes(L"仿\r\nk=1"), L"k=1", L"k=2", kUtf16Mark + Utf16Bytes(L"仿\r\nk=2")},
      {"a line taken out", "a\r\nb\r\nc\r\n", L"b\r\n", L"", "a\r\nc\r\n"},
      // A lone CR must not join an empty LF line that follows it.
      // A line put in with the file's CR ends before an empty LF line: a lone CR
      // there would join the two, so that one end is written CR LF.
      {"lone cr before an empty lf line", "<c>\rsym\n\n\nx\ry\rz\r", L"\n\n\n", L"\nk=3\n\n",
       "<c>\rsym\nk=3\r\n\nx\ry\rz\r"},
  };
  for (const auto& c : cases) {
    CTextDocument doc;
    doc.Parse(L"x", c.bytes);
    std::string same, changed;
    ASSERT_TRUE(doc.Render(doc.Text(), same)) << c.name;
    EXPECT_EQ(same, c.bytes) << c.name;
    std::wstring text = doc.Text();
    text.replace(text.find(c.from), c.from.size(), c.to);
    ASSERT_TRUE(doc.Render(text, changed)) << c.name;
    EXPECT_EQ(changed, c.expected) << c.name;
  }
}

TEST(TextFileDocument, RefusesWhatItCannotWriteExactly) {
  CTextDocument doc;
  // A line of invalid UTF-8 cannot be rewritten without changing its other bytes.
  doc.Parse(L"x", kUtf8Mark + "k=\xC3\x28\r\nz=1\r\n");
  std::string out;
  EXPECT_FALSE(doc.Render(ReplaceAll(doc.Text(), L"k=", L"key="), out));
  EXPECT_TRUE(doc.Render(ReplaceAll(doc.Text(), L"z=1", L"z=2"), out));  // the other lines are free
  // Text the ANSI code page lacks is refused for an 8-bit file.
  doc.Parse(L"x", "k=1\r\n");
  EXPECT_FALSE(doc.Render(L"k=\x4E2D\x6587\x0627\r\n", out));
  // A document that was never read whole is never saved.
  CTestFolder dir;
  CTextDocument missing;
  EXPECT_FALSE(missing.Load(dir / L"missing.chr"));
  EXPECT_FALSE(missing.Save(L"anything"));
  EXPECT_FALSE(g_file.IsFileExist(dir / L"missing.chr"));
}
