// Reading the copier's health of 200 terminals at start-up (each terminal's journal
// and experts' journal, today's and the day before's, the install days ago) beside
// a plain read of the same journal files' bytes.
#include <windows.h>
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

}  // namespace

int wmain() {
  const int kCount = 200;
  std::wstring work = FreshWorkFolder(L"pelorin-bench-health");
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
