// The main-program edition: the running EAs' reports (posted by ea-sim, a separate
// process, through atoms and the registry) in the list and the online line, the
// registry exchange, and the monitor that restarts a terminal whose EA fell silent.
#include <gtest/gtest.h>

#define PSAPI_VERSION 2
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <map>
#include <vector>

#include "EaReports.h"
#include "FakeProcess.h"
#include "MainWindowFixture.h"
#include "app/Lang.h"
#include "app/Log.h"
#include "render/RowText.h"
#include "terminal/InstallTimes.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalStore.h"
#include "ui/CellDetails.h"
#include "ui/MTData.h"
#include "ui/Monitor.h"
#include "ui/ListCommands.h"
#include "ui/StatusFeed.h"
#include "ui/TerminalListView.h"
#include "util/DateTime.h"
#include "util/Encrypt.h"
#include "util/FileCtrl.h"
#include "util/RegCtrl.h"
#include "util/Text.h"

namespace {

std::wstring T(UiText index) { return g_lang.GetText(index); }

int g_probeTicks = 0;

class MainEdition : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    if (HasFatalFailure()) return;
    UseMainEdition();
    g_controlTiming.closeWaitMs = 50;
    ClearExchange();
  }
  void TearDown() override {
    for (auto& started : m_Started) started.reset();
    ClearExchange();
    g_controlTiming = ControlTiming();
    MainWindow::TearDown();
  }
  static void ClearExchange() {
    RegDeleteTreeW(HKEY_CURRENT_USER, g_mtData.StatusKey().c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, g_mtData.DataKey().c_str());
  }

  // Runs ea-sim against the open window, keeping the window's messages flowing
  // while it posts; its exit code (-1 when it did not start or end).
  int RunEa(const std::vector<std::wstring>& args, std::string* output = nullptr) {
    return RunTool(L"ea-sim.exe", args, output);
  }
  // The same for another of the tools beside the program.
  int RunTool(const std::wstring& tool, const std::vector<std::wstring>& args, std::string* output = nullptr) {
    std::wstring commandLine = L"\"" + g_file.GetAppFolder() + tool + L"\" --window " +
                               WindowHandleText(window->Handle());
    for (const auto& arg : args) commandLine += L" \"" + arg + L"\"";
    std::wstring outFile = dir / Format(L"ea-sim-%d.txt", ++m_Runs);
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = out;
    PROCESS_INFORMATION info = {};
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    BOOL started = CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &startup, &info);
    CloseHandle(out);
    if (!started) return -1;
    bool ended = PumpUntil([&] { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; }, 60000);
    if (!ended) TerminateProcess(info.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    PumpUntil([] { return false; }, 30);  // what ea-sim posted last
    if (output) *output = ReadBytes(outFile);
    return ended ? static_cast<int>(code) : -1;
  }

  // The row of the demo terminal `index`, and the folder ea-sim names it by.
  int Row(size_t index) { return RowOf(Shown(machine.terminals[index])); }
  std::wstring Folder(size_t index) { return Shown(machine.terminals[index]); }

  std::map<TerminalColumn, std::wstring> Cells(int row) {
    std::map<TerminalColumn, std::wstring> cells;
    for (int c = kColInstallDir; c < kColCount; ++c) cells[static_cast<TerminalColumn>(c)] = Cell(row, static_cast<TerminalColumn>(c));
    return cells;
  }

  // Posts one report as any process could, and lets the window take it; its atom.
  ATOM Post(const std::wstring& report) {
    ATOM atom = GlobalAddAtomW(report.c_str());
    PostMessageW(window->Handle(), kReportMessage, atom, 0);
    PumpUntil([] { return false; }, 20);
    return atom;
  }
  // An "acinfo" report for the demo terminal `index` with `fields` after the key.
  std::wstring Acinfo(size_t index, const std::wstring& fields) {
    return AcinfoReport(NowText(), TerminalKey(Folder(index)), ParseFigures(fields));
  }
  static std::wstring Handle(HWND window) { return WindowHandleText(window); }

  std::vector<std::unique_ptr<CFakeProcess>> m_Started;
  int m_Runs = 0;
};

}  // namespace

TEST_F(MainEdition, AcinfoFillsTheCellsByTheFieldRules) {
  Open();
  ASSERT_GE(machine.terminals.size(), 5u);
  struct Case {
    const wchar_t* fields;  // after the key
    const wchar_t* status;
    std::wstring type, name, order, lots, equity, profit, history, margin, signals;
  } cases[] = {
      // 11 fields: ignored.
      {L"0*0*2*51234567*Demo*3/0*0.10/0.00*1100*100", L"", L"", L"", L"", L"", L"", L"", L"", L"", L""},
      // 12 fields: no history cell.
      {L"0*0*2*51234567*Demo*3/0*0.10/0.00*1100*100*250*1.5", L"online", T(kTextReceiver), L"Demo", L"3", L"0.10", L"1100",
       L"100 (10.0%)", L"", L"250%", L""},
      // 13 fields: still none.
      {L"0*1*1*5123*张三*2/1*1.00/0.50*900*-50*80.5*2*7", L"paused", T(kTextProvider), L"张三", L"2/1", L"1.00/0.5", L"900",
       L"-50 (-5.3%)", L"", L"80.5%", L" /"},
      // 14 fields: history profit / lots / number.
      {L"0*2*3*8812*Both*0/0*0.00/0.00*500*0*0*1.5*3*20", L"closed", T(kTextProvider) + L"+" + T(kTextReceiver), L"Both", L"0", L"0",
       L"500", L"0", L"20 / 1.5 / 3", L"0%", L""},
      {L"0*7*Custom*77*x@y*1/0*0.01/0.00*100*10*5*0*0", L"online", L"Custom", L"x@y", L"1", L"0.01", L"100",
       L"10 (11.1%)", L"", L"5%", L""},
  };
  std::vector<std::wstring> args;
  for (size_t i = 0; i < ARRAYSIZE(cases); ++i) {
    args.push_back(L"terminal " + Folder(i));
    // ea-sim fills every field it is not given: a short report goes as it is.
    if (*cases[i].status) args.push_back(std::wstring(L"acinfo ") + cases[i].fields);
    else args.push_back(L"raw 2024-05-01 09:30:05@acinfo@" + TerminalKey(Folder(i)) + L"*" + cases[i].fields);
  }
  ASSERT_EQ(RunEa(args), 0);
  for (size_t i = 0; i < ARRAYSIZE(cases); ++i) {
    const Case& c = cases[i];
    int row = Row(i);
    SCOPED_TRACE(c.fields);
    std::wstring status = std::wstring(c.status) == L"online"   ? T(kTextOnline)
                          : std::wstring(c.status) == L"paused" ? T(kTextPaused) + L"..."
                          : std::wstring(c.status) == L"closed" ? T(kTextMarketClosed)
                                                                : L"";
    EXPECT_EQ(Cell(row, kColStatus), status);
    if (status.empty()) continue;
    EXPECT_EQ(Cell(row, kColType), c.type);
    EXPECT_EQ(Cell(row, kColName), c.name);
    EXPECT_EQ(Cell(row, kColOrder), c.order);
    EXPECT_EQ(Cell(row, kColLots), c.lots);
    EXPECT_EQ(Cell(row, kColEquity), c.equity);
    EXPECT_EQ(Cell(row, kColProfit), c.profit);
    EXPECT_EQ(Cell(row, kColHistory), c.history);
    EXPECT_EQ(Cell(row, kColMarginLevel), c.margin);
    EXPECT_EQ(Cell(row, kColSignals), c.signals);
    EXPECT_EQ(Cell(row, kColMemo), T(kTextRunning));
    EXPECT_TRUE(window->List().State(row).m_bReported);
  }
}

