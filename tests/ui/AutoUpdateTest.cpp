// The copier's update one second after the window opens: terminals that carry an
// older copier (the sample set's earlier release) get the shipped one after one
// question, with the outcome in their rows, in the update's log and in "V".
#include <windows.h>

#include <map>

#include "FakeProcess.h"
#include "MainWindowFixture.h"
#include "app/Lang.h"
#include "install/AutoUpdate.h"
#include "install/InstallFlow.h"
#include "terminal/Config.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"
#include "util/UndoScope.h"

namespace {

std::wstring T(UiText index) { return g_lang.GetText(index); }

const wchar_t kShipped[] = L"5.2.0.18";
const wchar_t kRule[] = L"-------------------------";

// The text as the update's log stores it (the ANSI code page).
std::string Ansi(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  return bytes;
}

class AutoUpdate : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    AppInfo.m_TempDir = dir / L"Temp\\";
    AppInfo.m_DocDir = dir / L"Documents\\";
  }

  // The sample set of the earlier release, laid out in the build folder.
  static std::wstring OldSetFolder() { return BuildFolder() + L"sample-set-old\\"; }
  // Installs `role` from the set in `folder` as the buttons would.
  static void Install(const std::wstring& folder, const DemoTerminal& t, int role) {
    CInstallSet set;
    set.m_AppFolder = folder;
    set.DiscoverEAs(kRoleProvider);
    set.DiscoverEAs(kRoleReceiver);
    set.ChooseHelperDll();
    CInstallBatch batch;
    CJobOutcome outcome = InstallRole(set, batch, role, t.installDir);
    ASSERT_TRUE(outcome.m_bDone) << t.installDir << L": " << outcome.m_Reason;
  }
  void InstallOld(const DemoTerminal& t, int role) { Install(OldSetFolder(), t, role); }
  void InstallCurrent(const DemoTerminal& t, int role) { Install(g_file.GetAppFolder(), t, role); }

  // The stored list: each terminal with its role code ("1", "2", "EA" or none).
  void StoreList(const std::vector<std::pair<const DemoTerminal*, std::wstring>>& rows) {
    std::wstring value;
    for (const auto& row : rows) value += L"0*" + row.second + L"*" + Shown(*row.first) + L"***|";
    Store(L"PATH", value);
  }
  // Opens the window and waits until its update has run.
  void OpenAndUpdate() {
    Open();
    ASSERT_TRUE(PumpUntil([this] { return window->UpdateDone(); }));
  }
  // The row of a terminal the list must show.
  int Row(const DemoTerminal& t) {
    int row = RowOf(Shown(t));
    EXPECT_GE(row, 0) << t.installDir;
    return row;
  }
  // The helper DLL the terminal loads (its data folder's).
  static std::wstring LoadedDll(const DemoTerminal& t) {
    return t.dataDir + (t.kind == 5 ? L"MQL5\\Libraries\\dravo5.dll" : L"MQL4\\Libraries\\dravo4.dll");
  }
  static std::string ShippedDll(int kind) {
    return ReadBytes(g_file.GetAppFolder() + L"跟单系统\\libraries\\" + (kind == 5 ? L"dravo5.dll" : L"dravo4.dll"));
  }
  // The update log's lines without their time stamps.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string text = ReadBytes(AutoUpdateLogPath());
    for (size_t start = 0, end; start < text.size(); start = end + 2) {
      end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      EXPECT_GT(line.size(), 19u) << line;
      lines.push_back(line.size() > 19 ? line.substr(19) : line);
    }
    return lines;
  }
  std::string Line(const std::wstring& text) { return Ansi(text); }
  // Every file of the terminal's two folders and its bytes.
  static std::map<std::wstring, std::string> Files(const DemoTerminal& t) {
    std::map<std::wstring, std::string> files;
    for (const std::wstring& root : {t.installDir, t.dataDir}) {
      StringList list;
      if (!root.empty()) g_file.ListFiles(root, list, true);
      for (const auto& file : list) files[ToLower(file)] = ReadBytes(file);
    }
    return files;
  }
  const DemoTerminal& At(int index) const { return machine.terminals[index]; }
};

}  // namespace

