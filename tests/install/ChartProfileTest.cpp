/*
 * Tests how a role's EA chart is installed into and removed from terminal chart profiles.
 * InjectChartInto puts the EA chart at number 1, shifts existing charts up by one and appends a
 * line for it to order.wnd. ClearCopierCharts takes copier charts out again, saves their inputs to
 * .kvd files and restores order.wnd byte for byte. The Charts fixture points at the MT4 and MT5
 * demo terminals' Default profiles, and the ChartText tests check the text helpers that read
 * symbol, period and inputs.
 */
#include <gtest/gtest.h>

#include <map>

#include "DemoFixture.h"
#include "install/ChartProfile.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// The UTF-16 little-endian byte order mark. Tests compare a file's first two bytes against it to
// see which encoding a chart was written in.
const std::string kUtf16Mark = "\xFF\xFE";

// The indicator block carries its own period=14 line, so a parser that reads the first period=
// anywhere would return 14 instead of the chart's own period. The expert text goes just before
// </chart>; with the default empty string the result is a plain user chart.
std::wstring UserChart(const std::wstring& symbol, int period, const std::wstring& expert = L"") {
  return L"<chart>\r\nid=131482047811234567\r\nsymbol=" + symbol + L"\r\nperiod=" + std::to_wstring(period) +
         L"\r\nbarup_color=4294967295\r\n<window>\r\nheight=100\r\n<indicator>\r\nname=Moving Average\r\nperiod=14\r\n"
         L"</indicator>\r\n</window>\r\n" + expert + L"</chart>\r\n";
}

// Covers the awkward input forms: true/false values (installs store them as 1/0), a value that
// itself contains '=', and an empty value. The block has no trailing line end; ExpertBlock adds
// it.
std::wstring ProviderInputs() {
  return L"<inputs>\r\n喊单设置=1\r\n只发送这些货币=EURUSD,GBPUSD\r\n发送平仓信号=true\r\n发送所有旧单=false\r\nKey=a=b\r\nEmpty=\r\n</inputs>";
}

// Recognised by LooksLikeReceiverInputs and not by LooksLikeProviderInputs; the '&' value checks
// that text is kept verbatim.
std::wstring ReceiverInputs() {
  return L"<inputs>\r\nSignalAccounts=5123\r\nReverse=0\r\nCopyOptions=2\r\nSlaveOrderComment=copy & go\r\n</inputs>";
}

// Inputs follow the flags line and get their own CR LF. With empty inputs this leaves a blank line
// before </expert>.
std::wstring ExpertBlock(const std::wstring& name, const std::wstring& inputs) {
  return L"<expert>\r\nname=" + name + L"\r\nflags=343\r\n" + inputs + L"\r\n</expert>\r\n";
}

class Charts : public DemoFixture {
 protected:
  // The base SetUp must run first so that Terminal(4) and Terminal(5) exist. MT5 keeps its
  // profiles under MQL5\profiles\Charts, MT4 directly under profiles.
  void SetUp() override {
    DemoFixture::SetUp();
    mt4 = &Terminal(4);
    mt5 = &Terminal(5);
    profile4 = mt4->dataDir + L"profiles\\Default\\";
    profile5 = mt5->dataDir + L"MQL5\\profiles\\Charts\\Default\\";
  }
  std::wstring Chart(const std::wstring& profile, int n) { return g_file.ReadTextFile(ChartFile(profile, n)); }
  void PutChart(const std::wstring& profile, int n, const std::wstring& text) {
    // Test charts are written with the "unicode" encoding unless a test writes raw bytes with
    // WriteBytes.
    g_file.WriteTextFile(ChartFile(profile, n), text, true, L"unicode");
  }
  int CountCharts(const std::wstring& profile) {
    StringList files;
    g_file.ListFiles(profile, files, false, L"chart*.chr");
    return static_cast<int>(files.size());
  }
  // Deleting and recreating the folder gives each test a profile with no charts and no order.wnd.
  void EmptyProfile(const std::wstring& profile) {
    g_file.RemoveFolderTree(profile);
    g_file.CreateFolder(profile);
  }
  const DemoTerminal* mt4 = nullptr;
  const DemoTerminal* mt5 = nullptr;
  std::wstring profile4, profile5;
};

}  // namespace

