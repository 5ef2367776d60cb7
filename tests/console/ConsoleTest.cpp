// InstallerCmd.exe on the demo machine, run as a user runs it on a server: a
// separate process with no display at all, its output read from a pipe.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "DemoMachine.h"
#include "FakeProcess.h"
#include "TestFolder.h"
#include "app/AppInfo.h"
#include "console/MemoryList.h"
#include "install/InstallFlow.h"
#include "install/InstallSet.h"
#include "terminal/Config.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalStore.h"
#include "util/FileCtrl.h"
#include "util/System.h"
#include "util/Text.h"

namespace {

struct CommandRun {
  int code = -1;
  std::wstring out;
};

// Runs InstallerCmd.exe with `args`; its exit code and everything it printed.
CommandRun RunCommand(const std::wstring& args) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  CommandRun run;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring exe = g_file.GetAppFolder() + L"InstallerCmd.exe";
  std::wstring line = L"\"" + exe + L"\" " + args;
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  PROCESS_INFORMATION info = {};
  BOOL started = CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  CloseHandle(writeEnd);
  std::string bytes;
  if (started) {
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got > 0) bytes.append(chunk, got);
    WaitForSingleObject(info.hProcess, 120000);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    run.code = static_cast<int>(code);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  CloseHandle(readEnd);
  int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  run.out.resize(size);
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &run.out[0], size);
  return run;
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console program keeps its list where the window keeps it, and finds the
    // terminals' data folders where the system says: the demo goes there too.
    g_file.RemoveFile(Config());
    ASSERT_TRUE(BuildDemoMachine(L"D:\\", g_sys.GetAppDataFolder(), {g_file.GetAppFolder()}, machine));
  }
  void TearDown() override {
    for (const auto& t : machine.terminals) {
      if (IsTerminalRunning(t.exePath)) CloseTerminalByExe(t.exePath);
      if (!t.dataDir.empty()) g_file.RemoveFolderTree(t.dataDir);
    }
    if (!machine.orphanDataDir.empty()) g_file.RemoveFolderTree(machine.orphanDataDir);
    StringList top;
    g_file.ListFolders(L"D:\\", top, false);
    for (const auto& folder : top) g_file.RemoveFolderTree(folder);
    g_file.RemoveFile(Config());
  }
  static void CloseTerminalByExe(const std::wstring& exe) {
    HWND window = FindTerminalWindow(exe);
    if (window) EndOwnerProcess(window);
  }
  static std::wstring Config() { return AppInfo.m_DataDir + L"tcinst.cfg"; }

  // Every file of every demo terminal (both of its folders) and its bytes.
  std::map<std::wstring, std::string> Files() const {
    std::map<std::wstring, std::string> files;
    for (const auto& t : machine.terminals)
      for (const std::wstring& root : {t.installDir, t.dataDir}) {
        StringList list;
        if (!root.empty()) g_file.ListFiles(root, list, true);
        for (const auto& file : list) files[ToLower(file)] = ReadBytes(file);
      }
    return files;
  }
  // The files that differ between two pictures: added, changed or gone.
  static std::set<std::wstring> Changed(const std::map<std::wstring, std::string>& before,
                                        const std::map<std::wstring, std::string>& after) {
    std::set<std::wstring> changed;
    for (const auto& file : after) {
      auto old = before.find(file.first);
      if (old == before.end() || old->second != file.second) changed.insert(file.first);
    }
    for (const auto& file : before)
      if (!after.count(file.first)) changed.insert(file.first);
    return changed;
  }
  // The paths of a text output's change lines ("  <action>\t<path>[\t<-\t<from>]").
  static std::set<std::wstring> Planned(const std::wstring& out) {
    std::set<std::wstring> paths;
    for (const auto& line : Split(out, L'\n')) {
      if (!StartsWith(line, L"  ")) continue;
      std::vector<std::wstring> fields = Split(Trim(line), L'\t');
      if (fields.size() < 2 || fields[0] == L"mkdir" || fields[0] == L"close" || fields[0] == L"start") continue;
      paths.insert(ToLower(fields[1]));
      if (fields[0] == L"rename" && fields.size() >= 4) paths.insert(ToLower(fields[3]));
    }
    return paths;
  }
  static int Lines(const std::wstring& out, const std::wstring& word) {
    int count = 0;
    for (const auto& line : Split(out, L'\n'))
      if (Contains(line, L"\t" + word + L"\t")) ++count;
    return count;
  }

  // The demo terminals a search finds (the one four levels deep is beyond its reach).
  std::vector<DemoTerminal> Listed() const {
    std::vector<DemoTerminal> listed;
    for (const auto& t : machine.terminals)
      if (t.depth < 4) listed.push_back(t);
    return listed;
  }

  DemoMachine machine;
};

}  // namespace