TEST_F(MainEdition, StatusLogoutAndVersionReports) {
  Open();
  std::wstring copier = window->InstallSet().m_DllVersion;
  ASSERT_FALSE(copier.empty());
  ASSERT_EQ(RunEa({L"terminal " + Folder(0), L"acinfo 0*0*2*51234567*Demo*3/0*0.10/0.00*1100*100*250*1.5*3",
                   L"status 1|自定义状态|备注 - 说明", L"terminal " + Folder(1), L"acinfo 0*0*2*5*D*1/0*1*1*1*1*1*1",
                   L"status 2||", L"terminal " + Folder(2), L"raw 2024-05-01 09:30:05@status@" +
                       TerminalKey(Folder(2)) + L":" + Scramble(L"no record"),
                   L"terminal " + Folder(3), L"acinfo 0*0*1*9*D*1/0*1*1*1*1*1*1", L"logout"}),
            0);
  EXPECT_EQ(Cell(Row(0), kColStatus), L"自定义状态");
  EXPECT_EQ(Cell(Row(0), kColMemo), L"备注 - 说明");
  for (TerminalColumn c : {kColOrder, kColLots, kColEquity, kColProfit, kColHistory, kColMarginLevel})
    EXPECT_EQ(Cell(Row(0), c), L"") << c;
  EXPECT_EQ(Cell(Row(0), kColType), T(kTextReceiver));  // what the status record does not name stays
  EXPECT_EQ(Cell(Row(1), kColStatus), T(kTextAbnormal) + L"...");
  EXPECT_EQ(Cell(Row(2), kColStatus), T(kTextLowEa));
  EXPECT_EQ(Cell(Row(2), kColMemo), T(kTextEaTooOld));
  EXPECT_EQ(Cell(Row(3), kColStatus), T(kTextExited));
  for (TerminalColumn c : {kColSignals, kColOrder, kColLots, kColEquity, kColProfit, kColMemo})
    EXPECT_EQ(Cell(Row(3), c), L"") << c;

  // Versions: an EA older than the installation set, one newer, and a program too old.
  ASSERT_EQ(RunEa({L"terminal " + Folder(0), L"eamismatch 1.0.0.1", L"terminal " + Folder(1),
                   L"eamismatch 99.0.0.1", L"terminal " + Folder(2), L"minappver 9.9.9.9", L"terminal " + Folder(3),
                   L"mineaver"}),
            0);
  EXPECT_EQ(Cell(Row(0), kColStatus), T(kTextLowEa));
  EXPECT_EQ(Cell(Row(0), kColMemo), T(kTextEaTooOld));
  EXPECT_EQ(Cell(Row(1), kColStatus), T(kTextLowProgram));
  EXPECT_EQ(Cell(Row(1), kColMemo), FillPlaceholders(T(kTextProgramTooOld), L"99.0.0.1"));
  EXPECT_EQ(Cell(Row(2), kColStatus), T(kTextLowProgram));
  EXPECT_EQ(Cell(Row(2), kColMemo), FillPlaceholders(T(kTextProgramBelowMinimum), L"9.9.9.9"));
  EXPECT_EQ(Cell(Row(3), kColStatus), T(kTextLowEa));
}