// Role 2 into an empty profile: chart 1 is built in MT4 form, with an id that starts 12345678, an
// expert path, and no window_ or expertmode lines.
TEST_F(Charts, EmptyProfileGetsTheEaChart) {
  EmptyProfile(profile4);
  g_file.WriteTextFile(profile4 + L"order.wnd", L"nothing here", true, L"unicode");
  InjectChartInto(2, mt4->dataDir, L"TavrelSignalReceiver");
  std::wstring chart = Chart(profile4, 1);
  EXPECT_EQ(chart.find(L"<chart>\r\nid=12345678"), 0u);
  EXPECT_NE(chart.find(L"\r\nsymbol=EURUSD\r\nperiod=10080\r\ngraph=0\r\n"), std::wstring::npos);
  EXPECT_NE(chart.find(L"<expert>\r\nname=TavrelSignalReceiver\r\npath=Experts\\TavrelSignalReceiver\r\nflags=343\r\n</expert>\r\n</chart>"),
            std::wstring::npos);
  EXPECT_TRUE(EndsWith(chart, L"</chart>"));
  EXPECT_EQ(chart.find(L"window_left"), std::wstring::npos);
  EXPECT_EQ(chart.find(L"expertmode"), std::wstring::npos);
  EXPECT_EQ(g_file.ReadTextFile(profile4 + L"order.wnd"), L"nothing here");  // no comma: untouched
  // A profile without charts gets one as MT4 writes them: 8-bit, no mark.
  EXPECT_EQ(ReadBytes(ChartFile(profile4, 1)).substr(0, 9), "<chart>\r\n");
}

// The MT5 form instead has window_ lines and expertmode=5 but no flags line, and the file starts
// with the UTF-16 mark.
TEST_F(Charts, Mt5ChartHasWindowLinesAndExpertMode) {
  EmptyProfile(profile5);
  InjectChartInto(1, mt5->dataDir, L"TavrelSignalProvider");
  std::wstring chart = Chart(profile5, 1);
  EXPECT_NE(chart.find(L"window_type=3\r\nwindow_left=0\r\nwindow_top=0\r\nwindow_right=10000\r\nwindow_bottom=10000\r\n"),
            std::wstring::npos);
  EXPECT_NE(chart.find(L"\r\nexpertmode=5\r\n"), std::wstring::npos);
  EXPECT_EQ(chart.find(L"flags=343"), std::wstring::npos);
  EXPECT_EQ(ReadBytes(ChartFile(profile5, 1)).substr(0, 2), kUtf16Mark);  // as MT5 writes them
}

// Twelve user charts, so the shift has to reach two-digit file names.
TEST_F(Charts, ExistingChartsMoveUpOneNumber) {
  EmptyProfile(profile4);
  for (int n = 1; n <= 12; ++n) PutChart(profile4, n, UserChart(Format(L"SYM%02d", n), 60));
  g_file.WriteTextFile(profile4 + L"order.wnd", L"SYM01,H1\r\n", true, L"unicode");
  InjectChartInto(1, mt4->dataDir, L"TavrelSignalProvider");
  // After the shift chart n holds the symbol of old chart n-1; for example chart 13 now holds
  // SYM12.
  for (int n = 2; n <= 13; ++n) EXPECT_EQ(ChartSymbol(Chart(profile4, n)), Format(L"SYM%02d", n - 1)) << n;
  EXPECT_TRUE(g_file.IsFileExist(profile4 + L"chart10.chr"));
  EXPECT_NE(Chart(profile4, 1).find(L"name=TavrelSignalProvider"), std::wstring::npos);
  // The symbol of the last chart not yet shown weekly; the window is listed.
  EXPECT_EQ(ChartSymbol(Chart(profile4, 1)), L"SYM12");
  EXPECT_EQ(g_file.ReadTextFile(profile4 + L"order.wnd"), L"SYM01,H1\r\nSYM12,Weekly\r\n");
}

