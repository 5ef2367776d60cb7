// The program's main job end to end: install, uninstall and terminal control,
// driven through the real main window on the demo machine.
#include "FakeProcess.h"
#include "MainWindowFixture.h"
#include "WindowPicture.h"
#include "app/Lang.h"
#include "install/ChartProfile.h"
#include "install/InstallFlow.h"
#include "render/RowText.h"
#include "terminal/Config.h"
#include "terminal/InstallTimes.h"
#include "terminal/JournalHealth.h"
#include "terminal/TerminalControl.h"
#include "util/FileCtrl.h"
#include "util/Text.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalLayout.h"

#include <algorithm>

namespace {

class Install : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    m_Timing = g_controlTiming;
    // Shorter waits: the loops and their limits stay, only the pauses shrink.
    g_controlTiming.closeWaitMs = 100;
    g_controlTiming.attempts = 5;
    g_controlTiming.afterCloseMs = 10;
    g_controlTiming.launchPasses = 10;
  }
  void TearDown() override {
    g_controlTiming = m_Timing;
    MainWindow::TearDown();
  }
  void Tick(const DemoTerminal& t) { window->List().SetChecked(RowOf(Shown(t)), true); }
  // How often the window asked to close a running terminal (the question names it).
  int CloseRunningAsked() {
    std::wstring question = g_lang.GetText(kTextAskCloseRunning) + L"\n";
    int asked = 0;
    for (const auto& text : prompt.Texts()) asked += text.compare(0, question.size(), question) == 0;
    return asked;
  }
  std::wstring Memo(const DemoTerminal& t) { return Cell(RowOf(Shown(t)), kColMemo); }
  std::wstring Type(const DemoTerminal& t) { return Cell(RowOf(Shown(t)), kColType); }
  static std::wstring Mql(const DemoTerminal& t) { return t.kind == 5 ? L"MQL5\\" : L"MQL4\\"; }
  static std::wstring Ext(const DemoTerminal& t) { return t.kind == 5 ? L".ex5" : L".ex4"; }
  static std::wstring Dll(const DemoTerminal& t) { return t.kind == 5 ? L"dravo5.dll" : L"dravo4.dll"; }
  static std::wstring Profile(const DemoTerminal& t) {
    return t.dataDir + (t.kind == 5 ? L"MQL5\\profiles\\Charts\\Default\\" : L"profiles\\Default\\");
  }
  std::wstring LogText() { return g_file.ReadTextFile(AppInfo.m_DataDir + L"installer.log"); }

  ControlTiming m_Timing;
};

int Count(const std::wstring& text, const std::wstring& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(Install, ReceiverIntoTwoMt4AndOneMt5) {
  Open();
  const DemoTerminal* chosen[] = {&machine.terminals[0], &machine.terminals[2], &machine.terminals[1]};
  for (auto* t : chosen) Tick(*t);
  ASSERT_FALSE(window->IsEnded());
  Click(IDC_INSTALL_RECEIVER);
  for (auto* t : chosen) {
    for (const std::wstring& tree : {t->dataDir + Mql(*t), t->installDir + Mql(*t)}) {
      EXPECT_TRUE(g_file.IsFileExist(tree + L"Experts\\TavrelSignalReceiver" + Ext(*t))) << tree;
      EXPECT_FALSE(g_file.IsFileExist(tree + L"Experts\\TavrelSignalReceiver" + (t->kind == 5 ? L".ex4" : L".ex5")));
      EXPECT_TRUE(g_file.IsFileExist(tree + L"Libraries\\" + Dll(*t))) << tree;
      EXPECT_TRUE(g_file.IsFileExist(tree + L"Indicators\\TavrelSignalMonitor" + Ext(*t))) << tree;
    }
    std::wstring chart = g_file.ReadTextFile(ChartFile(Profile(*t), 1));
    EXPECT_NE(chart.find(L"name=TavrelSignalReceiver"), std::wstring::npos) << Shown(*t);
    EXPECT_EQ(Type(*t), g_lang.GetText(kTextReceiver));
    EXPECT_EQ(Memo(*t), g_lang.GetText(kTextInstallDone));
    EXPECT_FALSE(window->List().IsChecked(RowOf(Shown(*t))));
    EXPECT_EQ(Count(LogText(), L"------#" + t->account + L" receiver installed @" + Shown(*t) + L"------"), 1);
  }
  // Experts and DLL imports are on.
  EXPECT_EQ(g_file.GetFileSize(machine.terminals[0].dataDir + L"config\\experts.ini"), 4388.0);
  EXPECT_EQ(CIniFile(machine.terminals[1].dataDir + L"config\\common.ini").Read(L"Experts", L"AllowDllImport"), L"1");
  // "Completed", and how many terminals went each way.
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{g_lang.GetText(kTextCompleted) + L"\n\n3 个交易软件: 3 个成功, 0 个失败"}));
  EXPECT_EQ(Count(LogText(), L"receiver installed"), 3);

  // A second install copies nothing new.
  std::wstring ea = machine.terminals[0].dataDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4";
  std::wstring before = g_file.GetFileTimeText(ea, 0);
  SetFileAttributesW(ea.c_str(), FILE_ATTRIBUTE_READONLY);  // a copy attempt would fail
  Tick(machine.terminals[0]);
  // A terminal that is gone fails, and the box lists it under the counts.
  TerminalRecord gone;
  gone.m_InstallDir = L"D:\\Gone MT4";
  gone.m_bChecked = true;
  window->List().AddRow(gone);
  prompt.shown.clear();
  Click(IDC_INSTALL_RECEIVER);
  SetFileAttributesW(ea.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Memo(machine.terminals[0]), g_lang.GetText(kTextInstallDone));
  EXPECT_EQ(g_file.GetFileTimeText(ea, 0), before);
  ASSERT_EQ(prompt.Texts().size(), 1u);
  EXPECT_EQ(prompt.Texts()[0].find(L"2 个交易软件: 0 个成功, 1 个无需更改, 1 个失败\n\nD:\\Gone MT4\n"), 0u);
}

