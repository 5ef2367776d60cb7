// ea-sim: a stand-in for a copier EA running in a terminal. It posts the EA's
// reports to the program's main window (message 2712, the text in a global atom,
// long texts through a "regdat" value), keeps the EA's heartbeat under "\Status"
// and takes the program's messages from "\Data", as docs/ea-protocol.md says.
//
//   ea-sim [--window H] [--terminal FOLDER]... [--key KEY] [--account N] STEP...
//
// Steps, one argument each (quote those with blanks):
//   "at SECONDS"        report time of the following reports: now plus SECONDS (may be negative)
//   "acinfo FIELDS" and the other report steps of ReportOfStep (EaReports.h)
//   "regdat STEP"       the step's report through a "\Data" value, whatever its length
//   "heartbeat [AGE]"   the heartbeat, AGE milliseconds old (default 0)
//   "consume MS"        takes the account's messages for MS milliseconds, printing each
//   "wait MS"           a pause
//   "flood N"           N "acinfo" reports over the terminals given, as fast as the window takes them
//   "drain"             waits until the window has taken every report posted so far
//   "terminal FOLDER"   the terminal of the following reports
//   "print STEP"        prints the step's report instead of posting it
//   "figures FIELDS"    the figures "live" reports (as "acinfo" takes them), nothing posted
//   "live SECONDS"      runs as an EA does for that long: beats, reports the figures of the
//                       last "figures" or "acinfo" step (moving a little) every 2 s, takes its messages
// --time "Y-M-D H:M:S" fixes the report time (for worked examples).
// Without --window the main window is the one the program's instance record names.
// Exit code: 0 done, 1 a report could not be posted or was not taken, 2 a usage error.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "EaReports.h"
#include "app/AppInfo.h"
#include "terminal/MTAssist.h"
#include "ui/MTData.h"
#include "ui/StatusFeed.h"
#include "ui/TerminalListView.h"
#include "util/BraceRecord.h"
#include "util/DateTime.h"
#include "util/RegCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

void Print(const std::wstring& line) {
  std::string bytes = ToBytes(line + L"\n", CP_UTF8);
  fwrite(bytes.data(), 1, bytes.size(), stdout);
  fflush(stdout);
}

// Local time now plus `seconds`, as the EA writes its report times.
std::wstring TimeText(long long seconds) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks = {{now.dwLowDateTime, now.dwHighDateTime}};
  ticks.QuadPart += static_cast<ULONGLONG>(seconds * 10000000LL);
  FILETIME shifted = {ticks.LowPart, ticks.HighPart}, local;
  SYSTEMTIME time;
  FileTimeToLocalFileTime(&shifted, &local);
  FileTimeToSystemTime(&local, &time);
  return DateTimeText(time);
}

class CEaSim {
 public:
  HWND m_Window = nullptr;
  std::vector<std::wstring> m_Keys;
  // The figures with the chart window an EA in that terminal reports: the stand-in
  // terminal's window when one runs there and the figures name none.
  AcinfoFigures WithChart(AcinfoFigures figures) const {
    if (figures.chart != L"0" || m_Folders.empty() || m_Folders.front().empty()) return figures;
    if (HWND terminal = FindTerminalWindow(m_Folders.front())) figures.chart = WindowHandleText(terminal);
    return figures;
  }
  std::vector<std::wstring> m_Folders;  // beside m_Keys: the terminal's folder, empty for a bare key
  std::wstring m_Account;
  long long m_Offset = 0;
  std::wstring m_FixedTime;

  // Runs one step; false when it failed (the reason printed).
  bool Run(const std::wstring& step);
  // Removes the "\Data" values this run wrote for its long reports.
  void Cleanup();

 private:
  bool Post(const std::wstring& text, bool throughRegistry);
  bool Drain(DWORD ms);
  bool Heartbeat(DWORD age);
  void Consume(DWORD ms);
  bool Flood(int count);
  void Live(int seconds);

  AcinfoFigures m_Figures;  // of the last "acinfo" step

  std::deque<ATOM> m_Posted;  // atoms the window may not have taken yet
  std::vector<std::wstring> m_DataValues;
};