TEST_F(AutoUpdate, AnOlderCopierIsUpdatedAfterOneYes) {
  const DemoTerminal &mt4 = At(0), &mt5 = At(1), &current = At(2), &none = At(4);
  ASSERT_EQ(mt5.kind, 5);
  InstallOld(mt4, kRoleReceiver);
  InstallOld(mt5, kRoleProvider);  // the default edition's provider: an "EA" row
  InstallCurrent(current, kRoleReceiver);
  ASSERT_TRUE(ReadBytes(LoadedDll(mt4)) != ShippedDll(4));
  StoreList({{&mt4, L"2"}, {&mt5, L"EA"}, {&current, L"2"}, {&none, L""}});
  prompt.answers = {IDYES, IDOK};
  OpenAndUpdate();

  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{T(kTextAskUpdate), T(kTextUpdateCompleted)}));
  for (const DemoTerminal* t : {&mt4, &mt5}) {
    EXPECT_EQ(Cell(Row(*t), kColMemo), T(kTextUpdateDone)) << t->installDir;
    EXPECT_TRUE(ReadBytes(LoadedDll(*t)) == ShippedDll(t->kind)) << t->installDir;
  }
  for (const DemoTerminal* t : {&current, &none}) EXPECT_EQ(Cell(Row(*t), kColMemo), L"") << t->installDir;
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            Line(L" Start" + std::wstring(kRule) + L"->" + kShipped),
                            Line(L" " + T(kTextReceiver) + L"@" + Shown(mt4) + L"#SUCC"),
                            Line(L" EA@" + Shown(mt5) + L"#SUCC"),
                            Line(L" Skip" + std::wstring(kRule) + Shown(current) + L"#" + kShipped),
                            Line(L" Done" + std::wstring(kRule)),
                        }));
  EXPECT_EQ(Stored(L"V"), kShipped);
  EXPECT_EQ(Stored(L"DIR"), g_file.GetAppFolder());

  // The next start finds the version recorded: nothing asked, nothing logged.
  Discard();
  g_file.RemoveFile(AutoUpdateLogPath());
  InstallOld(current, kRoleReceiver);
  OpenAndUpdate();
  EXPECT_EQ(prompt.shown.size(), 2u);
  EXPECT_FALSE(g_file.IsFileExist(AutoUpdateLogPath()));
  EXPECT_TRUE(ReadBytes(LoadedDll(current)) != ShippedDll(4));
  EXPECT_EQ(Cell(Row(current), kColMemo), L"");
}

TEST_F(AutoUpdate, OnlyTheOldSharedDllNameCountsAsOutdated) {
  const DemoTerminal &shared = At(0), &both = At(2);
  for (const DemoTerminal* t : {&shared, &both}) InstallCurrent(*t, kRoleReceiver);
  // An older release's one DLL for both kinds, of the shipped version even.
  for (const std::wstring& libraries : {shared.installDir + L"MQL4\\Libraries\\", shared.dataDir + L"MQL4\\Libraries\\"})
    ASSERT_TRUE(MoveFileW((libraries + L"dravo4.dll").c_str(), (libraries + L"dravo.dll").c_str()));
  // Beside the current DLL, a stray copy of that name changes nothing.
  g_file.CopyFileTo(LoadedDll(both), both.dataDir + L"MQL4\\Libraries\\dravo.dll", true);
  StoreList({{&shared, L"2"}, {&both, L"2"}});
  OpenAndUpdate();

  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{T(kTextAskUpdate), T(kTextUpdateCompleted)}));
  EXPECT_EQ(Cell(Row(shared), kColMemo), T(kTextUpdateDone));
  EXPECT_TRUE(ReadBytes(LoadedDll(shared)) == ShippedDll(4));
  EXPECT_EQ(Cell(Row(both), kColMemo), L"");
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], Line(L" Skip" + std::wstring(kRule) + Shown(both) + L"#" + kShipped));
}

