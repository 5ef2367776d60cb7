// InstallerCmd.exe on the demo machine, run as a user runs it on a server: a
// separate process with no display at all, its output read from a pipe.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DemoMachine.h"
#include "FakeProcess.h"
#include "RecordingReport.h"
#include "TestFolder.h"
#include "app/AppInfo.h"
#include "app/Lang.h"
#include "console/ConsoleJobs.h"
#include "terminal/TerminalTable.h"
#include "install/InstallFlow.h"
#include "install/JobEngine.h"
#include "install/InstallSet.h"
#include "render/OutcomeText.h"
#include "terminal/Config.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalStore.h"
#include "util/FileCtrl.h"
#include "util/JobLock.h"
#include "util/Checksum.h"
#include "util/System.h"
#include "util/Text.h"
#include "util/UndoScope.h"
#include "Version.h"

namespace {

struct CommandRun {
  int code = -1;
  std::wstring out, err;
};

std::wstring FromUtf8(const std::string& bytes) {
  std::wstring text(bytes.size(), L'\0');
  int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0],
                                 static_cast<int>(text.size()));
  text.resize(size > 0 ? size : 0);
  return text;
}

// A started InstallerCmd.exe: standard output through a pipe, standard error to a file.
class CCommand {
 public:
  // `endAt`: the step where the program is to end itself, as a kill there would (PELORIN_END_AT).
  // `program`: another copy of InstallerCmd.exe than the one beside the tests.
  explicit CCommand(const std::wstring& args, const std::wstring& folder = std::wstring(),
                    const std::wstring& endAt = std::wstring(), const std::wstring& program = std::wstring()) {
    static LONG serial = 0;
    m_ErrPath = g_sys.GetTempFolder() + Format(L"cmd-%lu-%ld.err", GetCurrentProcessId(), InterlockedIncrement(&serial));
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&m_Read, &writeEnd, &inherit, 0)) return;
    SetHandleInformation(m_Read, HANDLE_FLAG_INHERIT, 0);
    HANDLE err = CreateFileW(m_ErrPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = err;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring exe = program.empty() ? g_file.GetAppFolder() + L"InstallerCmd.exe" : program;
    std::wstring line = L"\"" + exe + L"\" " + args;
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    if (!endAt.empty()) SetEnvironmentVariableW(L"PELORIN_END_AT", endAt.c_str());
    // Wine may refuse to start a process now and then while the machine is loaded:
    // tried again a few times before the test reads that as the program's failure.
    for (int attempt = 0; attempt < 5 && !m_bStarted; ++attempt) {
      if (attempt > 0) Sleep(200);
      m_bStarted = CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.empty() ? nullptr : folder.c_str(), &startup, &m_Info) != FALSE;
    }
    if (!m_bStarted) m_StartError = GetLastError();
    SetEnvironmentVariableW(L"PELORIN_END_AT", nullptr);
    CloseHandle(writeEnd);
    CloseHandle(err);
  }
  ~CCommand() {
    if (m_Read) CloseHandle(m_Read);
    if (m_bStarted) {
      CloseHandle(m_Info.hProcess);
      CloseHandle(m_Info.hThread);
    }
    DeleteFileW(m_ErrPath.c_str());
  }
  // Everything it printed, once it ended.
  CommandRun Finish() {
    CommandRun run;
    std::string bytes;
    if (m_bStarted) {
      char chunk[4096];
      DWORD got = 0;
      while (ReadFile(m_Read, chunk, sizeof(chunk), &got, nullptr) && got > 0) bytes.append(chunk, got);
      WaitForSingleObject(m_Info.hProcess, 120000);
      DWORD code = 0;
      GetExitCodeProcess(m_Info.hProcess, &code);
      run.code = static_cast<int>(code);
    }
    run.out = FromUtf8(bytes);
    run.err = FromUtf8(ReadBytes(m_ErrPath));
    if (!m_bStarted) run.err += Format(L"(the program could not be started: error %lu)", m_StartError);
    return run;
  }
  HANDLE Process() const { return m_Info.hProcess; }

 private:
  PROCESS_INFORMATION m_Info = {};
  HANDLE m_Read = nullptr;
  bool m_bStarted = false;
  DWORD m_StartError = 0;
  std::wstring m_ErrPath;
};

