/*
 * These tests cover the wide-string helpers: replacing, trimming and splitting, lower-casing,
 * printf-style formatting, integer parsing, code page conversion, and SafeText, which makes
 * outside text fit to show. Some cases pin running cost as well as result: replacements over
 * megabytes of text must finish in a single pass.
 */
#include <gtest/gtest.h>

#include "util/Text.h"

TEST(Text, ReplaceAndTrim) {
  EXPECT_EQ(ReplaceAll(L"a//b//c", L"//", L"/"), L"a/b/c");
  EXPECT_EQ(ReplaceAll(L"aaa", L"a", L"aa"), L"aaaaaa");  // no re-scan of the replacement
  EXPECT_EQ(ReplaceAll(L"abc", L"", L"x"), L"abc");
  // Replacing repeats until no // is left: a////b becomes a//b and then a/b.
  EXPECT_EQ(ReplaceUntilGone(L"a////b", L"//", L"/"), L"a/b");
  EXPECT_EQ(ReplaceUntilGone(L"ab", L"a", L"aa"), L"aab");  // would never end: one pass
  EXPECT_EQ(Trim(L" \t\r\n x y \r\n"), L"x y");
  EXPECT_EQ(Trim(L"   "), L"");
  // Only trailing backslashes are removed, and all of them.
  EXPECT_EQ(TrimRightChars(L"C:\\a\\\\", L"\\"), L"C:\\a");
  // Each pass halves runs of slashes: a/////b// becomes a///b/, then a//b/, then a/b/.
  EXPECT_EQ(ReplaceUntilGone(L"a/////b//", L"//", L"/"), L"a/b/");
}

TEST(Text, ReplacingInLongTextsTakesOnePass) {
  // Megabytes of line breaks or "=true" lines: replaced in place these took minutes.
  std::wstring breaks(4u << 20, L'\n'), lines;
  // 4 << 20 is 4,194,304 line breaks, all removed.
  EXPECT_EQ(ReplaceAll(breaks, L"\n", L""), L"");
  for (int i = 0; i < 500000; ++i) lines += L"k=true\r\n";
  // Each of the 500000 lines loses 3 characters, since =true (5) becomes =1 (2).
  EXPECT_EQ(ReplaceAll(lines, L"=true", L"=1").size(), lines.size() - 500000u * 3);
  EXPECT_EQ(ReplaceUntilGone(std::wstring(4u << 20, L'/'), L"//", L"/"), L"/");
  std::vector<TextLine> split = SplitLines(lines);
  // The text ends with a line break, so splitting adds one empty line after the 500000, giving
  // 500001.
  EXPECT_EQ(split.size(), 500001u);
}

TEST(Text, LowerCaseFollowsTheSystem) {
  // Non-ASCII letters lower-case by the system's rules, and Chinese, which has no case, stays as
  // it is.
  EXPECT_EQ(ToLower(L"C:\\MQL4\\Experts\\ÄÖÜ.EX4"), L"c:\\mql4\\experts\\äöü.ex4");
  EXPECT_EQ(ToLower(L"交易软件"), L"交易软件");
  EXPECT_TRUE(EqualsNoCase(L"Terminal.EXE", L"terminal.exe"));
}

TEST(Text, SplitKeepsOrDropsEmptyPieces) {
  EXPECT_EQ(Split(L"a,,b", L','), (std::vector<std::wstring>{L"a", L"", L"b"}));
  // Splitting empty text gives one empty piece, not none.
  EXPECT_EQ(Split(L"", L','), (std::vector<std::wstring>{L""}));
  EXPECT_EQ(SplitNonEmpty(L";a;;b;", L';'), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(Text, FormatAndNumbers) {
  EXPECT_EQ(Format(L"%02d#%ls@%ls", 7, L"键", L"C:\\MT4\\"), L"07#键@C:\\MT4\\");
  std::wstring longText(5000, L'x');
  // The result is the 5000 characters plus two brackets, so it is not cut to a fixed buffer size.
  EXPECT_EQ(Format(L"[%ls]", longText.c_str()).size(), 5002u);
  // ToInt reads a leading number after spaces and stops at the first non-digit; text with no
  // number gives 0.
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
    // Under code page 936 each Chinese character takes two bytes: 1 + 2×2 = 5.
    EXPECT_EQ(ansi, "A\xBD\xBB\xD2\xD7");
    EXPECT_EQ(ToWide(ansi, CP_ACP), L"A交易");
  } else {
    // Elsewhere each character that cannot be mapped becomes a single replacement byte, giving 3
    // bytes.
    EXPECT_EQ(ansi.size(), 3u);
    EXPECT_EQ(ansi[0], 'A');
  }
}

TEST(Text, ChineseRunsUnderCodePage936) {
  const char* locale = getenv("PELORIN_LOCALE");
  // The test is skipped unless the environment variable is set, and the pass that sets it expects
  // the system code page to be 936.
  if (!locale) GTEST_SKIP() << "runs in the code-page 936 pass";
  EXPECT_EQ(GetACP(), 936u);
}

// Every text from outside is cleaned one way before it is shown, logged or printed.
TEST(Text, SafeTextCleansEveryControlClass) {
  struct Case {
    const wchar_t* what;
    std::wstring in, out;
  } cases[] = {
      {L"plain and Chinese", L"D:\\交易软件\\MT4", L"D:\\交易软件\\MT4"},
      {L"C0: ESC, BEL, CR, LF, TAB, NUL", std::wstring(L"a\x1b[31mb\x07" L"c\r\nd\te", 14) + std::wstring(1, L'\0') + L"f",
       L"a [31mb c  d e f"},
      {L"DEL and C1", L"a\x7f" L"b\x85" L"c\x9b" L"d", L"a b c d"},
      {L"line and paragraph separators", L"a\x2028" L"b\x2029" L"c", L"a b c"},
      {L"bidi embeddings and overrides", L"a\x202a\x202b\x202c\x202d\x202e" L"b", L"ab"},
      {L"bidi isolates and marks", L"a\x2066\x2067\x2068\x2069\x200e\x200f\x061c" L"b", L"ab"},
      {L"a lone surrogate", L"a\xd800" L"b\xdc00", L"a\xfffd" L"b\xfffd"},
      {L"a whole pair stays", L"a\xd83d\xde00" L"b", L"a\xd83d\xde00" L"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeText(c.in), c.out) << c.what;

  // Bounded: cut with an ellipsis, never inside a pair.
  EXPECT_EQ(SafeText(std::wstring(100000, L'x'), 10), std::wstring(9, L'x') + L"\x2026");
  EXPECT_EQ(SafeText(L"abcdefgh\xd83d\xde00", 10), L"abcdefgh\xd83d\xde00");
  // Eight letters plus a pair are 10 units and fit. With z the text is 11, and cutting it to 9
  // would split the pair, so the whole pair goes and the ellipsis follows the 8 letters.
  EXPECT_EQ(SafeText(L"abcdefgh\xd83d\xde00z", 10), L"abcdefgh\x2026");
  // Text exactly at the limit is not cut.
  EXPECT_EQ(SafeText(L"abc", 3), L"abc");
}
