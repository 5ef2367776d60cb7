// A repeat install of the copier's files into 50 terminals that already hold
// them (every file skipped by its size and time), beside an attribute walk of the
// same files and beside hashing the same bytes. Medians of several rounds.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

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
  CSourceCache sourceSet;  // looked at once per batch, as the buttons do
  for (const auto& t : machine.terminals) {
    CInstallContext context;
    context.m_Source = &sourceSet;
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

  // The attributes of every source file and of its copy in each terminal.
  std::vector<std::pair<std::wstring, std::wstring>> places;
  const wchar_t* const kFolders[][3] = {{L"experts", L"MQL4\\Experts\\", nullptr},
                                        {L"libraries", L"MQL4\\Libraries\\", L"dravo*.dll"},
                                        {L"indicators", L"MQL4\\Indicators\\", L"*"}};
  for (const auto& folder : kFolders) {
    StringList some;
    g_file.ListFiles(source + folder[0], some, false, folder[2] ? folder[2] : masks);
    for (const auto& file : some)
      if (!SkipForKind(4, file)) places.push_back({file, folder[1] + g_file.GetFileName(file)});
  }
  auto walk = [&] {
    int walked = 0;
    for (const auto& t : machine.terminals)
      for (const auto& place : places) {
        WIN32_FILE_ATTRIBUTE_DATA a, b;
        walked += GetFileAttributesExW(place.first.c_str(), GetFileExInfoStandard, &a) &&
                          GetFileAttributesExW((t.dataDir + place.second).c_str(), GetFileExInfoStandard, &b)
                      ? 1
                      : 0;
      }
    return walked;
  };
  // The part of a repeat install that does not grow with the terminals: the
  // installation set's three folders listed once for the batch.
  auto listSet = [&] {
    StringList some;
    g_file.ListFiles(source + L"experts\\", some, false, masks);
    g_file.ListFiles(source + L"libraries\\", some, false, L"dravo*.dll");
    g_file.ListFiles(source + L"indicators\\", some, false, L"*");
  };

  int repeat = 0, walked = 0;
  std::vector<double> repeats, walks, lists, ratios, perTerminalRatios;
  for (int round = 0; round < kRounds; ++round) {
    start = Seconds();
    repeat = InstallAll(machine, source, masks);
    repeats.push_back(Seconds() - start);
    start = Seconds();
    walked = walk();
    walks.push_back(Seconds() - start);
    start = Seconds();
    listSet();
    lists.push_back(Seconds() - start);
    ratios.push_back(repeats.back() / walks.back());
    perTerminalRatios.push_back((repeats.back() - lists.back()) / walks.back());
  }
  double repeatTime = Median(repeats), walkTime = Median(walks), listTime = Median(lists);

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
  printf("attribute walk of the same files: %.3f s (%d pairs), ratio %.2f\n", walkTime, walked, Median(ratios));
  printf("  of the repeat, listing the set once per batch: %.3f s; the rest to the walk: ratio %.2f\n", listTime,
         Median(perTerminalRatios));
  printf("hashing the same bytes:           %.3f s (%.1f MB)\n", hashTime, bytes / (1 << 20));
  g_file.RemoveFolderTree(work);
  return 0;
}
