// The main window with 50, 200 and 400 stored terminals: start-up to a filled
// list and a full Refresh (search of the machine and merge), each beside its floor
// measured in the same run. Start-up's floor: the existence checks of the folders,
// the settings read, one read of each newest journal and a list filled once.
// Refresh's floor: the walk the search makes (two levels of every fixed drive,
// each folder listed once); every terminal is listed already, so no journal is new.
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <thread>
#include <vector>

#include "BenchCommon.h"

#include "DemoMachine.h"
#include "app/AppInfo.h"
#include "ui/Dialog.h"
#include "terminal/Config.h"
#include "terminal/DataFolders.h"
#include "terminal/InstallTimes.h"
#include "terminal/MTAssist.h"
#include "ui/DlgInstMulti.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

template <typename Done>
void PumpUntil(CDlgInstMulti& window, Done done) {
  MSG msg;
  while (!done()) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) window.ProcessMessage(msg);
    Sleep(1);
  }
}

// The walk a search must make at the least: every fixed drive two levels deep,
// each folder found listed once.
size_t SearchWalk() {
  size_t entries = 0;
  auto list = [&](const std::wstring& folder, StringList* folders) {
    WIN32_FIND_DATAW data;
    CScopedFind find(FindFirstFileW((folder + L"*").c_str(), &data));
    if (!find.IsValid()) return;
    do {
      ++entries;
      bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && wcscmp(data.cFileName, L".") &&
                      wcscmp(data.cFileName, L"..");
      if (isFolder && folders) folders->push_back(folder + data.cFileName + L"\\");
    } while (FindNextFileW(find.Get(), &data));
  };
  for (const auto& drive : SplitNonEmpty(g_file.GetFixedDrives(), L'|')) {
    StringList level1, level2;
    list(drive + L":\\", &level1);
    for (const auto& folder : level1) list(folder, &level2);
    for (const auto& folder : level2) list(folder, nullptr);
  }
  return entries;
}

