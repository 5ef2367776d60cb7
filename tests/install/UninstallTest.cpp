/*
 * Checks the uninstall against a demo terminal tree. RemoveCopierFiles is run on an MQL folder, an
 * old-layout install folder and chart profiles, and RunOldUninstaller and RemoveOlderInstalls on
 * folders holding an unins000.exe and unins000.dat pair. Each case writes the files it needs under
 * the fixture's dir, calls the flow, and checks which files are gone, which stay, and the result
 * code. Where the program starts an older uninstaller, the fake terminal executable copied in
 * under that name writes a marker file; the case polls for that file, then ends the process
 * through its window. The global AppInfo is restored from a saved copy at the end.
 */
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "FakeProcess.h"
#include "install/ChartProfile.h"
#include "install/UninstallFlow.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// These are the names the removal looks for in these cases: one DLL, two EA files and one
// template. The test writes one of the EA names under Indicators rather than Experts.
UninstallLists Lists() {
  UninstallLists lists;
  lists.dlls = {L"dravo4.dll"};
  lists.eas = {L"TavrelSignalReceiver.ex4", L"TavrelSignalMonitor.ex4"};
  lists.templates = {L"TavrelCopier.tpl"};
  return lists;
}

// Ends the older uninstaller a test made the program start (its window is the
// stand-in terminal's); false when none appeared.
bool EndStartedUninstaller() {
  HWND started = nullptr;
  // Polls 200 times, 25 ms apart (about five seconds), for a top-level window of the terminal's
  // class. The comma expression sleeps after every try, including the one that finds it.
  for (int i = 0; i < 200 && !started; ++i, Sleep(25)) started = FindWindowW(L"MetaQuotes::MetaTrader::4.00", nullptr);
  if (!started) return false;
  EndOwnerProcess(started);
  return true;
}

}  // namespace

using Uninstall = DemoFixture;

