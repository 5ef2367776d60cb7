// The first start searches the machine; the list is remembered and shown again.
#include <algorithm>

#include <shlobj.h>

#include "FakeProcess.h"
#include "MainWindowFixture.h"
#include "app/Lang.h"
#include "app/Log.h"
#include "install/InstallFlow.h"
#include "render/OutcomeText.h"
#include "terminal/Config.h"
#include "terminal/TerminalLayout.h"
#include "util/FileCtrl.h"
#include "util/RegCtrl.h"
#include "util/Shortcut.h"
#include "util/System.h"
#include "util/Text.h"

namespace {

std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
  for (auto& s : v) s = ToLower(s);
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST_F(MainWindow, FirstStartFindsTheTerminalsTwoLevelsDeepAndThroughTheirDataFolders) {
  const DemoTerminal& mt4 = machine.terminals[0];
  // Running: its account comes from the window title, not from its journal.
  CFakeProcess running(mt4.exePath, L"--title \"12121212: Running-Server - [EURUSD,H1]\"");
  ASSERT_TRUE(running.Started());
  Open();
  ASSERT_FALSE(window->IsEnded());

  // The one four levels deep, beyond the walk, is named by its data folder's origin.txt.
  std::vector<std::wstring> expected;
  for (const auto& t : machine.terminals) expected.push_back(Shown(t));
  EXPECT_EQ(Sorted(Folders()), Sorted(expected));
  for (const auto& t : machine.terminals) {
    int row = RowOf(Shown(t));
    ASSERT_GE(row, 0) << Shown(t);
    EXPECT_EQ(Cell(row, kColAccount), &t == &mt4 ? L"12121212" : t.account) << Shown(t);
    EXPECT_FALSE(window->List().IsChecked(row));
  }
  // The first search saved what it found.
  EXPECT_NE(Stored(L"PATH").find(L"D:\\MetaTrader 4*"), std::wstring::npos);
  EXPECT_TRUE(prompt.shown.empty());  // no "Completed" box for the first search
}

TEST_F(MainWindow, EachSourceAddsAFolderOnce) {
  DemoTerminal deep;
  ASSERT_TRUE(BuildHiddenTerminal(L"D:\\", AppInfo.m_AppDataDir, {g_file.GetAppFolder()}, deep));
  g_reg.WriteRegString(L"Software\\MetaQuotes Software\\MetaTrader 4", L"InstallPath", L"D:\\MetaTrader 4\\");
  g_reg.WriteRegString(L"Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache", L"D:\\MetaTrader 4\\terminal.exe", L"MT4");
  g_reg.WriteRegString(L"Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache", deep.exePath, L"MT4");
  g_reg.WriteRegString(L"Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache", L"D:\\MQL4\\x.exe", L"x");
  Open();
  std::vector<std::wstring> folders = Sorted(Folders());
  EXPECT_EQ(std::count(folders.begin(), folders.end(), L"d:\\metatrader 4"), 1);
  // Four levels down without a data folder: found only because the shell remembers starting it.
  EXPECT_GE(RowOf(Shown(deep)), 0);
}

// A terminal's installer records where it put it: found at any depth, once.
TEST_F(MainWindow, AnUninstallEntryNamesATerminalAtAnyDepth) {
  DemoTerminal deep;
  ASSERT_TRUE(BuildHiddenTerminal(L"D:\\", AppInfo.m_AppDataDir, {g_file.GetAppFolder()}, deep));
  const wchar_t kEntry[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hidden MetaTrader 4";
  ASSERT_TRUE(g_reg.WriteRegString(kEntry, L"InstallLocation", deep.installDir));
  ASSERT_TRUE(g_reg.WriteRegString(std::wstring(kEntry) + L" again", L"InstallLocation", L"\"" + ToLower(deep.installDir) + L"\""));
  ASSERT_TRUE(g_reg.WriteRegString(std::wstring(kEntry) + L" other", L"InstallLocation", L"D:\\Nothing Here"));
  Open();
  RegDeleteTreeW(HKEY_CURRENT_USER, kEntry);
  RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kEntry) + L" again").c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kEntry) + L" other").c_str());
  EXPECT_GE(RowOf(Shown(deep)), 0);
  std::vector<std::wstring> folders = Sorted(Folders());
  EXPECT_EQ(std::count(folders.begin(), folders.end(), ToLower(Shown(deep))), 1);
  EXPECT_EQ(folders.size(), machine.terminals.size() + 1);
}