bool CEaSim::Post(const std::wstring& text, bool throughRegistry) {
  if (!m_Window) {
    Print(L"no window to report to");
    return false;
  }
  std::wstring carried = text;
  // An atom holds 255 characters: a longer report waits in the registry.
  if (throughRegistry || text.size() > 255) {
    std::wstring name = Format(L"ea%lu_%zu", GetCurrentProcessId(), m_DataValues.size() + 1);
    if (!g_reg.WriteRegString(g_mtData.DataKey(), name, text)) return false;
    m_DataValues.push_back(name);
    carried = L"regdat" + name;
  }
  ATOM atom = GlobalAddAtomW(carried.c_str());
  if (!atom) return false;
  if (!PostMessageW(m_Window, kReportMessage, atom, 0)) {
    GlobalDeleteAtom(atom);
    Print(L"the window took no message");
    return false;
  }
  m_Posted.push_back(atom);
  return true;
}

bool CEaSim::Drain(DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  wchar_t name[256];
  while (!m_Posted.empty()) {
    if (GlobalGetAtomNameW(m_Posted.front(), name, ARRAYSIZE(name)) == 0) {
      m_Posted.pop_front();
      continue;
    }
    if (GetTickCount64() >= end || !IsWindow(m_Window)) return false;
    Sleep(1);
  }
  return true;
}

bool CEaSim::Heartbeat(DWORD age) {
  HKEY raw = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, g_mtData.StatusKey().c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY,
                      nullptr, &raw, nullptr) != ERROR_SUCCESS)
    return false;
  CScopedKey key(raw);
  DWORD beat = GetTickCount() - age;
  return RegSetValueExW(key.Get(), (L"A" + m_Account).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&beat),
                        sizeof(beat)) == ERROR_SUCCESS;
}

void CEaSim::Live(int seconds) {
  ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  double equity = _wtof(m_Figures.equity.c_str()), profit = _wtof(m_Figures.profit.c_str());
  std::wstring key = m_Keys.empty() ? L"" : m_Keys.front();
  for (int beat = 0; GetTickCount64() < end; ++beat) {
    if (!m_Window) m_Window = WindowFromHandleText(g_reg.ReadRegString(HKEY_CURRENT_USER, AppInfo.m_AppDir, L"h"));
    Heartbeat(0);
    AcinfoFigures figures = WithChart(m_Figures);
    double move = ((beat * 37) % 21 - 10) * 0.5;  // the market moves a little
    figures.equity = Format(L"%.2f", equity + move);
    figures.profit = Format(L"%.2f", profit + move);
    if (m_Window && IsWindow(m_Window)) {
      Post(AcinfoReport(TimeText(0), key, figures), false);
      Drain(2000);
    }
    Consume(2000);
  }
}

void CEaSim::Consume(DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  do {
    std::wstring pending = g_mtData.ReadAccountData(m_Account);
    if (!pending.empty()) {
      // Taken: the value is emptied, as the program waits for.
      g_reg.WriteRegString(g_mtData.DataKey(), m_Account, L"");
      for (const auto& entry : SplitNonEmpty(pending, L'|')) {
        Print(L"message " + entry);
        std::vector<std::wstring> parts = Split(entry, L'@');
        if (parts.size() < 3 || parts[1] != L"apprun") continue;
        // The program says where to report from now on.
        CBraceRecord record;
        record.SetRecord(ReplaceAll(ReplaceAll(parts[2], L"#{AT}#", L"@"), L"#{SP}#", L"|"));
        HWND window = WindowFromHandleText(record.GetRecordText(L"apph"));
        if (IsWindow(window)) m_Window = window;
      }
    }
    Sleep(10);
  } while (GetTickCount64() < end);
}

bool CEaSim::Flood(int count) {
  if (m_Keys.empty()) return false;
  std::wstring time = TimeText(m_Offset);
  for (int i = 0; i < count; ++i) {
    AcinfoFigures figures;
    figures.account = Format(L"%d", 7000000 + static_cast<int>(i % m_Keys.size()));
    figures.equity = Format(L"%d.00", 10000 + i);  // each report differs from the one before
    figures.profit = Format(L"%d.50", i % 200);
    figures.orders = L"3/1";
    figures.lots = L"0.30/0.10";
    if (!Post(AcinfoReport(time, m_Keys[i % m_Keys.size()], figures), false)) return false;
    // Never more than a few thousand reports in flight: the message queue and the
    // atom table are bounded.
    while (m_Posted.size() > 2000) {
      wchar_t name[256];
      if (GlobalGetAtomNameW(m_Posted.front(), name, ARRAYSIZE(name)) == 0) m_Posted.pop_front();
      else if (!IsWindow(m_Window)) return false;
      else Sleep(1);  // each look is a call to the system: leave the window the time
    }
  }
  return Drain(60000);
}

