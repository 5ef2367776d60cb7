/*
 * Lays out fake MetaTrader-style terminals on disk from TerminalPlan records. BuildTerminal is the
 * single path for each one: it copies a fake executable into the installation folder and then
 * builds one of three layouts. The old layout keeps its trees in the installation folder; the
 * portable layout keeps an MQL4 tree and journals there; otherwise the files go in a data folder
 * under appData, named by DataFolderId and tied back by origin.txt. BuildDemoMachine,
 * BuildManyTerminals and BuildHiddenTerminal feed it plans, fill DemoTerminal records and return
 * false if any step failed, without stopping at the first failure.
 */
#include "DemoMachine.h"

#include <windows.h>

#include "util/Checksum.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// Kind 5 selects terminal64.exe, MQL5 folders and UTF-16 journals, and any other kind takes the
// MT4 forms. When both flags are set, oldLayout is checked first and wins. An empty account means
// no journal is written.
struct TerminalPlan {
  const wchar_t* relative;  // below the root
  int kind;
  bool portable;
  bool oldLayout;
  const wchar_t* account;
  const wchar_t* server;
};

// The standard set. Accounts are the ones the journals and titles show.
const TerminalPlan kStandardSet[] = {
    {L"MetaTrader 4", 4, false, false, L"51234567", L"Alpha-Demo"},
    {L"Brokers\\Alpha MT5", 5, false, false, L"7012345", L"AlphaMarkets-Server"},
    {L"Program Files\\Beta MetaTrader 4 Terminal", 4, false, false, L"2090011", L"Beta-Live3"},
    {L"Program Files\\Beta MetaTrader 5", 5, false, false, L"88001234", L"Beta-Trade"},
    {L"交易软件\\MT4 跟单", 4, false, false, L"60606060", L"Gamma-Real"},
    {L"Portable\\MT4 Portable", 4, true, false, L"3344556", L"Delta-Demo"},
    {L"MT4 Classic", 4, false, true, L"", L""},
    {L"Deep\\Level2\\Level3\\MT4 Deep", 4, false, false, L"9900990", L"Deep-Demo"},
};

// The parent folder is made first, so callers can write into trees that do not exist yet.
bool WriteUtf16(const std::wstring& path, const std::wstring& text) {
  g_file.CreateFolder(g_file.GetParentFolder(path));
  return g_file.WriteTextFile(path, text, true, L"unicode");
}

bool WriteAnsi(const std::wstring& path, const std::wstring& text) {
  g_file.CreateFolder(g_file.GetParentFolder(path));
  return g_file.WriteTextFile(path, text, true, L"");
}

// For kind 5 the period in minutes is split into a type and a size: 60 gives period_type=0 and
// period_size=1, 240 gives 0 and 4, and 1440 gives 1 and 1. Other kinds keep the minutes in
// period=.
std::wstring ChartText(const std::wstring& symbol, int period, int kind, long long id) {
  std::wstring periodLines = kind == 5 ? Format(L"period_type=%d\r\nperiod_size=%d\r\n", period >= 1440 ? 1 : 0,
                                                period >= 1440 ? period / 1440 : period / 60)
                                       : Format(L"period=%d\r\n", period);
  return Format(
      L"<chart>\r\nid=%lld\r\nsymbol=%ls\r\n%lsleftpos=9229\r\ndigits=5\r\nscale=8\r\ngraph=1\r\nfore=0\r\n"
      L"grid=1\r\nvolume=0\r\nscroll=1\r\nshift=0\r\nohlc=1\r\nbarup_color=65280\r\nbardown_color=65280\r\n"
      L"\r\n<window>\r\nheight=100\r\n<indicator>\r\nname=main\r\n</indicator>\r\n<indicator>\r\n"
      L"name=Moving Average\r\nperiod=14\r\nshift=0\r\n</indicator>\r\n</window>\r\n</chart>\r\n",
      id, symbol.c_str(), periodLines.c_str());
}

// The chart profile "Default" with two charts and their window order.
bool WriteProfiles(const std::wstring& base, int kind) {
  // MT5 keeps chart profiles under MQL5\profiles\Charts, and the other kinds keep them under
  // profiles.
  std::wstring profiles = base + (kind == 5 ? L"MQL5\\profiles\\Charts\\" : L"profiles\\");
  bool ok = WriteAnsi(profiles + L"lastprofile.ini", L"Default");
  // Each write is placed before "&& ok", so it still runs after an earlier failure.
  ok = WriteUtf16(profiles + L"Default\\chart01.chr", ChartText(L"EURUSD", 60, kind, 131482047811234567LL)) && ok;
  ok = WriteUtf16(profiles + L"Default\\chart02.chr", ChartText(L"XAUUSD", 240, kind, 131482047811234568LL)) && ok;
  return WriteUtf16(profiles + L"Default\\order.wnd", L"EURUSD,H1\r\nXAUUSD,H4\r\n") && ok;
}