// Runs InstallerCmd.exe with `args` (from `folder` when given); its exit code and what it printed.
CommandRun RunCommand(const std::wstring& args, const std::wstring& folder = std::wstring()) {
  return CCommand(args, folder).Finish();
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
  // A terminal the program started again may not show its window yet.
  static void CloseTerminalByExe(const std::wstring& exe) {
    HWND window = nullptr;
    WaitFor([&] { return (window = FindTerminalWindow(exe)) != nullptr; }, 5000);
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
  // A chart's bytes without its id's digits, which the program takes from the
  // clock (a chart written a minute later differs there only). Charts are written
  // 8-bit or UTF-16.
  static std::string WithoutChartId(std::string bytes) {
    for (const std::string& key : {std::string("\nid="), std::string("\n\0i\0d\0=\0", 8)}) {
      size_t at = bytes.find(key);
      if (at == std::string::npos) continue;
      size_t step = key.size() == 4 ? 1 : 2, end = at + key.size();
      while (end < bytes.size() && isdigit(static_cast<unsigned char>(bytes[end]))) end += step;
      bytes.erase(at + key.size(), end - at - key.size());
    }
    return bytes;
  }
  static bool SameFile(const std::string& a, const std::string& b) {
    return a == b || WithoutChartId(a) == WithoutChartId(b);
  }
  // The files that differ between two pictures: added, changed or gone.
  static std::set<std::wstring> Changed(const std::map<std::wstring, std::string>& before,
                                        const std::map<std::wstring, std::string>& after) {
    std::set<std::wstring> changed;
    for (const auto& file : after) {
      auto old = before.find(file.first);
      if (old == before.end() || !SameFile(old->second, file.second)) changed.insert(file.first);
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

  // A copy of the command-line program and its set whose helper DLLs named with
  // `ending` import a runtime no machine has; its folder, empty when it could not be made.
  static std::wstring ProgramWithUnloadableDll(const std::wstring& ending) {
    std::wstring copy = g_sys.GetTempFolder() + L"pelorin-unloadable-set\\";
    g_file.RemoveFolderTree(copy);
    std::wstring app = g_file.GetAppFolder();
    bool ok = g_file.CreateFolder(copy) &&
              CopyFileW((app + L"InstallerCmd.exe").c_str(), (copy + L"InstallerCmd.exe").c_str(), FALSE) &&
              CopyFileW((app + L"dravo.sin").c_str(), (copy + L"dravo.sin").c_str(), FALSE);
    for (const wchar_t* role : {L"喊单系统", L"跟单系统"})
      ok = ok && g_file.CopyFolderTo(app + role, copy + role, true) == kCopyDone;
    StringList files;
    g_file.ListFiles(copy, files, true);
    for (const auto& path : files) {
      if (!EndsWith(ToLower(path), ending)) continue;
      std::string bytes = ReadBytes(path);
      size_t at = bytes.find("msvcrt.dll");
      ok = ok && at != std::string::npos && WriteBytes(path, bytes.replace(at, 10, "msvcrx.dll"));
    }
    return ok ? copy : std::wstring();
  }

  // The demo terminals a search finds: all of them (the one four levels deep through
  // its data folder's origin.txt).
  const std::vector<DemoTerminal>& Listed() const { return machine.terminals; }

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
                            (t.oldLayout ? L"old-layout" : t.dataDir.empty() ? L"portable" : t.dataDir) + L"\t" +
                            t.account + L"\t\t\tstopped\t-";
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
  EXPECT_NE(run.out.find(L"{\"folder\": \"D:\\\\MetaTrader 4\", \"kind\": 4, \"portable\": false, \"layout\": \"data-folder\""),
            std::wstring::npos)
      << run.out;
  // Portable is what a user means by it; a MetaTrader 4 of the old layout is not portable but old.
  EXPECT_NE(run.out.find(L"\\\\MT4 Portable\", \"kind\": 4, \"portable\": true, \"layout\": \"data-folder\""), std::wstring::npos)
      << run.out;
  EXPECT_NE(run.out.find(L"\\\\MT4 Classic\", \"kind\": 4, \"portable\": false, \"layout\": \"old\""), std::wstring::npos)
      << run.out;
  EXPECT_NE(run.out.find(L"\"role\": \"\", \"version\": \"\", \"running\": true, \"session\": \"\", \"health\""), std::wstring::npos) << run.out;
  EXPECT_NE(run.out.find(L"\"role\": \"receiver\", \"version\": \"5.2.0.18\", \"running\": false, \"session\": \"\", \"health\""),
            std::wstring::npos)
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
    CTerminalTable list;
    std::vector<int> rows;
    for (const auto& t : again.terminals) rows.push_back(AddTerminalRow(list, t.installDir));
    CInstallSet set;
    set.DiscoverEAs(kRoleProvider);
    set.DiscoverEAs(kRoleReceiver);
    set.ChooseHelperDll();
    CInstallBatch batch;
    CRecordingReport report;
    for (const auto& outcome : RunJob(list, set, JobOrder{kJobInstall, kRoleReceiver}, rows, batch, report).m_Outcomes)
      EXPECT_TRUE(outcome.m_Outcome.m_bDone);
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

TEST_F(Console, ArgumentsExitCodesAndWhereTheyArePrinted) {
  struct Case {
    const wchar_t* args;
    int code;
    const wchar_t* out;  // found on standard output ("" for nothing printed there)
    const wchar_t* err;  // found on standard error ("" for nothing printed there)
  } cases[] = {
      {L"--help", 0, L"InstallerCmd <", L""},
      {L"-h --lang en", 0, L"Usage: InstallerCmd <", L""},
      {L"/?", 0, L"用法: InstallerCmd <", L""},
      {L"help", 0, L"InstallerCmd <", L""},
      {L"install --help", 0, L"InstallerCmd <", L""},
      {L"--version", 0, L"InstallerCmd " PELORIN_VERSION_WTEXT L"\ncopier 5.2.0.18\n", L""},
      {L"--version --json", 0, L"{\"program\": \"" PELORIN_VERSION_WTEXT L"\", \"copier\": \"5.2.0.18\"}", L""},
      {L"", 2, L"", L"InstallerCmd <"},
      {L"frobnicate", 2, L"", L"无法识别: frobnicate"},
      {L"install", 2, L"", L"install (provider|receiver)"},
      {L"install sender --all", 2, L"", L"InstallerCmd <"},
      {L"list --lang fr", 2, L"", L"--lang fr"},
      // Every option is read before anything is said: the language named after the bad one holds.
      {L"--bogus --lang en", 2, L"", L"Not understood: --bogus\nUsage: InstallerCmd"},
      {L"update --wait soon", 2, L"", L"--wait soon"},
      {L"--bogus --json --lang en", 2, L"{\"error\": {\"code\": \"usage\", \"message\": \"Not understood: --bogus\"}}\n",
       L"Not understood: --bogus"},
      // Nothing named and nothing ticked: nothing to do, said on standard error.
      {L"uninstall --lang en", 0, L"# 0 terminals: 0 done, 0 failed", L"No terminal chosen, nothing to do"},
      {L"install receiver D:\\Nothing --lang en", 1, L"D:\\Nothing\tFAILED\tNot a MetaTrader terminal folder\n# 1 terminal: 0 done, 1 failed", L""},
      {L"list D:\\Nothing --lang en", 1, L"# folder\tkind", L"Not a MetaTrader terminal folder: D:\\Nothing"},
      // JSON whatever is asked: help, and the folders that are no terminal (with the reason on stderr too).
      {L"--help --json --lang en", 0, L"{\"usage\": \"Usage: InstallerCmd <", L""},
      {L"list D:\\Nothing --json --lang en", 1,
       L"\"errors\": [\n  {\"folder\": \"D:\\\\Nothing\", \"code\": \"not-a-terminal\", \"detail\": \"Not a MetaTrader terminal folder\"}\n]}",
       L"Not a MetaTrader terminal folder: D:\\Nothing"},
      {L"check D:\\Nothing --json --lang en", 1, L"\"unhealthy\": 0, \"errors\": [\n  {\"folder\": \"D:\\\\Nothing\"",
       L"Not a MetaTrader terminal folder: D:\\Nothing"},
  };
  ASSERT_EQ(RunCommand(L"list").code, 0);
  for (const auto& c : cases) {
    CommandRun run = RunCommand(c.args);
    EXPECT_EQ(run.code, c.code) << c.args << L"\n" << run.out << run.err;
    if (*c.out) EXPECT_NE(run.out.find(c.out), std::wstring::npos) << c.args << L"\n" << run.out;
    else EXPECT_EQ(run.out, L"") << c.args;
    if (*c.err) EXPECT_NE(run.err.find(c.err), std::wstring::npos) << c.args << L"\n" << run.err;
    else EXPECT_EQ(run.err, L"") << c.args << L"\n" << run.err;
  }
  // The list's header in the language asked for.
  EXPECT_EQ(RunCommand(L"list --lang zh-TW").out.find(L"# 目錄\t類型\t資料目錄"), 0u);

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
  // The EA to reload is the one of the role installed.
  EXPECT_NE(run.out.find(L"\tOK\tCompleted - Need to reload Signal Receiver EA"), std::wstring::npos) << run.out;
  EXPECT_TRUE(IsWindow(terminal.Window()));
  EXPECT_EQ(ReadBytes(t.installDir + L"fake-terminal.started"), starts);
  // Again: nothing changed, so nothing needs reloading.
  run = RunCommand(L"install receiver \"" + folder + L"\" --json");
  EXPECT_NE(run.out.find(L"\"changed\": false, \"needs\": \"\""), std::wstring::npos) << run.out;
  // Taken out of a running terminal, the copier runs on until the terminal starts again.
  run = RunCommand(L"uninstall \"" + folder + L"\" --json");
  EXPECT_NE(run.out.find(L"\"code\": \"uninstalled\""), std::wstring::npos) << run.out;
  EXPECT_NE(run.out.find(L"\"changed\": true, \"needs\": \"restart\""), std::wstring::npos) << run.out;
  ASSERT_EQ(RunCommand(L"install receiver \"" + folder + L"\"").code, 0);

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
  EXPECT_NE(run.out.find(L"{\"folder\": \"D:\\\\MetaTrader 4\", \"result\": \"ok\", \"code\": \"updated\", \"detail\": \"Update completed\", "
                         L"\"role\": \"receiver\", \"changed\": true, \"needs\": \"\""),
            std::wstring::npos)
      << run.out;
  EXPECT_NE(run.out.find(L"\"changed\": true, \"total\": 1, \"done\": 1, \"failed\": 0}"), std::wstring::npos) << run.out;
  EXPECT_TRUE(ReadBytes(dll) == ReadBytes(g_file.GetAppFolder() + L"跟单系统\\libraries\\dravo4.dll"));
  // Nothing older left: the next update has nothing to do, and says which terminals carry no copier.
  run = RunCommand(L"update --all --lang en");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Lines(run.out, L"FAILED"), 0) << run.out;
  EXPECT_NE(run.out.find(L"D:\\MetaTrader 4\tOK\tup to date\n"), std::wstring::npos) << run.out;
  EXPECT_EQ(Lines(run.out, L"OK") - 1, static_cast<int>(Listed().size()) - 1) << run.out;
  for (const auto& other : Listed()) {
    if (other.installDir == t.installDir) continue;
    EXPECT_NE(run.out.find(TrimRightChars(other.installDir, L"\\") + L"\tOK\tthe copier is not installed\n"),
              std::wstring::npos)
        << run.out;
  }

  // The shipped version is recorded now; an older DLL put back is still found and
  // replaced, and so is an EA other than the set's.
  ASSERT_EQ(g_file.CopyFileTo(older, dll, true), kCopyDone);
  std::wstring ea = t.dataDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4";
  for (const std::wstring& stale : {dll, ea}) {
    if (stale == ea) WriteBytes(ea, "an EA of another release");
    run = RunCommand(L"update --all --json");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find(L"\"code\": \"updated\""), std::wstring::npos) << run.out;
    EXPECT_EQ(run.out.find(L"\"code\": \"updated\"", run.out.find(L"\"code\": \"updated\"") + 1), std::wstring::npos);
  }
  EXPECT_TRUE(ReadBytes(dll) == ReadBytes(g_file.GetAppFolder() + L"跟单系统\\libraries\\dravo4.dll"));
  EXPECT_TRUE(ReadBytes(ea) == ReadBytes(g_file.GetAppFolder() + L"跟单系统\\experts\\TavrelSignalReceiver.ex4"));
}

TEST_F(Console, ASecondInstallChangesNothing) {
  ASSERT_EQ(RunCommand(L"list").code, 0);
  // Settings files the terminals do not have yet are made by the first install.
  for (const auto& t : Listed())
    for (const std::wstring& root : {t.installDir, t.dataDir})
      if (!root.empty()) g_file.RemoveFile(root + L"config\\experts.ini"), g_file.RemoveFile(root + L"config\\common.ini");
  CommandRun first = RunCommand(L"install receiver --all --json");
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_NE(first.out.find(L"], \"changed\": true,"), std::wstring::npos) << first.out;
  std::map<std::wstring, std::string> installed = Files();

  CommandRun dry = RunCommand(L"install receiver --all --dry-run --lang en");
  EXPECT_EQ(dry.code, 0) << dry.out;
  EXPECT_TRUE(Planned(dry.out).empty()) << dry.out;
  CommandRun again = RunCommand(L"install receiver --all --json");
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_EQ(again.out.find(L"\"changed\": true"), std::wstring::npos) << again.err;
  EXPECT_NE(again.out.find(L"\"code\": \"up-to-date\""), std::wstring::npos) << again.out;
  EXPECT_TRUE(Changed(installed, Files()).empty());
  // No backup of a settings file the program made itself.
  for (const auto& file : Files()) EXPECT_FALSE(EndsWith(file.first, L"config\\experts.kvd") || EndsWith(file.first, L"config\\common.kvd")) << file.first;
}

// A copy of the program whose set's helper DLLs need a runtime this machine lacks:
// each install says so by its code, and --dll-must-load skips the terminals untouched.
TEST_F(Console, AHelperDllThatWillNotLoadIsSaidOrSkipped) {
  std::wstring copy = ProgramWithUnloadableDll(L".dll");
  ASSERT_FALSE(copy.empty());
  std::wstring folders;
  for (const auto& t : Listed()) folders += L" \"" + TrimRightChars(t.installDir, L"\\") + L"\"";
  size_t count = Listed().size();
  std::map<std::wstring, std::string> before = Files();

  auto times = [](const std::wstring& out, const std::wstring& part) {
    size_t n = 0;
    for (size_t at = out.find(part); at != std::wstring::npos; at = out.find(part, at + 1)) ++n;
    return n;
  };
  std::wstring program = copy + L"InstallerCmd.exe";
  CommandRun skipped = CCommand(L"install receiver" + folders + L" --dll-must-load --json --lang en", L"", L"", program).Finish();
  EXPECT_EQ(skipped.code, 1) << skipped.out << skipped.err;
  EXPECT_EQ(times(skipped.out, L"\"result\": \"failed\", \"code\": \"dll-cannot-load\", \"detail\": \"Not installed: Missing "
                               L"runtime msvcrx.dll (64-bit)"),
            count)
      << skipped.out;
  EXPECT_TRUE(Changed(before, Files()).empty()) << "a skipped terminal is left as it was";

  CommandRun anyway = CCommand(L"install receiver" + folders + L" --json", L"", L"", program).Finish();
  EXPECT_EQ(anyway.code, 0) << anyway.out << anyway.err;
  EXPECT_EQ(times(anyway.out, L"\"result\": \"ok\", \"code\": \"dll-cannot-load\""), count) << anyway.out;
  EXPECT_EQ(times(anyway.out, L"缺少运行库 msvcrx.dll (64 位)"), count) << anyway.out;
  EXPECT_FALSE(Changed(before, Files()).empty()) << "installed anyway";
  // Before any terminal has run it, check says where the DLL will not load, and fails.
  CommandRun check = CCommand(L"check" + folders + L" --json --lang en", L"", L"", program).Finish();
  EXPECT_EQ(check.code, 1) << check.out << check.err;
  EXPECT_GE(times(check.out, L"\"state\": \"dll-cannot-load\""), 1u) << check.out;
  EXPECT_NE(check.out.find(L"Missing runtime msvcrx.dll (64-bit)"), std::wstring::npos) << check.out;
  g_file.RemoveFolderTree(copy);
}

// The window's report and the command line are two renderings of one job: an
// install of an MT4 terminal, a running one (closed and started again) and an MT5
// terminal whose helper DLL will not load (skipped), told to a recording report,
// and the same install on a machine laid out alike, printed by the command line.
TEST_F(Console, TheCommandLinePrintsTheOutcomesAReportIsTold) {
  std::wstring copy = ProgramWithUnloadableDll(L"dravo5.dll");
  ASSERT_FALSE(copy.empty());
  auto trio = [](const DemoMachine& m) {
    std::vector<const DemoTerminal*> picked(3, nullptr);
    for (const auto& t : m.terminals) {
      if (t.kind == 4 && !t.portable && !t.oldLayout && !picked[0]) picked[0] = &t;
      if (t.portable && !picked[1]) picked[1] = &t;
      if (t.kind == 5 && !picked[2]) picked[2] = &t;
    }
    return picked;
  };
  std::vector<const DemoTerminal*> terminals = trio(machine);
  for (const DemoTerminal* t : terminals) ASSERT_NE(t, nullptr);

  // Through the window's flow, with a report that records what it is told.
  std::vector<std::wstring> told;
  {
    CFakeProcess running(terminals[1]->exePath);
    ASSERT_TRUE(running.Started());
    CTerminalTable list;
    std::vector<int> rows;
    for (const DemoTerminal* t : terminals) rows.push_back(AddTerminalRow(list, t->installDir));
    CInstallSet set;
    set.m_AppFolder = copy;
    set.m_SourceLanguage = kLangSimplified;
    set.ChooseHelperDll();
    set.DiscoverEAs(kRoleReceiver);
    CRecordingReport report;
    CInstallBatch batch;
    report.AnswerOnce(batch, true, false);
    RunJob(list, set, JobOrder{kJobInstall, kRoleReceiver}, rows, batch, report).m_Outcomes;
    for (const auto& e : report.m_Events)
      if (e.kind == CRecordingReport::Event::kFinished)
        told.push_back((e.outcome.m_bDone ? L"ok " : L"failed ") + OutcomeCode(kJobInstall, e.outcome));
    CloseTerminalByExe(terminals[1]->exePath);
  }
  std::vector<std::wstring> expected = {L"ok installed", L"ok installed", L"failed dll-cannot-load"};
  EXPECT_EQ(told, expected);

  // The same job from the command line, on a machine laid out alike.
  for (const auto& t : machine.terminals) {
    g_file.RemoveFolderTree(t.installDir);
    if (!t.dataDir.empty()) g_file.RemoveFolderTree(t.dataDir);
  }
  ASSERT_TRUE(BuildDemoMachine(L"D:\\", g_sys.GetAppDataFolder(), {g_file.GetAppFolder()}, machine));
  terminals = trio(machine);
  CFakeProcess running(terminals[1]->exePath);
  ASSERT_TRUE(running.Started());
  std::wstring folders;
  for (const DemoTerminal* t : terminals) folders += L" \"" + TrimRightChars(t->installDir, L"\\") + L"\"";
  CommandRun run = CCommand(L"install receiver" + folders + L" --restart --dll-must-load --json", L"", L"",
                            copy + L"InstallerCmd.exe")
                       .Finish();
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  std::vector<std::wstring> printed;
  for (const DemoTerminal* t : terminals) {
    std::wstring folder = JsonEscape(TrimRightChars(t->installDir, L"\\"));
    size_t at = run.out.find(L"{\"folder\": \"" + folder + L"\"");
    if (at == std::wstring::npos) {
      ADD_FAILURE() << "not printed: " << t->installDir << "\n" << run.out;
      continue;
    }
    std::wstring line = run.out.substr(at, run.out.find(L'}', at) - at);
    auto field = [&](const std::wstring& name) {
      size_t from = line.find(L"\"" + name + L"\": \"");
      if (from == std::wstring::npos) return std::wstring();
      from += name.size() + 5;
      return line.substr(from, line.find(L'"', from) - from);
    };
    printed.push_back(field(L"result") + L" " + field(L"code"));
  }
  EXPECT_EQ(printed, told) << run.out;
  CloseTerminalByExe(terminals[1]->exePath);
  g_file.RemoveFolderTree(copy);
}

// Does the copier run? `check` and `list` read each terminal's journals since the
// install: one that loaded the EA, one whose helper DLL cannot load, the rest silent.
TEST_F(Console, CheckSaysWhereTheCopierRuns) {
  ASSERT_EQ(RunCommand(L"install receiver --all").code, 0);
  std::string installs = ReadBytes(AppInfo.m_DataDir + L"installs.txt");
  ASSERT_GE(installs.size(), 21u) << "no install time recorded";
  // The newest record comes first: a time no earlier than any terminal's install.
  std::wstring day(installs.begin(), installs.begin() + 8), time(installs.begin() + 9, installs.begin() + 21);
  std::vector<DemoTerminal> listed = Listed();
  ASSERT_GE(listed.size(), 3u);
  auto journal = [&](const DemoTerminal& t, const std::string& line) {
    std::wstring root = t.dataDir.empty() ? t.installDir : t.dataDir;
    WriteBytes(root + L"logs\\" + day + L".log",
               "0\t" + std::string(time.begin(), time.end()) + "\t" + line + "\r\n");
  };
  const DemoTerminal& running = listed[0];
  const DemoTerminal& broken = listed[1];
  journal(running, "Expert TavrelSignalReceiver EURUSD,H1: loaded successfully");
  journal(broken, std::string("Cannot load 'C:\\x\\MQL4\\Libraries\\dravo") + (broken.kind == 5 ? "5" : "4") + ".dll' [126]");
  std::wstring runningFolder = TrimRightChars(running.installDir, L"\\"), brokenFolder = TrimRightChars(broken.installDir, L"\\");

  CommandRun all = RunCommand(L"check --lang en");
  EXPECT_EQ(all.code, 1) << all.out;
  EXPECT_NE(all.out.find(runningFolder + L"\trunning\tThe copier is running\t\n"), std::wstring::npos) << all.out;
  EXPECT_NE(all.out.find(brokenFolder + L"\tdll-cannot-load\tThe copier's DLL cannot load (error 126)\tInstall the Visual C++"),
            std::wstring::npos)
      << all.out;
  EXPECT_EQ(Lines(all.out, L"not-checked") + Lines(all.out, L"not-installed"), static_cast<int>(listed.size()) - 2) << all.out;
  CommandRun one = RunCommand(L"check \"" + runningFolder + L"\" --json");
  EXPECT_EQ(one.code, 0) << one.out;
  EXPECT_NE(one.out.find(L"\"state\": \"running\""), std::wstring::npos) << one.out;
  EXPECT_NE(one.out.find(L"\"unhealthy\": 0, \"errors\": []}"), std::wstring::npos) << one.out;
  CommandRun list = RunCommand(L"list --json");
  EXPECT_EQ(list.code, 0);
  EXPECT_NE(list.out.find(L"\"health\": {\"state\": \"dll-cannot-load\""), std::wstring::npos) << list.out;
  EXPECT_NE(list.out.find(L"Cannot load 'C:\\\\x\\\\MQL4\\\\Libraries\\\\dravo"), std::wstring::npos) << list.out;
}

// The stand-in terminals write what real ones write in each state; `check --json`
// reads them back, one state a terminal, and fails the run for the unhealthy ones.
TEST_F(Console, CheckReadsStandInTerminalsInEveryState) {
  ASSERT_EQ(RunCommand(L"install receiver --all").code, 0);
  std::vector<DemoTerminal> listed = Listed();
  const wchar_t* modes[] = {L"loaded", L"dll-refused", L"dll-126", L"trading-off"};
  const wchar_t* states[] = {L"running", L"dll-refused", L"dll-cannot-load", L"trading-off"};
  ASSERT_GE(listed.size(), 4u);
  std::vector<std::unique_ptr<CFakeProcess>> running;
  for (size_t i = 0; i < 4; ++i) {
    running.emplace_back(new CFakeProcess(listed[i].exePath, std::wstring(L"--copier ") + modes[i]));
    ASSERT_TRUE(running.back()->Started()) << i;
  }
  std::wstring args = L"check";
  for (size_t i = 0; i < 4; ++i) args += L" \"" + TrimRightChars(listed[i].installDir, L"\\") + L"\"";
  CommandRun check;
  // A stand-in writes its journal as it starts: read until all four have.
  WaitFor([&] {
    check = RunCommand(args + L" --json");
    return check.out.find(L"not-checked") == std::wstring::npos;
  });
  EXPECT_EQ(check.code, 1) << check.out;
  for (size_t i = 0; i < 4; ++i) {
    std::wstring folder = ReplaceAll(TrimRightChars(listed[i].installDir, L"\\"), L"\\", L"\\\\");
    size_t at = check.out.find(L"\"folder\": \"" + folder + L"\"");
    ASSERT_NE(at, std::wstring::npos) << folder << check.out;
    size_t end = check.out.find(L"\n", at);
    EXPECT_NE(check.out.substr(at, end - at).find(std::wstring(L"\"state\": \"") + states[i] + L"\""), std::wstring::npos)
        << check.out.substr(at, end - at);
  }
  EXPECT_NE(check.out.find(L"\"unhealthy\": 3, \"errors\": []}"), std::wstring::npos) << check.out;
  for (auto& terminal : running) terminal->End();
}

TEST_F(Console, OneJobAtATimeAndNoSaveLosesAnotherProgramsRows) {
  ASSERT_EQ(RunCommand(L"list").code, 0);
  std::map<std::wstring, std::string> before = Files();

  // Another program of ours holds the terminals: a job waits, then says so with its own code.
  g_config.SetPath(Config());
  ASSERT_TRUE(g_jobLock.Enter(CJobLock::kJob, 0));
  CommandRun busy = RunCommand(L"install receiver --all --wait 1 --json --lang en");
  g_jobLock.Leave(CJobLock::kJob);
  EXPECT_EQ(busy.code, 3) << busy.out << busy.err;
  EXPECT_EQ(busy.out.find(L"{\"error\": {\"code\": \"busy\", \"message\": \"Another program of ours"), 0u) << busy.out;
  EXPECT_NE(busy.err.find(L"--wait SECONDS"), std::wstring::npos) << busy.err;
  EXPECT_TRUE(Files() == before);

  // The window as it stands open: its list read at its start.
  CTerminalTable window;
  ASSERT_TRUE(LoadTerminalList(window));

  // Two jobs started together: the later one waits for the earlier and then does its
  // whole job, so every terminal ends as one complete run of the later one leaves it.
  CCommand receiver(L"install receiver --all --json"), provider(L"install provider --all --json");
  HANDLE both[] = {receiver.Process(), provider.Process()};
  DWORD first = WaitForMultipleObjects(2, both, FALSE, 120000) - WAIT_OBJECT_0;
  CommandRun r = receiver.Finish(), p = provider.Finish();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(p.code, 0) << p.out << p.err;
  ASSERT_LT(first, 2u);
  std::wstring later = first == 0 ? L"install provider --all --json" : L"install receiver --all --json";
  std::map<std::wstring, std::string> after = Files();
  CommandRun again = RunCommand(later);
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_EQ(again.out.find(L"\"changed\": true"), std::wstring::npos) << later << L"\n" << again.out;
  EXPECT_TRUE(Changed(after, Files()).empty());

  // A terminal the search never finds, installed from the command line meanwhile:
  // the window's save (at its Exit) keeps the row and its role.
  DemoTerminal hidden;
  ASSERT_TRUE(BuildHiddenTerminal(L"D:\\", g_sys.GetAppDataFolder(), {g_file.GetAppFolder()}, hidden));
  const DemoTerminal* deep = &hidden;
  std::wstring folder = TrimRightChars(deep->installDir, L"\\");
  ASSERT_EQ(RunCommand(L"install receiver \"" + folder + L"\"").code, 0);
  window.SetChecked(0, true);  // the user ticked a row meanwhile
  EXPECT_FALSE(SaveTerminalList(window).Failed());
  std::wstring stored = CIniFile(Config()).Read(L"EA", L"PATH");
  EXPECT_NE(stored.find(L"0*2*" + folder + L"*"), std::wstring::npos) << stored;
  EXPECT_GE(FindTerminalRow(window, folder), 0);
  // And the command line's next save keeps the tick the window saved.
  ASSERT_EQ(RunCommand(L"uninstall \"" + folder + L"\"").code, 0);
  stored = CIniFile(Config()).Read(L"EA", L"PATH");
  EXPECT_NE(stored.find(L"1*"), std::wstring::npos) << stored;
  EXPECT_NE(stored.find(L"0**" + folder + L"*"), std::wstring::npos) << stored;
}

TEST_F(Console, ATerminalRunningWithoutAWindowHereCountsAsRunning) {
  ASSERT_EQ(RunCommand(L"list").code, 0);
  const DemoTerminal& t = machine.terminals[0];
  std::wstring folder = TrimRightChars(t.installDir, L"\\");
  CFakeProcess hidden(t.exePath, L"--no-window");
  ASSERT_TRUE(WaitFor([&] { return hidden.Running() && IsTerminalRunning(t.exePath); }));
  CommandRun run = RunCommand(L"list \"" + folder + L"\" --json");
  EXPECT_NE(run.out.find(L"\"running\": true, \"session\": \"no-window\", \"health\": null}"), std::wstring::npos) << run.out;

  // Written into only as into a running terminal: the EA takes effect on a reload.
  run = RunCommand(L"install receiver \"" + folder + L"\" --json");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find(L"\"needs\": \"reload\""), std::wstring::npos) << run.out;
  // --restart cannot close it through a window: that terminal fails, and it still runs.
  run = RunCommand(L"install receiver \"" + folder + L"\" --restart --json --lang en");
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find(L"\"code\": \"running-elsewhere\", \"detail\": \"The terminal runs in another session"),
            std::wstring::npos)
      << run.out;
  EXPECT_TRUE(hidden.Running());
}