TEST_F(MainEdition, SignalReports) {
  Open();
  // Providers 5123 and 8812, and a receiver.
  ASSERT_EQ(RunEa({L"terminal " + Folder(0), L"acinfo 0*0*1*5123*P*0/0*0*1*0*0*0*0", L"terminal " + Folder(1),
                   L"acinfo 0*0*1*8812*P*0/0*0*1*0*0*0*0", L"terminal " + Folder(2),
                   L"acinfo 0*0*2*7001*R*0/0*0*1*0*0*0*0", L"signal 1|*"}),
            0);
  EXPECT_EQ(Cell(Row(2), kColSignals), T(kTextAllSignals));
  EXPECT_TRUE(prompt.Texts().empty());
  ASSERT_EQ(RunEa({L"terminal " + Folder(2), L"signal 0|5123,12"}), 0);
  EXPECT_EQ(Cell(Row(2), kColSignals), L"5123, 12");
  EXPECT_TRUE(prompt.Texts().empty());  // "single" 0: not checked
  ASSERT_EQ(RunEa({L"terminal " + Folder(2), L"signal 1|5123,12,8812"}), 0);
  EXPECT_EQ(Cell(Row(2), kColSignals), L"5123, 12, 8812");
  window->Feed().ShowNotes();  // as the window's timer does, after the report
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{FillPlaceholders(T(kTextUnknownSignals), L"7001", L"12")}));
  // The same list again, however often, is said once.
  ASSERT_EQ(RunEa({L"terminal " + Folder(2), L"signal 1|5123,12,8812", L"signal 1|5123,12,8812"}), 0);
  window->Feed().ShowNotes();
  EXPECT_EQ(prompt.Texts().size(), 1u);
  // A plain list is checked too.
  ASSERT_EQ(RunEa({L"terminal " + Folder(3), L"acinfo 0*0*2*7002*R*0/0*0*1*0*0*0*0", L"signal 13"}), 0);
  window->Feed().ShowNotes();
  EXPECT_EQ(prompt.Texts().back(), FillPlaceholders(T(kTextUnknownSignals), L"7002", L"13"));

  // A list that keeps changing cannot open box after box: one note per terminal in
  // ten minutes, one waiting at a time; the rest are counted in the log.
  prompt.shown.clear();
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(RunEa({L"terminal " + Folder(2), Format(L"signal 1|5123,%d", 20 + i), L"terminal " + Folder(3),
                     Format(L"signal 1|%d", 40 + i)}),
              0);
    window->Feed().ShowNotes();
  }
  EXPECT_TRUE(prompt.Texts().empty());
  std::wstring log = g_file.ReadTextFile(AppInfo.m_DataDir + L"installer.log");
  EXPECT_NE(log.find(L"unknown-signal notes not shown: "), std::wstring::npos) << log;
}

TEST_F(MainEdition, LongReportsThroughTheRegistryAndMalformedOnesDropped) {
  Open();
  std::wstring longName(300, L'n');
  ASSERT_EQ(RunEa({L"terminal " + Folder(0), L"acinfo 0*0*2*51234567*" + longName + L"*1/0*0*1*0*0*0*0",
                   L"terminal " + Folder(1), L"regdat acinfo 0*0*2*42*Short*1/0*0*1*0*0*0*0"}),
            0);
  EXPECT_EQ(Cell(Row(0), kColName), longName);
  EXPECT_EQ(Cell(Row(1), kColName), L"Short");

  std::vector<std::map<TerminalColumn, std::wstring>> before;
  for (int row = 0; row < window->List().RowCount(); ++row) before.push_back(Cells(row));
  std::wstring key = TerminalKey(Folder(2));
  ASSERT_EQ(RunEa({L"raw @@", L"raw 2024-05-01 09:30:05@status", L"raw x@logout@" + key,
                   L"raw x@logout@" + std::wstring(32, L'f') + L":--", L"raw x@unknown@" + key + L":data",
                   L"raw x@acinfo@" + std::wstring(32, L'0') + L"*0*0*2*1*x*0*0*0*0*0*0*0", L"raw x@acinfo@***",
                   L"regdat raw x@logout@" + key, L"raw regdatNoSuchValue"}),
            0);
  for (int row = 0; row < window->List().RowCount(); ++row) EXPECT_EQ(Cells(row), before[row]) << row;
}

TEST_F(MainEdition, OnlineLineSumsItsRowsAndIsPaced) {
  Open();
  HWND line = GetDlgItem(window->Handle(), IDC_STATUS_LINE);
  auto lineText = [&] {
    wchar_t text[512] = L"";
    GetWindowTextW(line, text, ARRAYSIZE(text));
    return std::wstring(text);
  };
  // Three rows report at once: the line is refreshed for the first and then waits half a second.
  ASSERT_EQ(RunEa({L"terminal " + Folder(0), L"acinfo 0*0*2*1*A*3/1*0.30/0.10*1100*100*0*0*0", L"terminal " + Folder(1),
                   L"acinfo 0*2*2*2*B*2/0*0.20/0.00*900*-300*0*0*0", L"terminal " + Folder(2),
                   L"acinfo 0*1*2*3*C*5/0*1.00/0.00*5000*9*0*0*0"}),
            0);
  EXPECT_TRUE(IsWindowVisible(line));
  EXPECT_EQ(lineText(), Format(L"%ls: 1,  %ls: 3/1,  %ls: 0.30/0.10,  %ls: 1100,  %ls: 100 (10.0%%)", T(kTextOnlineAccounts).c_str(),
                               T(kTextColOrder).c_str(), T(kTextColLots).c_str(), T(kTextColEquity).c_str(), T(kTextColProfit).c_str()));
  EXPECT_EQ(window->Feed().LineColor(), RGB(0, 0, 255));
  // A logout shows at once.
  ASSERT_EQ(RunEa({L"terminal " + Folder(3), L"logout"}), 0);
  // Online and market-closed rows count; the paused one does not.
  EXPECT_EQ(lineText(), Format(L"%ls: 2,  %ls: 5/1,  %ls: 0.50/0.10,  %ls: 2000,  %ls: -200 (-9.1%%)", T(kTextOnlineAccounts).c_str(),
                               T(kTextColOrder).c_str(), T(kTextColLots).c_str(), T(kTextColEquity).c_str(), T(kTextColProfit).c_str()));
  EXPECT_EQ(window->Feed().LineColor(), RGB(255, 0, 0));
}

TEST_F(MainEdition, CellDetailsOnClick) {
  Open();
  CTerminalListView& list = window->List();
  int row = Row(0);
  std::wstring head = L"#" + Cell(row, kColAccount) + L" - " + Cell(row, kColInstallDir) + L"\n";
  struct Case {
    RowStatus status;
    MemoKind kind;
    std::wstring memo;
    TerminalColumn column;
    std::wstring shown;
  } cases[] = {
      {kStatusLowEa, kMemoDetail, L"a#b - c{d}", kColStatus, head + L"a\nb:\ncd"},
      {kStatusInstallFailed, kMemoDetail, L"why", kColStatus, head + L"why"},
      {kStatusAbnormal, kMemoDetail, L"why", kColStatus, head + L"why"},
      {kStatusOnline, kMemoDetail, L"why", kColStatus, L""},
      {kStatusLowEa, kMemoDetail, L"", kColStatus, L""},
      {kStatusOnline, kMemoDetail, L"some - reason", kColMemo, head + L"some:\nreason"},
      {kStatusOnline, kMemoDetail, L"why", kColAccount, L""},
      {kStatusOnline, kMemoRunning, T(kTextRunning), kColMemo, L""},
      {kStatusInstalled, kMemoDone, T(kTextInstallDone) + L" - " + T(kTextNeedRestart), kColMemo, L""},
      {kStatusUninstalled, kMemoDone, T(kTextUninstallDone), kColMemo, L""},
  };
  for (const auto& c : cases) {
    list.SetStatus(row, c.status);
    list.SetMemo(row, c.kind, c.memo);
    EXPECT_EQ(CellDetails(list, row, c.column), c.shown) << c.status << L" / " << c.memo;
  }
  // The cells show what the row's state says.
  list.SetStatus(row, kStatusLowEa);
  EXPECT_EQ(Cell(row, kColStatus), T(kTextLowEa));
  list.SetStatus(row, kStatusAbnormal);
  EXPECT_EQ(Cell(row, kColStatus), T(kTextAbnormal) + L"...");
}