TEST_F(Install, UninstallRemovesTheCopierAndKeepsTheUsersThings) {
  Open();
  const DemoTerminal& t = machine.terminals[0];
  Tick(t);
  Click(IDC_INSTALL_RECEIVER);
  prompt.shown.clear();
  // The user set inputs on the EA's chart.
  std::wstring chart = g_file.ReadTextFile(ChartFile(Profile(t), 1));
  chart = ReplaceAll(chart, L"flags=343\r\n", L"flags=343\r\n<inputs>\r\nSignalAccounts=5123\r\nReverse=0\r\nCopyOptions=1\r\nSlaveOrderComment=x\r\n</inputs>\r\n");
  g_file.WriteTextFile(ChartFile(Profile(t), 1), chart, true, L"unicode");
  Tick(t);
  Click(IDC_UNINSTALL);
  for (const std::wstring& tree : {t.dataDir + Mql(t), t.installDir + Mql(t)}) {
    EXPECT_FALSE(g_file.IsFileExist(tree + L"Experts\\TavrelSignalReceiver.ex4")) << tree;
    EXPECT_FALSE(g_file.IsFileExist(tree + L"Libraries\\dravo4.dll")) << tree;
    EXPECT_FALSE(g_file.IsFileExist(tree + L"Indicators\\TavrelSignalMonitor.ex4")) << tree;
  }
  EXPECT_NE(g_file.ReadTextFile(Profile(t) + L"charts.kvd").find(L"SignalAccounts=5123"), std::wstring::npos);
  // The user's two charts are still there; the EA chart is gone.
  StringList charts;
  g_file.ListFiles(Profile(t), charts, false, L"chart*.chr");
  EXPECT_EQ(charts.size(), 2u);
  for (const auto& c : charts) EXPECT_EQ(g_file.ReadTextFile(c).find(L"TavrelSignalReceiver"), std::wstring::npos);
  EXPECT_EQ(Memo(t), g_lang.GetText(kTextUninstallDone));
  EXPECT_EQ(Type(t), L"");
  EXPECT_TRUE(prompt.shown.empty());  // "1000" shows no box
  EXPECT_EQ(Count(LogText(), L"uninstalled @" + Shown(t)), 1);

  // A terminal that never had the copier.
  Tick(machine.terminals[2]);
  Click(IDC_UNINSTALL);
  EXPECT_EQ(Memo(machine.terminals[2]), g_lang.GetText(kTextNothingToUninstall));
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{g_lang.GetText(kTextNothingToUninstall)}));
}

