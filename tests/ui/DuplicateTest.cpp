// The Copy button and Add's offer: a terminal duplicated into "<folder>_C01" for a
// further account, listed, saved and started once.
#include <windows.h>
#include <commctrl.h>

#include "FakeProcess.h"
#include "MainWindowFixture.h"
#include "app/Lang.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalDuplicate.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// Builds expectations from the same language table the window reads, so prompt texts are compared
// without literal strings.
std::wstring T(UiText index) { return g_lang.GetText(index); }

// Adds a copy-by-row helper and a teardown that ends the duplicates the program started before the
// base teardown runs.
class Duplication : public MainWindow {
 protected:
  // Selects the row of `folder` and clicks Copy, answering Yes.
  void CopyRow(const std::wstring& folder) {
    int row = RowOf(folder);
    // In a void helper, ASSERT only returns from CopyRow, so the calling test goes on after a
    // missing folder.
    ASSERT_GE(row, 0) << folder;
    // Index -1 clears the selection of every row, so only the target row is selected when Copy
    // reads the selection.
    ListView_SetItemState(window->List().Control().Handle(), -1, 0, LVIS_SELECTED);
    window->List().Control().Select(row);
    // The answers are set just before the click so that the copy question is answered Yes.
    prompt.answers = {IDYES};
    Click(IDC_DUPLICATE);
  }
  // The stand-in terminal's record of its starts in that folder.
  std::string Starts(const std::wstring& folder) { return ReadBytes(folder + L"\\fake-terminal.started"); }
  // Ends the duplicates the program started, so that their folders can go.
  void TearDown() override {
    StringList exes;
    g_file.ListFiles(L"D:\\", exes, true, L"terminal.exe");
    for (const auto& exe : exes) {
      // Every duplicate was started once; a start may take a while on a busy machine.
      // Its window, not just its process: the window is what is closed.
      if (!Contains(exe, L"_C0") || !WaitFor([&] { return FindTerminalWindow(exe) != nullptr; }, 15000)) continue;
      CloseTerminalByPath(exe);
      // EXPECT and not ASSERT, so one terminal that will not end does not keep the rest from being
      // closed.
      EXPECT_TRUE(WaitFor([&] { return !IsTerminalRunning(exe); })) << exe;
    }
    // Runs last, after the processes using files in the copies have been ended.
    MainWindow::TearDown();
  }
};

}  // namespace

TEST(DuplicateName, CountersGoOnFromTheSourcesOwn) {
  CTestFolder dir;
  // The trailing backslash is trimmed so that root + L"\\MT4" has a single separator.
  std::wstring root = TrimRightChars(dir.Path(), L"\\");
  // Worked case: for "\\MT4_C09", with "\\MT4_C10" already there, the counter goes on from 9,
  // passes over the taken 10 and gives C11. "\\MT4_Cx1" has no numeric counter, so "_C01" is
  // appended to the whole name. For "\\MT4\\", the trailing separator is dropped and C01 is taken,
  // which gives C02.
  struct Case {
    std::wstring source;
    std::vector<std::wstring> existing;
    std::wstring expected;
  } cases[] = {
      {L"\\MT4", {}, L"\\MT4_C01"},
      {L"\\MT4\\", {L"\\MT4_C01"}, L"\\MT4_C02"},
      {L"\\MT4_C02", {}, L"\\MT4_C03"},
      {L"\\MT4_C09", {L"\\MT4_C10"}, L"\\MT4_C11"},
      {L"\\MT4_Cx1", {}, L"\\MT4_Cx1_C01"},
      {L"\\MT4_C99", {}, L"\\MT4_C100"},
  };
  for (const auto& c : cases) {
    // Folders made for one case are never removed, so each later case's expectation must hold with
    // the earlier folders present.
    for (const auto& e : c.existing) g_file.CreateFolder(root + e);
    EXPECT_EQ(DuplicateFolderName(root + c.source), root + c.expected) << c.source;
  }
  // Every counter taken: no name at all.
  for (int n = 1; n < 1000; ++n) g_file.CreateFolder(Format(L"%ls\\Full_C%02d", root.c_str(), n));
  EXPECT_EQ(DuplicateFolderName(root + L"\\Full"), L"");
}