TEST_F(Console, ListSearchesFirstThenShowsTheStoredList) {
  // Nothing stored yet: the first run searches, as the window's first start does.
  CommandRun run = RunCommand(L"list --lang en");
  EXPECT_EQ(run.code, 0) << run.out;
  for (const auto& t : Listed()) {
    std::wstring folder = TrimRightChars(t.installDir, L"\\");
    std::wstring expected = folder + Format(L"\tMT%d\t", t.kind) +
                            (t.dataDir.empty() ? L"portable" : t.dataDir) + L"\t" + t.account + L"\t\t\tstopped";
    EXPECT_NE(run.out.find(expected + L"\n"), std::wstring::npos) << expected << L"\n" << run.out;
  }
  EXPECT_NE(CIniFile(Config()).Read(L"EA", L"PATH").find(L"D:\\MetaTrader 4"), std::wstring::npos);

  // One terminal runs, and one carries the copier: the stored list, as the machine is now.
  const DemoTerminal& t = machine.terminals[0];
  CFakeProcess terminal(t.exePath);
  ASSERT_TRUE(terminal.Started());
  ASSERT_EQ(RunCommand(L"install receiver \"" + TrimRightChars(machine.terminals[2].installDir, L"\\") + L"\"").code, 0);
  run = RunCommand(L"list --json");
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find(L"{\"folder\": \"D:\\\\MetaTrader 4\", \"kind\": 4, \"portable\": false"), std::wstring::npos)
      << run.out;
  EXPECT_NE(run.out.find(L"\"role\": \"\", \"version\": \"\", \"running\": true}"), std::wstring::npos) << run.out;
  EXPECT_NE(run.out.find(L"\"role\": \"receiver\", \"version\": \"5.2.0.18\", \"running\": false}"), std::wstring::npos)
      << run.out;
}

TEST_F(Console, ADryRunWritesNothingAndTheInstallDoesWhatItSaid) {
  ASSERT_EQ(RunCommand(L"list").code, 0);
  std::map<std::wstring, std::string> before = Files();
  CommandRun dry = RunCommand(L"install receiver --all --dry-run --lang en");
  EXPECT_EQ(dry.code, 0) << dry.out;
  EXPECT_TRUE(Files() == before);
  EXPECT_EQ(Lines(dry.out, L"OK"), static_cast<int>(Listed().size())) << dry.out;
  EXPECT_NE(dry.out.find(L"# dry run, nothing was written."), std::wstring::npos);
  std::set<std::wstring> planned = Planned(dry.out);
  EXPECT_FALSE(planned.empty());

  CommandRun real = RunCommand(L"install receiver --all --lang en");
  EXPECT_EQ(real.code, 0) << real.out;
  std::map<std::wstring, std::string> installed = Files();
  EXPECT_EQ(Changed(before, installed), planned);

  // The same job as the window's buttons run it, on a second machine laid out alike:
  // the same files change.
  for (const auto& t : machine.terminals) {
    g_file.RemoveFolderTree(t.installDir);
    if (!t.dataDir.empty()) g_file.RemoveFolderTree(t.dataDir);
  }
  DemoMachine again;
  ASSERT_TRUE(BuildDemoMachine(L"D:\\", g_sys.GetAppDataFolder(), {g_file.GetAppFolder()}, again));
  std::map<std::wstring, std::string> fresh = Files();
  {
    CMemoryList list;
    std::vector<int> rows;
    for (const auto& t : again.terminals)
      if (t.depth < 4) rows.push_back(AddTerminalRow(list, t.installDir));
    CInstallSet set;
    set.DiscoverEAs(kRoleProvider);
    set.DiscoverEAs(kRoleReceiver);
    set.ChooseHelperDll();
    CInstallBatch batch;
    for (const auto& outcome : InstallRows(list, set, kRoleReceiver, rows, batch)) EXPECT_TRUE(outcome.m_Outcome.m_bDone);
  }
  EXPECT_EQ(Changed(fresh, Files()), planned);

  // And the uninstall likewise.
  before = Files();
  dry = RunCommand(L"uninstall --all --dry-run");
  EXPECT_EQ(dry.code, 0) << dry.out;
  EXPECT_TRUE(Files() == before);
  planned = Planned(dry.out);
  real = RunCommand(L"uninstall --all");
  EXPECT_EQ(real.code, 0) << real.out;
  EXPECT_EQ(Changed(before, Files()), planned);
}