TEST_F(Console, FoldersInEveryFormAUserTypesAreOneRow) {
  ASSERT_EQ(RunCommand(L"list").code, 0);
  const DemoTerminal& t = machine.terminals[0];  // D:\MetaTrader 4
  std::wstring folder = TrimRightChars(t.installDir, L"\\");
  struct Form {
    std::wstring args, from;  // the arguments, and the current folder they are given in
  } forms[] = {
      {L"\"D:/MetaTrader 4\"", L""},
      {L"\"  D:\\MetaTrader 4  \"", L""},
      {L"\"D:\\MetaTrader 4\\terminal.exe\"", L""},
      {L"\"\\\\?\\D:\\MetaTrader 4\"", L""},
      {L"\"D:\\Brokers\\..\\MetaTrader 4\\.\"", L""},
      {L"\"MetaTrader 4\"", L"D:\\"},
  };
  for (const auto& form : forms) {
    CommandRun run = RunCommand(L"install receiver " + form.args + L" --lang en", form.from);
    EXPECT_EQ(run.code, 0) << form.args << L"\n" << run.out << run.err;
    EXPECT_EQ(run.out.find(folder + L"\tOK\t"), 0u) << form.args << L"\n" << run.out;
  }
  std::wstring stored = CIniFile(Config()).Read(L"EA", L"PATH");
  EXPECT_EQ(Split(stored, L'|').size(), Listed().size() + 1) << stored;  // one record each, and the end
  EXPECT_EQ(stored.find(L"/"), std::wstring::npos) << stored;

  // A data folder is no terminal, whatever it holds; a parent folder's name never decides.
  CommandRun data = RunCommand(L"install receiver \"" + TrimRightChars(t.dataDir, L"\\") + L"\" --lang en");
  EXPECT_EQ(data.code, 1) << data.out;
  EXPECT_NE(data.out.find(L"\tFAILED\tNot a MetaTrader terminal folder"), std::wstring::npos) << data.out;
  const DemoTerminal* portable = nullptr;
  for (const auto& p : machine.terminals)
    if (p.portable) portable = &p;
  ASSERT_TRUE(portable);
  std::wstring experts = L"D:\\Experts Trading\\Libraries Of Mine\\MT4";
  ASSERT_TRUE(g_file.CopyFolderTo(portable->installDir, experts, true));
  CommandRun named = RunCommand(L"install receiver \"" + experts + L"\" --lang en");
  EXPECT_EQ(named.code, 0) << named.out;
  EXPECT_EQ(named.out.find(experts + L"\tOK\t"), 0u) << named.out;

  // Only an install adds a folder to the list.
  std::wstring copy = L"D:\\Unlisted MT4";
  ASSERT_TRUE(g_file.CopyFolderTo(portable->installDir, copy, true));
  EXPECT_EQ(RunCommand(L"uninstall \"" + copy + L"\"").code, 0);
  EXPECT_EQ(RunCommand(L"update \"" + copy + L"\"").code, 0);
  EXPECT_EQ(CIniFile(Config()).Read(L"EA", L"PATH").find(copy), std::wstring::npos);
}

