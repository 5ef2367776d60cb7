// Add, Remove, Refresh, Select All and Inverse, as clicks run them.
#include "FakeProcess.h"
#include "MainWindowFixture.h"
#include "RecordingReport.h"
#include "app/Lang.h"
#include "install/JobEngine.h"
#include "render/OutcomeText.h"
#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalLayout.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

TEST_F(MainWindow, AddTakesATerminalFolderFromThePicker) {
  // A terminal the search does not find: portable, four levels deep.
  DemoTerminal deep;
  ASSERT_TRUE(BuildHiddenTerminal(L"D:\\", AppInfo.m_AppDataDir, {g_file.GetAppFolder()}, deep));
  Open();
  int rows = window->List().RowCount();
  prompt.folders = {deep.installDir};
  Click(IDC_ADD);
  ASSERT_EQ(window->List().RowCount(), rows + 1);
  EXPECT_EQ(Cell(rows, kColInstallDir), Shown(deep));
  EXPECT_EQ(Cell(rows, kColAccount), deep.account);
  EXPECT_NE(Stored(L"PATH").find(Shown(deep)), std::wstring::npos);  // saved at once

  // Not a terminal: said so, with the folder.
  prompt.folders = {dir / L"data\\"};
  Click(IDC_ADD);
  EXPECT_EQ(prompt.shown.back().text, g_lang.GetText(kTextInvalidTerminalFolder) + L"\n" + dir / L"data\\");
  // Already listed (in another spelling): a duplicate is offered; No adds nothing.
  prompt.folders = {ToLower(deep.installDir) + L"/"};
  prompt.answers = {IDNO};
  Click(IDC_ADD);
  EXPECT_EQ(prompt.shown.back().text, g_lang.GetText(kTextAskDuplicateListed));
  // Cancelled picker: nothing happens.
  Click(IDC_ADD);
  EXPECT_EQ(window->List().RowCount(), rows + 1);
  EXPECT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(g_file.GetPathType(TrimRightChars(deep.installDir, L"\\") + L"_C01"), kPathNone);
}

TEST_F(MainWindow, RemoveWithNoKeepsTheFolders) {
  Open();
  const DemoTerminal& a = machine.terminals[0];
  const DemoTerminal& b = machine.terminals[1];
  window->List().SetChecked(RowOf(Shown(a)), true);
  window->List().SetChecked(RowOf(Shown(b)), true);
  prompt.answers = {IDNO, IDOK};
  Click(IDC_DELETE);
  ASSERT_GE(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[0].text.find(g_lang.GetText(kTextAskDelete) + L"\n\n"), 0u);
  EXPECT_NE(prompt.shown[0].text.find(Shown(a) + L"\n" + Shown(b)), std::wstring::npos);
  EXPECT_EQ(prompt.shown[1].text, g_lang.GetText(kTextCompleted));
  EXPECT_EQ(RowOf(Shown(a)), -1);
  EXPECT_EQ(RowOf(Shown(b)), -1);
  EXPECT_TRUE(g_file.IsFolderExist(a.installDir));
  EXPECT_TRUE(g_file.IsFolderExist(a.dataDir));
  EXPECT_EQ(Stored(L"PATH").find(Shown(a) + L"*"), std::wstring::npos);
}

TEST_F(MainWindow, RemoveWithYesSendsTheFoldersToTheRecycleBin) {
  Open();
  const DemoTerminal& a = machine.terminals[1];
  int row = RowOf(Shown(a));
  ListView_SetItemState(window->List().Control().Handle(), row, LVIS_SELECTED, LVIS_SELECTED);
  prompt.answers = {IDYES, IDOK};
  Click(IDC_DELETE);  // nothing checked: the selected row
  EXPECT_EQ(RowOf(Shown(a)), -1);
  EXPECT_FALSE(g_file.IsFolderExist(a.installDir));
  EXPECT_FALSE(g_file.IsFolderExist(a.dataDir));
  EXPECT_TRUE(g_file.IsFolderExist(machine.terminals[0].installDir));
}

TEST_F(MainWindow, RemoveWithYesSaysWhatWasNotDeleted) {
  Open();
  // A portable terminal has no data folder: its own folder goes all the same.
  const DemoTerminal& portable = machine.terminals[5];
  ASSERT_TRUE(portable.portable);
  window->List().SetChecked(RowOf(Shown(portable)), true);
  // A terminal at a drive root: its folder never goes, and the user hears so.
  TerminalRecord root;
  root.m_InstallDir = L"D:\\";
  root.m_bChecked = true;
  window->List().AddRow(root);
  prompt.answers = {IDYES, IDOK};
  Click(IDC_DELETE);
  EXPECT_FALSE(g_file.IsFolderExist(portable.installDir));
  EXPECT_EQ(RowOf(Shown(portable)), -1);
  EXPECT_GE(RowOf(L"D:\\"), 0);
  ASSERT_EQ(prompt.Texts().size(), 2u);
  EXPECT_EQ(prompt.Texts()[1], g_lang.GetText(kTextFoldersNotDeleted) + L"\nD:\\");
}

