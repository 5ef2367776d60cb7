// The main window with 200 stored terminals: start-up to a filled list, and a
// full Refresh (search of the machine and merge), beside a plain attribute walk
// of the same 200 folders, in the same run.
#include <windows.h>
#include <cstdio>

#include "BenchCommon.h"

#include "DemoMachine.h"
#include "app/AppInfo.h"
#include "app/PelorinApp.h"
#include "terminal/Config.h"
#include "ui/DlgInstMulti.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

// Nobody sits at the benchmark: every box is answered with OK.
class CSilentPrompt : public IUserPrompt {
 public:
  int Message(HWND, const std::wstring&, const std::wstring&, UINT) override { return IDOK; }
  std::wstring PickFolder(HWND, const std::wstring&, const std::wstring&) override { return L""; }
  bool OpenInShell(const std::wstring&, int) override { return true; }
};

template <typename Done>
void PumpUntil(CDlgInstMulti& window, Done done) {
  MSG msg;
  while (!done()) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) window.ProcessMessage(msg);
    Sleep(1);
  }
}

size_t PlainWalk(const DemoMachine& machine) {
  size_t entries = 0;
  for (const auto& t : machine.terminals) {
    if (GetFileAttributesW(t.installDir.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    WIN32_FIND_DATAW data;
    CScopedFind find(FindFirstFileW((t.installDir + L"*").c_str(), &data));
    if (!find.IsValid()) continue;
    do {
      GetFileAttributesW((t.installDir + data.cFileName).c_str());
      ++entries;
    } while (FindNextFileW(find.Get(), &data));
  }
  return entries;
}

}  // namespace

int wmain() {
  const int kCount = 200;
  InitAppControls();
  CSilentPrompt silent;
  SetPrompt(&silent);
  std::wstring work = FreshWorkFolder(L"pelorin-bench-window");
  AppInfo.m_DataDir = work + L"data\\";
  DemoMachine machine = BenchTerminals(work, L"D:\\", kCount);
  std::wstring stored;
  for (const auto& t : machine.terminals) stored += L"0*1*" + TrimRightChars(t.installDir, L"\\") + L"***|";
  g_config.SetPath(AppInfo.m_DataDir + L"tcinst.cfg");
  g_config.Write(L"PATH", stored);

  std::wstring appPath = g_file.GetAppFolder() + L"Installer.exe";
  CDlgInstMulti window(StartupInputs{appPath, L"\"" + appPath + L"\""});
  double start = Seconds();
  window.Create();
  PumpUntil(window, [&] { return window.StartDone() && !window.SearchPending(); });
  double startup = Seconds() - start;
  int rowsAtStart = window.List().RowCount();

  start = Seconds();
  window.OnRefresh();
  double refresh = Seconds() - start;

  start = Seconds();
  size_t entries = PlainWalk(machine);
  double walk = Seconds() - start;

  printf("start-up with %d stored terminals to a filled list: %.3f s (%d rows)\n", kCount, startup, rowsAtStart);
  printf("full Refresh (search and merge):                     %.3f s (%d rows)\n", refresh, window.List().RowCount());
  printf("plain attribute walk of the same folders:            %.3f s (%zu entries)\n", walk, entries);
  g_file.RemoveFolderTree(L"D:\\Many");
  g_file.RemoveFolderTree(work);
  SetPrompt(nullptr);
  return 0;
}