TEST_F(Console, AListThatCannotBeSavedFailsTheJob) {
  ASSERT_EQ(RunCommand(L"list").code, 0);
  std::wstring folder = TrimRightChars(machine.terminals[0].installDir, L"\\");
  SetFileAttributesW(Config().c_str(), FILE_ATTRIBUTE_READONLY);
  CommandRun run = RunCommand(L"install receiver \"" + folder + L"\" --json --lang en");
  SetFileAttributesW(Config().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find(L"\"error\": {\"code\": \"list-not-saved\", \"message\": \"The list of terminals could not be saved:"),
            std::wstring::npos)
      << run.out;
  EXPECT_NE(run.err.find(L"The list of terminals could not be saved:"), std::wstring::npos) << run.err;

  // A list kept in UTF-8 without a mark (an editor's save) keeps its Chinese folders.
  std::wstring name;
  for (const auto& t : machine.terminals)
    if (Contains(t.installDir, L"交易软件")) name = TrimRightChars(t.installDir, L"\\");
  ASSERT_FALSE(name.empty());
  ASSERT_TRUE(WriteBytes(Config(), ToBytes(L"[EA]\r\nPATH=0*2*" + name + L"***|\r\n", CP_UTF8)));
  run = RunCommand(L"list --lang en");
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find(name + L"\tMT4\t"), std::wstring::npos) << run.out;
  EXPECT_NE(run.out.find(L"\treceiver\t"), std::wstring::npos) << run.out;
}