// Start-up's floor with plain calls: the settings file read, each folder checked,
// its newest journal found and read, and a list view of the window's columns filled
// with redraw off.
double StartupFloor(const DemoMachine& machine, const std::wstring& settings, HWND owner) {
  double start = Seconds();
  std::string bytes;
  g_file.ReadBinaryFile(settings, bytes);
  std::vector<std::wstring> accounts;
  for (const auto& t : machine.terminals) {
    if (GetFileAttributesW(t.installDir.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    WIN32_FIND_DATAW data;
    std::wstring newest;
    CScopedFind find(FindFirstFileW((t.dataDir + L"logs\\*.log").c_str(), &data));
    if (find.IsValid()) do {
        if (newest < data.cFileName) newest = data.cFileName;
      } while (FindNextFileW(find.Get(), &data));
    accounts.push_back(g_file.ReadTextFile(t.dataDir + L"logs\\" + newest).substr(0, 8));
  }
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 900, 400, owner, nullptr,
                              nullptr, nullptr);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  for (int c = 0; c < 12; ++c) {
    LVCOLUMNW column = {LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<wchar_t*>(L"Column")};
    SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  for (size_t i = 0; i < machine.terminals.size(); ++i) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<wchar_t*>(L"");
    int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    for (int c : {1, 2}) {
      std::wstring text = c == 1 ? machine.terminals[i].installDir : accounts[i];
      item.iSubItem = c;
      item.pszText = const_cast<wchar_t*>(text.c_str());
      SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    }
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  UpdateWindow(list);
  double floor = Seconds() - start;
  DestroyWindow(list);
  return floor;
}

// The count whose start-up and Refresh are shown step by step.
const int kProfiledCount = 400;

void Measure(int count) {
  std::wstring work = FreshWorkFolder(L"pelorin-bench-window");
  AppInfo.m_DataDir = work + L"data\\";
  DemoMachine machine = BenchTerminals(work, L"D:\\", count);
  std::wstring stored;
  for (const auto& t : machine.terminals) stored += L"0*1*" + TrimRightChars(t.installDir, L"\\") + L"***|";
  g_config.SetPath(AppInfo.m_DataDir + L"tcinst.cfg");
  g_config.Write(L"PATH", stored);

  std::wstring appPath = g_file.GetAppFolder() + L"Installer.exe";
  std::vector<double> startups, refreshes, startupFloors, walks, startupRatios, refreshRatios;
  int rows = 0;
  size_t entries = 0;
  for (int round = 0; round < kRounds; ++round) {
    CDlgInstMulti window(StartupInputs{appPath, L"\"" + appPath + L"\""});
    // A start-up reads every journal and "origin.txt" afresh.
    ForgetJournalsSeen();
    ForgetOriginsSeen();
    // The last round's start-up and Refresh are shown step by step.
    bool profiled = count == kProfiledCount && round == kRounds - 1;
    CStepClock::Enable(profiled);
    double start = Seconds();
    window.Create();
    PumpUntil(window, [&] { return window.StartDone() && !window.SearchPending(); });
    startups.push_back(Seconds() - start);
    if (profiled) {
      printf("profile of a start-up with %d stored terminals: %.3f s\n", count, startups.back());
      PrintSteps(startups.back(), count);
    }
    rows = window.List().RowCount();
    startupFloors.push_back(StartupFloor(machine, AppInfo.m_DataDir + L"tcinst.cfg", window.Handle()));
    startupRatios.push_back(startups.back() / startupFloors.back());

    CStepClock::Enable(profiled);
    start = Seconds();
    window.OnRefresh();
    refreshes.push_back(Seconds() - start);
    if (profiled) {
      printf("profile of a Refresh of %d listed terminals: %.3f s\n", count, refreshes.back());
      PrintSteps(refreshes.back(), count);
    }
    start = Seconds();
    entries = SearchWalk();
    walks.push_back(Seconds() - start);
    refreshRatios.push_back(refreshes.back() / walks.back());
    DestroyWindow(window.Handle());
  }
  printf("%3d terminals: start-up %.3f s (%d rows), floor %.3f s, ratio %.2f; Refresh %.3f s, walk %.3f s (%zu entries), "
         "ratio %.2f\n",
         count, Median(startups), rows, Median(startupFloors), Median(startupRatios), Median(refreshes), Median(walks),
         entries, Median(refreshRatios));
  g_file.RemoveFolderTree(L"D:\\Many");
  g_file.RemoveFolderTree(work);
}

// How long the window takes to answer while it refreshes a list of 50 terminals, one
// of whose two journals of today are flooded to 64 MB with lines that concern the
// copier: another thread sends it WM_NULL every few milliseconds until the health
// reading that follows the Refresh has ended, and the longest wait is printed.
void AnswersDuringRefresh() {
  std::wstring work = FreshWorkFolder(L"pelorin-bench-answers");
  AppInfo.m_DataDir = work + L"data\\";
  DemoMachine machine = BenchTerminals(work, L"D:\\", 50);
  std::wstring stored, installs;
  for (const auto& t : machine.terminals) {
    stored += L"0*1*" + TrimRightChars(t.installDir, L"\\") + L"***|";
    installs += L"20000101 00:00:00.000\t" + t.installDir + L"\n";
  }
  g_config.SetPath(AppInfo.m_DataDir + L"tcinst.cfg");
  g_config.Write(L"PATH", stored);
  g_file.WriteBinaryFile(AppInfo.m_DataDir + L"installs.txt", ToBytes(installs, CP_UTF8));
  const DemoTerminal& flooded = machine.terminals[0];
  std::string line = "0\t08:00:00.000\tTavrelSignalReceiver EURUSD,H1: automated trading is disabled, dravo4.dll not allowed\r\n";
  std::string flood = "0\t07:59:00.000\tExpert TavrelSignalReceiver EURUSD,H1: loaded successfully\r\n";
  while (flood.size() < (64u << 20)) flood += line;
  std::wstring today = JournalTimeNow().substr(0, 8);
  for (const std::wstring& folder : {flooded.dataDir + L"logs\\", flooded.dataDir + L"MQL4\\Logs\\"}) {
    g_file.CreateFolder(folder);
    g_file.WriteBinaryFile(folder + today + L".log", flood);
  }
  std::string().swap(flood);

  std::wstring appPath = g_file.GetAppFolder() + L"Installer.exe";
  CDlgInstMulti window(StartupInputs{appPath, L"\"" + appPath + L"\""});
  window.Create();
  PumpUntil(window, [&] { return window.StartDone() && !window.SearchPending() && !window.ReadingHealth(); });
  std::atomic<bool> stop(false), ended(false);
  std::atomic<double> longest(0);
  HWND handle = window.Handle();
  std::thread pinger([&] {
    while (!stop) {
      double start = Seconds();
      DWORD_PTR answer = 0;
      SendMessageTimeoutW(handle, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
      longest = std::max<double>(longest, Seconds() - start);
      Sleep(2);
    }
    ended = true;
  });
  double start = Seconds();
  window.OnRefresh();
  double refresh = Seconds() - start;
  PumpUntil(window, [&] { return !window.ReadingHealth(); });
  double health = Seconds() - start;
  stop = true;
  // The pinger's last wait is answered by the pump.
  PumpUntil(window, [&] { return ended.load(); });
  pinger.join();
  printf("Refresh of 50 terminals, 2 flooded 64 MB journals: Refresh %.3f s, health read by %.3f s, "
         "longest WM_NULL answer %.0f ms\n",
         refresh, health, longest * 1000);
  DestroyWindow(window.Handle());
  g_file.RemoveFolderTree(L"D:\\Many");
  g_file.RemoveFolderTree(work);
}

}  // namespace

int wmain() {
  InitAppControls();
  CSilentPrompt silent;
  SetPrompt(&silent);
  for (int count : {50, 200, 400}) Measure(count);
  AnswersDuringRefresh();
  SetPrompt(nullptr);
  return 0;
}