bool CEaSim::Run(const std::wstring& step) {
  size_t blank = step.find(L' ');
  std::wstring word = step.substr(0, blank), rest = blank == std::wstring::npos ? L"" : step.substr(blank + 1);
  if (word == L"at") {
    m_Offset = _wtoi64(rest.c_str());
    return true;
  }
  if (word == L"wait") {
    Sleep(static_cast<DWORD>(ToInt(rest)));
    return true;
  }
  if (word == L"heartbeat") return Heartbeat(static_cast<DWORD>(ToInt(rest)));
  if (word == L"consume") {
    Consume(static_cast<DWORD>(ToInt(rest)));
    return true;
  }
  if (word == L"drain") return Drain(20000);
  if (word == L"flood") return Flood(static_cast<int>(ToInt(rest)));
  if (word == L"live") {
    Live(static_cast<int>(ToInt(rest)));
    return true;
  }
  if (word == L"figures") {
    m_Figures = ParseFigures(rest);
    return true;
  }
  if (word == L"terminal") {
    m_Keys.insert(m_Keys.begin(), TerminalKey(rest));
    m_Folders.insert(m_Folders.begin(), rest);
    return true;
  }
  if (word == L"acinfo") {
    m_Figures = ParseFigures(rest);
    std::wstring key = m_Keys.empty() ? L"" : m_Keys.front();
    return Post(AcinfoReport(m_FixedTime.empty() ? TimeText(m_Offset) : m_FixedTime, key, WithChart(m_Figures)), false);
  }
  bool throughRegistry = word == L"regdat", printOnly = word == L"print";
  std::wstring reportStep = throughRegistry || printOnly ? rest : step;
  std::wstring key = m_Keys.empty() ? L"" : m_Keys.front();
  std::wstring report = ReportOfStep(reportStep, m_FixedTime.empty() ? TimeText(m_Offset) : m_FixedTime, key);
  if (report.empty() && !StartsWith(reportStep, L"raw")) {
    Print(L"unknown step: " + step);
    return false;
  }
  if (printOnly) {
    Print(report);
    return true;
  }
  return Post(report, throughRegistry);
}

void CEaSim::Cleanup() {
  if (m_DataValues.empty()) return;
  Drain(5000);
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, g_mtData.DataKey().c_str(), 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS) return;
  CScopedKey key(raw);
  for (const auto& name : m_DataValues) RegDeleteValueW(key.Get(), name.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CEaSim sim;
  std::vector<std::wstring> steps;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == L"--window" && hasValue) sim.m_Window = WindowFromHandleText(argv[++i]);
    else if (arg == L"--terminal" && hasValue) {
      sim.m_Folders.push_back(argv[++i]);
      sim.m_Keys.push_back(TerminalKey(sim.m_Folders.back()));
    } else if (arg == L"--key" && hasValue) {
      sim.m_Keys.push_back(argv[++i]);
      sim.m_Folders.emplace_back();
    }
    else if (arg == L"--account" && hasValue) sim.m_Account = argv[++i];
    else if (arg == L"--time" && hasValue) sim.m_FixedTime = argv[++i];
    else if (StartsWith(arg, L"--")) {
      Print(L"usage: ea-sim [--window H] [--terminal FOLDER]... [--key KEY] [--account N] [--time T] STEP...");
      return 2;
    } else steps.push_back(arg);
  }
  if (!sim.m_Window)
    sim.m_Window = WindowFromHandleText(g_reg.ReadRegString(HKEY_CURRENT_USER, AppInfo.m_AppDir, L"h"));
  int code = 0;
  for (const auto& step : steps) {
    if (sim.Run(step)) continue;
    Print(L"failed: " + step);
    code = 1;
    break;
  }
  sim.Cleanup();
  return code;
}