TEST_F(Duplication, TheDoneBoxComesAfterTheBusyText) {
  Open();
  std::vector<std::pair<std::wstring, bool>> boxes;
  prompt.onShown = [&] {
    // Runs for each box shown and records its text along with whether the busy indicator is still
    // visible at that moment.
    boxes.push_back({prompt.shown.back().text, IsWindowVisible(window->Item(IDC_SEARCHING)) != FALSE});
  };
  CopyRow(Shown(machine.terminals[0]));
  ASSERT_FALSE(boxes.empty());
  // A position of 0 means the last box starts with the done text; the folder follows it.
  EXPECT_EQ(boxes.back().first.find(g_lang.GetText(kTextDuplicateDone)), 0u);
  EXPECT_FALSE(boxes.back().second);
}

TEST_F(Duplication, CopyMakesNumberedSiblingsListsSavesAndStartsThem) {
  // The history and logs files are there to show that they are left out; the sound file is there
  // to show that it is copied.
  WriteBytes(L"D:\\MetaTrader 4\\history\\Broker-Demo\\EURUSD60.hst", std::string(4096, 'h'));
  WriteBytes(L"D:\\MetaTrader 4\\logs\\20240501.log", "x");
  WriteBytes(L"D:\\MetaTrader 4\\Sounds\\alert.wav", "RIFF");
  Open();
  int rows = window->List().RowCount();
  CopyRow(L"D:\\MetaTrader 4");
  ASSERT_EQ(prompt.shown.size(), 2u);
  // Both the question and the done box add the folder on a new line; the question names the source
  // and the done box names the copy.
  EXPECT_EQ(prompt.shown[0].text, T(kTextAskDuplicate) + L"\nD:\\MetaTrader 4");
  EXPECT_EQ(prompt.shown[1].text, T(kTextDuplicateDone) + L"\nD:\\MetaTrader 4_C01");
  std::wstring copy = L"D:\\MetaTrader 4_C01";
  for (const wchar_t* part : {L"\\terminal.exe", L"\\config", L"\\profiles", L"\\Sounds\\alert.wav"})
    EXPECT_NE(g_file.GetPathType(copy + part), kPathNone) << part;
  for (const wchar_t* part : {L"\\history", L"\\logs"}) EXPECT_EQ(g_file.GetPathType(copy + part), kPathNone) << part;
  ASSERT_EQ(window->List().RowCount(), rows + 1);
  EXPECT_EQ(Cell(rows, kColInstallDir), copy);
  EXPECT_FALSE(window->List().IsChecked(rows));
  // The new folder shows up in the stored PATH setting, so the list was saved.
  EXPECT_NE(Stored(L"PATH").find(copy), std::wstring::npos);
  // The terminal records its start on its own, after the click returns, hence the wait.
  EXPECT_TRUE(WaitFor([&] { return !Starts(copy).empty(); }));  // started once, without arguments
  EXPECT_EQ(Starts(L"D:\\MetaTrader 4"), "");

  // C01 already exists, so a second copy of the same source gets C02.
  CopyRow(L"D:\\MetaTrader 4");
  EXPECT_EQ(g_file.GetPathType(L"D:\\MetaTrader 4_C02"), kPathFolder);
  // Copying C02 carries on its counter to C03 and does not append a second suffix.
  CopyRow(L"D:\\MetaTrader 4_C02");
  EXPECT_EQ(g_file.GetPathType(L"D:\\MetaTrader 4_C03"), kPathFolder);
  EXPECT_EQ(g_file.GetPathType(L"D:\\MetaTrader 4_C02_C01"), kPathNone);
  EXPECT_TRUE(WaitFor([&] { return !Starts(L"D:\\MetaTrader 4_C03").empty(); }));
}

TEST_F(Duplication, WhatIsRefusedCopiesNothing) {
  Open();
  int rows = window->List().RowCount();
  Click(IDC_DUPLICATE);  // nothing selected
  EXPECT_EQ(prompt.Texts().back(), T(kTextChooseTerminalToDuplicate));
  TerminalRecord root;
  root.m_InstallDir = L"D:\\";
  // A disk-root row is added by hand so that Copy can be tried on it.
  window->List().AddRow(root);
  CopyRow(L"D:\\");
  EXPECT_EQ(prompt.Texts().back(), g_lang.GetText(kTextCopyFromDiskRoot));
  // Nor through Add on a listed root, or any other way.
  for (const wchar_t* folder : {L"D:\\", L"D:", L"D:/"}) {
    // Each spelling of the root is refused by DuplicateTerminal itself with kReasonNotTerminal,
    // and the root message is shown.
    EXPECT_EQ(DuplicateTerminal(window->List(), folder).m_Reason, kReasonNotTerminal) << folder;
    EXPECT_EQ(prompt.Texts().back(), g_lang.GetText(kTextCopyFromDiskRoot));
  }
  EXPECT_EQ(g_file.GetPathType(L"D:_C01"), kPathNone);
  // Without "profiles": refused, and said so.
  const DemoTerminal& t = machine.terminals[2];
  ASSERT_TRUE(g_file.RemoveFolderTree(t.installDir + L"profiles"));
  CopyRow(Shown(t));
  EXPECT_EQ(prompt.Texts().back(), g_lang.GetText(kTextInvalidMt4Folder) + L"\n" + Shown(t));
  EXPECT_EQ(g_file.GetPathType(Shown(t) + L"_C01"), kPathNone);
  // The one extra row is the root row added above; refused copies add none.
  EXPECT_EQ(window->List().RowCount(), rows + 1);
}