TEST_F(MainEdition, PostToAccountEscapesReplacesAndWaitsForTheEa) {
  EXPECT_EQ(g_mtData.PostToAccount(L"0", L"s", L"m"), L"ERR#MSG#POST#1");
  EXPECT_EQ(g_mtData.PostToAccount(L"-5", L"s", L"m"), L"ERR#MSG#POST#1");
  EXPECT_EQ(g_mtData.PostToAccount(L"7001", L"s", L""), L"ERR#MSG#POST#2");
  EXPECT_EQ(g_mtData.ReadAccountData(L"7001"), L"");

  EXPECT_EQ(g_mtData.PostToAccount(L"7001", L"apprun", L"a@b|c"), L"succ");
  std::wstring first = g_mtData.ReadAccountData(L"7001");
  EXPECT_TRUE(EndsWith(first, L"@apprun@a#{AT}#b#{SP}#c")) << first;
  // Stored with its terminating zero.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, g_mtData.DataKey().c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD bytes = 0;
  RegQueryValueExW(key, L"7001", nullptr, nullptr, nullptr, &bytes);
  RegCloseKey(key);
  EXPECT_EQ(bytes, (first.size() + 1) * 2);

  // Not taken yet: the window keeps working through the wait, and the same
  // sender's entry is replaced while another sender's stays.
  g_reg.WriteRegString(g_mtData.DataKey(), L"7001", first + L"|2024-01-01 00:00:00@other@keep");
  WNDCLASSW probeClass = {};
  probeClass.lpfnWndProc = [](HWND wnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_TIMER) ++g_probeTicks;
    return DefWindowProcW(wnd, msg, w, l);
  };
  probeClass.lpszClassName = L"PelorinWaitProbe";
  RegisterClassW(&probeClass);
  HWND probe = CreateWindowExW(0, L"PelorinWaitProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  SetTimer(probe, 1, 10, nullptr);
  g_probeTicks = 0;
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(g_mtData.PostToAccount(L"7001", L"apprun", L"second"), L"succ");
  EXPECT_GE(GetTickCount64() - start, 150u);
  EXPECT_GE(g_probeTicks, 3);  // the thread's windows were served while it waited
  DestroyWindow(probe);
  std::wstring now = g_mtData.ReadAccountData(L"7001");
  EXPECT_TRUE(StartsWith(now, L"2024-01-01 00:00:00@other@keep|")) << now;
  EXPECT_TRUE(EndsWith(now, L"@apprun@second")) << now;
  EXPECT_EQ(now.find(L"a#{AT}#b"), std::wstring::npos);
  // Already waiting: nothing written.
  EXPECT_EQ(g_mtData.PostToAccount(L"7001", L"x", L"second"), L"succ");
  EXPECT_EQ(g_mtData.ReadAccountData(L"7001"), now);
}

TEST_F(MainEdition, OnlineAccountsByHeartbeatAndTheStartAnnouncement) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, g_mtData.StatusKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  auto beat = [&](const wchar_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  };
  DWORD now = GetTickCount();
  beat(L"A7001", now - 1000);
  beat(L"A7002", now - 30000);  // 30 s old: gone
  beat(L"A7003", 0);
  beat(L"B7004", now);
  RegCloseKey(key);
  EXPECT_EQ(g_mtData.GetOnlineAccounts(), L"7001,7004");

  Open();
  std::wstring record = Format(L"{apph:'%ls',appver:'%ls',eaver:'%ls',mineaver:'%ls'}",
                               WindowHandleText(window->Handle()).c_str(), g_file.GetModuleVersion().c_str(),
                               window->InstallSet().m_DllVersion.c_str(), kMinEaVersion);
  for (const wchar_t* account : {L"7001", L"7004"})
    EXPECT_TRUE(EndsWith(g_mtData.ReadAccountData(account), L"@apprun@" + ReplaceAll(record, L"@", L"#{AT}#")))
        << account;
  EXPECT_EQ(g_mtData.ReadAccountData(L"7002"), L"");
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, AppInfo.m_AppDir, L"vem"), kMinEaVersion);

  // An EA that takes its messages learns where to report.
  std::string output;
  ASSERT_EQ(RunEa({L"--account", L"7001", L"consume 200"}, &output), 0);
  EXPECT_NE(output.find("@apprun@{apph:'"), std::string::npos) << output;
  EXPECT_EQ(g_mtData.ReadAccountData(L"7001"), L"");
}