// The provider chart already exists as chart 3, so no new chart is added. It becomes chart 1 and
// the others move down to fill the gap: chart 1 is XAUUSD and chart 3 is EURUSD.
TEST_F(Charts, AnEaChartAlreadyThereIsBroughtToFront) {
  EmptyProfile(profile4);
  PutChart(profile4, 1, UserChart(L"EURUSD", 60));
  PutChart(profile4, 2, UserChart(L"GBPUSD", 240));
  PutChart(profile4, 3, UserChart(L"XAUUSD", 1440, ExpertBlock(L"TavrelSignalProvider", ProviderInputs())));
  g_file.WriteTextFile(profile4 + L"order.wnd", L"EURUSD,H1\r\nXAUUSD,Daily\r\nGBPUSD,H4\r\n", true, L"unicode");
  InjectChartInto(1, mt4->dataDir, L"TavrelSignalProvider");
  EXPECT_EQ(CountCharts(profile4), 3);
  EXPECT_EQ(ChartSymbol(Chart(profile4, 1)), L"XAUUSD");
  EXPECT_EQ(ChartSymbol(Chart(profile4, 3)), L"EURUSD");
  // The XAUUSD,Daily line moves to the end of order.wnd and the other lines keep their order.
  EXPECT_EQ(g_file.ReadTextFile(profile4 + L"order.wnd"), L"EURUSD,H1\r\nGBPUSD,H4\r\nXAUUSD,Daily\r\n");
  // Its boolean inputs are written as numbers.
  EXPECT_NE(Chart(profile4, 1).find(L"发送平仓信号=1"), std::wstring::npos);
  EXPECT_FALSE(g_file.IsFileExist(profile4 + L"chart0001.chr"));
}

// Inputs edited on an installed chart must survive an uninstall and a later reinstall.
TEST_F(Charts, InputsSurviveUninstallAndReinstall) {
  EmptyProfile(profile4);
  PutChart(profile4, 1, UserChart(L"EURUSD", 60));
  InjectChartInto(1, mt4->dataDir, L"TavrelSignalProvider");
  // The user set the inputs on the EA's chart.
  std::wstring chart = Chart(profile4, 1);
  // Splices the inputs in after the flags line, the same place ExpertBlock puts them.
  chart = ReplaceAll(chart, L"flags=343\r\n", L"flags=343\r\n" + ProviderInputs() + L"\r\n");
  PutChart(profile4, 1, chart);
  ASSERT_EQ(ExpertInputs(Chart(profile4, 1)), ProviderInputs()) << Chart(profile4, 1);
  // An empty second argument is enough to clear the profile's copier chart.
  ClearCopierCharts(profile4, L"");  // uninstall
  EXPECT_EQ(CountCharts(profile4), 1);
  // The user's chart stays at number 2 after the clear; charts are not renumbered back down.
  EXPECT_EQ(ChartSymbol(Chart(profile4, 2)), L"EURUSD");  // the user's chart stays as it was
  // The provider's inputs are saved to chartm.kvd with true and false rewritten as 1 and 0.
  EXPECT_EQ(g_file.ReadTextFile(profile4 + L"chartm.kvd"), ReplaceAll(ReplaceAll(ProviderInputs(), L"=true", L"=1"), L"=false", L"=0"));
  InjectChartInto(1, mt4->dataDir, L"TavrelSignalProvider");
  // Kept, with its booleans as 1 and 0 (the form a repeat install keeps).
  EXPECT_NE(Chart(profile4, 1).find(ReplaceAll(ReplaceAll(ProviderInputs(), L"=true", L"=1"), L"=false", L"=0") + L"\r\n</expert>"), std::wstring::npos);

  // The receiver keeps its own.
  PutChart(profile4, 5, UserChart(L"GBPUSD", 60, ExpertBlock(L"TavrelSignalReceiver", ReceiverInputs())));
  // Receiver inputs go to charts.kvd and are saved unchanged, since they hold no booleans.
  SaveInputs(profile4);
  EXPECT_EQ(g_file.ReadTextFile(profile4 + L"charts.kvd"), ReceiverInputs());
}