// An uninstall over many rows ends with one box that names the terminals by what
// happened to them, not a box per row.
TEST_F(Install, AnUninstallOverSeventyRowsShowsOneBox) {
  Open();
  const DemoTerminal& t = machine.terminals[0];
  Tick(t);
  Click(IDC_INSTALL_RECEIVER);
  CTerminalListView& list = window->List();
  while (list.RowCount() < 70) {
    TerminalRecord record;
    record.m_InstallDir = Format(L"D:\\Gone %d", list.RowCount());
    list.AddRow(record);
  }
  for (int row = 0; row < list.RowCount(); ++row) list.SetChecked(row, true);
  prompt.shown.clear();
  Click(IDC_UNINSTALL);
  ASSERT_EQ(prompt.shown.size(), 1u);
  const std::wstring& box = prompt.shown[0].text;
  EXPECT_EQ(box.find(g_lang.GetText(kTextNothingToUninstall) + L"\n"), 0u) << box;
  EXPECT_NE(box.find(L"\nD:\\Gone 69"), std::wstring::npos) << box;
  EXPECT_EQ(box.find(L"\n" + Shown(t) + L"\n"), std::wstring::npos) << box;  // its copier went: not named
  EXPECT_EQ(Count(box, g_lang.GetText(kTextNothingToUninstall)), 1);
  EXPECT_EQ(Memo(t), g_lang.GetText(kTextUninstallDone));
}

TEST_F(Install, FaultsFailTheirRowAndLoseNothing) {
  Open();
  const DemoTerminal& held = machine.terminals[0];
  const DemoTerminal& programFiles = machine.terminals[2];
  const DemoTerminal& gone = machine.terminals[4];
  const DemoTerminal& portable = machine.terminals[5];
  // A running terminal holds an older helper DLL.
  std::wstring dll = held.dataDir + L"MQL4\\Libraries\\dravo4.dll";
  WriteBytes(dll, "older helper");
  HANDLE lock = CreateFileW(dll.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  // A read-only EA of the user's in the way: in the tree a portable terminal loads,
  // and in the installation folder under Program Files of one that loads from its
  // data folder (as without administrator rights).
  std::wstring readOnly = portable.installDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4";
  std::wstring underProgramFiles = programFiles.installDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4";
  for (const std::wstring& path : {readOnly, underProgramFiles}) {
    WriteBytes(path, "user's own build");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  const DemoTerminal& rest = machine.terminals[3];
  for (const DemoTerminal* t : {&held, &programFiles, &gone, &portable, &rest}) Tick(*t);
  g_file.RemoveFolderTree(gone.installDir);  // deleted after it was listed
  Click(IDC_INSTALL_RECEIVER);
  CloseHandle(lock);
  for (const std::wstring& path : {readOnly, underProgramFiles}) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);

  EXPECT_EQ(Memo(held), g_lang.GetText(kTextDllHeld));
  EXPECT_EQ(ReadBytes(dll), "older helper");
  EXPECT_EQ(Memo(gone), g_lang.GetText(kTextInvalidMtPath));
  EXPECT_EQ(ReadBytes(readOnly), "user's own build");
  EXPECT_EQ(Memo(portable).find(InstallMessage(kMsgInstallFailed) + L":#"), 0u) << Memo(portable);
  EXPECT_EQ(ReadBytes(underProgramFiles), "user's own build");
  EXPECT_EQ(Memo(programFiles), g_lang.GetText(kTextInstallDone) + L" - " + ReplaceAll(g_lang.GetText(kTextRunAsAdministrator), L"\n", L" "));
  EXPECT_EQ(Memo(machine.terminals[3]), g_lang.GetText(kTextInstallDone));  // the rest of the batch is installed
  StringList leftovers;
  g_file.ListFiles(L"D:\\", leftovers, true, L"*.pelorin~");
  g_file.ListFiles(AppInfo.m_AppDataDir, leftovers, true, L"*.pelorin~");
  EXPECT_TRUE(leftovers.empty());
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(prompt.shown[0].text.find(Shown(gone) + L"\n" + g_lang.GetText(kTextInvalidMtPath)), std::wstring::npos);
  EXPECT_EQ(prompt.shown[0].text.find(L'#'), std::wstring::npos) << "a separator of the row's memo in the box";
}

TEST_F(Install, NothingChosen) {
  Open();
  Click(IDC_INSTALL_RECEIVER);
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{g_lang.GetText(kTextTickTerminalToInstall)}));
  window->List().DeleteAllRows();
  prompt.answers = {IDCANCEL};
  Click(IDC_INSTALL_RECEIVER);
  EXPECT_EQ(prompt.shown.back().text, g_lang.GetText(kTextChooseTerminalFolder));
  EXPECT_EQ(prompt.shown.back().type & MB_TYPEMASK, static_cast<unsigned>(MB_OKCANCEL));
}

