/*
 * Tests how terminals are identified: cutting the account and server out of a window title,
 * finding the account in journal text and in a demo installation's journal files, and, with real
 * processes started from the demo machine, the window snapshot and the running-state checks. The
 * Running tests start processes through CFakeProcess, whose destructor ends them when each object
 * goes out of scope.
 */
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "FakeProcess.h"
#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalLayout.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

TEST(TerminalTitle, Cut) {
  // The cases expect the account to end at the first colon or dash, spaces around both parts to be
  // trimmed, only the last " - [...]" part to be dropped from the server, and a title with no
  // leading account to fail; account and server start as "x" so a failed cut must clear them.
  struct Case {
    const wchar_t* title;
    bool ok;
    const wchar_t* account;
    const wchar_t* server;
  } cases[] = {
      {L"12345678: Broker-Demo - Demo Account - [EURUSD,H1]", true, L"12345678", L"Broker-Demo - Demo Account"},
      {L"12345678 - Broker-Demo: Demo", true, L"12345678", L"Broker-Demo: Demo"},
      {L"7012345: AlphaMarkets-Server - Netting - Hedge", true, L"7012345", L"AlphaMarkets-Server - Netting - Hedge"},
      {L"  88001234 :  Beta-Trade  ", true, L"88001234", L"Beta-Trade"},
      {L"5123: Srv - [EURUSD,H1] - [GBPUSD,M5]", true, L"5123", L"Srv - [EURUSD,H1]"},
      {L"MetaTrader 4", false, L"", L""},
      {L":leading colon", false, L"", L""},
      {L"-leading dash", false, L"", L""},
      {L"", false, L"", L""},
  };
  for (const auto& c : cases) {
    std::wstring account = L"x", server = L"x";
    EXPECT_EQ(CutTerminalTitle(c.title, account, server), c.ok) << c.title;
    EXPECT_EQ(account, c.account) << c.title;
    EXPECT_EQ(server, c.server) << c.title;
  }
}

