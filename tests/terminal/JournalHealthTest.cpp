// The copier's health from journal texts as terminals write them (the line forms
// of docs/journal-lines.md), in the journal's own encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DemoFixture.h"
#include "FakeProcess.h"
#include "TestFolder.h"
#include "app/Lang.h"
#include "terminal/Config.h"
#include "terminal/InstallTimes.h"
#include "render/RowText.h"
#include "terminal/JournalHealth.h"
#include "util/Text.h"

namespace {

const wchar_t kEa[] = L"TavrelSignalReceiver", kDll[] = L"dravo4.dll";

struct Journal {
  const wchar_t* file;  // "logs\\20261212.log" or "MQL4\\Logs\\20261213.log"
  std::vector<std::wstring> lines;
};

// Writes the journals (8-bit, or UTF-16 with its mark as MT5 and newer MT4 builds
// write them) and reads the health since `since`, on 2026-12-13.
TerminalHealth HealthOf(const CTestFolder& dir, const std::vector<Journal>& journals, const std::wstring& since, bool utf16) {
  for (const auto& journal : journals) {
    std::wstring text;
    for (const auto& line : journal.lines) text += line + L"\r\n";
    WriteBytes(dir / journal.file, utf16 ? "\xFF\xFE" + Utf16Bytes(text) : std::string(text.begin(), text.end()));
  }
  return ReadTerminalHealth({dir / L"logs", dir / L"MQL4\\Logs"}, kEa, kDll, since, L"20261213");
}

}  // namespace

