// Duplicating a well-used terminal (charts, experts, indicators, sounds, and a large
// history and logs that a duplicate does not carry) beside plain copies of exactly
// the files the duplicate holds, and beside a copy of the whole terminal folder.
// Medians of several rounds.
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchCommon.h"

#include "DemoMachine.h"
#include "terminal/DataFolders.h"
#include "terminal/TerminalDuplicate.h"
#include "ui/ListCommands.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// `count` files of `kilobytes` each in `folder`.
double Fill(const std::wstring& folder, const wchar_t* pattern, int count, int kilobytes) {
  // Creates the folder first, then writes `count` files numbered by `i` through `pattern`, each
  // filled with `kilobytes` KB of 'x'. The result is in MB, so 40 charts of 24 KB give 40 * 24 /
  // 1024 = 0.94.
  g_file.CreateFolder(folder);
  std::string bytes(static_cast<size_t>(kilobytes) * 1024, 'x');
  for (int i = 0; i < count; ++i) {
    std::wstring path = WithSlash(folder) + Format(pattern, i);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  return static_cast<double>(count) * kilobytes / 1024;
}

// Plain copies of the files below `copy` from where they lie in `source`, into `to`.
double PlainCopies(const std::wstring& source, const std::wstring& copy, const StringList& files, const std::wstring& to) {
  double bytes = 0;
  for (const auto& file : files) {
    // Each listed path must begin with `copy`. The remainder keeps its own leading separator,
    // because neither `source` nor `to` ends in one.
    std::wstring relative = file.substr(copy.size());
    std::wstring target = to + relative;
    g_file.CreateFolder(g_file.GetParentFolder(target));
    CopyFileW((source + relative).c_str(), target.c_str(), FALSE);
    // The size is taken from the copied target, and it sums to the MB figure printed for the copy.
    bytes += g_file.GetFileSize(target);
  }
  return bytes;
}

}  // namespace

int wmain() {
  std::wstring work = FreshWorkFolder(L"pelorin-bench-duplicate");
  DemoMachine machine = BenchTerminals(work, work + L"C\\", 1);
  const DemoTerminal& t = machine.terminals[0];
  // The trailing backslash is trimmed so that each Fill path can append its own "\\" part.
  std::wstring source = TrimRightChars(t.installDir, L"\\");
  double carried = 0, left = 0;
  // The carried files add up to about 37 MB; the one 12 MB editor and 60 experts of 120 KB (7.03
  // MB) weigh most.
  carried += Fill(source + L"\\profiles\\Default", L"chart%02d.chr", 40, 24);
  carried += Fill(source + L"\\templates", L"template%02d.tpl", 20, 16);
  carried += Fill(source + L"\\MQL4\\Experts", L"expert%02d.ex4", 60, 120);
  carried += Fill(source + L"\\MQL4\\Indicators", L"indicator%03d.ex4", 150, 40);
  carried += Fill(source + L"\\MQL4\\Libraries", L"library%02d.dll", 10, 300);
  carried += Fill(source + L"\\Sounds", L"sound%02d.wav", 25, 60);
  carried += Fill(source, L"metaeditor%d.exe", 1, 12 * 1024);
  // The left-behind files are about 141 MB: 120 MB of history, 15 MB of logs and 6.25 MB of files.
  left += Fill(source + L"\\history\\Broker-Demo", L"EURUSD%03d.hst", 120, 1024);
  left += Fill(source + L"\\logs", L"2024%04d.log", 30, 512);
  left += Fill(source + L"\\MQL4\\Files", L"data%03d.csv", 100, 64);

  std::vector<double> duplicates, plains, wholes, ratios;
  double plainBytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::wstring copy = DuplicateFolderName(source);
    std::wstring plain = work + L"plain", whole = work + L"whole";
    // The scope lives for one round and is released before the next one starts.
    CDataFolderScope scope;  // as the Copy button holds one
    double start = Seconds();
    CJobOutcome outcome = CopyTerminalFiles(source, copy);
    duplicates.push_back(Seconds() - start);
    // On failure the program returns 1 at once, leaving the work folder in place.
    if (!outcome.m_bDone) {
      std::printf("duplication failed: %ls\n", DuplicateFailureText(outcome).c_str());
      return 1;
    }

    // Listing the duplicate gives exactly the files it holds, so the plain copies take the same
    // set from `source`.
    StringList files;
    g_file.ListFiles(copy, files, true);
    start = Seconds();
    plainBytes = PlainCopies(source, copy, files, plain);
    plains.push_back(Seconds() - start);

    start = Seconds();
    g_file.CopyFolderTo(source, whole, true);
    wholes.push_back(Seconds() - start);
    // The ratio is taken within each round, so disk drift weighs on both figures alike. The
    // whole-folder copy stays out of the ratio.
    ratios.push_back(duplicates.back() / plains.back());

    // All three copies are removed so that every round starts from the same disk state.
    for (const std::wstring& folder : {copy, plain, whole}) g_file.RemoveFolderTree(folder);
  }
  std::printf("terminal: %.0f MB carried by a duplicate, %.0f MB of history, logs and files left behind\n", carried,
              left);
  std::printf("duplicate:                %7.3f s (%.0f MB in the copy)\n", Median(duplicates), plainBytes / 1048576);
  std::printf("plain copies, same files: %7.3f s\n", Median(plains));
  std::printf("whole terminal folder:    %7.3f s\n", Median(wholes));
  std::printf("duplicate / plain copies: %7.2f (median of %d rounds)\n", Median(ratios), kRounds);
  g_file.RemoveFolderTree(work);
  return 0;
}
