// Reading the copier's health of 200 terminals at start-up (each terminal's journal
// and experts' journal, today's and the day before's, the install days ago) beside
// a plain read of the same journal files' bytes.
#include <windows.h>
#include <psapi.h>
#include <cstdio>
#include <vector>

#include "BenchCommon.h"

#include "DemoMachine.h"
#include "terminal/Config.h"
#include "terminal/DataFolders.h"
#include "terminal/InstallTimes.h"
#include "terminal/JournalHealth.h"
#include "util/DateTime.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

// A day's journal as a busy terminal writes it (UTF-16 with its mark): logins and
// connections in the terminal's; in the experts', the copier's prints, each naming
// it, after the line where it loaded on the first day.
std::string Journal(bool experts, bool firstDay) {
  std::wstring text;
  if (experts && firstDay) text += L"0\t07:59:00.000\tExpert TavrelSignalReceiver EURUSD,H1: loaded successfully\r\n";
  for (int i = 0; i < 600; ++i) {
    std::wstring time = Format(L"%02d:%02d:%02d.%03d", 8 + i / 60 % 12, i % 60, (i * 7) % 60, i % 1000);
    text += L"0\t" + time +
            (experts ? Format(L"\tTavrelSignalReceiver EURUSD,H1: copied #%d buy 0.10 EURUSD from 51234567\r\n", 1000 + i)
                     : L"\t'51234567': login datacenter on Alpha-Demo through Access Point EU #2 (ping: 31.22 ms)\r\n");
  }
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) bytes += static_cast<char>(c & 0xFF), bytes += static_cast<char>(c >> 8);
  return bytes;
}

// Peak memory of this process so far, in MB (private bytes committed, and the working set).
void PeakMemory(double& committed, double& working) {
  PROCESS_MEMORY_COUNTERS counters = {sizeof(counters)};
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  committed = counters.PeakPagefileUsage / 1048576.0;
  working = counters.PeakWorkingSetSize / 1048576.0;
}

// A terminal whose two journals of today are flooded to 64 MB with lines that
// concern the copier but decide nothing: the health read beside a plain read of
// the bytes, and the memory it took (measured first, while this process is small).
void FloodedJournals(const std::wstring& work) {
  DemoMachine machine = BenchTerminals(work, work + L"F\\", 1);
  const DemoTerminal& t = machine.terminals[0];
  g_config.SetPath(work + L"data\\tcinst.cfg");
  std::wstring today = JournalTimeNow().substr(0, 8);
  g_file.WriteBinaryFile(work + L"data\\installs.txt", ToBytes(L"20000101 00:00:00.000\t" + t.installDir + L"\n", CP_UTF8));
  std::string line = "0\t08:00:00.000\tTavrelSignalReceiver EURUSD,H1: automated trading is disabled, dravo4.dll not allowed\r\n";
  std::string flood = "0\t07:59:00.000\tExpert TavrelSignalReceiver EURUSD,H1: loaded successfully\r\n";
  while (flood.size() < (64u << 20)) flood += line;
  std::vector<std::wstring> files;
  for (const std::wstring& folder : {t.dataDir + L"logs\\", t.dataDir + L"MQL4\\Logs\\"}) {
    g_file.CreateFolder(folder);
    g_file.WriteBinaryFile(folder + today + L".log", flood);
    files.push_back(folder + today + L".log");
  }
  std::string().swap(flood);
  double before = 0, working = 0;
  PeakMemory(before, working);
  std::vector<double> health, plain, ratios;
  HealthState state = kHealthNotChecked;
  for (int round = 0; round < kRounds; ++round) {
    double start = Seconds();
    state = HealthOfTerminal(t.installDir, L"TavrelSignalReceiver", L"dravo4.dll").m_State;
    health.push_back(Seconds() - start);
    start = Seconds();
    size_t bytes = 0;
    for (const auto& path : files) {
      CScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
      std::string chunk(1u << 20, '\0');
      DWORD got = 0;
      while (ReadFile(file.Get(), &chunk[0], static_cast<DWORD>(chunk.size()), &got, nullptr) && got) bytes += got;
    }
    plain.push_back(Seconds() - start);
    ratios.push_back(health.back() / plain.back());
  }
  double committed = 0;
  PeakMemory(committed, working);
  printf("health of 2 flooded 64 MB journals:   %.3f s (%ls)\n", Median(health), HealthCode(state));
  printf("plain read of their bytes:            %.3f s\n", Median(plain));
  printf("ratio (median of %d rounds):          %.2f\n", kRounds, Median(ratios));
  printf("peak memory: %.0f MB committed before, %.0f MB after (working set %.0f MB)\n", before, committed, working);
  g_file.RemoveFolderTree(work + L"F\\");
  g_file.RemoveFolderTree(work + L"AppData\\");
}

}  // namespace

int wmain() {
  const int kCount = 200;
  std::wstring work = FreshWorkFolder(L"pelorin-bench-health");
  FloodedJournals(work);
  DemoMachine machine = BenchTerminals(work, work + L"C\\", kCount);
  g_config.SetPath(work + L"data\\tcinst.cfg");
  std::wstring today = JournalTimeNow().substr(0, 8);
  std::wstring yesterday = DayBefore(today);
  std::wstring installs;
  std::vector<std::wstring> files;
  for (const auto& t : machine.terminals) {
    // Installed some days ago: every line of both days counts.
    installs += L"20000101 00:00:00.000\t" + t.installDir + L"\n";
    for (const std::wstring& folder : {t.dataDir + L"logs\\", t.dataDir + L"MQL4\\Logs\\"}) {
      g_file.CreateFolder(folder);
      bool experts = folder.find(L"MQL4") != std::wstring::npos;
      for (const std::wstring& day : {yesterday, today}) {
        g_file.WriteBinaryFile(folder + day + L".log", Journal(experts, day == yesterday));
        files.push_back(folder + day + L".log");
      }
    }
  }
  g_file.WriteBinaryFile(work + L"data\\installs.txt", ToBytes(installs, CP_UTF8));

  std::vector<double> health, plain, ratios;
  size_t bytes = 0;
  int running = 0;
  for (int round = 0; round < kRounds; ++round) {
    double start = Seconds();
    running = 0;
    {
      CDataFolderScope scope;
      for (const auto& t : machine.terminals)
        running += HealthOfTerminal(t.installDir, L"TavrelSignalReceiver", L"dravo4.dll").m_State == kHealthRunning;
    }
    health.push_back(Seconds() - start);
    start = Seconds();
    bytes = 0;
    for (const auto& path : files) {
      std::string content;
      g_file.ReadBinaryFile(path, content);
      bytes += content.size();
    }
    plain.push_back(Seconds() - start);
    ratios.push_back(health.back() / plain.back());
  }
  printf("health of %d terminals:               %.3f s (%d running)\n", kCount, Median(health), running);
  printf("plain read of their %zu journals:     %.3f s (%zu bytes)\n", files.size(), Median(plain), bytes);
  printf("ratio (median of %d rounds):          %.2f\n", kRounds, Median(ratios));
  g_file.RemoveFolderTree(work);
  return 0;
}