TEST_F(MainEdition, MonitorMarksSilentRowsAndRestartsAfterFiveMinutes) {
  Open();
  ASSERT_EQ(RunEa({L"terminal " + Folder(0), L"acinfo 0*0*2*1*A*1/0*0*1*0*0*0*0", L"terminal " + Folder(1),
                   L"acinfo 0*0*2*2*B*1/0*0*1*0*0*0*0", L"terminal " + Folder(2), L"acinfo 0*0*2*3*C*1/0*0*1*0*0*0*0"}),
            0);
  CTerminalListView& list = window->List();
  // Of the first two terminals, the earlier row has lost its window and the later
  // one runs: the earlier must not keep the later from being restarted.
  size_t lost = Row(0) < Row(1) ? 0 : 1, live = 1 - lost;
  int gone = Row(lost), restarted = Row(live), ahead = Row(2);
  m_Started.push_back(std::make_unique<CFakeProcess>(machine.terminals[live].exePath));
  ASSERT_TRUE(m_Started.back()->Started());
  HWND terminal = m_Started.back()->Window();
  list.ReportState(restarted)->m_TermWindow = terminal;
  list.ReportState(gone)->m_TermWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(12345678));
  ASSERT_TRUE(list.State(restarted).m_bReported);
  // The program's clock when the reports came; the passes count from there.
  ULONGLONG base = GetTickCount64();
  auto at = [&](long long seconds) { return base + static_cast<ULONGLONG>(seconds * 1000); };
  list.ReportState(restarted)->m_ReceivedMs = at(0);
  list.ReportState(gone)->m_ReceivedMs = at(0);
  list.ReportState(ahead)->m_ReceivedMs = at(70);  // received 40 s after the pass at 30 s

  CMonitor monitor;
  monitor.Pass(list, at(30));
  EXPECT_EQ(Cell(restarted, kColStatus), T(kTextOnline));
  monitor.Pass(list, at(31));
  EXPECT_EQ(Cell(restarted, kColStatus), T(kTextProcessing));
  EXPECT_EQ(Cell(gone, kColStatus), T(kTextProcessing));
  EXPECT_EQ(Cell(restarted, kColOrder), L"");
  EXPECT_EQ(Cell(restarted, kColMemo), L"");
  EXPECT_EQ(Cell(ahead, kColStatus), T(kTextProcessing));  // a clock set back counts as silence too

  monitor.Pass(list, at(300));
  EXPECT_EQ(Cell(restarted, kColStatus), T(kTextProcessing));
  EXPECT_TRUE(IsWindow(terminal));

  std::wstring log = g_log.ResolvePath();
  monitor.Pass(list, at(301));
  EXPECT_EQ(Cell(gone, kColStatus), T(kTextProcessing));
  EXPECT_EQ(Cell(restarted, kColStatus), T(kTextRestarting));
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(terminal); }));
  // Started again: a new window of the same program.
  HWND again = nullptr;
  std::wstring exe = FindTerminalExe(machine.terminals[live].installDir);
  EXPECT_TRUE(WaitFor([&] { return (again = FindTerminalWindow(exe)) != nullptr; }));
  if (again) EndOwnerProcess(again);
  std::string text = ReadBytes(log), account = live == 0 ? "1" : "2";
  size_t first = text.find("------" + account + " is offline, need a restart!------");
  size_t closed = text.find(account + " has been closed, restarting...");
  size_t started = text.find(account + " started!");
  EXPECT_EQ(text.find("is offline", closed), std::string::npos);  // one restart, of the live one
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_LT(first, closed);
  EXPECT_LT(closed, started);
  EXPECT_NE(started, std::string::npos);
}

TEST_F(MainEdition, AReportForARowThatHasGoneChangesNothing) {
  Open();
  CTerminalListView& list = window->List();
  ASSERT_FALSE(list.KeyIndex().empty());
  int last = list.RowCount() - 1;
  std::wstring folder = list.GetCell(last, kColInstallDir);
  list.DeleteRow(last);  // the key index still names it
  std::wstring report = AcinfoReport(NowText(), TerminalKey(folder), ParseFigures(L"0*0*2*1*A*1/0*0*1*0*0*0*0"));
  SendMessageW(window->Handle(), kReportMessage, GlobalAddAtomW(report.c_str()), 0);
  EXPECT_EQ(list.RowCount(), last);
  for (int row = 0; row < list.RowCount(); ++row) EXPECT_FALSE(list.State(row).m_bReported) << row;
}

TEST_F(MainWindow, DefaultEditionIgnoresReports) {
  Open();
  ASSERT_FALSE(AppInfo.m_bMainMode);
  int row = RowOf(Shown(machine.terminals[0]));
  std::wstring account = Cell(row, kColAccount);
  std::wstring report =
      AcinfoReport(NowText(), TerminalKey(Shown(machine.terminals[0])), ParseFigures(L"0*0*2*1*A*1/0*0*1*0*0*0*0"));
  ATOM atom = GlobalAddAtomW(report.c_str());
  SendMessageW(window->Handle(), kReportMessage, atom, 0);
  EXPECT_EQ(Cell(row, kColAccount), account);
  EXPECT_EQ(Cell(row, kColMemo), L"");
  EXPECT_FALSE(window->List().State(row).m_bReported);
  // Its atom is taken all the same, or the session's atom table would fill up.
  wchar_t name[256];
  EXPECT_EQ(GlobalGetAtomNameW(atom, name, ARRAYSIZE(name)), 0u);
  // Another program's atom is none of ours.
  ATOM foreign = GlobalAddAtomW(L"SomeOtherProgram:lock");
  SendMessageW(window->Handle(), kReportMessage, foreign, 0);
  EXPECT_GT(GlobalGetAtomNameW(foreign, name, ARRAYSIZE(name)), 0u);
  GlobalDeleteAtom(foreign);
}

