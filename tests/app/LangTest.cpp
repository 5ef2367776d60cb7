/*
 * Checks the three-language text table behind g_lang and the per-language product texts. It covers
 * exact entries, and whether every row carries the same {n} placeholders in all languages and the
 * same line breaks in Simplified and Traditional. It also covers empty results for out-of-range
 * indices or languages, and the fallback from Traditional to Simplified. The fixture reloads the
 * tables and resets the language after each test, so SetText and SetIndex changes do not leak into
 * later tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "app/Lang.h"

namespace {

// Collects the distinct single-digit placeholders as a set, so order and repeats do not count:
// "{0} {1} {0}" gives {0},{1}. A two-digit one such as {10} is not matched.
std::set<std::wstring> Placeholders(const std::wstring& text) {
  std::set<std::wstring> found;
  std::wregex pattern(L"\\{[0-9]\\}");
  for (std::wsregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.insert(it->str());
  return found;
}

// Restores the tables and the language after a test that changes them.
class LangTexts : public ::testing::Test {
 protected:
  void TearDown() override {
    // Init reloads the tables and undoes any SetText. The index goes back to Simplified, which the
    // first test expects as the program's language.
    g_lang.Init();
    g_lang.SetIndex(kLangSimplified);
  }
};

}  // namespace

TEST_F(LangTexts, ProgramSpeaksSimplifiedChinese) {
  EXPECT_EQ(g_lang.GetIndex(), kLangSimplified);
  EXPECT_EQ(g_lang.GetText(kTextTitle), L"Tavrel跟单系统安装程序");
  EXPECT_EQ(g_lang.GetText(kTextInstallReceiver), L"安装跟单系统");
}

TEST_F(LangTexts, ExactTextsOfTheTable) {
  struct Case {
    UiText index;
    int lang;
    const wchar_t* text;
  } cases[] = {
      {kTextProgramTooOld, kLangEnglish, L"Current program version is low, \nPlease run version \"{0}\"."},
      {kTextProgramTooOld, kLangSimplified, L"当前程序版本低，请运行\"{0}\"版!"},
      {kTextProgramBelowMinimum, kLangEnglish, L"Please upgrade current problem to version \"{0}\" or later!"},
      {kTextAskDelete, kLangSimplified, L"确定要删除 …… 吗？"},
      {kTextAskRunHigherVersion, kLangEnglish, L"There is a higher version of current application, \n Do you want to run it instead of current one?"},
      {kTextNotOnDiskRoot, kLangEnglish, L"Don't run the problem on the disk root directory!"},
      {kTextNotOnDiskRoot, kLangSimplified, L"不要在根目录下运行当前程序"},
      {kTextBuy, kLangSimplified, L"买_B"},
      {kTextAccountCopied, kLangSimplified, L"点击\"账号\"栏，可复制账号！\n已把账号 【{0}】 复制到剪贴板！\n点击\"是\"不再提醒！"},
      {kTextAskCloseRunning, kLangTraditional, L"目前交易軟體正在執行，需要關閉後才能繼續安裝!\n是否繼續安裝並重啟交易軟體?"},
  };
  for (const auto& c : cases) EXPECT_EQ(g_lang.GetText(c.index, c.lang), c.text) << c.index << L"/" << c.lang;
}

TEST_F(LangTexts, EveryRowIsCompleteWithTheSamePlaceholders) {
  // Every index, named or not: an unnamed one must be empty in all three.
  for (int n = 0; n < CLang::kUiTexts; ++n) {
    UiText i = static_cast<UiText>(n);
    std::wstring en = g_lang.GetText(i, kLangEnglish);
    std::wstring sc = g_lang.GetText(i, kLangSimplified);
    std::wstring tc = g_lang.GetText(i, kLangTraditional);
    // An empty English entry marks an unused index, and the other two languages must then be empty
    // as well.
    if (en.empty()) {
      EXPECT_TRUE(sc.empty() && tc.empty()) << i;
      continue;
    }
    EXPECT_FALSE(sc.empty()) << i;
    EXPECT_FALSE(tc.empty()) << i;
    EXPECT_EQ(Placeholders(en), Placeholders(sc)) << i;
    EXPECT_EQ(Placeholders(sc), Placeholders(tc)) << i;
    // English is left out of the line-break count because it may wrap differently.
    // kTextProgramTooOld has a break in English and none in Simplified.
    EXPECT_EQ(std::count(sc.begin(), sc.end(), L'\n'), std::count(tc.begin(), tc.end(), L'\n')) << i;
  }
  // These unused indices are checked directly in every language, so a row filled in by mistake is
  // caught even if all three languages agree.
  for (int empty : {34, 49, 96, 117, 118, 136, 137, 138, 139, 144, 147, 150, 156, 299})
    for (int lang = 0; lang < kLangCount; ++lang) EXPECT_EQ(g_lang.GetText(static_cast<UiText>(empty), lang), L"") << empty;
}

TEST_F(LangTexts, OutOfRangeGivesEmptyText) {
  const UiText pastTheEnd = static_cast<UiText>(CLang::kUiTexts);
  for (int lang = 0; lang < kLangCount; ++lang) EXPECT_EQ(g_lang.GetText(pastTheEnd, lang), L"");
  EXPECT_EQ(g_lang.GetText(kTextNone, kLangEnglish), L"");
  // Languages 3 and -1 lie outside the three tables and give empty text.
  EXPECT_EQ(g_lang.GetText(kTextTitle, 3), L"");
  EXPECT_EQ(g_lang.GetText(kTextTitle, -1), L"");
}

TEST_F(LangTexts, EmptyTraditionalEntryFallsBackToSimplified) {
  g_lang.SetIndex(kLangTraditional);
  g_lang.SetText(kTextNeedRestart, L"");
  // With the Traditional entry emptied, the lookup in the current language falls back to the
  // Simplified text.
  EXPECT_EQ(g_lang.GetText(kTextNeedRestart), L"需要重启交易软件");
  g_lang.SetIndex(kLangEnglish);
  // The fallback only goes toward Simplified, so an empty English entry stays empty.
  EXPECT_EQ(g_lang.GetText(static_cast<UiText>(34)), L"");  // an empty English entry stays empty
}

TEST_F(LangTexts, SetTextChangesOnlyTheCurrentLanguage) {
  g_lang.SetText(kTextReceiver, L"交易");
  EXPECT_EQ(g_lang.GetText(kTextReceiver), L"交易");
  EXPECT_EQ(g_lang.GetText(kTextReceiver, kLangEnglish), L"Receiver");
  EXPECT_EQ(g_lang.GetText(kTextReceiver, kLangTraditional), L"跟單");
  const UiText pastTheEnd = static_cast<UiText>(CLang::kUiTexts);
  // A write past the end is dropped, and reading the same index back still gives empty text.
  g_lang.SetText(pastTheEnd, L"ignored");
  EXPECT_EQ(g_lang.GetText(pastTheEnd), L"");
}

TEST_F(LangTexts, ProductTextsAreUnscrambledPerLanguage) {
  EXPECT_EQ(g_lang.GetProductText(kProductTitle), L"Tavrel跟单系统");
  g_lang.SetIndex(kLangEnglish);
  EXPECT_EQ(g_lang.GetProductText(kProductTitle), L"Tavrel Trade Copier");
  EXPECT_EQ(g_lang.GetProductText(kProductOk), L"OK");
  g_lang.SetIndex(kLangTraditional);
  EXPECT_EQ(g_lang.GetProductText(kProductToolName), L"多終端安裝工具");
  // Product indices with no text, such as 120 and 5, give an empty string.
  EXPECT_EQ(g_lang.GetProductText(static_cast<ProductText>(120)), L"");
  EXPECT_EQ(g_lang.GetProductText(static_cast<ProductText>(5)), L"");
}

TEST(LangPlaceholders, EveryOccurrenceIsReplaced) {
  // {0} appears twice and both occurrences are replaced, not just the first.
  EXPECT_EQ(FillPlaceholders(L"{0}, 跟以下喊单账号：\n{1}\n{0}", L"8812", L"5123"), L"8812, 跟以下喊单账号：\n5123\n8812");
}
