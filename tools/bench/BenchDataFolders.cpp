// Resolving the data folders of 200 terminals in one list operation, beside a
// plain read of their 200 "origin.txt" files and beside resolving them one by
// one without an operation scope (200 x 200 reads).
#include <windows.h>
#include <cstdio>

#include "BenchCommon.h"

#include "DemoMachine.h"
#include "app/AppInfo.h"
#include "terminal/DataFolders.h"
#include "util/FileCtrl.h"

int wmain() {
  const int kCount = 200;
  std::wstring root = FreshWorkFolder(L"pelorin-bench-data");
  DemoMachine machine = BenchTerminals(root, root + L"C\\", kCount);

  double start = Seconds();
  int found = 0;
  {
    CDataFolderScope scope;
    for (const auto& t : machine.terminals) found += !FindDataFolder(t.installDir).empty();
  }
  double scoped = Seconds() - start;

  start = Seconds();
  size_t chars = 0;
  for (const auto& t : machine.terminals) chars += g_file.ReadTextFile(t.dataDir + L"origin.txt").size();
  double plain = Seconds() - start;

  start = Seconds();
  int foundUnscoped = 0;
  for (const auto& t : machine.terminals) foundUnscoped += !FindDataFolder(t.installDir).empty();
  double unscoped = Seconds() - start;

  printf("resolve %d data folders in one operation: %.3f s (%d found)\n", kCount, scoped, found);
  printf("plain read of the %d origin.txt files:     %.3f s (%zu characters)\n", kCount, plain, chars);
  printf("resolve one by one without a scope:        %.3f s (%d found)\n", unscoped, foundUnscoped);
  g_file.RemoveFolderTree(root);
  return 0;
}
