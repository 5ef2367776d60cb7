// Listing and hashing speed: ListFiles over 20,000 files with several masks
// beside a plain directory walk, and MD5 beside a plain read of the same file.
#include <windows.h>
#include <algorithm>
#include <cstdio>

#include "BenchCommon.h"
#include <string>

#include "util/Checksum.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

// Writes `folders` * `filesPerFolder` empty files, 200 * 100 = 20,000 here. The extension cycles
// on i % 5, so each extension gets 20 files per folder.
void MakeTree(const std::wstring& root, int folders, int filesPerFolder) {
  const wchar_t* exts[] = {L"ex4", L"ex5", L"dll", L"txt", L"set"};
  for (int f = 0; f < folders; ++f) {
    std::wstring folder = Format(L"%lsMT%03d\\MQL4\\Experts\\", root.c_str(), f);
    g_file.CreateFolder(folder);
    for (int i = 0; i < filesPerFolder; ++i) {
      std::wstring path = Format(L"%lsfile%03d.%ls", folder.c_str(), i, exts[i % 5]);
      // The handle closes at the end of each iteration; nothing is written, so every file is
      // empty.
      CScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
  }
}

// Counts every non-folder entry below `folder` by recursion and skips "." and "..". A folder that
// cannot be opened counts 0.
size_t PlainWalk(const std::wstring& folder) {
  size_t count = 0;
  WIN32_FIND_DATAW data;
  CScopedFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find.IsValid()) return 0;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) count += PlainWalk(folder + L"\\" + name);
    else ++count;
  } while (FindNextFileW(find.Get(), &data));
  return count;
}

// Reads in 1 MB chunks until ReadFile fails or returns no bytes, and returns the bytes read.
double PlainRead(const std::wstring& path) {
  CScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  std::string buffer(1 << 20, '\0');
  DWORD got = 0;
  double total = 0;
  while (ReadFile(file.Get(), &buffer[0], static_cast<DWORD>(buffer.size()), &got, nullptr) && got) total += got;
  return total;
}

}  // namespace

int wmain() {
  std::wstring root = FreshWorkFolder(L"pelorin-bench");
  MakeTree(root, 200, 100);

  // The listings and the walk taken in turns, round by round: four masks of which
  // one matches every name, and four that each match a part.
  const wchar_t* const kMaskSets[] = {L"*.ex4;*.ex5,*.dll;*.*", L"*.ex4;*.ex5,*.dll;*.set"};
  // Each set keeps the listing of the last round, and its size is printed.
  StringList files[2];
  size_t walked = 0;
  std::vector<double> lists[2], walks, ratios[2];
  double start;
  for (int round = 0; round < kRounds; ++round) {
    for (int set = 0; set < 2; ++set) {
      start = Seconds();
      g_file.ListFiles(root, files[set], true, kMaskSets[set]);
      lists[set].push_back(Seconds() - start);
    }
    start = Seconds();
    // The root is trimmed because PlainWalk appends "\\*" itself.
    walked = PlainWalk(TrimRightChars(root, L"\\"));
    walks.push_back(Seconds() - start);
    for (int set = 0; set < 2; ++set) ratios[set].push_back(lists[set].back() / walks.back());
  }
  double walkTime = Median(walks);
  // The rate is files per second, so 20,000 files in 0.5 s print 40,000.
  printf("plain directory walk:          %zu files in %.3f s = %.0f files/s\n", walked, walkTime, walked / walkTime);
  for (int set = 0; set < 2; ++set)
    printf("ListFiles \"%ls\": %zu files in %.3f s, ratio %.2f\n", kMaskSets[set], files[set].size(),
           Median(lists[set]), Median(ratios[set]));

  std::wstring big = root + L"big.bin";
  {
    std::string block(1 << 20, 'x');
    // Writing i * 31 makes the bytes vary rather than repeat one value; 64 such 1 MB blocks make
    // the 64 MB file.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
    CScopedFile file(CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD put = 0;
    for (int i = 0; i < 64; ++i) WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
  }
  start = Seconds();
  std::wstring digest = g_checksum.GetFileMD5(big);
  double hashTime = Seconds() - start;
  start = Seconds();
  double bytes = PlainRead(big);
  double readTime = Seconds() - start;
  // The rate uses 64 because the file is 64 MB; the plain read divides the bytes it actually read.
  printf("MD5 of a 64 MB file:           %.1f MB/s (%ls)\n", 64 / hashTime, digest.c_str());
  printf("plain read of the same file:   %.1f MB/s (%.0f bytes)\n", bytes / (1 << 20) / readTime, bytes);
  g_file.RemoveFolderTree(root);
  return 0;
}