std::wstring Narrow(const std::string& bytes) {
  std::wstring text;
  for (char c : bytes.substr(0, 600))
    if (c) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return Format(L"(%zu bytes) ", bytes.size()) + text;
}

// Puts every demo terminal's files back as `snapshot` holds them.
void RestoreFiles(const std::map<std::wstring, std::string>& now, const std::map<std::wstring, std::string>& snapshot) {
  for (const auto& file : now)
    if (!snapshot.count(file.first)) DeleteFileW(file.first.c_str());
  for (const auto& file : snapshot) {
    auto current = now.find(file.first);
    if (current == now.end() || current->second != file.second) WriteBytes(file.first, file.second);
  }
}

TEST_F(Console, AJobEndedAtAnyMomentIsFinishedByTheNextRun) {
  ASSERT_EQ(RunCommand(L"list").code, 0);
  std::map<std::wstring, std::string> before = Files();
  ULONGLONG started = GetTickCount64();
  ASSERT_EQ(RunCommand(L"install receiver --all").code, 0);
  DWORD installMs = static_cast<DWORD>(GetTickCount64() - started);
  std::map<std::wstring, std::string> installed = Files();
  started = GetTickCount64();
  ASSERT_EQ(RunCommand(L"uninstall --all").code, 0);
  DWORD uninstallMs = static_cast<DWORD>(GetTickCount64() - started);
  std::map<std::wstring, std::string> removed = Files();

  // Every user file that stands is whole: as it was, or as the job makes it (one
  // may stand aside for the moment, under a name the next run puts back).
  auto expectWhole = [&](const std::map<std::wstring, std::string>& old, const std::map<std::wstring, std::string>& done,
                         const std::wstring& when) {
    std::map<std::wstring, std::string> now = Files();
    for (const auto& file : old) {
      auto current = now.find(file.first);
      if (current == now.end()) continue;
      auto made = done.find(file.first);
      bool asOld = current->second == file.second;
      bool asDone = made != done.end() && SameFile(current->second, made->second);
      EXPECT_TRUE(asOld || asDone) << when << L": " << file.first << L"\n"
                                   << current->second.substr(0, 60).c_str() << L"\nwas: " << file.second.substr(0, 60).c_str();
    }
  };
  struct Job {
    const wchar_t* args;
    const std::map<std::wstring, std::string>& from;
    const std::map<std::wstring, std::string>& to;
    DWORD ms;
  } jobs[] = {{L"install receiver --all", before, installed, installMs}, {L"uninstall --all", installed, removed, uninstallMs}};

  // The two steps where an ended job once lost a chart's place: between the renames
  // that bring a chart first, and between the new first chart and order.wnd. The
  // charts come first on a second install, over charts the first one wrote elsewhere.
  for (const wchar_t* point : {L"chart-swap", L"chart-order"}) {
    RestoreFiles(Files(), before);
    ASSERT_EQ(RunCommand(L"install receiver --all").code, 0);
    for (const auto& t : Listed())
      for (const std::wstring& root : {t.installDir, t.dataDir}) {
        std::wstring profiles = root.empty() ? root : root + (t.kind == 5 ? L"MQL5\\profiles\\Charts\\Default\\" : L"profiles\\Default\\");
        if (profiles.empty() || !g_file.IsFileExist(profiles + L"chart01.chr")) continue;
        // The EA's chart moved back behind the user's, as a user may have done.
        std::string first = ReadBytes(profiles + L"chart01.chr"), second = ReadBytes(profiles + L"chart02.chr");
        if (second.empty()) continue;
        WriteBytes(profiles + L"chart01.chr", second);
        WriteBytes(profiles + L"chart02.chr", first);
      }
    std::map<std::wstring, std::string> moved = Files();
    CommandRun ended = CCommand(L"install receiver --all", L"", point).Finish();
    EXPECT_EQ(ended.code, 99) << point << L" was never reached";
    expectWhole(moved, installed, point);
    EXPECT_EQ(RunCommand(L"install receiver --all").code, 0) << point;
    EXPECT_TRUE(Changed(installed, Files()).empty()) << point;
  }

  // Ended at random moments, as a dropped session or a timeout ends it.
  unsigned seed = GetTickCount();
  srand(seed);
  for (const auto& job : jobs) {
    for (int round = 0; round < 10; ++round) {
      RestoreFiles(Files(), job.from);
      DWORD after = static_cast<DWORD>(rand()) % (job.ms + 1);
      CCommand running(job.args);
      if (WaitForSingleObject(running.Process(), after) == WAIT_TIMEOUT) TerminateProcess(running.Process(), 1);
      running.Finish();
      std::wstring when = Format(L"%ls ended after %lu ms (seed %u)", job.args, after, seed);
      StringList journals;
      g_file.ListFiles(AppInfo.m_DataDir + L"journal", journals, false);
      for (const auto& j : journals) when += L"\n  journal " + j + Format(L" %d bytes", static_cast<int>(ReadBytes(j).size()));
      expectWhole(job.from, job.to, when);
      EXPECT_EQ(RunCommand(job.args).code, 0) << when;
      std::map<std::wstring, std::string> now = Files();
      std::set<std::wstring> left = Changed(job.to, now);
      EXPECT_TRUE(left.empty()) << when << L": " << (left.empty() ? L"" : *left.begin()) << L"\n"
                                << (left.empty() ? L"" : Narrow(now[*left.begin()])) << L"\nexpected:\n"
                                << (left.empty() || !job.to.count(*left.begin()) ? L"(none)" : Narrow(job.to.at(*left.begin())));
    }
  }
  // Every journal an ended job left was its own: none was refused.
  StringList refused;
  g_file.ListFiles(JournalFolderOf(Config()), refused, false, L"*.refused");
  EXPECT_TRUE(refused.empty()) << (refused.empty() ? L"" : refused[0]) << L" (seed " << seed << L")";
}