// Install appends the copier chart's window to the window order; uninstall takes
// that line out again, so the order names only windows that exist after any
// number of cycles, and the user's own lines (one for the same symbol and period
// too) stay byte for byte.
TEST_F(Charts, TheWindowOrderFollowsTheChartsThroughInstallAndUninstall) {
  // Runs the same cycle on the MT4 and the MT5 profile.
  for (const std::wstring* profile : {&profile4, &profile5}) {
    std::wstring order = *profile + L"order.wnd";
    std::wstring folder = profile == &profile4 ? mt4->dataDir : mt5->dataDir;
    // Adds a user line that may match the line the install appends, so uninstall has to remove
    // only its own copy.
    ASSERT_TRUE(g_file.WriteTextFile(order, g_file.ReadTextFile(order) + L"EURUSD,Weekly\r\n", true, L"unicode"));
    const std::string before = ReadBytes(order);
    for (int cycle = 0; cycle < 5; ++cycle) {
      ASSERT_EQ(InjectChartInto(2, folder, L"TavrelSignalReceiver").m_Result, kInjectDone) << cycle;
      std::vector<std::wstring> lines = Split(Trim(g_file.ReadTextFile(order)), L'\n');
      // If the line count stays at 4 on every cycle, each uninstall removed the line the install
      // before it added.
      ASSERT_EQ(lines.size(), 4u) << *profile << " " << cycle;
      // The appended line names chart 1's symbol with the period name Weekly.
      EXPECT_EQ(Trim(lines.back()), ChartSymbol(Chart(*profile, 1)) + L",Weekly") << cycle;
      ASSERT_FALSE(ClearCopierCharts(*profile, L"").Failed()) << cycle;
      EXPECT_EQ(ReadBytes(order), before) << *profile << " after cycle " << cycle;
    }
  }
}

// The window order in each form a terminal or a user's editor leaves it: after an
// install and an uninstall every byte is as it was (encoding, mark, line ends).
TEST_F(Charts, TheWindowOrderKeepsItsBytesInEveryEncoding) {
  // Each case is raw file bytes, so the mark, the line ends and a missing final line end all go
  // through the cycle unchanged.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"ANSI, CR LF", "EURUSD,H1\r\nXAUUSD,H4\r\n"},
      {"ANSI, LF", "EURUSD,H1\nXAUUSD,H4\n"},
      {"ANSI, no last line end", "EURUSD,H1\r\nXAUUSD,H4"},
      {"UTF-8 with mark", "\xEF\xBB\xBF" "EURUSD,H1\r\nXAUUSD,H4\r\n"},
      {"UTF-16, LF", kUtf16Mark + Utf16Bytes(L"EURUSD,H1\nXAUUSD,H4\n")},
  };
  std::wstring order = profile4 + L"order.wnd";
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteBytes(order, c.bytes));
    ASSERT_EQ(InjectChartInto(2, mt4->dataDir, L"TavrelSignalReceiver").m_Result, kInjectDone) << c.what;
    EXPECT_NE(ReadBytes(order), c.bytes) << c.what << ": the install adds the chart's window";
    ASSERT_FALSE(ClearCopierCharts(profile4, L"").Failed()) << c.what;
    EXPECT_EQ(ReadBytes(order), c.bytes) << c.what;
  }
}

