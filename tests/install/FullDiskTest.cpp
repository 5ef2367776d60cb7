// The full-disk drill: terminals on a small disk of their own (F:, a tmpfs that
// scripts/wine-exec mounts for the install_fulldisk test entry), the disk filled
// to a little below what an install or uninstall needs. Every user file stays
// byte for byte as it was, nothing half-written is left, and the result says why.
#include <gtest/gtest.h>

#include <map>

#include "TestFolder.h"
#include "app/AppInfo.h"
#include "app/ErrorText.h"
#include "app/Lang.h"
#include "install/InstallFlow.h"
#include "install/UninstallFlow.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

const std::wstring kDisk = L"F:\\";

// A chart as MT4 writes it, padded so that rewriting it needs room on the disk.
std::string BigAnsiChart(const std::string& symbol, const std::string& expert) {
  std::string chart = "<chart>\r\nid=131482047811234567\r\nsymbol=" + symbol + "\r\nperiod=60\r\nwindow_type=1\r\n";
  for (int i = 0; i < 2000; ++i) chart += "description=\xFF\xA1 padding line " + std::to_string(i) + "\r\n";
  return chart + expert + "</chart>\r\n";
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t size[32];
    if (!GetEnvironmentVariableW(L"PELORIN_SMALL_DISK_KB", size, 32))
      GTEST_SKIP() << "needs the small disk F: that the install_fulldisk test entry mounts";
    ASSERT_EQ(GetDriveTypeW(kDisk.c_str()), static_cast<UINT>(DRIVE_FIXED));
    saved = AppInfo;
    savedLanguage = g_lang.GetIndex();
    ready = true;
    g_lang.Init();
    g_lang.SetIndex(kLangSimplified);  // the set's role folders carry the Chinese names
    AppInfo.m_AppDataDir = dir / L"AppData\\";  // no data folders: the terminals keep everything beside them
    AppInfo.m_TempDir = dir / L"Temp\\";
    AppInfo.m_DocDir = dir / L"Documents\\";
    set.DiscoverEAs(kRoleReceiver);
    ASSERT_FALSE(set.EaName(kRoleReceiver, 4).empty());
  }
  void TearDown() override {
    if (!ready) return;
    AppInfo = saved;
    g_lang.SetIndex(savedLanguage);
    Clear();
  }
  void Clear() {
    g_file.RemoveFile(kDisk + L"filler");
    for (const wchar_t* folder : {L"MT4", L"MT5"}) g_file.RemoveFolderTree(kDisk + folder);
  }
  // An MT4 and an MT5 terminal, each with its settings, charts and order.wnd.
  void LayOut() {
    Clear();
    std::wstring mt4 = kDisk + L"MT4\\", mt5 = kDisk + L"MT5\\";
    g_file.CopyFileTo(g_file.GetAppFolder() + L"fake-terminal4.exe", mt4 + L"terminal.exe", true);
    g_file.CopyFileTo(g_file.GetAppFolder() + L"fake-terminal5.exe", mt5 + L"terminal64.exe", true);
    for (const wchar_t* sub : {L"MQL4\\Experts", L"MQL4\\Libraries", L"MQL4\\Indicators"}) g_file.CreateFolder(mt4 + sub);
    for (const wchar_t* sub : {L"MQL5\\Experts", L"MQL5\\Libraries", L"MQL5\\Indicators"}) g_file.CreateFolder(mt5 + sub);
    WriteBytes(mt4 + L"config\\experts.ini", std::string(300, '\x07'));
    WriteBytes(mt4 + L"profiles\\Default\\chart01.chr", BigAnsiChart("EURUSD", ""));
    WriteBytes(mt4 + L"profiles\\Default\\chart02.chr", BigAnsiChart("GBPUSD", ""));
    WriteBytes(mt4 + L"profiles\\Default\\order.wnd", "EURUSD,H1\r\nGBPUSD,H1\r\n");
    WriteBytes(mt5 + L"config\\common.ini",
               "\xFF\xFE" + Utf16Bytes(L"[Common]\r\nLogin=7012345\r\n[Experts]\r\nEnabled=0\r\nNews=1\r\n"));
    WriteBytes(mt5 + L"MQL5\\profiles\\Charts\\Default\\chart01.chr",
               "\xFF\xFE" + Utf16Bytes(L"<chart>\r\nsymbol=XAUUSD\r\nperiod=60\r\n" + std::wstring(30000, L'x') + L"\r\n</chart>"));
    WriteBytes(mt5 + L"MQL5\\profiles\\Charts\\Default\\order.wnd", "\xFF\xFE" + Utf16Bytes(L"XAUUSD,H1\r\n"));
  }
  // Every file on the disk but the filler, and its bytes.
  std::map<std::wstring, std::string> Snapshot() {
    std::map<std::wstring, std::string> files;
    StringList list;
    g_file.ListFiles(kDisk, list, true);
    for (const auto& file : list)
      if (!EqualsNoCase(file, kDisk + L"filler")) files[ToLower(file)] = ReadBytes(file);
    return files;
  }
  ULONGLONG FreeBytes() {
    ULARGE_INTEGER free;
    return GetDiskFreeSpaceExW(kDisk.c_str(), &free, nullptr, nullptr) ? free.QuadPart : 0;
  }
  // Fills the disk until at most `left` bytes are free.
  void Fill(ULONGLONG left) {
    CScopedFile filler(CreateFileW((kDisk + L"filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(filler.IsValid());
    std::string block(64 << 10, '\0');
    while (FreeBytes() > left) {
      DWORD put = 0;
      DWORD want = static_cast<DWORD>(std::min<ULONGLONG>(block.size(), FreeBytes() - left));
      if (!WriteFile(filler.Get(), block.data(), want, &put, nullptr) || put == 0) break;
    }
    ASSERT_LE(FreeBytes(), left + 4096);
  }

  CTestFolder dir;
  CAppInfo saved;
  CInstallSet set;
  int savedLanguage = 0;
  bool ready = false;  // the disk is there and the profile was saved
};

}  // namespace

TEST_F(FullDisk, AnInstallThatRunsOutOfRoomChangesNothing) {
  // From no room at all to enough, a page at a time: the disk runs out during the
  // copies, the settings edits or the chart, depending on where the sweep stands.
  int failed = 0, succeeded = 0, afterTheCopies = 0;
  for (ULONGLONG left = 0; left <= (200u << 10); left += 4096) {
    for (const wchar_t* terminal : {L"MT4\\", L"MT5\\"}) {
      LayOut();
      std::map<std::wstring, std::string> before = Snapshot();
      Fill(left);
      CInstallContext context;
      context.m_LibrariesMask = L"*.dll";
      CInstallBatch batch;
      CJobOutcome outcome = RoleWorker(set, context, batch, kRoleReceiver, kDisk + terminal);
      std::wstring files;
      for (const auto& file : outcome.m_Files) files += file + L" ";
      std::wstring where = Format(L"%ls with %llu bytes free: ", terminal, left) + files;
      g_file.RemoveFile(kDisk + L"filler");
      StringList temps;
      g_file.ListFiles(kDisk, temps, true, L"*.pelorin~");
      EXPECT_TRUE(temps.empty()) << where;
      if (outcome.m_bDone) {
        ++succeeded;
        continue;
      }
      ++failed;
      // Ran out at the settings or the chart, with the copier's files already in place.
      afterTheCopies += Contains(files, L"\\config\\") || Contains(files, L"\\profiles\\") ? 1 : 0;
      EXPECT_EQ(outcome.m_Reason, kReasonDiskFull) << where;
      // The terminal's files change as a whole: the disk holds what it held, byte for byte.
      EXPECT_TRUE(Snapshot() == before) << where;
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(afterTheCopies, 0);  // some runs failed at the settings or the chart, with the files in place
  EXPECT_GT(succeeded, 0);
}

TEST_F(FullDisk, AnUninstallThatRunsOutOfRoomChangesNoUsersFile) {
  // The copier's chart first, the user's charts after it: taking the copier's
  // chart off needs no room, rewriting a user's chart does.
  struct Case {
    const wchar_t* name;
    std::string second;
  } cases[] = {
      {L"a chart to make a normal window", BigAnsiChart("GBPUSD", "")},
      {L"copier inputs under another EA", BigAnsiChart("GBPUSD", "<expert>\r\nname=OtherEA\r\n<inputs>\r\nSignalAccounts=1\r\n"
                                                                  "Reverse=0\r\nCopyOptions=2\r\nSlaveOrderComment=x\r\n"
                                                                  "</inputs>\r\n</expert>\r\n")},
  };
  UninstallLists lists = BuildUninstallLists(set);
  for (const auto& c : cases) {
    LayOut();
    std::wstring profile = kDisk + L"MT4\\profiles\\Default\\";
    WriteBytes(profile + L"chart01.chr", "<chart>\r\nid=123456782405011230\r\nsymbol=EURUSD\r\nbarup_color=-1\r\n</chart>");
    WriteBytes(profile + L"chart02.chr", c.second);
    std::map<std::wstring, std::string> before = Snapshot();
    Fill(0);
    RemoveResult result = RemoveCopierFiles(kDisk + L"MT4\\", lists);
    g_file.RemoveFile(kDisk + L"filler");
    EXPECT_EQ(result, kRemoveFailed) << c.name;
    std::map<std::wstring, std::string> after = Snapshot();
    EXPECT_EQ(after, before) << c.name;  // the copier's chart too: the profile changes whole or not at all
  }
}