TEST_F(Uninstall, RemovesTheCopierFilesAndReportsHowItWent) {
  std::wstring mql = Terminal(4).dataDir + L"MQL4\\";
  // On a folder with none of the listed files, the result is kRemovedNothing, kept apart from
  // kRemoved.
  EXPECT_EQ(RemoveCopierFiles(mql, Lists()), kRemovedNothing);  // nothing there
  WriteBytes(mql + L"Experts\\TavrelSignalReceiver.ex4", "ea");
  WriteBytes(mql + L"Indicators\\TavrelSignalMonitor.ex4", "indicator");
  WriteBytes(mql + L"Libraries\\dravo4.dll", "dll");
  WriteBytes(mql + L"Libraries\\dravo4.sin", "stamp");
  // A file of the user's whose name is on no list, so it must survive the removal.
  WriteBytes(mql + L"Experts\\UsersOwn.ex4", "user");
  EXPECT_EQ(RemoveCopierFiles(mql, Lists()), kRemoved);
  // The listed EA names are removed under Indicators as well as Experts. The .sin file beside the
  // listed DLL goes too, although no list names it.
  for (const wchar_t* gone : {L"Experts\\TavrelSignalReceiver.ex4", L"Indicators\\TavrelSignalMonitor.ex4",
                              L"Libraries\\dravo4.dll", L"Libraries\\dravo4.sin"})
    EXPECT_FALSE(g_file.IsFileExist(mql + gone)) << gone;
  EXPECT_TRUE(g_file.IsFileExist(mql + L"Experts\\UsersOwn.ex4"));

  // A DLL the running terminal holds cannot go.
  WriteBytes(mql + L"Libraries\\dravo4.dll", "dll");
  // Opened with only read sharing, so no other open for delete can succeed while the handle lives.
  // The removal must then report kRemoveFailed.
  HANDLE held = CreateFileW((mql + L"Libraries\\dravo4.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(RemoveCopierFiles(mql, Lists()), kRemoveFailed);
  CloseHandle(held);
  EXPECT_TRUE(g_file.IsFileExist(mql + L"Libraries\\dravo4.dll"));
}

TEST_F(Uninstall, OldLayoutDllUnderExperts) {
  const DemoTerminal& old = OldLayout();
  // In the old layout the libraries sit under experts\\libraries in the install folder itself.
  // Handed that folder, the removal finds the DLL there.
  WriteBytes(old.installDir + L"experts\\libraries\\dravo4.dll", "dll");
  EXPECT_EQ(RemoveCopierFiles(old.installDir, Lists()), kRemoved);
  EXPECT_FALSE(g_file.IsFileExist(old.installDir + L"experts\\libraries\\dravo4.dll"));
}

TEST_F(Uninstall, TheFirstChartLeftBecomesANormalWindow) {
  std::wstring profile = Terminal(4).dataDir + L"profiles\\Default\\";
  std::wstring ours = L"<chart>\r\nid=123456782405011230\r\nsymbol=GBPUSD\r\nperiod=10080\r\nbarup_color=-1\r\n</chart>";
  g_file.WriteTextFile(ChartFile(profile, 1), ours, true, L"unicode");
  // The user's chart has window_type=1. As the first chart left after chart01 goes, it is expected
  // to carry window_type=3.
  g_file.WriteTextFile(ChartFile(profile, 2), L"<chart>\r\nsymbol=EURUSD\r\nwindow_type=1\r\n</chart>", true, L"unicode");
  // Although it is handed the MQL4 folder, the removal also edits the profiles under the same data
  // folder.
  RemoveCopierFiles(Terminal(4).dataDir + L"MQL4\\", Lists());
  EXPECT_FALSE(g_file.IsFileExist(ChartFile(profile, 1)));
  EXPECT_NE(g_file.ReadTextFile(ChartFile(profile, 2)).find(L"window_type=3"), std::wstring::npos);
}

TEST_F(Uninstall, OlderInstallsHoldingACopierLibraryStay) {
  // AppInfo is global, so a copy is taken here and put back at the end, keeping main mode from
  // leaking into later cases.
  CAppInfo saved = AppInfo;
  AppInfo.m_bMainMode = true;
  std::wstring fake = Sources().fakeFolder + L"fake-terminal4.exe";
  for (const wchar_t* folder : {L"old1\\", L"old2\\"}) {
    // The fake terminal executable is copied in as unins000.exe with a .dat beside it, so each
    // folder holds an older uninstaller.
    g_file.CopyFileTo(fake, dir / folder + L"unins000.exe", true);
    WriteBytes(dir / folder + L"unins000.dat", "inno");
  }
  // Only old2 holds the copier's library, so its uninstaller must not be started.
  WriteBytes(dir / L"old2\\MQL4\\Libraries\\dravo.lib", "in use");
  // old1 is given as a folder and old2 as the executable's own path; both forms are exercised.
  RunOldUninstaller(dir / L"old1\\");
  RunOldUninstaller(dir / L"old2\\unins000.exe");
  // A folder with no uninstaller in it: there is nothing to start.
  RunOldUninstaller(dir / L"old3\\");  // nothing there
  // The stand-in records how it was started.
  bool ran = false;
  // The started program writes fake-terminal.started in its own folder. Polling for about five
  // seconds allows for the start being asynchronous.
  for (int i = 0; i < 200 && !ran; ++i, Sleep(25)) ran = g_file.IsFileExist(dir / L"old1\\fake-terminal.started");
  EXPECT_TRUE(ran);
  // The expected content shows the uninstaller was started with /SILENT alone, followed by CR LF.
  EXPECT_EQ(ReadBytes(dir / L"old1\\fake-terminal.started"), "/SILENT\r\n");
  EXPECT_FALSE(g_file.IsFileExist(dir / L"old2\\fake-terminal.started"));
  EXPECT_TRUE(EndStartedUninstaller());
  AppInfo = saved;
}

TEST_F(Uninstall, OlderInstallersRegisteredInThe32BitViewAreFound) {
  CAppInfo saved = AppInfo;
  AppInfo.m_bMainMode = true;
  // The program's folder holds the copier's library, so older installs are removed.
  WriteBytes(dir / L"app\\libraries\\dravo.lib", "lib");
  std::wstring old = dir / L"old32\\";
  g_file.CopyFileTo(Sources().fakeFolder + L"fake-terminal4.exe", old + L"unins000.exe", true);
  WriteBytes(old + L"unins000.dat", "inno");
  std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{6F1C0A52-7D2B-4E8A-9C31-5B0E4D7A2F11}_is1";
  HKEY raw = nullptr;
  // The key is created in the 32-bit registry view (KEY_WOW64_32KEY), so RemoveOlderInstalls must
  // search that view to find it. The ASSERT stops the case if the key cannot be created under
  // HKEY_LOCAL_MACHINE.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &raw,
                            nullptr),
            ERROR_SUCCESS);
  std::wstring command = L"\"" + old + L"unins000.exe\"";
  // UninstallString holds the quoted path of unins000.exe. The size is given in bytes and counts
  // the terminating null.
  RegSetValueExW(raw, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(raw);
  RemoveOlderInstalls(dir / L"app\\");
  bool ran = false;
  for (int i = 0; i < 200 && !ran; ++i, Sleep(25)) ran = g_file.IsFileExist(old + L"fake-terminal.started");
  EXPECT_TRUE(ran);
  // Deleted from the same 32-bit view it was created in.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_32KEY, 0);
  EXPECT_TRUE(EndStartedUninstaller());
  AppInfo = saved;
}

// A template goes only when its bytes match the set's shipped copy. The MT4 file with the same
// content is removed. The MT5 file of the same name but other content stays, so that call reports
// kRemovedNothing.
TEST_F(Uninstall, OnlyTheSetsOwnTemplateGoes) {
  std::wstring shipped = dir / L"set\\templates\\TavrelCopier.tpl";
  WriteBytes(shipped, "the set's template");
  UninstallLists lists;
  lists.templates = {shipped};
  const DemoTerminal& mt4 = Terminal(4);
  const DemoTerminal& mt5 = Terminal(5);
  std::wstring ours = mt4.dataDir + L"templates\\TavrelCopier.tpl";
  std::wstring users = mt5.dataDir + L"MQL5\\Profiles\\Templates\\TavrelCopier.tpl";
  WriteBytes(ours, "the set's template");
  WriteBytes(users, "the user's own template of that name");
  EXPECT_EQ(RemoveCopierFiles(mt4.dataDir + L"MQL4\\", lists), kRemoved);
  EXPECT_EQ(RemoveCopierFiles(mt5.dataDir + L"MQL5\\", lists), kRemovedNothing);
  EXPECT_FALSE(g_file.IsFileExist(ours));
  EXPECT_EQ(ReadBytes(users), "the user's own template of that name");
}
