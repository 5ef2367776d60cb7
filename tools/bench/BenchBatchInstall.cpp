// Installing the receiver into 50 terminals (the install worker, as the button
// runs it for each ticked row), beside copying the same files with plain file copies.
#include <windows.h>
#include <cstdio>

#include "BenchCommon.h"

#include "DemoMachine.h"
#include "app/AppInfo.h"
#include "install/InstallFlow.h"
#include "terminal/DataFolders.h"
#include "util/FileCtrl.h"
#include "util/Prompt.h"
#include "util/Text.h"

int wmain() {
  const int kCount = 50;
  std::wstring work = FreshWorkFolder(L"pelorin-bench-batch");
  AppInfo.m_TempDir = work + L"Temp\\";
  AppInfo.m_DocDir = work + L"Documents\\";
  DemoMachine machine = BenchTerminals(work, work + L"C\\", kCount);
  CInstallSet set;
  set.DiscoverEAs(kRoleReceiver);
  set.ChooseHelperDll();

  double start = Seconds();
  int succeeded = 0;
  CDataFolderScope scope;  // as the button holds it for its batch
  for (const auto& t : machine.terminals) {
    CInstallContext context;
    context.m_LibrariesMask = L"*.dll";
    CInstallBatch batch;
    succeeded += StartsWith(RoleWorker(set, context, batch, kRoleReceiver, t.installDir), L"SUCC") ? 1 : 0;
  }
  double install = Seconds() - start;

  // The same files, copied plainly into both trees of every terminal.
  StringList files;
  std::wstring source = set.SourceFolder(kRoleReceiver);
  // Exactly what the install copies into an MT4 terminal's tree (a bare file name
  // would be taken for a folder: every entry carries a wildcard).
  for (const wchar_t* folder : {L"experts\\*.ex4", L"libraries\\dravo4*.dll", L"indicators\\*.ex4", L"templates\\*.tpl"}) {
    StringList some;
    g_file.ListFiles(source + folder, some, false);
    files.insert(files.end(), some.begin(), some.end());
  }
  start = Seconds();
  int copies = 0;
  for (const auto& t : machine.terminals)
    for (const std::wstring& tree : {t.dataDir + L"plain\\", t.installDir + L"plain\\"}) {
      CreateDirectoryW(tree.c_str(), nullptr);
      for (const auto& file : files) copies += CopyFileW(file.c_str(), (tree + g_file.GetFileName(file)).c_str(), FALSE) ? 1 : 0;
    }
  double plain = Seconds() - start;

  printf("receiver install into %d terminals: %.3f s (%d succeeded)\n", kCount, install, succeeded);
  printf("plain copies of the same files:      %.3f s (%d files)\n", plain, copies);
  g_file.RemoveFolderTree(work);
  return 0;
}