TEST(Journal, AccountInText) {
  const std::wstring pad = L"0\t09:30:05.456\tNetwork\t";
  // The expected results show the last "login datacenter" line winning over earlier ones, while of
  // the "authorized" lines the first is taken.
  struct Case {
    std::wstring text;
    const wchar_t* account;
  } cases[] = {
      {pad + L"'12345678': login datacenter on Broker-Demo\r\n", L"12345678"},
      {pad + L"'111': login datacenter on A\r\n" + pad + L"'222': login datacenter on B\r\n", L"222"},
      {pad + L"'333': authorized on X\r\n" + pad + L"'444': authorized on Y\r\n", L"333"},
      {L"'12345678': login datacenter on Broker-Demo", L""},  // fewer than 20 characters before the match
      {pad + L"no account here", L""},
      {L"", L""},
      {pad + L"x': login", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(FindAccountInJournal(c.text), c.account) << c.text;
}

using Identity = DemoFixture;

TEST_F(Identity, AccountsFromTheJournals) {
  // Each demo terminal's journals must yield the account it was built with; a missing folder and
  // an empty path both give an empty account rather than failing.
  for (const auto& t : machine.terminals) EXPECT_EQ(GetAccountFromLogs(t.installDir), t.account) << t.installDir;
  EXPECT_EQ(GetAccountFromLogs(dir / L"missing"), L"");
  EXPECT_EQ(GetAccountFromLogs(L""), L"");
}

TEST_F(Identity, JournalRules) {
  const DemoTerminal& t = Terminal(4);
  std::wstring logs = t.dataDir + L"logs\\";
  const std::string line = "0\t10:00:00.000\tNetwork\t'99999999': login datacenter on Later\r\n";
  // Not a journal: wrong name length, or over 1 MB.
  WriteBytes(logs + L"20240502b.log", line);
  // The line plus padding comes to 1048577 bytes, one over the limit, so the demo account still
  // comes back; the next write makes it exactly 1048576.
  WriteBytes(logs + L"20240503.log", line + std::string(1048576 - line.size() + 1, ' '));
  EXPECT_EQ(GetAccountFromLogs(t.installDir), t.account);
  // Exactly 1 MB still counts.
  WriteBytes(logs + L"20240503.log", line + std::string(1048576 - line.size(), ' '));
  EXPECT_EQ(GetAccountFromLogs(t.installDir), L"99999999");
  // The data folder's journals come first: the installation folder's are not read.
  WriteBytes(t.installDir + L"logs\\20240509.log", "0\t10:00:00.000\tNetwork\t'55555555': login datacenter on X\r\n");
  EXPECT_EQ(GetAccountFromLogs(t.installDir), L"99999999");
  // Without usable data-folder journals the installation folder's are read.
  g_file.RemoveFolderTree(logs);
  EXPECT_EQ(GetAccountFromLogs(t.installDir), L"55555555");
}

// Journals already read are remembered by their size and time and their folder's
// listing by the folder's time: whatever a terminal writes next is still seen.
TEST_F(Identity, JournalsReadBeforeAreSeenAgainWhenTheyChange) {
  const DemoTerminal& t = Terminal(4);
  std::wstring logs = t.dataDir + L"logs\\", newest = logs + L"20240501.log";
  auto login = [](const char* account) {
    return std::string("0\t11:00:00.000\tNetwork\t'") + account + "': login datacenter on Later\r\n";
  };
  ASSERT_EQ(GetAccountFromLogs(t.installDir), t.account);
  // The terminal logs in again: the newest journal grows.
  std::string text;
  ASSERT_TRUE(g_file.ReadBinaryFile(newest, text));
  WriteBytes(newest, text + login("11111111"));
  EXPECT_EQ(GetAccountFromLogs(t.installDir), L"11111111");
  // The same length rewritten later (only its time tells).
  WriteBytes(newest, text + login("22222222"));
  // Both logins carry eight-digit accounts, so the file keeps its length and only the write time
  // moved here sets it apart from what was remembered.
  ASSERT_TRUE(SetLocalWriteTime(newest, 2030, 1, 1, 12, 0, 0));
  EXPECT_EQ(GetAccountFromLogs(t.installDir), L"22222222");
  // A new day's journal appears.
  WriteBytes(logs + L"20240502.log", login("33333333"));
  EXPECT_EQ(GetAccountFromLogs(t.installDir), L"33333333");
  // And goes again.
  ASSERT_TRUE(DeleteFileW((logs + L"20240502.log").c_str()));
  // With the newer journal gone, the earlier one, still holding the 22222222 login, is read again.
  EXPECT_EQ(GetAccountFromLogs(t.installDir), L"22222222");
}

namespace {

// Ends every stand-in that is still running when a test ends.
class Running : public DemoFixture {
 protected:
  std::wstring AccountsOfSnapshot() { return g_mtAssist.SnapshotTerminalWindows(true, true); }
};

}  // namespace

TEST_F(Running, SnapshotFindsBothKindsWithAccountsAndPaths) {
  const DemoTerminal& mt4 = Terminal(4);
  const DemoTerminal& mt5 = Terminal(5);
  CFakeProcess p4(mt4.exePath), p5(mt5.exePath);
  ASSERT_TRUE(p4.Started());
  ASSERT_TRUE(p5.Started());

  // With both flags the snapshot returns the accounts joined by commas and also fills the handle,
  // server and path lists in the same window order.
  std::wstring accounts = g_mtAssist.SnapshotTerminalWindows(true, true);
  EXPECT_EQ(accounts, mt4.account + L"," + mt5.account);  // MT4 windows first
  ASSERT_EQ(g_mtAssist.m_Handles.size(), 2u);
  EXPECT_EQ(g_mtAssist.m_Servers, (std::vector<std::wstring>{mt4.server + L" - Demo Account",
                                                             mt5.server + L" - Demo Account"}));
  ASSERT_EQ(g_mtAssist.m_ExePaths.size(), 2u);
  EXPECT_TRUE(EqualsNoCase(g_mtAssist.m_ExePaths[0], mt4.exePath)) << g_mtAssist.m_ExePaths[0];
  EXPECT_TRUE(EqualsNoCase(g_mtAssist.m_ExePaths[1], mt5.exePath)) << g_mtAssist.m_ExePaths[1];
  // Handles are kept as the window handle's value printed as a decimal integer.
  EXPECT_EQ(g_mtAssist.m_Handles[0], Format(L"%lld", static_cast<long long>(reinterpret_cast<INT_PTR>(p4.Window()))));

  // Path mode: the paths, no accounts.
  std::wstring paths = g_mtAssist.SnapshotTerminalWindows(false, true);
  EXPECT_TRUE(EqualsNoCase(paths, mt4.exePath + L"," + mt5.exePath)) << paths;
  EXPECT_TRUE(g_mtAssist.m_Accounts.empty());
  // Neither: only the handles.
  EXPECT_EQ(g_mtAssist.SnapshotTerminalWindows(false, false), L"");
  EXPECT_EQ(g_mtAssist.m_Handles.size(), 2u);
  EXPECT_TRUE(g_mtAssist.m_ExePaths.empty());
}

TEST_F(Running, RunningStateFollowsTheProcesses) {
  const DemoTerminal& mt4 = Terminal(4);
  const DemoTerminal& other = machine.terminals[2];
  EXPECT_FALSE(IsTerminalRunning(mt4.exePath));
  EXPECT_EQ(FindTerminalWindow(mt4.installDir), nullptr);
  {
    CFakeProcess first(mt4.exePath), second(mt4.exePath, L"/portable");
    ASSERT_TRUE(first.Started() && second.Started());
    // Two copies of one installation: two windows; the first in walk order is found.
    g_mtAssist.SnapshotTerminalWindows(false, true);
    EXPECT_EQ(g_mtAssist.m_ExePaths.size(), 2u);
    HWND found = FindTerminalWindow(mt4.installDir);
    EXPECT_TRUE(found == first.Window() || found == second.Window());
    // The found window must be the first of the first terminal class in the top-level window order
    // that FindWindowExW also walks.
    EXPECT_EQ(found, FindWindowExW(nullptr, nullptr, kTerminalWindowClasses[0], nullptr));
    EXPECT_TRUE(IsTerminalRunning(mt4.exePath));
    // Path comparison ignores case.
    EXPECT_TRUE(IsTerminalRunning(ToLower(mt4.exePath)));
    EXPECT_FALSE(IsTerminalRunning(other.exePath));
    EXPECT_EQ(FindTerminalWindow(other.installDir), nullptr);
    EXPECT_FALSE(IsTerminalRunning(dir / L"missing\\terminal.exe"));
  }
  // The block's end destroyed both process objects; WaitFor gives the running check time to see
  // them gone.
  EXPECT_TRUE(WaitFor([&] { return !IsTerminalRunning(mt4.exePath); }));
  EXPECT_EQ(FindTerminalWindow(mt4.installDir), nullptr);
}

TEST_F(Running, WindowWithoutAccountInItsTitleStillCounts) {
  CFakeProcess p(Terminal(4).exePath, L"--title \"MetaTrader 4\"");
  ASSERT_TRUE(p.Started());
  // A title without an account still records the window as one handle with an empty account, while
  // the joined result stays empty.
  EXPECT_EQ(g_mtAssist.SnapshotTerminalWindows(true, false), L"");
  EXPECT_EQ(g_mtAssist.m_Handles.size(), 1u);
  EXPECT_EQ(g_mtAssist.m_Accounts, (std::vector<std::wstring>{L""}));
  EXPECT_TRUE(g_mtAssist.m_ExePaths.empty());
}

TEST_F(Running, StandInWritesItsLoginJournal) {
  const DemoTerminal& mt5 = Terminal(5);
  g_file.RemoveFolderTree(mt5.dataDir + L"logs");
  EXPECT_EQ(GetAccountFromLogs(mt5.installDir), L"");
  // The started program writes a login journal for the given account, so the account is found once
  // its window exists.
  CFakeProcess p(mt5.exePath, L"--account 31415926 --server Pi-Live");
  ASSERT_TRUE(p.Started());
  EXPECT_EQ(GetAccountFromLogs(mt5.installDir), L"31415926");
  wchar_t title[260];
  GetWindowTextW(p.Window(), title, 260);
  EXPECT_EQ(std::wstring(title), L"31415926: Pi-Live - Demo Account - [EURUSD,H1]");
}