TEST_F(Console, ExitCodesAndLanguages) {
  struct Usage {
    const wchar_t* args;
  } usages[] = {{L""}, {L"frobnicate"}, {L"install"}, {L"install sender --all"}, {L"list --lang fr"}, {L"list --colour"}};
  for (const auto& u : usages) {
    CommandRun run = RunCommand(u.args);
    EXPECT_EQ(run.code, 2) << u.args;
    EXPECT_NE(run.out.find(L"InstallerCmd <"), std::wstring::npos) << u.args;
  }
  // No terminal named, none ticked: nothing to work on is a usage error too.
  ASSERT_EQ(RunCommand(L"list").code, 0);
  EXPECT_EQ(RunCommand(L"uninstall").code, 2);

  // A terminal whose EA file cannot be replaced (read-only) fails; the others are done.
  const DemoTerminal& stuck = machine.terminals[0];
  std::wstring ea = stuck.dataDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4";
  WriteBytes(ea, "an older EA");
  SetFileAttributesW(ea.c_str(), FILE_ATTRIBUTE_READONLY);
  CommandRun run = RunCommand(L"install receiver --all --lang zh-TW");
  SetFileAttributesW(ea.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_EQ(Lines(run.out, L"FAILED"), 1) << run.out;
  EXPECT_EQ(run.out.find(TrimRightChars(stuck.installDir, L"\\") + L"\tFAILED\t"), 0u) << run.out;
  int listed = static_cast<int>(Listed().size());
  EXPECT_NE(run.out.find(Format(L"# %d 個交易軟體: %d 個成功, 1 個失敗", listed, listed - 1)),
            std::wstring::npos)
      << run.out;
  // A folder that is no terminal fails; a named terminal is done.
  run = RunCommand(L"install receiver D:\\Nothing \"" + TrimRightChars(machine.terminals[2].installDir, L"\\") + L"\"");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(Lines(run.out, L"OK"), 1) << run.out;
  // Named with its trailing backslash inside quotes, as users often do.
  EXPECT_EQ(RunCommand(L"install receiver \"" + machine.terminals[2].installDir + L"\"").code, 0);
}

TEST_F(Console, ARunningTerminalStaysRunningUnlessRestartIsAsked) {
  const DemoTerminal& t = machine.terminals[0];
  std::wstring folder = TrimRightChars(t.installDir, L"\\");
  CFakeProcess terminal(t.exePath);
  ASSERT_TRUE(terminal.Started());
  std::string starts = ReadBytes(t.installDir + L"fake-terminal.started");  // one line per start
  CommandRun run = RunCommand(L"install receiver \"" + folder + L"\" --lang en");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find(L"\tOK\tCompleted - Need to reload"), std::wstring::npos) << run.out;
  EXPECT_TRUE(IsWindow(terminal.Window()));
  EXPECT_EQ(ReadBytes(t.installDir + L"fake-terminal.started"), starts);

  // --restart: closed for the install and started again.
  run = RunCommand(L"install receiver \"" + folder + L"\" --restart --lang en");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(terminal.Window()); }));
  EXPECT_TRUE(WaitFor([&] { return ReadBytes(t.installDir + L"fake-terminal.started").size() > starts.size(); }));
  HWND again = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (again = FindTerminalWindow(t.exePath)) != nullptr; }));
  if (again) EndOwnerProcess(again);
}

TEST_F(Console, UpdateBringsAnOlderCopierUpToDateAndIsLogged) {
  const DemoTerminal& t = machine.terminals[0];
  std::wstring folder = TrimRightChars(t.installDir, L"\\");
  ASSERT_EQ(RunCommand(L"install receiver \"" + folder + L"\"").code, 0);
  // The installer's log has the job, as a job from the window.
  std::string log = ReadBytes(AppInfo.m_DataDir + L"installer.log");
  EXPECT_NE(log.find(" receiver installed @D:\\MetaTrader 4------"), std::string::npos) << log;

  // An earlier release's DLL in the terminal: the update puts the shipped one in.
  std::wstring older = BuildFolder() + L"sample-set-old\\跟单系统\\libraries\\dravo4.dll";
  std::wstring dll = t.dataDir + L"MQL4\\Libraries\\dravo4.dll";
  ASSERT_EQ(g_file.CopyFileTo(older, dll, true), kCopyDone);
  CommandRun run = RunCommand(L"update \"" + folder + L"\" --json --lang en");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find(L"{\"folder\": \"D:\\\\MetaTrader 4\", \"result\": \"ok\", \"detail\": \"Update completed\""),
            std::wstring::npos)
      << run.out;
  EXPECT_NE(run.out.find(L"\"done\": 1, \"failed\": 0}"), std::wstring::npos) << run.out;
  EXPECT_TRUE(ReadBytes(dll) == ReadBytes(g_file.GetAppFolder() + L"跟单系统\\libraries\\dravo4.dll"));
  // Nothing older left: the next update has nothing to do.
  run = RunCommand(L"update --all --lang en");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Lines(run.out, L"FAILED"), 0) << run.out;
}
