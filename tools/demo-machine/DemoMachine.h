// Lays out a realistic machine full of MetaTrader terminals for tests, benchmarks
// and the demo: installation folders made of stand-in terminals, their data
// folders with "origin.txt", settings, chart profiles and journals.
#pragma once
#include <string>
#include <vector>

struct DemoTerminal {
  std::wstring installDir;  // with trailing backslash
  std::wstring exePath;
  std::wstring dataDir;     // with trailing backslash; empty for portable and old-layout terminals
  int kind = 4;
  bool portable = false;
  bool oldLayout = false;
  int depth = 1;            // folder levels below the drive root
  std::wstring account;     // logged in according to the journal
  std::wstring server;
};

struct DemoMachine {
  std::vector<DemoTerminal> terminals;
  std::wstring orphanDataDir;  // a data folder whose installation is gone
};

// Where the stand-in programs (fake-terminal4.exe, fake-terminal5.exe) are.
struct DemoSources {
  std::wstring fakeFolder;
};

// The standard set below `root` (which stands for a drive root, such as "C:\"),
// with data folders under `appData` + "MetaQuotes\Terminal\": MT4 and MT5 one and
// two levels deep and under "Program Files", a portable MT4, an old-layout MT4,
// one MT4 four levels deep (found through its data folder), and an orphan data folder. False when a file could not be written.
bool BuildDemoMachine(const std::wstring& root, const std::wstring& appData, const DemoSources& sources,
                      DemoMachine& machine);

// A portable MT4 terminal four levels deep (root + "Deep\Level2\Level3\MT4 Hidden"):
// no data folder names it, so only the shell, a running process or the user's
// pick finds it.
bool BuildHiddenTerminal(const std::wstring& root, const std::wstring& appData, const DemoSources& sources,
                         DemoTerminal& terminal);

// `count` MT4 terminals with data folders below root + "Many\", for speed tests.
bool BuildManyTerminals(const std::wstring& root, const std::wstring& appData, const DemoSources& sources,
                        int count, DemoMachine& machine);

// The name a terminal gives its data folder: 32 upper-case hex characters from its installation folder.
std::wstring DataFolderId(const std::wstring& installDir);
// "origin.txt" as the terminal writes it: UTF-16LE with mark, the folder, CR LF.
bool WriteOrigin(const std::wstring& dataDir, const std::wstring& installDir);