// An older copier's chart with Chinese inputs written as true/false: the first
// install writes its inputs in the form a later install keeps, so a second install
// changes no byte of the profile.
TEST_F(Charts, ASecondInstallOverAnOlderCopiersChartChangesNothing) {
  // Inputs in the older copier's form, using the values true and false.
  const std::wstring inputs = L"<inputs>\r\n喊单账号=5123\r\n反向跟单=false\r\n跟单设置=2\r\n跟单注释=copy\r\n"
                              L"只跟这些货币=EURUSD\r\n余额比例下单=true\r\n</inputs>";
  for (const std::wstring* profile : {&profile4, &profile5}) {
    std::wstring folder = profile == &profile4 ? mt4->dataDir : mt5->dataDir;
    // The older copier's chart goes in as chart 3, under the older EA name.
    PutChart(*profile, 3, UserChart(L"GBPUSD", 60, ExpertBlock(L"__Tavrel跟单系统", inputs)));
    ASSERT_EQ(InjectChartInto(2, folder, L"TavrelSignalReceiver").m_Result, kInjectDone);
    std::wstring chart = Chart(*profile, 1);
    EXPECT_NE(chart.find(L"反向跟单=0\r\n"), std::wstring::npos) << chart;
    EXPECT_NE(chart.find(L"余额比例下单=1\r\n"), std::wstring::npos) << chart;
    // Snapshots every file in the profile after the first install, so the second install can be
    // compared byte for byte.
    StringList files;
    g_file.ListFiles(*profile, files, true);
    std::map<std::wstring, std::string> first;
    for (const auto& file : files) first[file] = ReadBytes(file);
    ASSERT_EQ(InjectChartInto(2, folder, L"TavrelSignalReceiver").m_Result, kInjectDone);
    files.clear();
    g_file.ListFiles(*profile, files, true);
    std::map<std::wstring, std::string> second;
    for (const auto& file : files) second[file] = ReadBytes(file);
    for (const auto& file : second)
      EXPECT_EQ(first[file.first], file.second) << file.first;
    // Catches files the second install deleted, which the loop over second would not visit.
    EXPECT_EQ(first.size(), second.size()) << *profile;
  }
}

// With no role-specific .kvd file, inputs come from chartuni.kvd and have their booleans turned
// into 1 and 0.
TEST_F(Charts, UniversalInputsWhenNoRoleFileExists) {
  EmptyProfile(profile4);
  g_file.WriteTextFile(profile4 + L"chartuni.kvd",
                       L"<expert>\r\nname=x\r\n<inputs>\r\n跟单设置=true\r\nReverse=false\r\n</inputs>\r\n</expert>", true,
                       L"unicode");
  InjectChartInto(2, mt4->dataDir, L"TavrelSignalReceiver");
  EXPECT_NE(Chart(profile4, 1).find(L"<inputs>\r\n跟单设置=1\r\nReverse=0\r\n</inputs>"), std::wstring::npos);
}

// Four kinds of chart: the user's own (kept byte for byte), an installed chart with no expert
// (removed), an older copier's chart (removed), and another EA carrying receiver inputs (renamed).
TEST_F(Charts, ClearingKeepsTheUsersCharts) {
  EmptyProfile(profile4);
  std::wstring usersOwn = UserChart(L"EURUSD", 60);  // a colour scheme without bar colours
  PutChart(profile4, 1, usersOwn);
  std::wstring ours = L"<chart>\r\nid=123456782405011230\r\nsymbol=GBPUSD\r\nperiod=10080\r\nbarup_color=-1\r\n</chart>";
  PutChart(profile4, 2, ours);
  std::wstring otherEa = UserChart(L"USDJPY", 60, ExpertBlock(L"SomeoneElsesEA", ReceiverInputs()));
  PutChart(profile4, 3, otherEa);
  std::wstring oldCopier =
      L"<chart>\r\nid=131482047811234999\r\nsymbol=AUDUSD\r\nperiod=60\r\nbarup_color=-1\r\n" +
      ExpertBlock(L"__Tavrel Signal Receiver", L"") + L"</chart>";
  PutChart(profile4, 4, oldCopier);
  std::string before = ReadBytes(ChartFile(profile4, 1));
  ClearCopierCharts(profile4, L"");
  EXPECT_EQ(ReadBytes(ChartFile(profile4, 1)), before);
  EXPECT_FALSE(g_file.IsFileExist(ChartFile(profile4, 2)));
  EXPECT_FALSE(g_file.IsFileExist(ChartFile(profile4, 4)));
  // Copier inputs under another EA: the EA is renamed so the terminal loads nothing.
  EXPECT_NE(Chart(profile4, 3).find(L"<expert>\r\nname=RemovedSomeoneElsesEA\r\n"), std::wstring::npos);
}