namespace {

// Size and write time of every file on the test's drives, but the program's own
// folders (its list and log, its journals, the temporary folder): what a job must
// leave as it was.
std::map<std::wstring, std::wstring> DriveSnapshot() {
  std::vector<std::wstring> own = {ToLower(AppInfo.m_DataDir), ToLower(JournalFolderOf(AppInfo.m_DataDir + L"tcinst.cfg")),
                                   ToLower(g_sys.GetTempFolder())};
  std::map<std::wstring, std::wstring> snapshot;
  for (const wchar_t* drive : {L"C:\\", L"D:\\"}) {
    StringList files;
    g_file.ListFiles(drive, files, true);
    for (const auto& file : files) {
      std::wstring key = ToLower(file);
      bool ours = false;
      for (const auto& folder : own) ours = ours || StartsWith(key, folder);
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (ours || !GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) continue;
      snapshot[key] = Format(L"%lu:%lu:%lu", data.nFileSizeLow, data.ftLastWriteTime.dwLowDateTime,
                             data.ftLastWriteTime.dwHighDateTime);
    }
  }
  return snapshot;
}

std::wstring FirstDifference(const std::map<std::wstring, std::wstring>& a, const std::map<std::wstring, std::wstring>& b) {
  for (const auto& file : a)
    if (!b.count(file.first) || b.at(file.first) != file.second) return file.first;
  for (const auto& file : b)
    if (!a.count(file.first)) return file.first;
  return std::wstring();
}

}  // namespace

