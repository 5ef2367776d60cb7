// A repeat install of the copier's files into 50 terminals that already hold
// them (every file skipped by its MD5 digest), beside hashing the same bytes.
#include <windows.h>
#include <cstdio>

#include "BenchCommon.h"

#include "DemoMachine.h"
#include "app/AppInfo.h"
#include "install/CopyFolder.h"
#include "install/InstallSet.h"
#include "util/Checksum.h"
#include "util/FileCtrl.h"

namespace {
int InstallAll(const DemoMachine& machine, const std::wstring& source, const std::wstring& masks) {
  int handled = 0;
  for (const auto& t : machine.terminals) {
    CInstallContext context;
    context.m_ExpertsMask = masks;
    context.m_LibrariesMask = L"dravo*.dll";
    for (const wchar_t* folder : {L"experts", L"libraries", L"indicators"})
      handled += CopyFolder(context, source, t.dataDir + L"MQL4\\", folder);
  }
  return handled;
}
}  // namespace

int wmain() {
  const int kCount = 50;
  std::wstring work = FreshWorkFolder(L"pelorin-bench-install");
  DemoMachine machine = BenchTerminals(work, work + L"C\\", kCount);
  CInstallSet set;
  std::wstring source = set.SourceFolder(kRoleReceiver);
  std::wstring masks = set.EaMasks(kRoleReceiver);

  double start = Seconds();
  int first = InstallAll(machine, source, masks);
  double firstTime = Seconds() - start;
  start = Seconds();
  int repeat = InstallAll(machine, source, masks);
  double repeatTime = Seconds() - start;

  // The same bytes hashed: every source file and its copy, once per terminal.
  StringList files;
  for (const wchar_t* folder : {L"experts", L"libraries", L"indicators"}) {
    StringList some;
    g_file.ListFiles(source + folder, some, false);
    files.insert(files.end(), some.begin(), some.end());
  }
  double bytes = 0;
  start = Seconds();
  for (int i = 0; i < kCount; ++i)
    for (const auto& file : files) {
      g_checksum.GetFileMD5(file);
      g_checksum.GetFileMD5(file);
      bytes += 2 * g_file.GetFileSize(file);
    }
  double hashTime = Seconds() - start;

  printf("first install into %d terminals:  %.3f s (%d files)\n", kCount, firstTime, first);
  printf("repeat install (nothing copied):  %.3f s (%d files)\n", repeatTime, repeat);
  printf("hashing the same bytes:           %.3f s (%.1f MB)\n", hashTime, bytes / (1 << 20));
  g_file.RemoveFolderTree(work);
  return 0;
}