TEST_F(MainWindow, EachEditionsProgramStartsAsThatEdition) {
  // The default edition shows no EA figures; the main edition shows them all.
  for (const auto& [exe, columns] : {std::pair<const wchar_t*, int>{L"Installer.exe", 5}, {L"InstallerMain.exe", 14}}) {
    SCOPED_TRACE(exe);
    std::wstring path = g_file.GetAppFolder() + exe;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::wstring commandLine = L"\"" + path + L"\"";
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    ASSERT_TRUE(CreateProcessW(path.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &info));
    // The main window: the program's one dialog, shown once its start-up is over.
    HWND found = nullptr;
    EXPECT_TRUE(WaitFor(
        [&] { return (found = FindProcessWindow(info.dwProcessId, L"#32770")) != nullptr && IsWindowVisible(found); },
        30000));
    if (found) {
      HWND header = reinterpret_cast<HWND>(SendMessageW(GetDlgItem(found, IDC_TERMINAL_LIST), LVM_GETHEADER, 0, 0));
      EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), columns);
      // The default edition's banner strip is laid out, and nothing asks anything meanwhile
      // (a browser engine's download prompt would be a window of its own).
      bool banner = columns == 5;
      EXPECT_EQ(IsWindowVisible(GetDlgItem(found, IDC_BANNER)) != FALSE, banner);
      int boxes = 0;
      EnumWindows(
          [](HWND wnd, LPARAM count) {
            wchar_t name[16] = L"";
            GetClassNameW(wnd, name, 16);
            if (IsWindowVisible(wnd) && lstrcmpW(name, L"#32770") == 0) ++*reinterpret_cast<int*>(count);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&boxes));
      EXPECT_EQ(boxes, 1);
      PostMessageW(found, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(info.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
}

TEST_F(MainEdition, DoubleClickRaisesTheRowsOwnTerminalOnly) {
  Open();
  for (size_t i : {0u, 1u}) {
    m_Started.push_back(std::make_unique<CFakeProcess>(machine.terminals[i].exePath));
    ASSERT_TRUE(m_Started.back()->Started());
    // Hidden once the terminal has shown it: its own showing would undo an earlier hide.
    HWND started = m_Started.back()->Window();
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(started) != FALSE; }));
    ShowWindow(started, SW_HIDE);
  }
  HWND own = m_Started[0]->Window(), other = m_Started[1]->Window();
  int row = Row(0);
  // The report names the window the row's EA runs in: that one is raised.
  window->List().ReportState(row)->m_TermWindow = own;
  LaunchOrRaiseRow(window->List(), row);
  EXPECT_TRUE(IsWindowVisible(own));
  // A report naming another program's window (here another terminal's) raises the
  // row's own terminal, found by its program, and leaves the other alone.
  ShowWindow(own, SW_HIDE);
  window->List().ReportState(row)->m_TermWindow = other;
  LaunchOrRaiseRow(window->List(), row);
  EXPECT_TRUE(IsWindowVisible(own));
  EXPECT_FALSE(IsWindowVisible(other));
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(FindTerminalWindow(FindTerminalExe(machine.terminals[0].installDir)), own);  // nothing started
}

TEST(ReportCells, FiguresAsTheRowShowsAndSumsThem) {
  struct {
    const wchar_t* lots;
    const wchar_t* shown;
    double open, pending;
  } cases[] = {
      {L"0.10/0.00", L"0.10", 0.1, 0},   {L"1.00/0.50", L"1.00/0.5", 1, 0.5}, {L"0.00/0.00", L"0", 0, 0},
      {L"0.00/1.50", L"0/1.5", 0, 1.5},  {L"1.50", L"1.5", 1.5, 0},           {L"1.00", L"1", 1, 0},
      {L"10.00", L"10", 10, 0},          {L"100", L"100", 100, 0},            {L"10.00/0.00", L"10.00", 10, 0},
      {L"20.50/10.00", L"20.50/10", 20.5, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LotsCell(c.lots), c.shown) << c.lots;
    CRowFigures figures = FiguresOfReport(L"3/1", c.lots, L"1100", L"-100");
    EXPECT_EQ(figures.m_Lots[0], c.open) << c.lots;
    EXPECT_EQ(figures.m_Lots[1], c.pending) << c.lots;
  }
  CRowFigures figures = FiguresOfReport(L"3/1", L"0", L"1100.5", L"-100");
  EXPECT_EQ(figures.m_Orders[0], 3);
  EXPECT_EQ(figures.m_Orders[1], 1);
  EXPECT_EQ(figures.m_Equity, 1100.5);
  EXPECT_EQ(figures.m_Profit, -100);
  EXPECT_EQ(OrdersCell(L"3/0"), L"3");
  EXPECT_EQ(OrdersCell(L"3/1"), L"3/1");
  EXPECT_EQ(ProfitCell(L"100", L"1100"), L"100 (10.0%)");
  EXPECT_EQ(ProfitCell(L"0", L"1100"), L"0");
}

TEST_F(MainEdition, ForgedReportsCloseNothingAndStoreNoRole) {
  Open();
  CTerminalListView& list = window->List();
  // Another program's window (a terminal not of the row), and the program's own.
  m_Started.push_back(std::make_unique<CFakeProcess>(machine.terminals[1].exePath));
  ASSERT_TRUE(m_Started.back()->Started());
  HWND foreign = m_Started.back()->Window();
  Post(Acinfo(0, Handle(foreign) + L"*0*1*111*A*1/0*0*1*0*0*0*0"));
  Post(Acinfo(2, Handle(window->Handle()) + L"*0*1*222*B*1/0*0*1*0*0*0*0"));
  // The report's time says an hour ago: silence counts on the program's own clock.
  Post(AcinfoReport(L"2001-01-01 00:00:00", TerminalKey(Folder(3)), ParseFigures(L"0*0*2*333*C*1/0*0*1*0*0*0*0")));
  int a = Row(0), b = Row(2), c = Row(3);
  EXPECT_EQ(Cell(a, kColType), T(kTextProvider));  // shown as it says...
  EXPECT_EQ(list.State(a).m_Role, kRoleNone);  // ...but not taken for the row's
  EXPECT_EQ(list.State(b).m_Role, kRoleNone);
  CMonitor monitor;
  ULONGLONG now = GetTickCount64();
  monitor.Pass(list, now);
  EXPECT_EQ(Cell(c, kColStatus), T(kTextOnline));
  // Silent long enough to be restarted: neither forged window is closed, and the
  // program stays.
  std::wstring log = g_log.ResolvePath();
  for (long long seconds : {31, 302, 303}) monitor.Pass(list, now + seconds * 1000);
  EXPECT_EQ(Cell(a, kColStatus), T(kTextProcessing));
  EXPECT_TRUE(IsWindow(foreign));
  EXPECT_TRUE(IsWindow(window->Handle()));
  EXPECT_EQ(ReadBytes(log).find("has been closed"), std::string::npos);
  // Nor is either taken for the row's terminal by a double-click.
  EXPECT_EQ(RowTerminalWindow(list, a), nullptr);
  EXPECT_EQ(RowTerminalWindow(list, b), nullptr);
  // What is stored after Exit keeps no role from them.
  Click(IDCANCEL);
  std::wstring path = Stored(L"PATH");
  for (size_t i : {0u, 2u}) EXPECT_NE(path.find(L"0**" + Folder(i) + L"*"), std::wstring::npos) << path;
}