// A journal is a file anyone can put where the program keeps them (or copy from
// another machine): each planted one below is set aside and said, and nothing
// outside the listed terminals changes; an honest journal is still finished.
TEST_F(Console, AJournalIsReplayedOnlyWhereAndByWhomItWasWritten) {
  ASSERT_EQ(RunCommand(L"list").code, 0);
  g_config.SetPath(Config());
  std::wstring journals = JournalFolderOf(Config());
  ASSERT_TRUE(g_file.CreateFolder(journals));
  std::wstring terminal = TrimRightChars(machine.terminals[0].installDir, L"\\");
  std::wstring docs = g_sys.GetDocumentsFolder(), victim = JoinPath(docs, L"victim.txt"),
               other = JoinPath(docs, L"other.txt");
  std::wstring owner = CUndoScope::Owner();
  std::wstring header = L"H\t" + owner + L"\n", folderLine = L"F\t" + terminal + L"\t\n";
  std::string blob = "planted";
  std::wstring blobTag = Format(L"%zu:", blob.size()) + g_checksum.GetDataMD5(blob);
  struct Planted {
    const wchar_t* what;
    std::wstring text;
    const wchar_t* fault;
  } planted[] = {
      {L"a created file outside", header + folderLine + L"C\t" + victim + L"\t\n", L"path-outside"},
      {L"an aside put back outside", header + folderLine + L"A\t" + victim + L"\t" + other + L"\n", L"path-outside"},
      {L"a back-up over win.ini", header + folderLine + L"B\tC:\\windows\\win.ini\t" + blobTag + L"\n", L"path-outside"},
      {L"a rename outside", header + folderLine + L"R\t" + victim + L"\t" + JoinPath(docs, L"moved.txt") + L"\n",
       L"path-outside"},
      {L"a path out of the terminal by ..", header + folderLine + L"C\t" + terminal + L"\\..\\..\\users\\root\\Documents\\victim.txt\t\n",
       L"path-outside"},
      {L"a folder that is no terminal", header + L"F\t" + docs + L"\t\nC\t" + victim + L"\t\n", L"unknown-folder"},
      {L"another machine", L"H\tOTHERBOX\t" + owner.substr(owner.find(L'\t') + 1) + L"\n" + folderLine + L"C\t" + terminal +
                               L"\\terminal.exe\t\n", L"other-owner"},
      {L"no header", folderLine + L"C\t" + terminal + L"\\terminal.exe\t\n", L"malformed"},
      {L"kept bytes that changed", header + folderLine + L"B\t" + terminal + L"\\origin.ini\t1:00\n", L"kept-file-changed"},
  };
  for (const auto& p : planted) {
    ASSERT_TRUE(WriteBytes(victim, "the user's own file"));
    ASSERT_TRUE(WriteBytes(other, "another file of the user's"));
    std::wstring journal = journals + L"999-1-1.undo";
    ASSERT_TRUE(WriteBytes(journal, ToBytes(p.text, CP_UTF8)));
    // Its blob, as a real back-up line would have beside it.
    ASSERT_TRUE(WriteBytes(journal + L".2", blob));
    std::map<std::wstring, std::wstring> before = DriveSnapshot();
    CommandRun run = RunCommand(L"uninstall \"" + terminal + L"\" --json --lang en");
    EXPECT_EQ(run.code, 0) << p.what << L"\n" << run.out << run.err;
    EXPECT_EQ(FirstDifference(before, DriveSnapshot()), L"") << p.what;
    EXPECT_EQ(ReadBytes(victim), "the user's own file") << p.what;
    EXPECT_FALSE(g_file.IsFileExist(journal)) << p.what;
    EXPECT_TRUE(g_file.IsFileExist(journal + L".refused")) << p.what;
    EXPECT_NE(run.out.find(L"\"journals\": [{\"code\": \"journal-refused\", \"fault\": \"" + std::wstring(p.fault) + L"\""),
              std::wstring::npos)
        << p.what << L"\n" << run.out;
    EXPECT_NE(run.err.find(L"journal-refused\t"), std::wstring::npos) << p.what;
    // Said once: the next job does not see it again.
    run = RunCommand(L"uninstall \"" + terminal + L"\" --json");
    EXPECT_EQ(run.out.find(L"journal-refused"), std::wstring::npos) << p.what;
    DeleteFileW((journal + L".refused").c_str());
    DeleteFileW((journal + L".2").c_str());
  }
  std::wstring log = ToLower(g_file.ReadTextFile(AppInfo.m_DataDir + L"installer.log"));
  EXPECT_NE(log.find(L"journal refused (path-outside)"), std::wstring::npos);

  // A program ended as it began its journal (its header cut short, or no step yet)
  // left nothing to put back: the journal is cleared away, not refused.
  for (const std::wstring& begun : {std::wstring(L"H\t") + owner.substr(0, 3), header, header + folderLine}) {
    std::wstring empty = journals + L"997-1-1.undo";
    ASSERT_TRUE(WriteBytes(empty, ToBytes(begun, CP_UTF8)));
    ASSERT_EQ(RunCommand(L"uninstall \"" + terminal + L"\"").code, 0);
    EXPECT_FALSE(g_file.IsFileExist(empty)) << begun;
    EXPECT_FALSE(g_file.IsFileExist(empty + L".refused")) << begun;
  }

  // An honest journal of a job ended midway, on this machine and in a listed terminal:
  // the file it created is removed again. A dry run only says it would be.
  std::wstring created = terminal + L"\\MQL4\\Experts\\half-made.ex4";
  ASSERT_TRUE(g_file.CreateFolder(g_file.GetParentFolder(created)));
  ASSERT_TRUE(WriteBytes(created, "half made"));
  std::wstring journal = journals + L"998-1-1.undo";
  ASSERT_TRUE(WriteBytes(journal, ToBytes(header + folderLine + L"C\t" + created + L"\t\n", CP_UTF8)));
  std::map<std::wstring, std::wstring> before = DriveSnapshot();
  std::string journalBytes = ReadBytes(journal), listBytes = ReadBytes(Config());
  // `list` and `check` say it is pending, and finish nothing.
  CommandRun listed = RunCommand(L"list --json");
  EXPECT_NE(listed.out.find(L"\"pendingJournal\": true"), std::wstring::npos) << listed.out;
  CommandRun checked = RunCommand(L"check \"" + terminal + L"\" --lang en");
  EXPECT_NE(checked.err.find(L"pending-journal\t" + terminal + L"\t"), std::wstring::npos) << checked.err;
  CommandRun dry = RunCommand(L"install receiver \"" + terminal + L"\" --dry-run --lang en");
  EXPECT_EQ(dry.code, 0) << dry.out << dry.err;
  EXPECT_NE(dry.out.find(L"  finish-interrupted\t" + terminal + L"\n"), std::wstring::npos) << dry.out;
  EXPECT_NE(dry.out.find(L"An interrupted job on this terminal would be finished first"), std::wstring::npos) << dry.out;
  EXPECT_EQ(FirstDifference(before, DriveSnapshot()), L"");
  EXPECT_EQ(ReadBytes(journal), journalBytes);
  EXPECT_EQ(ReadBytes(Config()), listBytes);
  ASSERT_EQ(RunCommand(L"uninstall \"" + terminal + L"\"").code, 0);
  EXPECT_FALSE(g_file.IsFileExist(created));
  EXPECT_FALSE(g_file.IsFileExist(journal));
  EXPECT_FALSE(g_file.IsFileExist(journal + L".refused"));
  DeleteFileW(victim.c_str());
  DeleteFileW(other.c_str());
}

