// demo-machine.exe ROOT [APPDATA]: lays out the demo set of terminals below ROOT
// (a drive root such as C:\), with data folders under APPDATA (default: the
// user's roaming application-data folder). Used by scripts/run.
#include <windows.h>
#include <cstdio>

#include "DemoMachine.h"
#include "util/FileCtrl.h"
#include "util/System.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: demo-machine ROOT [APPDATA]\n");
    return 2;
  }
  std::wstring appData = argc > 2 ? argv[2] : g_sys.GetAppDataFolder();
  DemoMachine machine;
  bool ok = BuildDemoMachine(argv[1], appData, {g_file.GetAppFolder()}, machine);
  // Once the copier is installed and a terminal runs, it writes the journal of one
  // state each, so that the list shows every health a user may meet.
  const wchar_t* states[] = {L"loaded", L"dll-126", L"dll-refused", L"trading-off"};
  for (size_t i = 0; i < machine.terminals.size(); ++i) {
    std::wstring ini = machine.terminals[i].installDir + L"fake-terminal.ini";
    const wchar_t* state = i < ARRAYSIZE(states) ? states[i] : states[0];
    ok = WritePrivateProfileStringW(L"terminal", L"copier", state, ini.c_str()) && ok;
  }
  printf("%zu terminals laid out%s\n", machine.terminals.size(), ok ? "" : " (some files failed)");
  return ok ? 0 : 1;
}