TEST(JournalHealth, EachKindOfLineGivesItsState) {
  const std::wstring chart = std::wstring(kEa) + L" EURUSD,H1";
  struct Case {
    const char* what;
    std::vector<Journal> journals;
    std::wstring since;
    HealthState state;
    int error;
  } cases[] = {
      {"loaded", {{L"MQL4\\Logs\\20261213.log", {L"0\t10:01:02.100\tExpert " + chart + L": loaded successfully",
                                                  L"0\t10:01:02.300\t" + chart + L": initialized"}}},
       L"20261213 10:00:00", kHealthRunning, 0},
      {"a runtime missing",
       {{L"MQL4\\Logs\\20261213.log",
         {L"0\t10:01:02.100\tExpert " + chart + L": loaded successfully",
          L"3\t10:01:05.199\tCannot load 'C:\\Users\\u\\AppData\\Roaming\\MetaQuotes\\Terminal\\3A58\\MQL4\\Libraries\\dravo4.dll' [126]",
          L"1\t10:01:05.214\tCannot call 'dravo4.dll::Init', 'dravo4.dll' is not loaded",
          L"1\t10:01:05.214\t" + chart + L": unresolved import function call", L"3\t10:01:05.214\t" + chart + L": not initialized",
          L"0\t10:01:05.214\t" + chart + L": uninit reason 8", L"0\t10:01:05.214\tExpert " + chart + L": removed"}}},
       L"20261213 10:00:00", kHealthDllCannotLoad, 126},
      {"DLL imports refused", {{L"MQL4\\Logs\\20261213.log", {L"0\t10:01:02.100\tExpert " + chart + L": loaded successfully",
                                                               L"1\t10:01:02.200\tCannot call 'dravo4.dll::Init', DLL is not allowed"}}},
       L"20261213 10:00:00", kHealthDllRefused, 0},
      {"trading switched off",
       {{L"MQL4\\Logs\\20261213.log", {L"0\t10:01:02.100\tExpert " + chart + L": loaded successfully"}},
        {L"logs\\20261213.log", {L"0\t10:02:00.000\tautomated trading is disabled because the account has been changed"}}},
       L"20261213 10:00:00", kHealthTradingOff, 0},
      {"and on again",
       {{L"MQL4\\Logs\\20261213.log", {L"0\t10:01:02.100\tExpert " + chart + L": loaded successfully"}},
        {L"logs\\20261213.log", {L"0\t10:02:00.000\tautomated trading is disabled because the account has been changed",
                                 L"0\t10:03:00.000\tautomated trading is enabled"}}},
       L"20261213 10:00:00", kHealthRunning, 0},
      {"the copier's own prints",
       {{L"MQL4\\Logs\\20261213.log", {L"0\t10:01:02.100\tExpert " + chart + L": loaded successfully",
                                       L"0\t10:02:00.000\t" + chart + L": order #5 removed",
                                       L"0\t10:02:00.000\t" + chart + L": copy of #6 failed",
                                       L"0\t10:02:01.000\t" + chart + L": receiver initialized"}}},
       L"20261213 10:00:00", kHealthRunning, 0},
      {"trading off, then the EA loads again",
       {{L"MQL4\\Logs\\20261213.log", {L"0\t10:01:02.100\tExpert " + chart + L": loaded successfully",
                                       L"0\t10:05:00.000\tExpert " + chart + L": removed",
                                       L"0\t10:06:00.000\tExpert " + chart + L": loaded successfully"}},
        {L"logs\\20261213.log", {L"0\t10:02:00.000\tautomated trading is disabled because the account has been changed"}}},
       L"20261213 10:00:00", kHealthTradingOff, 0},
      {"a load before the install does not count",
       {{L"MQL4\\Logs\\20261213.log", {L"0\t09:00:00.000\tExpert " + chart + L": loaded successfully",
                                       L"0\t10:05:00.000\tExpert " + chart + L": removed"}}},
       L"20261213 10:00:00", kHealthNotLoaded, 0},
      {"nothing since the install", {{L"MQL4\\Logs\\20261213.log", {L"0\t09:00:00.000\tExpert " + chart + L": loaded successfully"}}},
       L"20261213 10:00:00", kHealthNotChecked, 0},
      {"another EA's lines", {{L"MQL4\\Logs\\20261213.log", {L"0\t10:01:02.100\tExpert MACD Sample EURUSD,H1: removed"}}},
       L"20261213 10:00:00", kHealthNotChecked, 0},
      {"across midnight",
       {{L"MQL4\\Logs\\20261212.log", {L"0\t23:55:00.000\tExpert " + chart + L": loaded successfully"}},
        {L"MQL4\\Logs\\20261213.log", {L"0\t00:10:00.000\tExpert " + chart + L": removed"}}},
       L"20261212 23:50:00", kHealthNotLoaded, 0},
      {"loaded before midnight", {{L"MQL4\\Logs\\20261212.log", {L"0\t23:55:00.000\tExpert " + chart + L": loaded successfully"}}},
       L"20261212 23:50:00", kHealthRunning, 0},
  };
  for (bool utf16 : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (utf16 ? ", UTF-16" : ", 8-bit"));
      CTestFolder dir;
      TerminalHealth health = HealthOf(dir, c.journals, c.since, utf16);
      EXPECT_EQ(health.m_State, c.state);
      EXPECT_EQ(health.m_Error, c.error);
      EXPECT_EQ(health.m_State == kHealthNotChecked, health.m_Line.empty());
    }
  }
}

// The lines are found wherever they fall in the file (the search looks at 16 places at
// once), among lines in other scripts and in either case, in each encoding, and a
// word on trading at the very start of the file still counts.
TEST(JournalHealth, TheLinesAreFoundWhereverTheyFall) {
  for (bool utf16 : {false, true}) {
    for (size_t pad = 0; pad < 40; ++pad) {
      SCOPED_TRACE(Format(L"%ls, %zu", utf16 ? L"UTF-16" : L"8-bit", pad));
      const std::wstring filler = L"0\t10:00:30.000\t'51234567': 登录 交易服务器 Alpha-Demo" + std::wstring(pad, L'x') + L"\r\n";
      for (bool refused : {false, true}) {
        std::wstring text = L"0\t10:00:00.000\tAutomated Trading is DISABLED\r\n" + filler + filler;
        text += L"0\t10:01:02.100\tExpert TavrelSignalReceiver EURUSD,H1: Loaded Successfully\r\n" + filler;
        if (refused) text += L"1\t10:01:02.200\tCannot call 'DRAVO4.DLL::Init', DLL is not allowed\r\n" + filler;
        CTestFolder dir;
        std::string bytes = utf16 ? "\xFF\xFE" + Utf16Bytes(text) : ToBytes(text, 936);
        ASSERT_TRUE(WriteBytes(dir / L"logs\\20261213.log", bytes));
        TerminalHealth health = ReadTerminalHealth({dir / L"logs"}, kEa, kDll, L"20261213 09:00:00", L"20261213");
        EXPECT_EQ(health.m_State, refused ? kHealthDllRefused : kHealthTradingOff);
        EXPECT_EQ(health.m_Time, refused ? L"20261213 10:01:02.200" : L"20261213 10:01:02.100");
      }
    }
  }
}