TEST_F(Install, DefaultEditionProviderBatch) {
  Open();
  const DemoTerminal& mt5 = machine.terminals[1];
  Tick(mt5);
  Click(IDC_INSTALL_PROVIDER);
  EXPECT_EQ(Type(mt5), L"EA");
  EXPECT_EQ(Memo(mt5), g_lang.GetText(kTextInstallDone));
  EXPECT_TRUE(g_file.IsFileExist(mt5.dataDir + L"MQL5\\Experts\\TavrelSignalProvider.ex5"));
  EXPECT_EQ(LogText().find(L"provider installed"), std::wstring::npos);  // the batch writes no log line
}

TEST_F(Install, RunningTerminalInTheDefaultEditionIsLeftRunning) {
  Open();
  const DemoTerminal& t = machine.terminals[0];
  CFakeProcess running(t.exePath);
  ASSERT_TRUE(running.Started());
  Tick(t);
  Click(IDC_INSTALL_RECEIVER);
  EXPECT_TRUE(IsWindow(running.Window()));
  // The EA to reload is the receiver's, the role installed.
  EXPECT_EQ(Memo(t), g_lang.GetText(kTextInstallDone) + L" - " + FillPlaceholders(g_lang.GetText(kTextNeedReload), g_lang.GetText(kTextReceiver)));
  // Once the window itself closed the terminal, its next start loads the new EA:
  // the note goes. Closing every terminal does the same.
  Tick(t);
  prompt.answers = {IDYES};
  Click(IDC_CLOSE_TERMINALS);
  EXPECT_FALSE(IsWindow(running.Window()));
  EXPECT_EQ(Memo(t), g_lang.GetText(kTextInstallDone));

  const DemoTerminal& other = machine.terminals[2];
  CFakeProcess again(other.exePath);
  ASSERT_TRUE(again.Started());
  window->List().SetChecked(RowOf(Shown(t)), false);
  Tick(other);
  Click(IDC_INSTALL_RECEIVER);
  ASSERT_NE(Memo(other), g_lang.GetText(kTextInstallDone));
  window->List().SetChecked(RowOf(Shown(other)), false);
  prompt.answers = {IDYES};
  Click(IDC_CLOSE_TERMINALS);  // nothing ticked: every terminal
  EXPECT_FALSE(IsWindow(again.Window()));
  EXPECT_EQ(Memo(other), g_lang.GetText(kTextInstallDone));
}

TEST_F(Install, MainModeAsksOnceAndRestartsWhatItClosed) {
  AppInfo.m_bMainMode = true;
  Open();
  const DemoTerminal& a = machine.terminals[0];
  const DemoTerminal& b = machine.terminals[2];
  CFakeProcess first(a.exePath), second(b.exePath, L"--refuse-close");
  ASSERT_TRUE(first.Started() && second.Started());
  Tick(a);
  Tick(b);
  prompt.answers = {IDYES};
  Click(IDC_INSTALL_RECEIVER);
  EXPECT_EQ(CloseRunningAsked(), 1);
  EXPECT_FALSE(IsWindow(first.Window()));
  EXPECT_FALSE(IsWindow(second.Window()));  // asked, then ended
  EXPECT_EQ(Memo(a), g_lang.GetText(kTextInstallDone));
  EXPECT_EQ(Memo(b), g_lang.GetText(kTextInstallDone));
  // Both were started again.
  EXPECT_TRUE(WaitFor([&] { return FindTerminalWindow(a.exePath) && FindTerminalWindow(b.exePath); }));
  CloseAllTerminals();
}