TEST_F(AutoUpdate, UpdateOneReinstallsEveryRowWithARole) {
  UseMainEdition();  // whose list shows the status column
  const DemoTerminal &provider = At(0), &receiver = At(2), &none = At(4);
  InstallCurrent(provider, kRoleProvider);
  InstallCurrent(receiver, kRoleReceiver);
  StoreList({{&provider, L"1"}, {&receiver, L"2"}, {&none, L""}});
  Store(L"UPDATE", L"1");
  Store(L"V", L"5.1.0.7");
  OpenAndUpdate();

  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{T(kTextAskUpdate), T(kTextUpdateCompleted)}));
  for (const DemoTerminal* t : {&provider, &receiver}) {
    EXPECT_EQ(Cell(Row(*t), kColStatus), T(kTextUpdated));
    EXPECT_EQ(Cell(Row(*t), kColMemo), T(kTextUpdateDone));
  }
  EXPECT_EQ(Cell(Row(none), kColStatus), L"");
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], Line(L" Start" + std::wstring(kRule) + L"5.1.0.7->" + kShipped));
  EXPECT_EQ(lines[1], Line(L" " + T(kTextProvider) + L"@" + Shown(provider) + L"#SUCC"));
  EXPECT_EQ(Stored(L"V"), kShipped);
}

TEST_F(AutoUpdate, NoChangesNothingAndTheNextStartAsksAgain) {
  const DemoTerminal& t = At(0);
  InstallOld(t, kRoleReceiver);
  StoreList({{&t, L"2"}});
  std::map<std::wstring, std::string> before = Files(t);
  prompt.answersTo[kAskUpdate] = IDNO;
  OpenAndUpdate();

  EXPECT_EQ(prompt.Texts(), std::vector<std::wstring>{T(kTextAskUpdate)});
  EXPECT_EQ(prompt.Questions(), std::vector<PromptId>{kAskUpdate});
  EXPECT_EQ(LogLines(), (std::vector<std::string>{Line(L" Start" + std::wstring(kRule) + L"->" + kShipped),
                                                  Line(L" Cancel" + std::wstring(kRule))}));
  EXPECT_EQ(Cell(Row(t), kColMemo), L"");
  EXPECT_TRUE(Files(t) == before);
  EXPECT_EQ(Stored(L"V"), L"");

  Discard();
  OpenAndUpdate();
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{T(kTextAskUpdate), T(kTextAskUpdate)}));
}

TEST_F(AutoUpdate, AFailedRowKeepsTheVersionAndTheOthersGoOn) {
  // Held so that its DLL can be neither replaced nor set aside; a running terminal
  // that holds its DLL as a loaded library; and one not running.
  const DemoTerminal &held = At(0), &running = At(2), &idle = At(4);
  for (const DemoTerminal* t : {&held, &running, &idle}) InstallOld(*t, kRoleReceiver);
  StoreList({{&held, L"2"}, {&running, L"2"}, {&idle, L"2"}});
  Store(L"V", L"5.1.0.7");
  std::map<std::wstring, std::string> before = Files(held);
  HANDLE file = CreateFileW(LoadedDll(held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CFakeProcess terminal(running.exePath, L"--load-dll \"" + LoadedDll(running) + L"\"");
  ASSERT_TRUE(terminal.Started());
  std::string runningOld = ReadBytes(LoadedDll(running));
  OpenAndUpdate();
  CloseHandle(file);

  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{T(kTextAskUpdate), T(kTextUpdateFailedManual)}));
  EXPECT_EQ(Cell(Row(held), kColMemo), T(kTextUpdateFailedManual));
  EXPECT_TRUE(Files(held) == before);  // nothing of the new copier half in place
  for (const DemoTerminal* t : {&running, &idle}) {
    EXPECT_EQ(Cell(Row(*t), kColMemo), T(kTextUpdateDone)) << t->installDir;
    EXPECT_TRUE(ReadBytes(LoadedDll(*t)) == ShippedDll(4)) << t->installDir;
  }
  // The running terminal takes the new DLL at its next start.
  EXPECT_TRUE(ReadBytes(LoadedDll(running) + L".held~") == runningOld);
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], Line(L" " + T(kTextReceiver) + L"@" + Shown(held) + L"#" + g_lang.GetText(kTextDllHeld)));
  EXPECT_EQ(lines[2], Line(L" " + T(kTextReceiver) + L"@" + Shown(running) + L"#SUCC - RERUN"));
  EXPECT_EQ(Stored(L"V"), L"5.1.0.7");
}