// Even a copier chart is kept when it is the only chart in the profile.
TEST_F(Charts, TheLastChartOfAProfileStays) {
  EmptyProfile(profile4);
  std::wstring ours = L"<chart>\r\nid=123456782405011230\r\nsymbol=GBPUSD\r\nperiod=10080\r\nbarup_color=-1\r\n</chart>";
  PutChart(profile4, 7, ours);
  ClearCopierCharts(profile4, L"");
  EXPECT_TRUE(g_file.IsFileExist(ChartFile(profile4, 7)));
}

// Each case checks ChartSymbol and ChartPeriodName together. Examples: 60 gives H1 and 43200 gives
// Monthly. A period found only inside <window>, text with no <chart>, and empty text each give
// empty results. LF-only and CR-only line ends are both parsed.
TEST(ChartText, PeriodIsTheChartsOwn) {
  struct Case {
    std::wstring chart;
    const wchar_t* symbol;
    const wchar_t* period;
  } cases[] = {
      {UserChart(L"EURUSD", 60), L"EURUSD", L"H1"},
      {UserChart(L"XAUUSD", 1), L"XAUUSD", L"M1"},
      {UserChart(L"EURUSD", 15), L"EURUSD", L"M15"},
      {L"<chart>\nsymbol=GBPUSD\nperiod=43200\n</chart>", L"GBPUSD", L"Monthly"},
      {L"<chart>\r\n<window>\r\nperiod=60\r\n</window>\r\n</chart>", L"", L""},
      {L"symbol=EURUSD\r\nperiod=60", L"", L""},
      {L"<chart>\rsymbol=GBPUSD\rperiod=60\r</chart>\r", L"GBPUSD", L"H1"},  // CR-only line ends
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChartSymbol(c.chart), c.symbol) << c.chart;
    EXPECT_EQ(ChartPeriodName(c.chart), c.period) << c.chart;
  }
}

TEST(ChartText, InputMarkers) {
  EXPECT_TRUE(LooksLikeProviderInputs(ProviderInputs()));
  EXPECT_FALSE(LooksLikeReceiverInputs(ProviderInputs()));
  EXPECT_TRUE(LooksLikeReceiverInputs(ReceiverInputs()));
  EXPECT_FALSE(LooksLikeProviderInputs(L"SignalOptions SendTheseCurrencies SendPendingOrder"));  // 3 of 7
  // Inputs of an indicator's own block are no EA inputs.
  std::wstring indicator = L"<chart>\r\n<window>\r\n<indicator>\r\n<expert>\r\nname=Tool\r\n<inputs>\r\na=1\r\n</inputs>\r\n"
                           L"</expert>\r\n</indicator>\r\n</window>\r\n</chart>";
  // The <expert> sits inside an <indicator>, so no EA inputs are found.
  EXPECT_EQ(ExpertInputs(indicator), L"");
  // The value k=v=w is kept whole, and LF line ends come back as they were.
  EXPECT_EQ(ExpertInputs(L"<chart>\n<expert>\nname=X\n<inputs>\nk=v=w\n</inputs>\n</expert>\n</chart>"),
            L"<inputs>\nk=v=w\n</inputs>");
}

// Chart 1 is UTF-8 with a mark and LF line ends; chart 2 is 8-bit with CR LF line ends.
TEST_F(Charts, ProfileFilesKeepTheirEncodings) {
  EmptyProfile(profile4);
  WriteBytes(ChartFile(profile4, 1), "\xEF\xBB\xBF<chart>\nsymbol=EURUSD\nperiod=60\n</chart>\n");
  WriteBytes(ChartFile(profile4, 2), "<chart>\r\nsymbol=GBPUSD\r\nperiod=240\r\n</chart>\r\n");
  WriteBytes(profile4 + L"order.wnd", "EURUSD,H1\r\nGBPUSD,H4\r\n");
  InjectChartInto(1, mt4->dataDir, L"TavrelSignalProvider");
  EXPECT_EQ(ChartSymbol(Chart(profile4, 2)), L"EURUSD");
  EXPECT_EQ(ChartSymbol(Chart(profile4, 3)), L"GBPUSD");
  EXPECT_EQ(ChartSymbol(Chart(profile4, 1)), L"GBPUSD");
  // The new chart takes the encoding of the profile's charts; order.wnd stays 8-bit.
  EXPECT_EQ(ReadBytes(ChartFile(profile4, 1)).substr(0, 12), "\xEF\xBB\xBF<chart>\r\n");
  // The appended line uses the symbol of the last chart, GBPUSD, now chart 3.
  EXPECT_EQ(ReadBytes(profile4 + L"order.wnd"), "EURUSD,H1\r\nGBPUSD,H4\r\nGBPUSD,Weekly\r\n");
}