TEST_F(MainEdition, AReportFromTheRowsOwnTerminalSetsItsRole) {
  Open();
  m_Started.push_back(std::make_unique<CFakeProcess>(machine.terminals[0].exePath));
  ASSERT_TRUE(m_Started.back()->Started());
  // The stand-in EA reports the window of the terminal it runs in, as a copier EA does.
  ASSERT_EQ(RunEa({L"terminal " + Folder(0), L"acinfo 0*0*2*111*A*1/0*0*1*0*0*0*0"}), 0);
  EXPECT_EQ(window->List().State(Row(0)).m_Role, kRoleReceiver);
  EXPECT_EQ(Cell(Row(0), kColType), T(kTextReceiver));
  // Its window then counts for the double-click and the restart.
  EXPECT_EQ(RowTerminalWindow(window->List(), Row(0)), m_Started.back()->Window());
  // A role the protocol does not define is shown, never kept.
  Post(Acinfo(0, Handle(m_Started.back()->Window()) + L"*0*Custom*111*A*1/0*0*1*0*0*0*0"));
  EXPECT_EQ(Cell(Row(0), kColType), L"Custom");
  EXPECT_EQ(window->List().State(Row(0)).m_Role, kRoleReceiver);
}

TEST_F(MainEdition, MalformedAndForeignReportsLeaveTheRowsAndOtherAtomsAlone) {
  Open();
  CTerminalListView& list = window->List();
  std::vector<std::map<TerminalColumn, std::wstring>> before;
  for (int row = 0; row < list.RowCount(); ++row) before.push_back(Cells(row));
  std::wstring key = TerminalKey(Folder(0));
  std::vector<ATOM> reports;
  // Keys that are part of a listed key, or a listed key with more after it.
  for (const std::wstring& forged : {key.substr(0, 3), key.substr(1), key + L"0", key.substr(0, 31)})
    reports.push_back(Post(AcinfoReport(NowText(), forged, ParseFigures(L"0*0*1*9*X*1/0*0*1*0*0*0*0"))));
  for (int row = 0; row < list.RowCount(); ++row) EXPECT_EQ(Cells(row), before[row]) << row;
  // Another program's atom is left where it is.
  ATOM foreign = Post(L"SomeOtherProgram:lock");
  wchar_t name[256];
  EXPECT_GT(GlobalGetAtomNameW(foreign, name, ARRAYSIZE(name)), 0u);
  GlobalDeleteAtom(foreign);

  // Text that would break a line, a column or the stored list, and figures that are no numbers.
  std::wstring bad = std::wstring(L"7\t1\r\n2") + wchar_t(0xD800) + L"3";
  std::wstring broken = std::wstring(L"Na\tme") + wchar_t(0xDC00);
  reports.push_back(Post(AcinfoReport(NowText(), key, ParseFigures(L"0*0*2*" + bad + L"*" + broken + L"*1/0*nan*inf*-inf*nan*0*0"))));
  int row = Row(0);
  for (TerminalColumn column : {kColAccount, kColName}) {
    std::wstring cell = Cell(row, column);
    EXPECT_EQ(cell.find_first_of(L"\t\r\n"), std::wstring::npos) << column;
    EXPECT_EQ(SafeText(cell), cell) << column;
  }
  EXPECT_EQ(Cell(row, kColLots), L"-");
  EXPECT_EQ(Cell(row, kColEquity), L"-");
  EXPECT_EQ(Cell(row, kColProfit), L"-");
  EXPECT_EQ(Cell(row, kColMarginLevel), L"-");
  window->Feed().ResetPacing();
  window->Feed().RefreshOnlineLine();
  wchar_t line[512] = L"";
  GetDlgItemTextW(window->Handle(), IDC_STATUS_LINE, line, ARRAYSIZE(line));
  EXPECT_EQ(std::wstring(line).find(L"nan"), std::wstring::npos) << line;
  EXPECT_EQ(std::wstring(line).find(L"inf"), std::wstring::npos) << line;
  // Every report's atom is gone.
  for (ATOM atom : reports) EXPECT_EQ(GlobalGetAtomNameW(atom, name, ARRAYSIZE(name)), 0u);
}

TEST_F(MainEdition, AThousandSignalReportsOpenOneBoxAfterwards) {
  Open();
  std::wstring key = TerminalKey(Folder(2));
  for (int i = 0; i < 1000; ++i) {
    ATOM atom = GlobalAddAtomW(SignalReport(NowText(), key, 1, Format(L"9%d", i % 3)).c_str());
    SendMessageW(window->Handle(), kReportMessage, atom, 0);
  }
  // Nothing asked from inside a report; afterwards, one note, for the latest list.
  EXPECT_TRUE(prompt.Texts().empty());
  prompt.shown.clear();
  window->Feed().ShowNotes();
  window->Feed().ShowNotes();
  EXPECT_LE(prompt.Texts().size(), 1u);
  EXPECT_FALSE(window->Feed().HasNotes());
}

namespace {
SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
  return counters.PrivateUsage;
}
}  // namespace

