// Installing the receiver into 10, 50 and 100 terminals (the install worker, as the
// button runs it for each ticked row), beside the floor: the same files copied and
// the same settings and chart profile written directly into a twin set of terminals.
// The same install through the command line (InstallerCmd.exe, process start and
// all) into a third set is measured against the same floor.
// Each figure is the median of several rounds, as the disk here is shared and noisy.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchCommon.h"

#include "DemoMachine.h"
#include "app/AppInfo.h"
#include "terminal/TerminalTable.h"
#include "install/InstallFlow.h"
#include "install/JobEngine.h"
#include "install/SettingsEdits.h"
#include "terminal/Config.h"
#include "terminal/DataFolders.h"
#include "terminal/TerminalStore.h"
#include "ui/WindowJobReport.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/StepClock.h"
#include "util/System.h"
#include "util/Text.h"

namespace {

struct Round {
  double install = 0, floor = 0, command = 0;
  int succeeded = 0;
  DWORD commandExit = 0;
};

// Runs InstallerCmd.exe with `args`, its output discarded; its exit code.
DWORD RunCommand(const std::wstring& args) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = null;
  std::wstring exe = g_file.GetAppFolder() + L"InstallerCmd.exe", line = L"\"" + exe + L"\" " + args;
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  PROCESS_INFORMATION info = {};
  DWORD code = 255;
  if (CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    WaitForSingleObject(info.hProcess, INFINITE);
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  CloseHandle(null);
  return code;
}

// `count` terminals listed in the program's own settings, where the command line
// finds them (their data folders where the system keeps them).
DemoMachine ListedTerminals(const std::wstring& root, int count) {
  DemoMachine machine;
  BuildManyTerminals(root, g_sys.GetAppDataFolder(), {g_file.GetAppFolder()}, count, machine);
  std::wstring stored;
  for (const auto& t : machine.terminals) stored += L"0**" + TrimRightChars(t.installDir, L"\\") + L"***|";
  g_config.SetPath(AppInfo.m_DataDir + L"tcinst.cfg");
  g_config.Write(L"PATH", stored);
  return machine;
}

bool WriteDirectly(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
  CloseHandle(file);
  return ok;
}

// A file of the installation set and where the install puts it below a tree.
struct Placed {
  std::wstring source, relative;
};

// What the install ends with in one terminal, done with plain calls: the files
// copied into both trees, experts.ini written in both config folders, the two
// charts moved up, the EA chart written and order.wnd rewritten with its new line.
void FloorInstall(const DemoTerminal& t, const std::vector<Placed>& files) {
  CreateDirectoryW((t.installDir + L"templates").c_str(), nullptr);
  for (const std::wstring& root : {t.dataDir, t.installDir})
    for (const auto& file : files) CopyFileW(file.source.c_str(), (root + file.relative).c_str(), FALSE);
  std::string ini = NewExpertsIni();
  WriteDirectly(t.dataDir + L"config\\experts.ini", ini);
  WriteDirectly(t.installDir + L"config\\experts.ini", ini);
  std::wstring profile = t.dataDir + L"profiles\\Default\\";
  MoveFileW((profile + L"chart02.chr").c_str(), (profile + L"chart03.chr").c_str());
  MoveFileW((profile + L"chart01.chr").c_str(), (profile + L"chart02.chr").c_str());
  WriteDirectly(profile + L"chart01.chr", std::string(1200, 'c'));
  WriteDirectly(profile + L"order.wnd", "EURUSD,H1\r\nXAUUSD,H4\r\nEURUSD,Weekly\r\n");
}

Round RunRound(const std::wstring& work, int count) {
  Round round;
  DemoMachine machine = BenchTerminals(work, work + L"C\\", count);
  DemoMachine twins;
  BuildManyTerminals(work + L"D\\", work + L"TwinAppData\\", {g_file.GetAppFolder()}, count, twins);
  CInstallSet set;
  set.DiscoverEAs(kRoleReceiver);
  set.ChooseHelperDll();

  double start = Seconds();
  {
    CDataFolderScope scope;  // as the button holds it for its batch
    CInstallBatch batch;
    for (const auto& t : machine.terminals) {
      CInstallContext context;
      context.m_LibrariesMask = L"*.dll";
      round.succeeded += RoleWorker(set, context, batch, kRoleReceiver, t.installDir).m_bDone ? 1 : 0;
    }
  }
  round.install = Seconds() - start;

  // Exactly the files the install copies into an MT4 terminal's trees.
  std::wstring source = set.SourceFolder(kRoleReceiver);
  std::vector<Placed> files;
  const wchar_t* const kPlaces[][2] = {{L"experts\\*.ex4", L"MQL4\\Experts\\"},
                                       {L"libraries\\dravo4*.dll", L"MQL4\\Libraries\\"},
                                       {L"indicators\\*.ex4", L"MQL4\\Indicators\\"},
                                       {L"templates\\*.tpl", L"templates\\"}};
  for (const auto& place : kPlaces) {
    StringList some;
    g_file.ListFiles(source + place[0], some, false);
    for (const auto& file : some) files.push_back({file, place[1] + g_file.GetFileName(file)});
  }
  start = Seconds();
  for (const auto& t : twins.terminals) FloorInstall(t, files);
  round.floor = Seconds() - start;

  DemoMachine listed = ListedTerminals(work + L"E\\", count);
  start = Seconds();
  round.commandExit = RunCommand(L"install receiver --all");
  round.command = Seconds() - start;
  for (const auto& t : listed.terminals) g_file.RemoveFolderTree(t.dataDir);
  return round;
}

// Where the time of one batch goes: 100 terminals installed through the rows as the
// window's button runs them (its report writing each row's memo), step by step.
void PrintProfile(const std::wstring& work) {
  const int kCount = 100;
  AppInfo.m_DataDir = work + L"data\\";
  g_config.SetPath(AppInfo.m_DataDir + L"tcinst.cfg");
  DemoMachine machine = BenchTerminals(work, work + L"P\\", kCount);
  CInstallSet set;
  set.DiscoverEAs(kRoleReceiver);
  set.ChooseHelperDll();
  CTerminalTable list;
  std::vector<int> rows;
  for (const auto& t : machine.terminals) rows.push_back(AddTerminalRow(list, t.installDir));
  CWindowJobReport report(list, kJobInstall);
  CInstallBatch batch;
  CStepClock::Enable(true);
  double start = Seconds();
  RunJob(list, set, JobOrder{kJobInstall, kRoleReceiver}, rows, batch, report).m_Outcomes;
  SaveTerminalList(list);
  double total = Seconds() - start;
  printf("profile of one batch into %d terminals through the rows: %.3f s (%.1f ms each)\n", kCount, total,
         total * 1000 / kCount);
  PrintSteps(total, kCount);
  g_file.RemoveFolderTree(work + L"P\\");
}

}  // namespace