TEST(JournalHealth, TheDecidingLineAndItsTime) {
  CTestFolder dir;
  TerminalHealth health = HealthOf(
      dir, {{L"MQL4\\Logs\\20261213.log", {L"1\t10:01:02.200\tCannot call 'dravo4.dll::Init', DLL is not allowed"}}},
      L"20261213 10:00:00", false);
  EXPECT_EQ(health.m_Line, L"Cannot call 'dravo4.dll::Init', DLL is not allowed");
  EXPECT_EQ(health.m_Time, L"20261213 10:01:02.200");
  // A terminal in a Chinese folder names it: in UTF-16, and in the ANSI code page of
  // Chinese Windows (the terminal_cp936 run).
  const std::wstring line = L"Cannot load 'D:\\交易软件\\MT4 跟单\\MQL4\\Libraries\\dravo4.dll' [126]";
  for (bool utf16 : {true, false}) {
    if (!utf16 && GetACP() != 936) continue;
    std::wstring text = L"0\t10:01:02.200\t" + line + L"\r\n";
    ASSERT_TRUE(WriteBytes(dir / L"MQL4\\Logs\\20261213.log", utf16 ? "\xFF\xFE" + Utf16Bytes(text) : ToBytes(text, 936)));
    health = ReadTerminalHealth({dir / L"logs", dir / L"MQL4\\Logs"}, kEa, kDll, L"20261213 10:00:00", L"20261213");
    EXPECT_EQ(health.m_State, kHealthDllCannotLoad);
    EXPECT_EQ(health.m_Error, 126);
    EXPECT_EQ(health.m_Line, line);
  }
}

TEST(JournalHealth, StatesAndActionsInEveryLanguage) {
  int saved = g_lang.GetIndex();
  TerminalHealth missing;
  missing.m_State = kHealthDllCannotLoad;
  missing.m_Error = 126;
  TerminalHealth otherBitness = missing;
  otherBitness.m_Error = 193;
  g_lang.SetIndex(kLangSimplified);
  EXPECT_EQ(HealthText(missing), L"跟单系统的DLL无法加载 (错误 126)");
  EXPECT_NE(HealthAction(missing).find(L"Visual C++"), std::wstring::npos);
  EXPECT_NE(HealthAction(otherBitness), HealthAction(missing));
  for (int language : {kLangSimplified, kLangEnglish, kLangTraditional}) {
    g_lang.SetIndex(language);
    std::vector<std::wstring> texts;
    for (HealthState state :
         {kHealthNotChecked, kHealthRunning, kHealthNotLoaded, kHealthDllRefused, kHealthDllCannotLoad, kHealthTradingOff}) {
      TerminalHealth health;
      health.m_State = state;
      texts.push_back(HealthText(health));
      EXPECT_FALSE(texts.back().empty());
      EXPECT_EQ(HealthAction(health).empty(), state == kHealthRunning) << state;
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end()) << "two states read alike";
  }
  g_lang.SetIndex(saved);
}

// The stand-in terminal writes what a real one writes in each state, so that the
// demo and the tests see each state through the real journals.
using StandIn = DemoFixture;