TEST_F(MainEdition, AnAttackerGetsNothingFromEitherEdition) {
  // A program that is no listed terminal: no row may close it.
  std::wstring other = dir / L"Other\\terminal.exe";
  ASSERT_EQ(g_file.CopyFileTo(machine.terminals[1].exePath, other, true), kCopyDone);
  m_Started.push_back(std::make_unique<CFakeProcess>(other));
  ASSERT_TRUE(m_Started.back()->Started());
  HWND foreign = m_Started.back()->Window();
  for (bool main : {true, false}) {
    SCOPED_TRACE(main ? "main edition" : "default edition");
    if (!main) UseEdition(kBuildEdition);
    Open();
    std::vector<std::wstring> args = {L"--foreign", WindowHandleText(foreign)};
    for (size_t i = 0; i < machine.terminals.size(); ++i)
      if (Row(i) >= 0) args.insert(args.end(), {L"--terminal", Folder(i)});
    SIZE_T before = PrivateBytes();
    std::string output;
    // Every report atom taken, another program's left, and an answer within a second throughout.
    EXPECT_EQ(RunTool(L"ea-attack.exe", args, &output), 0) << output;
    EXPECT_LE(PrivateBytes(), 2 * before) << output;
    CMonitor monitor;
    ULONGLONG now = GetTickCount64();
    for (long long seconds : {0, 31, 302, 303}) monitor.Pass(window->List(), now + seconds * 1000);
    window->Feed().ShowNotes();
    EXPECT_LE(prompt.Texts().size(), 1u);  // the notes of a thousand signal reports: one box
    EXPECT_TRUE(IsWindow(foreign));
    EXPECT_EQ(ReadBytes(g_log.ResolvePath()).find("has been closed"), std::string::npos);
    // No role of theirs is kept.
    Click(IDCANCEL);
    std::wstring path = Stored(L"PATH");
    for (size_t i = 0; i < machine.terminals.size(); ++i)
      EXPECT_EQ(path.find(L"*1*" + Folder(i) + L"*"), std::wstring::npos) << path;
    prompt.shown.clear();
  }
}

TEST_F(MainEdition, AReportOutlivesAListSave) {
  Open();
  ASSERT_EQ(RunEa({L"terminal " + Folder(0), L"acinfo 0*0*2*111*A*1/0*0*1*0*0*0*0"}), 0);
  ULONGLONG received = window->List().State(Row(0)).m_ReceivedMs;
  // Refresh, Add, Remove and Copy save the list: a terminal already silent must still be watched.
  SaveTerminalList(window->List());
  EXPECT_TRUE(window->List().State(Row(0)).m_bReported);
  EXPECT_EQ(window->List().State(Row(0)).m_ReceivedMs, received);
}

// The main edition says why a terminal's copier is quiet: before its EA ever
// reported, and again once it falls silent, the memo shows what the journals say
// since the install; while reports come, the cells are theirs.
TEST_F(MainEdition, HealthShowsWhileTheEaIsSilent) {
  Open();
  size_t index = 0;
  while (index < machine.terminals.size() && (machine.terminals[index].kind != 4 || machine.terminals[index].dataDir.empty()))
    ++index;
  ASSERT_LT(index, machine.terminals.size());
  const DemoTerminal& t = machine.terminals[index];
  CTerminalListView& list = window->List();
  list.SetChecked(Row(index), true);
  Click(IDC_INSTALL_RECEIVER);
  std::wstring since = InstallTimeOf(Folder(index));
  ASSERT_EQ(since.size(), 21u);
  std::string day(since.begin(), since.begin() + 8), time = std::string(since.begin() + 9, since.end()) + "\t";
  WriteBytes(t.dataDir + L"logs\\" + std::wstring(day.begin(), day.end()) + L".log",
             "0\t" + time + "Expert TavrelSignalReceiver EURUSD,H1: loaded successfully\r\n0\t" + time +
                 "Cannot load 'C:\\x\\MQL4\\Libraries\\dravo4.dll' [126]\r\n");
  TerminalHealth cannotLoad;
  cannotLoad.m_State = kHealthDllCannotLoad;
  cannotLoad.m_Error = 126;
  auto readHealth = [&](UINT_PTR timer) {
    SendMessageW(window->Handle(), WM_TIMER, timer, 0);
    return PumpUntil([&] { return !window->ReadingHealth(); });
  };
  ASSERT_TRUE(readHealth(CDlgInstMulti::kHealthTimer));
  EXPECT_EQ(Cell(Row(index), kColMemo), HealthText(cannotLoad)) << "never reported";

  Post(Acinfo(index, L"0*0*2*1*A*1/0*0*1*0*0*0*0"));
  ASSERT_TRUE(list.State(Row(index)).m_bReported);
  std::wstring reported = Cell(Row(index), kColMemo);
  ASSERT_TRUE(readHealth(CDlgInstMulti::kHealthTimer));
  EXPECT_EQ(Cell(Row(index), kColMemo), reported) << "the reports' cells";

  // Silent for a minute: the monitor's pass marks it, and the journals say why.
  list.ReportState(Row(index))->m_ReceivedMs = GetTickCount64() - 60000;
  ASSERT_TRUE(readHealth(CDlgInstMulti::kMonitorTimer));
  EXPECT_EQ(Cell(Row(index), kColStatus), T(kTextProcessing));
  EXPECT_EQ(Cell(Row(index), kColMemo), HealthText(cannotLoad)) << "fell silent";
}

// A batch writes its word in the status cells ("Completed"): the "Online" line and
// the monitor still go by what the EAs last said.
TEST_F(MainEdition, AJobsWordInTheStatusCellLeavesTheOnlineCountAndTheMonitorAlone) {
  Open();
  ASSERT_EQ(RunEa({L"terminal " + Folder(0), L"acinfo 0*0*2*1*A*1/0*0.10/0.00*1000*10*0*0*0", L"terminal " + Folder(1),
                   L"acinfo 0*0*2*2*B*1/0*0.10/0.00*1000*10*0*0*0"}),
            0);
  CTerminalListView& list = window->List();
  list.SetChecked(Row(0), true);
  Click(IDC_INSTALL_RECEIVER);
  ASSERT_EQ(Cell(Row(0), kColStatus), T(kTextCompleted));
  window->Feed().ResetPacing();
  window->Feed().RefreshOnlineLine();
  wchar_t line[512] = L"";
  GetDlgItemTextW(window->Handle(), IDC_STATUS_LINE, line, ARRAYSIZE(line));
  EXPECT_EQ(std::wstring(line).find(T(kTextOnlineAccounts) + L": 2,"), 0u) << line;
  // Silent for a minute: the monitor marks it, whatever word the cell showed.
  list.ReportState(Row(0))->m_ReceivedMs = GetTickCount64() - 60000;
  CMonitor monitor;
  monitor.Pass(list, GetTickCount64());
  EXPECT_EQ(Cell(Row(0), kColStatus), T(kTextProcessing));
}