TEST_F(Duplication, SettingsOfTheDataFolderAndTheOldLayout) {
  Open();
  // Runs from its data folder, whose settings are the newer: they go with the copy.
  const DemoTerminal* data = nullptr;
  const DemoTerminal* old = nullptr;
  for (const auto& t : machine.terminals) {
    // Picks the first kind-4 terminal that has a data folder.
    if (!t.dataDir.empty() && t.kind == 4 && !data) data = &t;
    if (t.oldLayout) old = &t;
  }
  ASSERT_TRUE(data && old);
  // With the installation folder's terminal.ini removed, the copy's terminal.ini can come only
  // from the data folder.
  g_file.RemoveFile(data->installDir + L"config\\terminal.ini");
  WriteBytes(data->dataDir + L"config\\terminal.ini", "[Common]\r\nLogin=51234567\r\n");
  WriteBytes(data->dataDir + L"config\\servers.dat", "servers");
  CopyRow(Shown(*data));
  std::wstring copy = Shown(*data) + L"_C01";
  EXPECT_EQ(ReadBytes(copy + L"\\config\\terminal.ini"), "[Common]\r\nLogin=51234567\r\n");
  EXPECT_EQ(ReadBytes(copy + L"\\config\\servers.dat"), "servers");

  CopyRow(Shown(*old));
  std::wstring oldCopy = Shown(*old) + L"_C01";
  EXPECT_EQ(g_file.GetPathType(oldCopy + L"\\config"), kPathFolder);
  EXPECT_EQ(g_file.GetPathType(oldCopy + L"\\profiles"), kPathFolder);
  // The old layout gives config and profiles but no MQL4 folder.
  EXPECT_EQ(g_file.GetPathType(oldCopy + L"\\MQL4"), kPathNone);
}

TEST_F(Duplication, ACopyThatFailsPartWayLeavesNothing) {
  Open();
  int rows = window->List().RowCount();
  const DemoTerminal& t = machine.terminals[0];
  std::wstring held = t.installDir + L"profiles\\held.chr";
  WriteBytes(held, "chart");
  // Share mode 0 refuses any other open of held.chr while the handle lives, so copying profiles
  // fails partway.
  HANDLE file = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CopyRow(Shown(t));
  // The handle is closed only after the copy attempt, so the file stays locked for the whole of
  // it.
  CloseHandle(file);
  // The message is the failure text, "#0", and then the folder that failed on its own line;
  // StartsWith allows for text after it.
  EXPECT_TRUE(StartsWith(prompt.Texts().back(), g_lang.GetText(kTextFolderCopyFailed) + L"#0\n" + TrimRightChars(t.installDir, L"\\") +
                                                     L"\\profiles\n"))
      << prompt.Texts().back();
  // No partly filled folder, no row and no stored path is left behind.
  EXPECT_EQ(g_file.GetPathType(Shown(t) + L"_C01"), kPathNone) << prompt.Texts().back();
  EXPECT_EQ(window->List().RowCount(), rows);
  EXPECT_EQ(Stored(L"PATH").find(Shown(t) + L"_C01"), std::wstring::npos);
}

TEST_F(Duplication, AddOnAListedFolderOffersACopy) {
  Open();
  const DemoTerminal& t = machine.terminals[0];
  // Answers the folder picker with a folder that is already listed, which leads to the copy
  // question.
  prompt.folders = {t.installDir};
  prompt.answers = {IDYES};
  Click(IDC_ADD);
  EXPECT_EQ(prompt.shown.front().text, T(kTextAskDuplicateListed));
  EXPECT_EQ(g_file.GetPathType(Shown(t) + L"_C01"), kPathFolder);
  EXPECT_GE(RowOf(Shown(t) + L"_C01"), 0);
}