namespace {

// The Unix path Wine gives a Windows path; empty when it has none.
std::string UnixPath(const std::wstring& path) {
  typedef char*(CDECL * ToUnix)(LPCWSTR);
  ToUnix toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix = toUnix ? toUnix(path.c_str()) : nullptr;
  std::string text = unix ? unix : "";
  if (unix) HeapFree(GetProcessHeap(), 0, unix);
  return text;
}

// Makes `link` a Unix symbolic link to `target`, as a user's `ln -s` would.
bool MakeUnixLink(const std::wstring& target, const std::wstring& link) {
  std::string from = UnixPath(target), to = UnixPath(link);
  if (from.empty() || to.empty()) return false;
  std::wstring line = L"ln -s \"" + ToWide(from.data(), from.size(), CP_UTF8) + L"\" \"" + ToWide(to.data(), to.size(), CP_UTF8) + L"\"";
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(L"\\\\?\\unix\\bin\\ln", buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  WaitForSingleObject(info.hProcess, 10000);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return true;
}

}  // namespace

// A terminal's helper DLL that is a link to a file outside the machine's drives
// (Wine follows Unix links without a word): the update refuses the terminal and the
// file the link leads to stays as it was.
TEST_F(Console, ALinkInATerminalIsNeverWrittenThrough) {
  const DemoTerminal& t = machine.terminals[0];
  std::wstring folder = TrimRightChars(t.installDir, L"\\");
  ASSERT_EQ(RunCommand(L"install receiver \"" + folder + L"\"").code, 0);
  std::wstring dll = t.dataDir + L"MQL4\\Libraries\\dravo4.dll";
  std::wstring target = g_file.GetAppFolder() + Format(L"outside-%lu.dll", GetCurrentProcessId());
  ASSERT_TRUE(WriteBytes(target, "a file outside the terminal"));
  ASSERT_TRUE(DeleteFileW(dll.c_str()));
  ASSERT_TRUE(MakeUnixLink(target, dll));
  // A Unix program's end is not a Windows process's: the link is waited for.
  ASSERT_TRUE(WaitFor([&] { return ReadBytes(dll) == "a file outside the terminal"; }));

  CommandRun run = RunCommand(L"update \"" + folder + L"\" --force --json --lang en");
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_NE(run.out.find(L"\"result\": \"failed\", \"code\": \"link-refused\""), std::wstring::npos) << run.out;
  EXPECT_TRUE(ReadBytes(target) == "a file outside the terminal");
  EXPECT_TRUE(ReadBytes(dll) == "a file outside the terminal");  // still the link
  // Uninstall leaves it too.
  run = RunCommand(L"uninstall \"" + folder + L"\" --json --lang en");
  EXPECT_TRUE(ReadBytes(target) == "a file outside the terminal") << run.out;
  DeleteFileW(dll.c_str());
  DeleteFileW(target.c_str());
}

namespace {

// Runs the attack tool beside the program; its exit code.
int RunAttack(const std::wstring& args) {
  std::wstring line = L"\"" + g_file.GetAppFolder() + L"ea-attack.exe\" " + args;
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
    return -1;
  WaitForSingleObject(info.hProcess, 120000);
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return static_cast<int>(code);
}

}  // namespace

// What the attack tool leaves in the files the program reads back: journals aimed
// out of a terminal, journals flooded to 64 MB, a helper DLL whose import is named
// with control characters.
TEST_F(Console, WhatTheAttackToolLeavesInFilesChangesNothingAndStaysOnItsLine) {
  ASSERT_EQ(RunCommand(L"list").code, 0);
  const DemoTerminal& t = machine.terminals[0];
  std::wstring terminal = TrimRightChars(t.installDir, L"\\");
  std::wstring journals = JournalFolderOf(Config());
  ASSERT_EQ(RunAttack(L"--journals \"" + TrimRightChars(journals, L"\\") + L"\" --into \"" + terminal + L"\""), 0);
  std::map<std::wstring, std::wstring> before = DriveSnapshot();
  CommandRun run = RunCommand(L"uninstall \"" + terminal + L"\" --json --lang en");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(FirstDifference(before, DriveSnapshot()), L"");
  StringList refused;
  g_file.ListFiles(journals, refused, false, L"*.refused");
  EXPECT_EQ(refused.size(), 8u);
  size_t said = 0;
  for (size_t at = run.out.find(L"\"code\": \"journal-refused\""); at != std::wstring::npos;
       at = run.out.find(L"\"code\": \"journal-refused\"", at + 1))
    ++said;
  EXPECT_EQ(said, 8u) << run.out;
  g_file.RemoveFolderTree(journals);

  // Two journals of 64 MB: read within bounds, and the copier's state still comes out.
  ASSERT_EQ(RunCommand(L"install receiver \"" + terminal + L"\"").code, 0);
  for (const std::wstring& logs : {t.dataDir + L"logs", t.dataDir + L"MQL4\\Logs"})
    ASSERT_EQ(RunAttack(L"--flood-journals \"" + logs + L"\""), 0);
  CCommand check(L"check \"" + terminal + L"\" --json");
  // Its memory, asked while it runs (an ended process tells nothing here).
  SIZE_T peak = 0;
  do {
    PROCESS_MEMORY_COUNTERS memory = {sizeof(memory)};
    if (K32GetProcessMemoryInfo(check.Process(), &memory, sizeof(memory))) peak = std::max(peak, memory.PeakPagefileUsage);
  } while (WaitForSingleObject(check.Process(), 5) == WAIT_TIMEOUT);
  run = check.Finish();
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_NE(run.out.find(L"\"state\": \"trading-off\""), std::wstring::npos) << run.out;
  EXPECT_GT(peak, 0u);
  EXPECT_LT(peak, 100u << 20) << peak;
  for (const std::wstring& logs : {t.dataDir + L"logs", t.dataDir + L"MQL4\\Logs"}) g_file.RemoveFolderTree(logs);

  // A helper DLL whose import is named with ESC, BEL, CR and LF: said on one line, cleaned.
  std::wstring copy = g_sys.GetTempFolder() + L"pelorin-hostile-set\\";
  g_file.RemoveFolderTree(copy);
  std::wstring app = g_file.GetAppFolder();
  ASSERT_TRUE(g_file.CreateFolder(copy));
  ASSERT_TRUE(CopyFileW((app + L"InstallerCmd.exe").c_str(), (copy + L"InstallerCmd.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((app + L"dravo.sin").c_str(), (copy + L"dravo.sin").c_str(), FALSE));
  for (const wchar_t* role : {L"喊单系统", L"跟单系统"}) ASSERT_EQ(g_file.CopyFolderTo(app + role, copy + role, true), kCopyDone);
  StringList dlls;
  g_file.ListFiles(copy, dlls, true, L"*.dll");
  for (const auto& dll : dlls) ASSERT_EQ(RunAttack(L"--hostile-dll \"" + app + L"跟单系统\\libraries\\dravo4.dll\" \"" + dll + L"\""), 0);
  std::wstring logPath = AppInfo.m_DataDir + L"installer.log";
  size_t logLines = Split(g_file.ReadTextFile(logPath), L'\n').size();
  run = CCommand(L"install receiver \"" + terminal + L"\" --lang en", L"", L"", copy + L"InstallerCmd.exe").Finish();
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(Split(run.out, L'\n').size(), 3u) << run.out;  // the terminal's line, the summary, the end
  EXPECT_NE(run.out.find(L"m    t.dll"), std::wstring::npos) << run.out;
  EXPECT_EQ(run.out.find_first_of(L"\x1b\x07\r"), std::wstring::npos);
  std::vector<std::wstring> lines = Split(g_file.ReadTextFile(logPath), L'\n');
  ASSERT_GT(lines.size(), logLines);
  for (size_t i = logLines - 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find_first_of(L"\x1b\x07"), std::wstring::npos) << lines[i];
    if (Contains(lines[i], L"t.dll")) {
      EXPECT_NE(lines[i].find(L"m    t.dll"), std::wstring::npos) << lines[i];
    }
  }
  g_file.RemoveFolderTree(copy);
}