TEST_F(MainWindow, RemoveWithNothingChosenSaysSo) {
  Open();
  int rows = window->List().RowCount();
  Click(IDC_DELETE);
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{g_lang.GetText(kTextTickTerminalToRemove)}));
  EXPECT_EQ(window->List().RowCount(), rows);
}

TEST_F(MainWindow, RefreshFindsNewTerminalsAndDropsMissingOnes) {
  Open();
  g_file.CopyFolderTo(L"D:\\MetaTrader 4", L"D:\\New MT4", true);
  g_file.RemoveFolderTree(machine.terminals[2].installDir);
  // The busy text is gone before the closing box appears.
  std::vector<bool> busyUnderBox;
  prompt.onShown = [&] { busyUnderBox.push_back(IsWindowVisible(window->Item(IDC_SEARCHING)) != FALSE); };
  Click(IDC_REFRESH);
  EXPECT_EQ(busyUnderBox, std::vector<bool>{false});
  EXPECT_GE(RowOf(L"D:\\New MT4"), 0);
  EXPECT_EQ(RowOf(Shown(machine.terminals[2])), -1);
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{g_lang.GetText(kTextCompleted)}));
  EXPECT_NE(Stored(L"PATH").find(L"D:\\New MT4"), std::wstring::npos);
}

TEST_F(MainWindow, RefreshWidensAColumnWhoseTextGrew) {
  Open();
  const DemoTerminal& t = machine.terminals[0];
  std::wstring logs = (t.dataDir.empty() ? t.installDir : t.dataDir) + L"logs\\";
  const std::string account = "9876543210987654321";
  ASSERT_TRUE(WriteBytes(logs + L"20300101.log", "0\t11:00:00.000\tNetwork\t'" + account + "': login datacenter\r\n"));
  CListCtrl& list = window->List().Control();
  int column = window->List().Position(kColAccount);
  Click(IDC_REFRESH);
  int row = RowOf(Shown(t));
  ASSERT_GE(row, 0);
  std::wstring text(account.begin(), account.end());
  ASSERT_EQ(Cell(row, kColAccount), text);
  int needed = static_cast<int>(SendMessageW(list.Handle(), LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
  EXPECT_GE(list.ColumnWidth(column), needed);
}

TEST_F(MainWindow, ActionsWaitWhileASearchRuns) {
  Open();
  int rows = window->List().RowCount();
  window->List().SetBusy(true);
  for (int id : {IDC_REFRESH, IDC_ADD, IDC_DELETE}) Click(id);
  window->List().SetBusy(false);
  EXPECT_EQ(prompt.Texts(), std::vector<std::wstring>(3, g_lang.GetText(kTextSearching)));
  EXPECT_EQ(window->List().RowCount(), rows);
  // Likewise while a job works through the rows (an install lets clicks through between them).
  prompt.shown.clear();
  {
    CListJob job(window->List());
    for (int id : {IDC_REFRESH, IDC_ADD, IDC_DELETE, IDC_UNINSTALL, IDC_INSTALL_RECEIVER, IDC_DUPLICATE}) Click(id);
  }
  EXPECT_EQ(prompt.Texts(), std::vector<std::wstring>(6, g_lang.GetText(kTextJobRunning)));
  EXPECT_EQ(window->List().RowCount(), rows);
}

TEST_F(MainWindow, SelectAllAndInverse) {
  Open();
  CTerminalListView& list = window->List();
  ASSERT_GE(list.RowCount(), 3);
  list.SetChecked(1, true);
  Click(IDC_INVERSE);
  for (int row = 0; row < list.RowCount(); ++row) EXPECT_EQ(list.IsChecked(row), row != 1) << row;
  Click(IDC_SELECT_ALL);
  for (int row = 0; row < list.RowCount(); ++row) EXPECT_TRUE(list.IsChecked(row)) << row;
  list.DeleteAllRows();
  Click(IDC_SELECT_ALL);
  Click(IDC_INVERSE);
  EXPECT_EQ(list.RowCount(), 0);
}

TEST(StartProgram, AFolderNamedLikeAProgramIsNoProgram) {
  CTestFolder dir;
  // A terminal under "setup.exe files": it is started, not "setup.exe" beside it.
  std::wstring exe = dir / L"setup.exe files\\MT4\\terminal.exe";
  ASSERT_EQ(g_file.CopyFileTo(g_file.GetAppFolder() + L"fake-terminal4.exe", exe, true), kCopyDone);
  ASSERT_EQ(g_file.CopyFileTo(g_file.GetAppFolder() + L"fake-terminal5.exe", dir / L"setup.exe", true), kCopyDone);
  ASSERT_TRUE(g_file.RunProgram(exe, L"", SW_SHOWNORMAL));  // as a terminal with no arguments starts
  HWND started = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (started = FindTerminalWindow(exe)) != nullptr; }));
  if (started) EndOwnerProcess(started);
  EXPECT_EQ(FindTerminalWindow(dir / L"setup.exe"), nullptr);
}