TEST_F(Install, MainModeNoFailsEveryRunningRow) {
  AppInfo.m_bMainMode = true;
  Open();
  const DemoTerminal& a = machine.terminals[0];
  const DemoTerminal& b = machine.terminals[2];
  CFakeProcess first(a.exePath), second(b.exePath);
  ASSERT_TRUE(first.Started() && second.Started());
  Tick(a);
  Tick(b);
  prompt.answersTo[kAskCloseRunning] = IDNO;
  Click(IDC_INSTALL_RECEIVER);
  EXPECT_EQ(CloseRunningAsked(), 1);
  EXPECT_EQ(prompt.Questions(), std::vector<PromptId>{kAskCloseRunning});  // once for the batch
  EXPECT_EQ(Memo(a), L"请关闭MT4软件后再安装!");
  EXPECT_EQ(Memo(b), L"请关闭MT4软件后再安装!");
  EXPECT_TRUE(IsWindow(first.Window()));
  EXPECT_FALSE(g_file.IsFileExist(a.dataDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4"));
}

// Enter on the question that would close a live terminal closes nothing, and the
// question names the terminal it found running.
TEST_F(Install, MainModeEnterOnTheRunningQuestionClosesNothing) {
  AppInfo.m_bMainMode = true;
  Open();
  const DemoTerminal& a = machine.terminals[0];
  CFakeProcess running(a.exePath);
  ASSERT_TRUE(running.Started());
  Tick(a);
  prompt.answers = {CScriptedPrompt::kEnter};
  Click(IDC_INSTALL_RECEIVER);
  ASSERT_EQ(prompt.Questions(), std::vector<PromptId>{kAskCloseRunning});
  EXPECT_EQ(prompt.shown[0].text, g_lang.GetText(kTextAskCloseRunning) + L"\n" + Shown(a));
  EXPECT_TRUE(IsWindow(running.Window()));
  EXPECT_FALSE(g_file.IsFileExist(a.dataDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4"));
}

TEST_F(Install, HideAndShowOnlyTheTerminalsOfTheRow) {
  g_file.CopyFolderTo(L"D:\\MetaTrader 4", L"D:\\MetaTrader 4 Copy", true);
  Open();
  CFakeProcess mt4(L"D:\\MetaTrader 4\\terminal.exe"), copy(L"D:\\MetaTrader 4 Copy\\terminal.exe");
  ASSERT_TRUE(mt4.Started() && copy.Started());
  window->List().SetChecked(RowOf(L"D:\\MetaTrader 4"), true);
  Click(IDC_HIDE);
  EXPECT_FALSE(IsWindowVisible(mt4.Window()));
  EXPECT_TRUE(IsWindowVisible(copy.Window()));
  EXPECT_FALSE(window->List().IsChecked(RowOf(L"D:\\MetaTrader 4")));
  window->List().SetChecked(RowOf(L"D:\\MetaTrader 4"), true);
  Click(IDC_SHOW);
  EXPECT_TRUE(IsWindowVisible(mt4.Window()));
}

TEST_F(Install, CloseAndLaunch) {
  Open();
  const DemoTerminal& a = machine.terminals[0];
  const DemoTerminal& b = machine.terminals[2];
  CFakeProcess stubborn(a.exePath, L"--refuse-close");
  ASSERT_TRUE(stubborn.Started());
  Tick(a);
  prompt.answers = {IDYES};
  Click(IDC_CLOSE_TERMINALS);
  EXPECT_FALSE(IsWindow(stubborn.Window()));  // asked five times, then ended
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{g_lang.GetText(kTextAskCloseSelected)}));
  EXPECT_TRUE(window->List().IsChecked(RowOf(Shown(a))));  // ticked still, for the next command
  window->List().SetChecked(RowOf(Shown(a)), false);

  Tick(b);
  ListView_SetItemState(window->List().Control().Handle(), RowOf(Shown(a)), LVIS_SELECTED, LVIS_SELECTED);
  ListView_SetSelectionMark(window->List().Control().Handle(), RowOf(Shown(a)));
  Click(IDC_LAUNCH);
  EXPECT_TRUE(WaitFor([&] { return FindTerminalWindow(a.exePath) && FindTerminalWindow(b.exePath); }));
  EXPECT_FALSE(window->List().IsChecked(RowOf(Shown(b))));
  // Launching a running terminal raises it instead of starting another copy.
  Tick(b);
  Click(IDC_LAUNCH);
  PumpUntil([] { return false; }, 300);
  g_mtAssist.SnapshotTerminalWindows(false, true);
  EXPECT_EQ(g_mtAssist.m_Handles.size(), 2u);
  CloseAllTerminals();
  EXPECT_TRUE(WaitFor([&] { return !IsTerminalRunning(a.exePath) && !IsTerminalRunning(b.exePath); }));
}

// Enter pressed out of habit on the questions whose Yes destroys or closes
// something: nothing is removed or closed.
TEST_F(Install, EnterOnRemoveOrCloseChangesNothing) {
  Open();
  const DemoTerminal& a = machine.terminals[0];
  CFakeProcess running(a.exePath);
  ASSERT_TRUE(running.Started());
  int rows = window->List().RowCount();
  Tick(a);
  prompt.answers = {CScriptedPrompt::kEnter};
  Click(IDC_DELETE);
  EXPECT_EQ(window->List().RowCount(), rows);
  EXPECT_TRUE(g_file.IsFolderExist(a.installDir) && g_file.IsFolderExist(a.dataDir));
  ASSERT_EQ(prompt.shown.size(), 1u);  // and no "completed" after it
  EXPECT_NE(prompt.shown[0].text.find(g_lang.GetText(kTextAskDeleteAnswers)), std::wstring::npos);
  for (bool ticked : {true, false}) {
    window->List().SetChecked(RowOf(Shown(a)), ticked);
    prompt.answers = {CScriptedPrompt::kEnter};
    Click(IDC_CLOSE_TERMINALS);
    EXPECT_TRUE(IsWindow(running.Window())) << (ticked ? "close the ticked" : "close all");
  }
  EXPECT_EQ(prompt.Questions(), (std::vector<PromptId>{kAskRecycleFolders, kAskCloseSelected, kAskCloseAll}));
}

// The keys a user of a list expects: F5 refreshes, Ctrl+A ticks every row, Delete
// removes and Enter does what a double-click does (in the list); arrow keys on
// Select All and Inverse only move the focus.
TEST_F(Install, Keyboard) {
  Open();
  CTerminalListView& list = window->List();
  HWND listWnd = list.Control().Handle();
  auto press = [&](HWND target, WPARAM key, bool control = false) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG msg = {target, WM_KEYDOWN, key, 1, GetTickCount(), {}};
    window->ProcessMessage(msg);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
  };
  auto ticked = [&] {
    int n = 0;
    for (int row = 0; row < list.RowCount(); ++row) n += list.IsChecked(row) ? 1 : 0;
    return n;
  };

  press(listWnd, 'A', true);
  EXPECT_EQ(ticked(), list.RowCount());
  list.SetChecked(0, false);
  for (int id : {IDC_SELECT_ALL, IDC_INVERSE})
    for (WPARAM key : {VK_DOWN, VK_UP, VK_RIGHT, VK_LEFT}) press(window->Item(id), key);
  EXPECT_EQ(ticked(), list.RowCount() - 1);

  g_file.CopyFolderTo(L"D:\\MetaTrader 4", L"D:\\New MT4", true);
  press(listWnd, VK_F5);
  EXPECT_TRUE(PumpUntil([&] { return RowOf(L"D:\\New MT4") >= 0; }));

  int rows = list.RowCount();
  for (int row = 0; row < rows; ++row) list.SetChecked(row, row == RowOf(L"D:\\New MT4"));
  prompt.answers = {IDNO, IDOK};
  press(window->Item(IDC_REFRESH), VK_DELETE);  // outside the list: not a removal
  EXPECT_EQ(list.RowCount(), rows);
  press(listWnd, VK_DELETE);
  EXPECT_EQ(list.RowCount(), rows - 1);
  EXPECT_EQ(RowOf(L"D:\\New MT4"), -1);

  const DemoTerminal& a = machine.terminals[0];
  ListView_SetItemState(listWnd, RowOf(Shown(a)), LVIS_SELECTED, LVIS_SELECTED);
  ListView_SetSelectionMark(listWnd, RowOf(Shown(a)));
  press(listWnd, VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return FindTerminalWindow(a.exePath) != nullptr; }));
  CloseAllTerminals();
  EXPECT_TRUE(WaitFor([&] { return !IsTerminalRunning(a.exePath); }));
}