// Charts with missing tags, unclosed blocks or binary bytes must still move up unchanged.
TEST_F(Charts, BadChartsBreakNothing) {
  EmptyProfile(profile4);
  std::vector<std::string> bad = {
      "symbol=EURUSD\r\nbarup_color=-1\r\n",                                  // no <chart>
      "<chart>\r\n<expert>\r\nname=TavrelSignalProvider\r\n<inputs>\r\n",    // unclosed blocks
      "<chart>\r\n<expert>\r\nname=X\r\n<inputs>\r\nSignalOptions=1\r\n</expert>\r\n</chart>",
      std::string("\x00\x01\x02\xFF\xFE\x00<chart>\x00\x80", 12),          // binary
  };
  PutChart(profile4, 1, UserChart(L"EURUSD", 60));
  for (size_t i = 0; i < bad.size(); ++i) WriteBytes(ChartFile(profile4, static_cast<int>(i) + 2), bad[i]);
  WriteBytes(profile4 + L"order.wnd", "EURUSD,H1");  // no line end
  InjectChartInto(1, mt4->dataDir, L"TavrelSignalProvider");
  // Every chart moved up one number, byte for byte.
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(ReadBytes(ChartFile(profile4, static_cast<int>(i) + 3)), bad[i]) << i;
  EXPECT_NE(Chart(profile4, 1).find(L"name=TavrelSignalProvider"), std::wstring::npos);
  // The file had no final line end: the install adds CR LF before its new line and leaves no line
  // end after it.
  EXPECT_EQ(ReadBytes(profile4 + L"order.wnd"), "EURUSD,H1\r\nEURUSD,Weekly");
}

// Ninety-nine charts become 100; chart 99 moves to chart100 instead of being dropped.
TEST_F(Charts, AFullProfileLosesNoChart) {
  EmptyProfile(profile4);
  for (int n = 1; n <= 99; ++n) PutChart(profile4, n, UserChart(Format(L"S%02d", n), 60));
  InjectChartInto(1, mt4->dataDir, L"TavrelSignalProvider");
  EXPECT_EQ(CountCharts(profile4), 100);
  EXPECT_EQ(ChartSymbol(Chart(profile4, 100)), L"S99");
  EXPECT_EQ(ChartSymbol(Chart(profile4, 2)), L"S01");
}

TEST_F(Charts, InjectWritesBothProfilesOfATerminal) {
  // A portable terminal keeps its profile in the installation folder.
  const DemoTerminal& portable = Portable();
  // Given the portable terminal's installation folder, the chart is written to the profile inside
  // that folder.
  InjectChart(1, portable.installDir, L"TavrelSignalProvider");
  EXPECT_NE(Chart(portable.installDir + L"profiles\\Default\\", 1).find(L"name=TavrelSignalProvider"), std::wstring::npos);
  // Given the MT5 installation folder, the chart lands in the data folder profile profile5.
  InjectChart(2, mt5->installDir, L"TavrelSignalReceiver");
  EXPECT_NE(Chart(profile5, 1).find(L"name=TavrelSignalReceiver"), std::wstring::npos);
  // Role 0 leaves the MT4 profile without a receiver chart.
  InjectChart(0, mt4->installDir, L"TavrelSignalReceiver");  // no role: nothing
  EXPECT_EQ(Chart(profile4, 1).find(L"TavrelSignalReceiver"), std::wstring::npos);
}