// Remove, Copy and Run enter through the job engine's door: refused while another
// program of ours holds the job lock; a removal works from the last row up and
// takes each row off once; a start names a missing program.
TEST_F(MainWindow, TheTerminalJobsEnterThroughTheJobDoor) {
  Open();
  const DemoTerminal& a = machine.terminals[0];
  int rows = window->List().RowCount();
  {
    CScopedFile other(CreateFileW((AppInfo.m_DataDir + L"tcinst.cfg.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, 0, nullptr));
    ASSERT_TRUE(other.IsValid());
    OVERLAPPED at = {};
    ASSERT_TRUE(LockFileEx(other.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    CRecordingReport report;
    JobRun run = RunJob(window->List(), JobOrder{kJobDuplicate}, {RowOf(Shown(a))}, report);
    UnlockFileEx(other.Get(), 0, 1, 0, &at);
    EXPECT_EQ(run.m_Refused, kReasonBusy);
    EXPECT_TRUE(report.m_Events.empty());
    EXPECT_EQ(g_file.GetPathType(TrimRightChars(a.installDir, L"\\") + L"_C01"), kPathNone);
    EXPECT_EQ(window->List().RowCount(), rows);
  }

  TerminalRecord root;
  root.m_InstallDir = L"D:\\";
  int rootRow = window->List().AddRow(root);
  int aRow = RowOf(Shown(a));
  ASSERT_LT(aRow, rootRow);
  JobOrder remove{kJobRemove};
  remove.m_bRecycle = true;
  CRecordingReport report;
  JobRun run = RunJob(window->List(), remove, {aRow, rootRow, aRow}, report);
  ASSERT_EQ(run.m_Outcomes.size(), 2u);
  EXPECT_EQ(run.m_Outcomes[0].m_Row, rootRow);
  EXPECT_EQ(run.m_Outcomes[0].m_Outcome.m_Reason, kReasonRecycleFailed);
  EXPECT_EQ(run.m_Outcomes[0].m_Outcome.m_Files, StringList{L"D:\\"});
  EXPECT_EQ(run.m_Outcomes[1].m_Row, aRow);
  EXPECT_EQ(OutcomeCode(kJobRemove, run.m_Outcomes[1].m_Outcome), L"removed");
  ASSERT_EQ(report.m_Events.size(), 4u);
  EXPECT_EQ(report.m_Events[0].row, rootRow);
  EXPECT_EQ(report.m_Events[3].row, aRow);
  EXPECT_EQ(window->List().RowCount(), rows);  // a went, the root stayed
  EXPECT_EQ(RowOf(Shown(a)), -1);
  EXPECT_FALSE(g_file.IsFolderExist(a.installDir));
  EXPECT_EQ(Stored(L"PATH").find(Shown(a) + L"*"), std::wstring::npos);

  // A terminal whose program went: the start names the program it looked for.
  const DemoTerminal& b = machine.terminals[1];
  std::wstring exe = FindTerminalExe(b.installDir);
  ASSERT_TRUE(DeleteFileW(exe.c_str()));
  JobRun start = RunJob(window->List(), JobOrder{kJobStart}, {RowOf(Shown(b))}, report);
  ASSERT_EQ(start.m_Outcomes.size(), 1u);
  EXPECT_EQ(start.m_Outcomes[0].m_Outcome.m_Reason, kReasonProgramNotFound);
  const StringList& named = start.m_Outcomes[0].m_Outcome.m_Files;
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(ToLower(g_file.GetParentFolder(named[0])), ToLower(b.installDir));
  EXPECT_FALSE(g_file.IsFileExist(named[0]));
}

// A click on a header sorts the rows by that column, a second click the other way;
// the ticks and the selection go with their terminals, and the table's rows follow
// the list's (each row's facts are the ones its cells show).
TEST_F(MainWindow, AHeaderClickSortsTheRowsWithTheirTicksAndSelection) {
  Open();
  CTerminalListView& list = window->List();
  HWND listWnd = list.Control().Handle();
  ASSERT_GE(list.RowCount(), 5);
  const DemoTerminal &a = machine.terminals[1], &b = machine.terminals[3], &chosen = machine.terminals[2];
  list.SetChecked(RowOf(Shown(a)), true);
  list.SetChecked(RowOf(Shown(b)), true);
  ListView_SetItemState(listWnd, RowOf(Shown(chosen)), LVIS_SELECTED, LVIS_SELECTED);
  auto clickHeader = [&](TerminalColumn column) {
    NMLISTVIEW click = {};
    click.hdr = {listWnd, IDC_TERMINAL_LIST, LVN_COLUMNCLICK};
    click.iItem = -1;
    click.iSubItem = list.Position(column);
    SendMessageW(window->Handle(), WM_NOTIFY, IDC_TERMINAL_LIST, reinterpret_cast<LPARAM>(&click));
  };
  auto inOrder = [&](TerminalColumn column, bool down) {
    for (int row = 1; row < list.RowCount(); ++row) {
      std::wstring before = Cell(row - 1, column), after = Cell(row, column);
      int order = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, before.c_str(), -1, after.c_str(), -1) - CSTR_EQUAL;
      if (column == kColAccount && before.size() != after.size()) order = before.size() < after.size() ? -1 : 1;
      if (down ? order < 0 : order > 0) return false;
    }
    return true;
  };
  for (auto [column, down] : {std::pair{kColInstallDir, false}, {kColInstallDir, true}, {kColAccount, false}}) {
    SCOPED_TRACE(Format(L"column %d%ls", static_cast<int>(column), down ? L" reversed" : L""));
    clickHeader(column);
    EXPECT_TRUE(inOrder(column, down));
    int ticked = 0;
    for (int row = 0; row < list.RowCount(); ++row) {
      EXPECT_EQ(Cell(row, kColInstallDir), list.Folder(row));
      EXPECT_EQ(Cell(row, kColAccount), list.Account(row));
      ticked += list.IsChecked(row);
    }
    EXPECT_EQ(ticked, 2);
    EXPECT_TRUE(list.IsChecked(RowOf(Shown(a))) && list.IsChecked(RowOf(Shown(b))));
    EXPECT_EQ(list.SelectedRow(), RowOf(Shown(chosen)));
  }
  // The first folder after the reversed sort came last before it.
  clickHeader(kColInstallDir);
  std::wstring first = Cell(0, kColInstallDir);
  clickHeader(kColInstallDir);
  EXPECT_EQ(Cell(list.RowCount() - 1, kColInstallDir), first);
}

// Typing in the list selects the first terminal whose folder, or whose last folder,
// begins with what was typed; a pause starts a new word.
TEST_F(MainWindow, TypingInTheListFindsATerminal) {
  Open();
  CTerminalListView& list = window->List();
  HWND listWnd = list.Control().Handle();
  auto type = [&](const std::wstring& text) {
    for (wchar_t ch : text) {
      MSG msg = {listWnd, WM_CHAR, static_cast<WPARAM>(ch), 1, GetTickCount(), {}};
      window->ProcessMessage(msg);
    }
  };
  type(L"alpha");
  ASSERT_GE(list.SelectedRow(), 0);
  EXPECT_EQ(list.Folder(list.SelectedRow()), L"D:\\Brokers\\Alpha MT5");
  type(L" m");  // the same word goes on
  EXPECT_EQ(list.Folder(list.SelectedRow()), L"D:\\Brokers\\Alpha MT5");
  Sleep(1100);
  type(L"D:\\p");
  EXPECT_EQ(StartsWith(list.Folder(list.SelectedRow()), L"D:\\P"), true) << list.Folder(list.SelectedRow());
  Sleep(1100);
  type(L"zzz");  // nothing begins so: the selection stays
  EXPECT_EQ(StartsWith(list.Folder(list.SelectedRow()), L"D:\\P"), true);
}

// Tabbing into the list puts the focus cue on its first row when no row had it,
// without selecting or ticking anything.
TEST_F(MainWindow, TabbingIntoTheListShowsWhereTheKeysAct) {
  Open();
  HWND listWnd = window->List().Control().Handle();
  ASSERT_GT(window->List().RowCount(), 0);
  ListView_SetItemState(listWnd, -1, 0, LVIS_FOCUSED | LVIS_SELECTED);
  SetFocus(window->Item(IDC_REFRESH));
  SetFocus(listWnd);
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(ListView_GetNextItem(listWnd, -1, LVNI_FOCUSED), 0);
  EXPECT_EQ(ListView_GetNextItem(listWnd, -1, LVNI_SELECTED), -1);
  for (int row = 0; row < window->List().RowCount(); ++row) EXPECT_FALSE(window->List().IsChecked(row));
}