// The Start menu's shortcut to a terminal, as its installer made it: found at any depth.
TEST_F(MainWindow, AStartMenuShortcutNamesATerminalAtAnyDepth) {
  DemoTerminal deep;
  ASSERT_TRUE(BuildHiddenTerminal(L"D:\\", AppInfo.m_AppDataDir, {g_file.GetAppFolder()}, deep));
  std::wstring folder = WithSlash(g_sys.SpecialFolder(CSIDL_PROGRAMS)) + L"Hidden Broker MetaTrader 4\\";
  ASSERT_TRUE(g_file.CreateFolder(folder));
  ASSERT_TRUE(CreateShortcut(folder + L"Hidden Broker MetaTrader 4.lnk", deep.exePath));
  Open();
  g_file.RemoveFolderTree(folder);
  EXPECT_GE(RowOf(Shown(deep)), 0);
}

TEST_F(MainWindow, RunningTerminalIsFoundAtAnyDepth) {
  DemoTerminal deep;
  ASSERT_TRUE(BuildHiddenTerminal(L"D:\\", AppInfo.m_AppDataDir, {g_file.GetAppFolder()}, deep));
  CFakeProcess running(deep.exePath);
  ASSERT_TRUE(running.Started());
  Open();
  int row = RowOf(Shown(deep));
  ASSERT_GE(row, 0);
  EXPECT_EQ(Cell(row, kColAccount), deep.account);
}

TEST_F(MainWindow, ExitSavesAndTheNextStartShowsTheSameListWithoutSearching) {
  Open();
  CTerminalListView& list = window->List();
  int provider = RowOf(Shown(machine.terminals[3])), receiver = RowOf(Shown(machine.terminals[1]));
  int other = RowOf(Shown(machine.terminals[0]));
  ASSERT_TRUE(provider >= 0 && receiver >= 0 && other >= 0);
  list.SetRole(receiver, kRoleReceiver);
  list.SetRole(provider, kRoleProvider);
  list.SetRole(other, kRolePlainEa);
  list.SetChecked(receiver, true);
  std::vector<std::wstring> before = Folders();
  Click(IDCANCEL);  // Exit
  ASSERT_TRUE(window->IsEnded());

  std::wstring path = Stored(L"PATH");
  EXPECT_EQ(path.find(L"0*1*" + Shown(machine.terminals[3]) + L"***|"), 0u) << path;  // providers first
  EXPECT_NE(path.find(L"|1*2*" + Shown(machine.terminals[1]) + L"***|"), std::wstring::npos) << path;
  EXPECT_LT(path.find(L"*2*"), path.find(L"*EA*"));
  EXPECT_EQ(Split(Stored(L"COLW"), L',').size(), 5u);
  EXPECT_FALSE(Stored(L"W").empty());

  // A terminal that appears later is not seen: the next start does not search.
  g_file.CopyFolderTo(L"D:\\MetaTrader 4", L"D:\\Later MT4", true);
  g_lang.SetIndex(kLangEnglish);  // roles are stored as codes: they survive a change of language
  Open();
  EXPECT_EQ(RowOf(L"D:\\Later MT4"), -1);
  EXPECT_EQ(Sorted(Folders()), Sorted(before));
  int row = RowOf(Shown(machine.terminals[1]));
  EXPECT_TRUE(window->List().IsChecked(row));
  EXPECT_EQ(Cell(row, kColType), L"Receiver");
  EXPECT_EQ(Cell(RowOf(Shown(machine.terminals[3])), kColType), L"Provider");
  EXPECT_EQ(Cell(RowOf(Shown(machine.terminals[0])), kColType), L"EA");
  EXPECT_EQ(Cell(row, kColAccount), machine.terminals[1].account);
}

TEST_F(MainWindow, CloseBoxSavesLikeExitAndEscapeDoesNothing) {
  Open();
  MSG escape = {window->List().Control().Handle(), WM_KEYDOWN, VK_ESCAPE, 0};
  window->ProcessMessage(escape);
  PumpUntil([] { return false; }, 200);
  EXPECT_FALSE(window->IsEnded());
  SendMessageW(window->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(window->IsEnded());
  EXPECT_FALSE(Stored(L"PATH").empty());
}

TEST_F(MainWindow, DiskRootClosesWithoutSaving) {
  Open(L"D:\\Installer.exe");
  EXPECT_TRUE(window->IsEnded());
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{L"不要在根目录下运行当前程序"}));
  EXPECT_FALSE(g_file.IsFileExist(ConfigPath()) && !Stored(L"PATH").empty());
}