TEST_F(StandIn, WritesTheJournalOfEachState) {
  g_config.SetPath(dir / L"data\\tcinst.cfg");
  struct Case {
    const wchar_t* mode;
    HealthState state;
  } cases[] = {{L"loaded", kHealthRunning},
               {L"dll-refused", kHealthDllRefused},
               {L"dll-126", kHealthDllCannotLoad},
               {L"trading-off", kHealthTradingOff}};
  for (int kind : {4, 5}) {
    const DemoTerminal& t = Terminal(kind);
    std::wstring dll = kind == 5 ? L"dravo5.dll" : L"dravo4.dll";
    for (const auto& c : cases) {
      SCOPED_TRACE(Format(L"MT%d, %ls", kind, c.mode));
      ASSERT_TRUE(RecordInstallTime(t.installDir));
      EXPECT_EQ(HealthOfTerminal(t.installDir, kEa, dll).m_State, kHealthNotChecked);
      CFakeProcess terminal(t.exePath, std::wstring(L"--copier ") + c.mode);
      ASSERT_TRUE(terminal.Started());
      EXPECT_TRUE(WaitFor([&] { return HealthOfTerminal(t.installDir, kEa, dll).m_State == c.state; }));
    }
  }
  g_config.SetPath(std::wstring());
}