int wmain() {
  std::wstring work = FreshWorkFolder(L"pelorin-bench-batch");
  AppInfo.m_TempDir = work + L"Temp\\";
  AppInfo.m_DocDir = work + L"Documents\\";
  printf("receiver install, median of %d rounds (ms per terminal)\n", kRounds);
  for (int count : {10, 50, 100}) {
    std::vector<double> installs, floors, ratios, commands, commandRatios;
    int succeeded = 0;
    DWORD exit = 0;
    for (int r = 0; r < kRounds; ++r) {
      Round round = RunRound(work, count);
      installs.push_back(round.install);
      floors.push_back(round.floor);
      ratios.push_back(round.install / round.floor);
      commands.push_back(round.command);
      commandRatios.push_back(round.command / round.floor);
      succeeded = round.succeeded;
      exit = round.commandExit;
      g_file.RemoveFolderTree(work);
      g_file.CreateFolder(work);
    }
    double install = Median(installs), floor = Median(floors);
    printf("%3d terminals: install %.3f s (%.1f ms each, %d succeeded), floor %.3f s (%.1f ms each), ratio %.2f\n",
           count, install, install * 1000 / count, succeeded, floor, floor * 1000 / count, Median(ratios));
    printf("%3d terminals: command line %.3f s (%.1f ms each, exit code %lu), ratio to the floor %.2f\n", count,
           Median(commands), Median(commands) * 1000 / count, static_cast<unsigned long>(exit), Median(commandRatios));
  }
  PrintProfile(work);
  g_file.RemoveFolderTree(work);
  return 0;
}