TEST_F(MainWindow, DefaultEditionRoleIsProviderWhateverTheFileName) {
  g_file.CopyFileTo(g_file.GetAppFolder() + L"Installer.exe", dir / L"Signal Receiver\\Receiver Installer.exe", true);
  Open(dir / L"Signal Receiver\\Receiver Installer.exe");
  EXPECT_EQ(window->Role(), 1);
  EXPECT_TRUE(IsWindowVisible(window->Item(IDC_INSTALL_PROVIDER)));
  EXPECT_FALSE(IsWindowVisible(window->Item(IDC_INSTALL_RECEIVER)));
}

TEST_F(MainWindow, NoInstallationSetIsATerminal) {
  // The program unpacked on a drive the search walks, its installation set beside it,
  // and an older release kept beside it (as on servers): the role folders hold
  // "experts" and "templates" as a terminal does.
  std::wstring bin = g_file.GetAppFolder(), own = L"D:\\Tavrel\\", older = L"D:\\Tavrel 5.0.21\\";
  for (const std::wstring& release : {own, older}) {
    for (const wchar_t* file : {L"Installer.exe", L"dravo.sin"}) g_file.CopyFileTo(bin + file, release + file, true);
    for (const wchar_t* folder : {L"喊单系统", L"跟单系统"}) g_file.CopyFolderTo(bin + folder, release + folder, true);
  }
  ASSERT_TRUE(g_file.CreateFolder(older + L"跟单系统\\交易系统\\experts"));
  ASSERT_TRUE(g_file.CreateFolder(older + L"跟单系统\\交易系统\\templates"));
  for (const std::wstring& folder : {older + L"喊单系统", older + L"跟单系统", older + L"跟单系统\\交易系统"})
    EXPECT_FALSE(IsTerminalFolder(folder)) << folder;
  // Without the set's stamp beside it, the same folder is an old portable terminal.
  ASSERT_TRUE(MoveFileW((older + L"dravo.sin").c_str(), (older + L"dravo.sin.away").c_str()));
  EXPECT_TRUE(IsTerminalFolder(older + L"跟单系统"));
  ASSERT_TRUE(MoveFileW((older + L"dravo.sin.away").c_str(), (older + L"dravo.sin").c_str()));
  Open(own + L"Installer.exe");
  ASSERT_FALSE(window->IsEnded());
  std::vector<std::wstring> expected;
  for (const auto& t : machine.terminals) expected.push_back(Shown(t));
  EXPECT_EQ(Sorted(Folders()), Sorted(expected));

  // Add refuses it.
  prompt.folders = {own + L"跟单系统\\"};
  Click(IDC_ADD);
  EXPECT_EQ(RowOf(own + L"跟单系统"), -1);
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{g_lang.GetText(kTextInvalidTerminalFolder) + L"\n" + own + L"跟单系统\\"}));
  // A stored list that names it (from an older start) drops it.
  Click(IDCANCEL);
  Store(L"PATH", L"1*2*" + own + L"跟单系统*** |1*2*" + older + L"跟单系统*** |" + Stored(L"PATH"));
  Open(own + L"Installer.exe");
  EXPECT_EQ(RowOf(own + L"跟单系统"), -1);
  EXPECT_EQ(RowOf(older + L"跟单系统"), -1);
  Click(IDCANCEL);
  EXPECT_EQ(Stored(L"PATH").find(L"Tavrel"), std::wstring::npos);
  EXPECT_NE(g_file.ReadTextFile(g_log.ResolvePath()).find(L"(installation set): " + older + L"跟单系统"),
            std::wstring::npos);
  // Nor is it ever an install target.
  CInstallContext context;
  CInstallBatch batch;
  CJobOutcome outcome = InstallWorker(context, batch, own + L"跟单系统\\", own + L"跟单系统", L"TavrelSignalReceiver", 2);
  EXPECT_EQ(outcome.m_Reason, kReasonNotTerminal);
  EXPECT_EQ(InstallFailureText(outcome), g_lang.GetText(kTextInvalidMtPath));
}

TEST_F(MainWindow, TerminalsOnADriveThatIsNotThereAreKept) {
  Open();
  Click(IDCANCEL);
  // Q: is not mapped: a removable or network drive that is away today.
  std::wstring away = L"1*2*Q:\\MT4 on a stick*12345*name*|";
  Store(L"PATH", Stored(L"PATH") + away);
  Open();
  EXPECT_EQ(RowOf(L"Q:\\MT4 on a stick"), -1);  // not shown while the drive is away
  Click(IDCANCEL);
  EXPECT_NE(Stored(L"PATH").find(away), std::wstring::npos);  // its tick and role kept for its return
}