bool WriteJournal(const std::wstring& logs, int kind, const std::wstring& account, const std::wstring& server) {
  // The plan with no account, the classic one, gets no logs at all, and this still counts as
  // success.
  if (account.empty()) return true;
  std::wstring text = Format(
      L"0\t09:30:01.120\tTerminal\tMetaTrader started\r\n"
      L"0\t09:30:05.456\tNetwork\t'%ls': login datacenter on %ls through Access Server #1 (ping: 23.51 ms)\r\n"
      L"0\t09:30:06.002\tNetwork\t'%ls': previous successful authorization performed from 10.0.0.1\r\n",
      account.c_str(), server.c_str(), account.c_str());
  // The journal that names the account has the later date in its file name, so it sorts after the
  // older one.
  std::wstring older = logs + L"20240430.log", newest = logs + L"20240501.log";
  std::wstring oldText = L"0\t08:00:00.000\tNetwork\t'1000001': login datacenter on Old-Server\r\n";
  // MetaTrader 5 writes its journals in UTF-16, MetaTrader 4 in the ANSI code page.
  if (kind == 5) return WriteUtf16(older, oldText) && WriteUtf16(newest, text);
  return WriteAnsi(older, oldText) && WriteAnsi(newest, text);
}

bool WriteFakeSettings(const DemoTerminal& t) {
  // dataDir stays empty for the portable and old layouts, so the logs path falls back to the
  // installation folder.
  std::wstring logs = (t.dataDir.empty() ? t.installDir : t.dataDir) + L"logs";
  return WriteUtf16(t.installDir + L"fake-terminal.ini",
                   Format(L"[terminal]\r\nkind=%d\r\naccount=%ls\r\nserver=%ls\r\nlogs=%ls\r\n", t.kind,
                          t.account.c_str(), t.server.c_str(), logs.c_str()));
}

bool BuildTerminal(const std::wstring& root, const std::wstring& appData, const DemoSources& sources,
                   const TerminalPlan& plan, DemoTerminal& t) {
  t.installDir = WithSlash(root + plan.relative);
  t.kind = plan.kind;
  t.portable = plan.portable;
  t.oldLayout = plan.oldLayout;
  t.account = plan.account;
  t.server = plan.server;
  // Depth counts the segments of the relative path: "Deep\Level2\Level3\MT4 Deep" gives 4, and
  // "MetaTrader 4" gives 1.
  t.depth = static_cast<int>(Split(plan.relative, L'\\').size());
  t.exePath = t.installDir + (plan.kind == 5 ? L"terminal64.exe" : L"terminal.exe");
  std::wstring fake = WithSlash(sources.fakeFolder) + (plan.kind == 5 ? L"fake-terminal5.exe" : L"fake-terminal4.exe");
  // Only kCopyDone counts as a successful copy.
  bool ok = g_file.CopyFileTo(fake, t.exePath, true) == kCopyDone;
  ok = g_file.CreateFolder(t.installDir + L"config") && ok;
  ok = g_file.CreateFolder(t.installDir + L"history") && ok;
  ok = g_file.CreateFolder(t.installDir + L"Sounds") && ok;

  if (plan.oldLayout) {
    // Before data folders existed: experts and profiles lie in the installation folder.
    ok = g_file.CreateFolder(t.installDir + L"experts\\indicators") && ok;
    ok = g_file.CreateFolder(t.installDir + L"experts\\libraries") && ok;
    ok = WriteProfiles(t.installDir, 4) && ok;
  } else if (plan.portable) {
    ok = WriteAnsi(t.installDir + L"config\\terminal.ini", L"[Common]\r\nPortable=1\r\n") && ok;
    ok = g_file.CreateFolder(t.installDir + L"MQL4\\Experts") && ok;
    ok = WriteProfiles(t.installDir, 4) && ok;
    ok = WriteJournal(t.installDir + L"logs\\", 4, t.account, t.server) && ok;
  } else {
    // The data folder name comes from the installation path alone, so the same path always maps to
    // the same folder.
    t.dataDir = WithSlash(appData) + L"MetaQuotes\\Terminal\\" + DataFolderId(t.installDir) + L"\\";
    const wchar_t* mql = plan.kind == 5 ? L"MQL5\\" : L"MQL4\\";
    ok = WriteOrigin(t.dataDir, t.installDir) && ok;
    ok = WriteAnsi(t.dataDir + L"config\\terminal.ini", L"[Common]\r\nLogin=" + t.account + L"\r\n") && ok;
    for (const wchar_t* sub : {L"Experts", L"Indicators", L"Libraries", L"Files"})
      ok = g_file.CreateFolder(t.dataDir + mql + sub) && ok;
    ok = g_file.CreateFolder(t.dataDir + L"templates") && ok;
    ok = WriteProfiles(t.dataDir, plan.kind) && ok;
    ok = WriteJournal(t.dataDir + L"logs\\", plan.kind, t.account, t.server) && ok;
    // The installation folder has an MQL tree of its own too (used when it runs portable),
    // and an MT4 keeps the profiles and templates folders its installer laid out.
    for (const wchar_t* sub : {L"Experts", L"Indicators", L"Libraries"})
      ok = g_file.CreateFolder(t.installDir + mql + sub) && ok;
    if (plan.kind == 4) {
      ok = g_file.CreateFolder(t.installDir + L"profiles") && ok;
      ok = g_file.CreateFolder(t.installDir + L"templates") && ok;
    }
  }
  return WriteFakeSettings(t) && ok;
}

}  // namespace