TEST_F(AutoUpdate, ALogOverItsSizeIsStartedAfresh) {
  struct Case {
    size_t bytes;
    bool kept;
  } cases[] = {{1000, true}, {1024001, false}};
  for (const auto& c : cases) {
    Discard();
    Store(L"V", L"");
    g_file.CreateFolder(AppInfo.m_TempDir);
    ASSERT_TRUE(WriteBytes(AutoUpdateLogPath(), std::string(c.bytes, 'x')));
    OpenAndUpdate();
    std::string text = ReadBytes(AutoUpdateLogPath());
    std::string done = Ansi(L" Done" + std::wstring(kRule) + L"\r\n");
    EXPECT_EQ(text.size() > c.bytes, c.kept) << c.bytes;
    EXPECT_EQ(text.substr(text.size() - done.size()), done) << c.bytes;
    if (!c.kept) {
      EXPECT_EQ(text.size(), 19 + done.size());
    }
  }
}

// Another program of ours (a command line) works on the terminals as the window
// opens: the update waits for the next start, says why, and replays no journal.
TEST_F(AutoUpdate, AnotherProgramsJobHoldsTheUpdateBack) {
  const DemoTerminal& mt4 = At(0);
  InstallOld(mt4, kRoleReceiver);
  StoreList({{&mt4, L"2"}});
  std::string dll = ReadBytes(LoadedDll(mt4));
  // A journal of a job ended midway that would remove a file of the terminal.
  std::wstring created = mt4.installDir + L"MQL4\\Experts\\half-made.ex4";
  ASSERT_TRUE(WriteBytes(created, "half made"));
  std::wstring journals = JournalFolderOf(AppInfo.m_DataDir + L"tcinst.cfg");
  ASSERT_TRUE(g_file.CreateFolder(journals));
  ASSERT_TRUE(WriteBytes(journals + L"7-1-1.undo",
                         ToBytes(L"H\t" + CUndoScope::Owner() + L"\nF\t" + TrimRightChars(mt4.installDir, L"\\") +
                                     L"\t\nC\t" + created + L"\t\n", CP_UTF8)));
  // The lock as another program holds it: a handle of its own on the lock file.
  CScopedFile other(CreateFileW((AppInfo.m_DataDir + L"tcinst.cfg.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, 0, nullptr));
  ASSERT_TRUE(other.IsValid());
  OVERLAPPED at = {};
  ASSERT_TRUE(LockFileEx(other.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  OpenAndUpdate();
  UnlockFileEx(other.Get(), 0, 1, 0, &at);

  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{T(kTextOtherJobRunning)}));
  EXPECT_TRUE(ReadBytes(LoadedDll(mt4)) == dll);
  EXPECT_TRUE(g_file.IsFileExist(created));
  EXPECT_TRUE(g_file.IsFileExist(journals + L"7-1-1.undo"));
  EXPECT_EQ(Stored(L"V"), L"");
  DeleteFileW((journals + L"7-1-1.undo").c_str());
}
