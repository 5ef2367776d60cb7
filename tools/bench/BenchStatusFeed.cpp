// The main-program edition's window with 200 terminals flooded with "acinfo"
// reports by ea-sim (a separate process, as the EAs are): reports handled per
// second beside the bare atom round trip (a window that only reads and deletes
// each atom) fed by the same ea-sim in the same run, the longest the window took
// to answer meanwhile, and the monitor's pass over the 200 rows.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchCommon.h"

#include "DemoMachine.h"
#include "app/AppInfo.h"
#include "ui/Dialog.h"
#include "terminal/Config.h"
#include "terminal/MTAssist.h"
#include "ui/DlgInstMulti.h"
#include "ui/Monitor.h"
#include "ui/StatusFeed.h"
#include "util/DateTime.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/Text.h"

namespace {

const int kTerminals = 200, kReports = 5000;
const UINT kProbe = WM_APP + 77;

// The answer time of the thread's windows: a probe posted now and then, and how
// long it waited behind the reports.
double g_probeSent = 0, g_longestAnswer = 0;

LRESULT CALLBACK ProbeProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kProbe) {
    g_longestAnswer = std::max(g_longestAnswer, Seconds() - g_probeSent);
    g_probeSent = 0;
    return 0;
  }
  if (msg == kReportMessage) {  // the bare round trip: read the atom, delete it
    wchar_t name[256];
    GlobalGetAtomNameW(static_cast<ATOM>(w), name, ARRAYSIZE(name));
    GlobalDeleteAtom(static_cast<ATOM>(w));
    return 0;
  }
  return DefWindowProcW(wnd, msg, w, l);
}

// Runs ea-sim against `target` while this thread serves its windows; the seconds it took.
double RunEaSim(HWND target, HWND probe, const std::wstring& args, CDlgInstMulti* window) {
  std::wstring commandLine = L"\"" + g_file.GetAppFolder() + L"ea-sim.exe\" --window " + WindowHandleText(target) + L" " + args;
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  double start = Seconds();
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &info))
    return -1;
  MSG msg;
  while (WaitForSingleObject(info.hProcess, 0) != WAIT_OBJECT_0) {
    if (g_probeSent == 0 && probe) {
      g_probeSent = Seconds();
      PostMessageW(probe, kProbe, 0, 0);
    }
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (window) window->ProcessMessage(msg);
      else DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, 5, QS_ALLINPUT);
  }
  double took = Seconds() - start;
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return took;
}

}  // namespace

int wmain() {
  InitAppControls();
  CSilentPrompt silent;
  SetPrompt(&silent);
  std::wstring work = FreshWorkFolder(L"pelorin-bench-feed");
  InitProfile(AppInfo, kMainEditionCode);
  AppInfo.m_DataDir = work + L"data\\";
  DemoMachine machine = BenchTerminals(work, L"D:\\", kTerminals);
  std::wstring stored, terminals;
  for (const auto& t : machine.terminals) {
    std::wstring folder = TrimRightChars(t.installDir, L"\\");
    stored += L"0*1*" + folder + L"***|";
    terminals += L" --terminal \"" + folder + L"\"";
  }
  g_config.SetPath(AppInfo.m_DataDir + L"tcinst.cfg");
  g_config.Write(L"PATH", stored);

  WNDCLASSW probeClass = {};
  probeClass.lpfnWndProc = ProbeProc;
  probeClass.lpszClassName = L"PelorinBenchProbe";
  RegisterClassW(&probeClass);
  HWND probe = CreateWindowExW(0, probeClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

  std::wstring appPath = g_file.GetAppFolder() + L"InstallerMain.exe";
  CDlgInstMulti window(StartupInputs{appPath, L"\"" + appPath + L"\""});
  window.Create();
  MSG msg;
  while (!window.StartDone() || window.SearchPending()) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) window.ProcessMessage(msg);
    Sleep(1);
  }
  int rows = window.List().RowCount();

  // ea-sim's own start and end, to take off both figures.
  double idle = 1e9;
  for (int round = 0; round < 3; ++round) idle = std::min(idle, RunEaSim(probe, nullptr, L"\"wait 0\"", nullptr));
  std::wstring flood = terminals + Format(L" \"flood %d\"", kReports);
  std::vector<double> feeds, bares, ratios, answers;
  for (int round = 0; round < kRounds; ++round) {
    g_longestAnswer = 0;
    g_probeSent = 0;
    feeds.push_back(RunEaSim(window.Handle(), probe, flood, &window) - idle);
    answers.push_back(g_longestAnswer);
    bares.push_back(RunEaSim(probe, nullptr, flood, nullptr) - idle);
    ratios.push_back(feeds.back() / bares.back());
  }
  double feed = Median(feeds), bare = Median(bares);
  printf("%d rows, %d acinfo reports from ea-sim, median of %d rounds:\n", rows, kReports, kRounds);
  printf("  handled by the window: %.3f s = %.0f reports/s; longest wait for an answer %.0f ms\n", feed,
         kReports / feed, Median(answers) * 1000);
  printf("  bare atom round trip:  %.3f s = %.0f reports/s; ratio %.2f\n", bare, kReports / bare, Median(ratios));

  CTerminalListView& list = window.List();
  int reported = 0;
  for (int row = 0; row < list.RowCount(); ++row) reported += list.State(row).m_bReported ? 1 : 0;
  ULONGLONG now = GetTickCount64();
  CMonitor monitor;
  double start = Seconds();
  monitor.Pass(list, now);
  double quiet = Seconds() - start;
  start = Seconds();
  monitor.Pass(list, now + 3600 * 1000);  // an hour of silence: every row turns "Processing"
  double marking = Seconds() - start;
  printf("monitor pass over %d reporting rows: %.1f ms with nothing to do, %.1f ms marking every row\n", reported,
         quiet * 1000, marking * 1000);

  DestroyWindow(window.Handle());
  DestroyWindow(probe);
  SetPrompt(nullptr);
  g_file.RemoveFolderTree(L"D:\\Many");
  g_file.RemoveFolderTree(work);
  return 0;
}