std::wstring DataFolderId(const std::wstring& installDir) {
  // The trailing backslash is stripped and the text is uppercased before hashing, so "c:\x\" and
  // "C:\X" give the same id. The hash runs over the UTF-16 bytes, and the digest text is then
  // uppercased as well.
  std::wstring folder = TrimRightChars(installDir, L"\\");
  CharUpperBuffW(&folder[0], static_cast<DWORD>(folder.size()));
  std::wstring id = g_checksum.GetDataMD5(folder.data(), folder.size() * sizeof(wchar_t));
  CharUpperBuffW(&id[0], static_cast<DWORD>(id.size()));
  return id;
}

bool WriteOrigin(const std::wstring& dataDir, const std::wstring& installDir) {
  // origin.txt holds the installation path without its trailing backslash, followed by CRLF.
  return WriteUtf16(dataDir + L"origin.txt", TrimRightChars(installDir, L"\\") + L"\r\n");
}

bool BuildDemoMachine(const std::wstring& root, const std::wstring& appData, const DemoSources& sources,
                      DemoMachine& machine) {
  bool ok = true;
  for (const auto& plan : kStandardSet) {
    DemoTerminal t;
    ok = BuildTerminal(WithSlash(root), appData, sources, plan, t) && ok;
    // The record is kept even when its build failed, so the terminals list always holds one entry
    // per plan.
    machine.terminals.push_back(t);
  }
  // This data folder's origin names an installation folder that is never built, which leaves it
  // orphaned.
  std::wstring gone = WithSlash(root) + L"Removed\\MetaTrader 4";
  machine.orphanDataDir = WithSlash(appData) + L"MetaQuotes\\Terminal\\" + DataFolderId(gone) + L"\\";
  ok = WriteOrigin(machine.orphanDataDir, gone) && ok;
  ok = g_file.CreateFolder(machine.orphanDataDir + L"MQL4\\Experts") && ok;
  return ok;
}

bool BuildHiddenTerminal(const std::wstring& root, const std::wstring& appData, const DemoSources& sources,
                         DemoTerminal& terminal) {
  TerminalPlan plan = {L"Deep\\Level2\\Level3\\MT4 Hidden", 4, true, false, L"4400440", L"Hidden-Demo"};
  return BuildTerminal(WithSlash(root), appData, sources, plan, terminal);
}

bool BuildManyTerminals(const std::wstring& root, const std::wstring& appData, const DemoSources& sources,
                        int count, DemoMachine& machine) {
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    // For i=7 this gives "Many\MT4 007" and account 70000007. The plan only points into these
    // strings, so it is valid just within this iteration; BuildTerminal copies the values into t
    // before they go.
    std::wstring relative = Format(L"Many\\MT4 %03d", i), account = Format(L"%d", 70000000 + i);
    TerminalPlan plan = {relative.c_str(), 4, false, false, account.c_str(), L"Many-Demo"};
    DemoTerminal t;
    ok = BuildTerminal(WithSlash(root), appData, sources, plan, t) && ok;
    machine.terminals.push_back(t);
  }
  return ok;
}
