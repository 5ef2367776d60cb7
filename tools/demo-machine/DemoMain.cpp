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
  printf("%zu terminals laid out%s\n", machine.terminals.size(), ok ? "" : " (some files failed)");
  return ok ? 0 : 1;
}
