#include <gtest/gtest.h>

#include "util/Text.h"

TEST(Text, ReplaceAndTrim) {
  EXPECT_EQ(ReplaceAll(L"a//b//c", L"//", L"/"), L"a/b/c");
  EXPECT_EQ(ReplaceAll(L"aaa", L"a", L"aa"), L"aaaaaa");  // no re-scan of the replacement
  EXPECT_EQ(ReplaceAll(L"abc", L"", L"x"), L"abc");
  EXPECT_EQ(ReplaceUntilGone(L"a////b", L"//", L"/"), L"a/b");
  EXPECT_EQ(ReplaceUntilGone(L"ab", L"a", L"aa"), L"aab");  // would never end: one pass
  EXPECT_EQ(Trim(L" \t\r\n x y \r\n"), L"x y");
  EXPECT_EQ(Trim(L"   "), L"");
  EXPECT_EQ(TrimRightChars(L"C:\\a\\\\", L"\\"), L"C:\\a");
  EXPECT_EQ(ReplaceUntilGone(L"a/////b//", L"//", L"/"), L"a/b/");
}

TEST(Text, ReplacingInLongTextsTakesOnePass) {
  // Megabytes of line breaks or "=true" lines: replaced in place these took minutes.
  std::wstring breaks(4u << 20, L'\n'), lines;
  EXPECT_EQ(ReplaceAll(breaks, L"\n", L""), L"");
  for (int i = 0; i < 500000; ++i) lines += L"k=true\r\n";
  EXPECT_EQ(ReplaceAll(lines, L"=true", L"=1").size(), lines.size() - 500000u * 3);
  EXPECT_EQ(ReplaceUntilGone(std::wstring(4u << 20, L'/'), L"//", L"/"), L"/");
  std::vector<TextLine> split = SplitLines(lines);
  EXPECT_EQ(split.size(), 500001u);
}

TEST(Text, LowerCaseFollowsTheSystem) {
  EXPECT_EQ(ToLower(L"C:\\MQL4\\Experts\\ÄÖÜ.EX4"), L"c:\\mql4\\experts\\äöü.ex4");
  EXPECT_EQ(ToLower(L"交易软件"), L"交易软件");
  EXPECT_TRUE(EqualsNoCase(L"Terminal.EXE", L"terminal.exe"));
}

TEST(Text, SplitKeepsOrDropsEmptyPieces) {
  EXPECT_EQ(Split(L"a,,b", L','), (std::vector<std::wstring>{L"a", L"", L"b"}));
  EXPECT_EQ(Split(L"", L','), (std::vector<std::wstring>{L""}));
  EXPECT_EQ(SplitNonEmpty(L";a;;b;", L';'), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(Text, FormatAndNumbers) {
  EXPECT_EQ(Format(L"%02d#%ls@%ls", 7, L"键", L"C:\\MT4\\"), L"07#键@C:\\MT4\\");
  std::wstring longText(5000, L'x');
  EXPECT_EQ(Format(L"[%ls]", longText.c_str()).size(), 5002u);
  EXPECT_EQ(ToInt(L" 42abc"), 42);
  EXPECT_EQ(ToInt(L"-3"), -3);
  EXPECT_EQ(ToInt(L"abc"), 0);
}

TEST(Text, CodePagesNeverFailOnBadInput) {
  // Invalid UTF-8 turns into replacement characters, never a crash or a cut.
  std::wstring text = ToWide(std::string("a\xC3(b\xFF"), CP_UTF8);
  EXPECT_EQ(text.front(), L'a');
  EXPECT_NE(text.find(L'b'), std::wstring::npos);
  EXPECT_NE(text.find(L'\xFFFD'), std::wstring::npos);
  EXPECT_EQ(ToWide(std::string(), CP_UTF8), L"");
  EXPECT_EQ(ToBytes(L"交易", CP_UTF8), "\xE4\xBA\xA4\xE6\x98\x93");

  // The ANSI code page holds Chinese on Chinese Windows and replaces it elsewhere.
  std::string ansi = ToBytes(L"A交易", CP_ACP);
  if (GetACP() == 936) {
    EXPECT_EQ(ansi, "A\xBD\xBB\xD2\xD7");
    EXPECT_EQ(ToWide(ansi, CP_ACP), L"A交易");
  } else {
    EXPECT_EQ(ansi.size(), 3u);
    EXPECT_EQ(ansi[0], 'A');
  }
}

TEST(Text, ChineseRunsUnderCodePage936) {
  const char* locale = getenv("PELORIN_LOCALE");
  if (!locale) GTEST_SKIP() << "runs in the code-page 936 pass";
  EXPECT_EQ(GetACP(), 936u);
}