// The install times' file may come from anywhere (a synced folder, an editor, a clock
// set wrong): a later time counts as the file's own, unreadable lines are kept and
// skipped, and a file too large to be ours does not cost the terminals their records.
TEST(InstallTimes, ARecordFromOutsideNeitherStallsNorLosesTheOthers) {
  CTestFolder dir;
  g_config.SetPath(dir / L"data\\tcinst.cfg");
  std::wstring path = dir / L"data\\installs.txt";
  ASSERT_TRUE(WriteBytes(path, "29991231 23:59:59.000\tD:\\Future\n"
                               "garbage without a tab\n"
                               "2026x213 10:00:00.000\tD:\\Garbage\n"
                               "20261213 10:00:00.000\tD:\\Kept\n"));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
  std::wstring future = InstallTimeOf(L"D:\\Future");
  EXPECT_FALSE(future.empty());
  EXPECT_LE(future, JournalTimeNow());
  EXPECT_EQ(InstallTimeOf(L"D:\\Garbage"), L"");
  EXPECT_EQ(InstallTimeOf(L"D:\\Kept\\"), L"20261213 10:00:00.000");

  ASSERT_TRUE(RecordInstallTime(L"D:\\New"));
  std::string text = ReadBytes(path);
  EXPECT_NE(text.find("\tD:\\New\n"), std::string::npos) << text;
  for (const char* kept : {"29991231 23:59:59.000\tD:\\Future\n", "garbage without a tab\n",
                           "2026x213 10:00:00.000\tD:\\Garbage\n", "20261213 10:00:00.000\tD:\\Kept\n"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  // Installed again: the folder's one record is the new one.
  ASSERT_TRUE(RecordInstallTime(L"D:\\Future"));
  EXPECT_EQ(ReadBytes(path).find("29991231"), std::string::npos);
  EXPECT_NE(InstallTimeOf(L"D:\\Kept"), L"");

  // Over 4 MB of lines that are no records: the records stay, the file shrinks.
  std::string flood = ReadBytes(path);
  for (int i = 0; i < 120000; ++i) flood += "not a record of ours, just noise in the file\n";
  ASSERT_TRUE(WriteBytes(path, flood));
  ASSERT_TRUE(RecordInstallTime(L"D:\\Another"));
  EXPECT_LE(ReadBytes(path).size(), 4u << 20);
  for (const wchar_t* folder : {L"D:\\Kept", L"D:\\New", L"D:\\Future", L"D:\\Another"})
    EXPECT_NE(InstallTimeOf(folder), L"") << folder;
  g_config.SetPath(std::wstring());
}

// A journal flooded with lines that concern the copier but do not decide comes to
// the state its last lines give, as a short one does.
TEST(JournalHealth, AFloodedJournalComesToTheStateOfItsLastLines) {
  CTestFolder dir;
  const std::wstring chart = std::wstring(kEa) + L" EURUSD,H1";
  std::vector<std::wstring> lines = {L"0\t09:00:00.000\tExpert " + chart + L": loaded successfully"};
  for (int i = 0; i < 200000; ++i) {
    lines.push_back(L"3\t09:30:00.000\tCannot load 'dravo4.dll' [126]");
    lines.push_back(L"0\t09:30:00.001\tautomated trading is disabled because the account has been changed");
    lines.push_back(L"0\t09:30:00.002\tautomated trading is enabled");
  }
  // A line longer than the window the journal is read in (no terminal writes one).
  lines.push_back(L"0\t09:40:00.000\t" + std::wstring(3 << 20, L'x') + L" automated trading is enabled");
  lines.push_back(L"0\t10:00:00.000\tDLL loading is not allowed, " + chart + L" calls to dravo4.dll");
  lines.push_back(L"0\t10:00:00.100\tautomated trading is disabled");
  for (bool utf16 : {false, true}) {
    TerminalHealth health = HealthOf(dir, {{L"logs\\20261213.log", lines}}, L"20261213 08:00:00", utf16);
    EXPECT_EQ(health.m_State, kHealthDllRefused) << utf16;
    EXPECT_TRUE(health.m_bTradingOff) << utf16;
    EXPECT_EQ(health.m_Time, L"20261213 10:00:00.100") << utf16;
  }
  // The EA loaded before the long line and the flood: it is found across them.
  lines.erase(lines.end() - 2, lines.end());
  TerminalHealth health = HealthOf(dir, {{L"logs\\20261213.log", lines}}, L"20261213 08:00:00", true);
  EXPECT_EQ(health.m_State, kHealthDllCannotLoad);
  EXPECT_EQ(health.m_Error, 126);
  EXPECT_FALSE(health.m_bTradingOff);
  // The newest line's text, bounded and cleaned, and the clock alone as its time.
  lines = {L"0\t10:00:00.000\tExpert " + chart + L": loaded successfully",
           L"0\t10:00:01.000junk\xe9\tautomated trading is disabled \x202e" + std::wstring(100000, L'x')};
  health = HealthOf(dir, {{L"logs\\20261213.log", lines}}, L"20261213 08:00:00", false);
  EXPECT_EQ(health.m_State, kHealthTradingOff);
  EXPECT_EQ(health.m_Time, L"20261213 10:00:01.000");
  EXPECT_LE(health.m_Line.size(), 512u);
  EXPECT_EQ(health.m_Line.find(L'\x202e'), std::wstring::npos);
}

// A flood of one line with its clock counting up is walked without searching each
// line: a line among them as long, where the copier loaded (told apart only by its
// bytes), must still count.
TEST(JournalHealth, ALineHiddenInARepeatedFloodStillCounts) {
  CTestFolder dir;
  const std::wstring removed = L"\tExpert " + std::wstring(kEa) + L" EURUSD.abcdefghijk,H1: removed";
  const std::wstring loaded = L"\tExpert " + std::wstring(kEa) + L" EURUSD,H1: loaded successfully";
  ASSERT_EQ(removed.size(), loaded.size());
  auto clock = [](int ms) { return Format(L"10:%02d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000); };
  for (bool hidden : {false, true}) {
    // Over two windows of either encoding: 40,000 lines of the EA removed, one in the
    // middle of them the EA loaded, after a DLL that could not load.
    std::vector<std::wstring> experts = {L"0\t09:00:00.000" + loaded, L"3\t09:00:01.000\tCannot load 'dravo4.dll' [126]"};
    for (int ms = 0; ms < 40000; ++ms) experts.push_back(L"0\t" + clock(ms) + (hidden && ms == 20000 ? loaded : removed));
    for (bool utf16 : {false, true}) {
      TerminalHealth health = HealthOf(dir, {{L"MQL4\\Logs\\20261213.log", experts}}, L"20261213 08:00:00", utf16);
      EXPECT_EQ(health.m_State, hidden ? kHealthNotLoaded : kHealthDllCannotLoad) << hidden << utf16;
      EXPECT_EQ(health.m_Time, L"20261213 10:00:39.999") << utf16;
    }
  }
}