// What the terminals' journals said since the install shows in the memo, with what
// to do in the tooltip: one terminal in each state the journals can tell.
TEST_F(Install, TheListShowsWhetherTheCopierRuns) {
  Open();
  std::vector<const DemoTerminal*> mt4;
  for (const auto& t : machine.terminals)
    if (t.kind == 4 && mt4.size() < 4) mt4.push_back(&t);
  ASSERT_EQ(mt4.size(), 4u);
  for (const DemoTerminal* t : mt4) Tick(*t);
  Click(IDC_INSTALL_RECEIVER);
  const std::string chart = "TavrelSignalReceiver EURUSD,H1";
  const char* lines[] = {
      "Expert TavrelSignalReceiver EURUSD,H1: loaded successfully",
      "Cannot call 'dravo4.dll::Init', DLL is not allowed",
      "Cannot load 'C:\\x\\MQL4\\Libraries\\dravo4.dll' [126]",
      "automated trading is disabled because the account has been changed",
  };
  const HealthState states[] = {kHealthRunning, kHealthDllRefused, kHealthDllCannotLoad, kHealthTradingOff};
  for (size_t i = 0; i < mt4.size(); ++i) {
    // Lines written as the install ended (each terminal's own time).
    std::wstring since = InstallTimeOf(Shown(*mt4[i]));
    ASSERT_EQ(since.size(), 21u);
    const std::string day(since.begin(), since.begin() + 8), time = std::string(since.begin() + 9, since.end()) + "\t";
    std::string text = "0\t" + time + "Expert " + chart + ": loaded successfully\r\n";
    if (i > 0) text += "0\t" + time + lines[i] + "\r\n";
    WriteBytes((mt4[i]->dataDir.empty() ? mt4[i]->installDir : mt4[i]->dataDir) + L"logs\\" +
                   std::wstring(day.begin(), day.end()) + L".log",
               text);
  }
  Click(IDC_REFRESH);
  // Read on a thread of their own: the click returns before they are read.
  ASSERT_TRUE(window->ReadingHealth());
  // Any program can post the "read" message, with any number: it shows nothing early.
  for (LPARAM number = 0; number < 64; ++number)
    SendMessageW(window->Handle(), CDlgInstMulti::kHealthReadMessage, 0, number);
  ASSERT_TRUE(PumpUntil([&] { return !window->ReadingHealth(); }));
  for (size_t i = 0; i < mt4.size(); ++i) {
    TerminalHealth expected;
    expected.m_State = states[i];
    expected.m_Error = states[i] == kHealthDllCannotLoad ? 126 : 0;
    EXPECT_EQ(Memo(*mt4[i]), HealthText(expected)) << i;
    std::wstring tip = window->List().InfoTip(RowOf(Shown(*mt4[i])));
    std::wstring action = HealthAction(expected);
    EXPECT_EQ(tip, Shown(*mt4[i]) + L"\n" + HealthText(expected) + (action.empty() ? L"" : L"\n" + action));
    // The selected row's details line says it all on one line, to be read or copied.
    HWND listWnd = window->List().Control().Handle();
    ListView_SetItemState(listWnd, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(listWnd, RowOf(Shown(*mt4[i])), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    wchar_t details[2048] = L"";
    GetDlgItemTextW(window->Handle(), IDC_DETAILS, details, ARRAYSIZE(details));
    int row = RowOf(Shown(*mt4[i]));
    std::wstring line;
    // The status the default edition's list has no column for (the install's "Completed") too.
    for (const std::wstring& part :
         {Shown(*mt4[i]), Cell(row, kColAccount), g_lang.GetText(kTextCompleted), HealthText(expected), action})
      if (!part.empty()) line += (line.empty() ? L"" : L"  |  ") + part;
    EXPECT_EQ(std::wstring(details), line) << i;
  }
  // No row selected: nothing to say.
  ListView_SetItemState(window->List().Control().Handle(), -1, 0, LVIS_SELECTED);
  wchar_t none[64] = L"x";
  GetDlgItemTextW(window->Handle(), IDC_DETAILS, none, ARRAYSIZE(none));
  EXPECT_EQ(std::wstring(none), L"");
  // The picture shows a row's details: the one whose DLL imports are refused.
  ListView_SetItemState(window->List().Control().Handle(), RowOf(Shown(*mt4[1])), LVIS_SELECTED, LVIS_SELECTED);
  UpdateWindow(window->Handle());
  PumpUntil([] { return false; }, 100);
  g_file.CreateFolder(BuildFolder() + L"screens");
  EXPECT_TRUE(SaveWindowPicture(window->Handle(), BuildFolder() + L"screens\\health-states.bmp"));
}

// The row an install just finished shows the copier's health as soon as the terminal,
// started later, writes it; until then it keeps the install's memo.
TEST_F(Install, TheInstalledRowsHealthFollowsTheTerminalsStart) {
  Open();
  const DemoTerminal* mt4 = nullptr;
  for (const auto& t : machine.terminals)
    if (t.kind == 4 && !t.dataDir.empty() && !mt4) mt4 = &t;
  ASSERT_NE(mt4, nullptr);
  Tick(*mt4);
  Click(IDC_INSTALL_RECEIVER);
  std::wstring installed = Memo(*mt4);
  ASSERT_EQ(installed, g_lang.GetText(kTextInstallDone));
  auto tick = [&] {
    SendMessageW(window->Handle(), WM_TIMER, CDlgInstMulti::kHealthTimer, 0);
    PumpUntil([&] { return !window->ReadingHealth(); });
  };
  tick();
  EXPECT_EQ(Memo(*mt4), installed) << "nothing said yet";
  CFakeProcess terminal(mt4->exePath, L"--copier loaded");
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(WaitFor([&] { return HealthOfTerminal(Shown(*mt4), L"TavrelSignalReceiver", L"dravo4.dll").m_State == kHealthRunning; }));
  tick();
  TerminalHealth running;
  running.m_State = kHealthRunning;
  EXPECT_EQ(Memo(*mt4), HealthText(running));
  terminal.End();
}

TEST_F(Install, DoubleClickAndOpenFolder) {
  Open();
  const DemoTerminal& t = machine.terminals[2];
  int row = RowOf(Shown(t));
  HWND list = window->List().Control().Handle();
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetSelectionMark(list, row);
  Click(IDC_OPEN_FOLDER);
  EXPECT_EQ(prompt.opened, (std::vector<std::wstring>{Shown(t)}));  // through the shell, never opened for real here
  EXPECT_EQ(prompt.openedShows, (std::vector<int>{SW_SHOWMAXIMIZED}));

  NMITEMACTIVATE activate = {};
  activate.hdr.hwndFrom = list;
  activate.hdr.idFrom = IDC_TERMINAL_LIST;
  activate.hdr.code = NM_DBLCLK;
  activate.iItem = row;
  SendMessageW(window->Handle(), WM_NOTIFY, IDC_TERMINAL_LIST, reinterpret_cast<LPARAM>(&activate));
  EXPECT_TRUE(WaitFor([&] { return FindTerminalWindow(t.exePath) != nullptr; }));
  // A second double click raises the running window instead of starting another.
  SendMessageW(window->Handle(), WM_NOTIFY, IDC_TERMINAL_LIST, reinterpret_cast<LPARAM>(&activate));
  PumpUntil([] { return false; }, 300);
  g_mtAssist.SnapshotTerminalWindows(false, true);
  EXPECT_EQ(g_mtAssist.m_Handles.size(), 1u);
  CloseAllTerminals();
}

namespace {

// What the list's label said during a batch, and the step at which the test
// clicks Cancel (seen through the window's own messages, as a user sees the label).
std::vector<std::wstring> g_labelTexts;
HWND g_label = nullptr, g_owner = nullptr;
std::wstring g_cancelAt;

std::wstring WindowText(HWND wnd) {
  wchar_t text[512] = L"";
  GetWindowTextW(wnd, text, ARRAYSIZE(text));
  return text;
}

LRESULT CALLBACK WatchLabel(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && message->hwnd == g_label && message->message == WM_SETTEXT && message->lParam) {
    g_labelTexts.push_back(reinterpret_cast<const wchar_t*>(message->lParam));
    if (!g_cancelAt.empty() && g_labelTexts.back().find(g_cancelAt) != std::wstring::npos)
      PostMessageW(g_owner, WM_COMMAND, MAKEWPARAM(IDC_BATCH_CANCEL, BN_CLICKED), 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// A batch says how far it is ("n / N" and the terminal) beside a Cancel that stops
// it before the next terminal; the terminals it never came to are untouched and
// counted as skipped in the closing box.
TEST_F(Install, ABatchShowsHowFarItIsAndStopsWhenCancelled) {
  Open();
  std::vector<const DemoTerminal*> ticked;
  for (const auto& t : machine.terminals)
    if (!t.dataDir.empty()) ticked.push_back(&t);
  ASSERT_GE(ticked.size(), 5u);
  for (const DemoTerminal* t : ticked) Tick(*t);
  const size_t count = ticked.size();
  g_label = GetDlgItem(window->Handle(), IDC_LIST_LABEL);
  g_owner = window->Handle();
  g_labelTexts.clear();
  g_cancelAt = Format(L"  3 / %zu  ", count);
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchLabel, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  std::wstring label = WindowText(g_label);
  // A Cancel that came while nothing ran (a stray click, another program's message) stops nothing later.
  SendMessageW(window->Handle(), WM_COMMAND, MAKEWPARAM(IDC_BATCH_CANCEL, BN_CLICKED), 0);
  Click(IDC_INSTALL_RECEIVER);
  UnhookWindowsHookEx(hook);
  g_cancelAt.clear();

  ASSERT_GE(g_labelTexts.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(g_labelTexts[i].find(g_lang.GetText(kTextInstalling) + Format(L"  %zu / %zu  ", i + 1, count)), 0u)
        << g_labelTexts[i];
  EXPECT_EQ(WindowText(g_label), label);  // the label's own text again
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(window->Handle(), IDC_BATCH_CANCEL)));
  int installed = 0;
  for (const DemoTerminal* t : ticked) installed += Type(*t) == g_lang.GetText(kTextReceiver);
  EXPECT_EQ(installed, 3);
  ASSERT_EQ(prompt.Texts().size(), 1u);
  EXPECT_NE(prompt.Texts()[0].find(Format(L"%zu 个交易软件: 3 个成功, 0 个失败, %zu 个跳过", count, count - 3)),
            std::wstring::npos)
      << prompt.Texts()[0];
}
