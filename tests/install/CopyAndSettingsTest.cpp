/*
 * Checks how the installer copies a set's files into a terminal's MQL folders and how it switches
 * experts on in the terminal's settings files. CopyFixture writes a small source set and file
 * masks, then calls CopyFolder once per kind of folder and reads the copied files and the names
 * the context records. The Settings fixture calls EnableExperts on an MQL folder and compares the
 * settings file byte for byte, including the backup it leaves beside it. Some tests swap global
 * state (the log, AppInfo, file attributes, open handles) and restore it before they end.
 */
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "app/Log.h"
#include "install/CopyFolder.h"
#include "install/SettingsEdits.h"
#include "terminal/Config.h"
#include "util/Checksum.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// A small installation set of its own.
class CopyFixture : public DemoFixture {
 protected:
  void SetUp() override {
    DemoFixture::SetUp();
    // Seven files, each holding its own path as text, so a copy can be checked by its content;
    // only some of them match the masks below or the terminal's kind.
    for (const wchar_t* f : {L"experts\\TavrelSignalReceiver.ex4", L"experts\\TavrelSignalReceiver.ex5",
                             L"experts\\Unrelated.ex4", L"libraries\\dravo4.dll", L"libraries\\dravo5.dll",
                             L"indicators\\TavrelMonitor.ex4", L"indicators\\TavrelMonitor.ex5"})
      WriteBytes(source + f, "content of " + std::string(f, f + wcslen(f)));
    // Kept by each test that copies this context; m_Kind is left for the test to set.
    context.m_ExpertsMask = L"*Tavrel*";
    context.m_LibrariesMask = L"dravo*.dll";
  }
  std::wstring source = dir / L"set\\";
  CInstallContext context;
};

}  // namespace

TEST_F(CopyFixture, CopiesTheFilesOfItsKind) {
  const DemoTerminal& mt4 = Terminal(4);
  std::wstring mql = mt4.dataDir + L"MQL4\\";
  context.m_Kind = 4;
  // With kind 4 each folder yields 1, and only the .ex4 files and dravo4.dll arrive; Unrelated.ex4
  // fails the experts mask.
  EXPECT_EQ(CopyFolder(context, source, mql, L"experts"), 1);
  EXPECT_EQ(CopyFolder(context, source, mql, L"libraries"), 1);
  EXPECT_EQ(CopyFolder(context, source, mql, L"indicators"), 1);
  EXPECT_TRUE(g_file.IsFileExist(mql + L"experts\\TavrelSignalReceiver.ex4"));
  EXPECT_FALSE(g_file.IsFileExist(mql + L"experts\\TavrelSignalReceiver.ex5"));
  EXPECT_FALSE(g_file.IsFileExist(mql + L"experts\\Unrelated.ex4"));
  EXPECT_TRUE(g_file.IsFileExist(mql + L"libraries\\dravo4.dll"));
  EXPECT_FALSE(g_file.IsFileExist(mql + L"libraries\\dravo5.dll"));
  EXPECT_EQ(context.m_Eas, (StringList{L"TavrelSignalReceiver.ex4"}));
  EXPECT_EQ(context.m_Indicators, (StringList{L"TavrelMonitor.ex4"}));
  EXPECT_FALSE(context.m_bHeld);

  // A copy of the MT4 context, so the MT5 run starts from the masks already set.
  CInstallContext mt5 = context;
  mt5.m_Kind = 5;
  std::wstring mql5 = Terminal(5).dataDir + L"MQL5\\";
  CopyFolder(mt5, source, mql5, L"experts");
  CopyFolder(mt5, source, mql5, L"libraries");
  EXPECT_TRUE(g_file.IsFileExist(mql5 + L"experts\\TavrelSignalReceiver.ex5"));
  EXPECT_FALSE(g_file.IsFileExist(mql5 + L"experts\\TavrelSignalReceiver.ex4"));
  EXPECT_FALSE(g_file.IsFileExist(mql5 + L"libraries\\dravo4.dll"));
}

TEST_F(CopyFixture, IdenticalFilesAreNotCopiedAgain) {
  std::wstring mql = Terminal(4).dataDir + L"MQL4\\";
  // The first copy puts dravo4.dll in place, so the second call meets an identical file.
  CopyFolder(context, source, mql, L"libraries");
  // The terminal holds its DLL as a loaded library is held (others may read it):
  // an identical file is not touched, so nothing fails.
  HANDLE held = CreateFileW((mql + L"libraries\\dravo4.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  // The handle shares reading only, so writing or deleting the file fails while it is open.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  CInstallContext again = context;
  EXPECT_EQ(CopyFolder(again, source, mql, L"libraries"), 1);
  EXPECT_FALSE(again.m_bHeld);
  // A changed DLL cannot replace the held one; it stays whole.
  WriteBytes(source + L"libraries\\dravo4.dll", "version 2");
  // The source now differs, so the copy is tried and refused; m_bHeld marks the DLL as held rather
  // than failed.
  EXPECT_EQ(CopyFolder(again, source, mql, L"libraries"), 1);
  EXPECT_TRUE(again.m_bHeld);
  CloseHandle(held);
  // The file on disk is still the first version, whole.
  EXPECT_EQ(ReadBytes(mql + L"libraries\\dravo4.dll"), "content of libraries\\dravo4.dll");
}

TEST_F(CopyFixture, ADllThatCannotBePutInPlaceIsReported) {
  std::wstring mql = Terminal(4).dataDir + L"MQL4\\";
  // Something that is not a file stands where the DLL goes.
  g_file.CreateFolder(mql + L"libraries\\dravo4.dll");
  // Tracing goes to a fresh logger whose file lands in the test's own data folder, so the log can
  // be read back below.
  context.m_bTrace = true;
  CLogger saved = g_log;
  g_log = CLogger();
  g_log.m_LogName = L"installer.log";
  CAppInfo savedInfo = AppInfo;
  AppInfo.m_DataDir = dir / L"data\\";
  CopyFolder(context, source, mql, L"libraries");
  // Nothing holds it, so closing a terminal would not help: the file and the reason are reported.
  EXPECT_FALSE(context.m_bHeld);
  // Named as the disk spells the folder.
  EXPECT_EQ(context.m_Failed, StringList{mql + L"Libraries\\dravo4.dll"});
  // A failed DLL records its Windows error code in m_Fault.
  EXPECT_NE(context.m_Fault.m_Error, 0u);
  std::wstring log = g_file.ReadTextFile(dir / L"data\\installer.log");
  // Two markers that the trace writes for this failure are looked for in the log text.
  EXPECT_NE(log.find(L" IF:2#"), std::wstring::npos) << log;
  EXPECT_NE(log.find(L" CFR:0,"), std::wstring::npos) << log;
  // Only the data folder is put back from the saved AppInfo, since only it was changed.
  g_log = saved;
  AppInfo.m_DataDir = savedInfo.m_DataDir;
}

TEST_F(CopyFixture, OldLayoutKeepsLibrariesUnderExperts) {
  const DemoTerminal& old = OldLayout();
  CopyFolder(context, source, old.installDir, L"experts");
  CopyFolder(context, source, old.installDir, L"libraries");
  CopyFolder(context, source, old.installDir, L"indicators");
  EXPECT_TRUE(g_file.IsFileExist(old.installDir + L"experts\\TavrelSignalReceiver.ex4"));
  // In the old layout libraries and indicators are placed below experts, and no top-level
  // libraries folder is made.
  EXPECT_TRUE(g_file.IsFileExist(old.installDir + L"experts\\libraries\\dravo4.dll"));
  EXPECT_TRUE(g_file.IsFileExist(old.installDir + L"experts\\indicators\\TavrelMonitor.ex4"));
  EXPECT_FALSE(g_file.IsFolderExist(old.installDir + L"libraries"));
}

class Settings : public DemoFixture {
 protected:
  // Switches experts on and expects no fault.
  void Enable(const std::wstring& folder) {
    FileFault fault;
    EnableExperts(folder, fault);
    // The fault's path is printed when the call fails.
    EXPECT_FALSE(fault.Failed()) << fault.m_Path;
  }
};

TEST_F(Settings, Mt4ExpertsFlags) {
  std::wstring config = Terminal(4).dataDir + L"config\\";
  // 201 bytes of one value, so every changed offset stands out.
  std::string original(201, '\x07');
  WriteBytes(config + L"experts.ini", original);
  Enable(Terminal(4).dataDir + L"MQL4\\");
  std::string patched = ReadBytes(config + L"experts.ini");
  ASSERT_EQ(patched.size(), 201u);
  for (size_t i = 0; i < patched.size(); ++i) {
    char expected = original[i];
    // Offsets 8, 12 and 44 become 0 and 20 and 36 become 1; every other byte and the size stay as
    // they were.
    if (i == 8 || i == 12 || i == 44) expected = 0;
    if (i == 20 || i == 36) expected = 1;
    EXPECT_EQ(patched[i], expected) << i;
  }
  // experts.kvd holds the bytes from before the first edit.
  EXPECT_EQ(ReadBytes(config + L"experts.kvd"), original);
  // A later install patches again but keeps the first backup.
  WriteBytes(config + L"experts.ini", std::string(201, '\x09'));
  Enable(Terminal(4).dataDir + L"MQL4\\");
  EXPECT_EQ(ReadBytes(config + L"experts.kvd"), original);
}

TEST_F(Settings, SmallOrMissingExpertsFile) {
  std::wstring config = Terminal(4).dataDir + L"config\\";
  // A 200-byte file is left unpatched, yet it is backed up all the same.
  WriteBytes(config + L"experts.ini", std::string(200, '\x07'));
  Enable(Terminal(4).dataDir + L"MQL4\\");
  EXPECT_EQ(ReadBytes(config + L"experts.ini"), std::string(200, '\x07'));
  EXPECT_EQ(ReadBytes(config + L"experts.kvd"), std::string(200, '\x07'));

  g_file.RemoveFile(config + L"experts.ini");
  Enable(Terminal(4).dataDir + L"MQL4\\");
  std::string created = ReadBytes(config + L"experts.ini");
  // With no experts.ini at all, a new 4388-byte file equal to NewExpertsIni() is written.
  ASSERT_EQ(created.size(), 4388u);
  EXPECT_EQ(static_cast<unsigned char>(created[0]), 0x90);
  EXPECT_EQ(created, NewExpertsIni());
  for (size_t i : {1, 4, 20, 28, 36}) EXPECT_EQ(created[i], 1) << i;
  EXPECT_EQ(created[2], 0);
}

TEST_F(Settings, Mt5CommonIniKeepsItsOtherSettings) {
  std::wstring config = Terminal(5).dataDir + L"config\\";
  g_file.WriteTextFile(config + L"common.ini",
                       L"[Common]\r\nLogin=7012345\r\nProxyEnable=0\r\n[Experts]\r\nEnabled=0\r\nNews=1\r\n[Email]\r\nEnable=0\r\n",
                       true, L"unicode");
  Enable(Terminal(5).dataDir + L"MQL5\\");
  // The other sections and the Experts key News survive; the keys below are set or added.
  CIniFile ini(config + L"common.ini");
  EXPECT_EQ(ini.Read(L"Common", L"Login"), L"7012345");
  EXPECT_EQ(ini.Read(L"Email", L"Enable"), L"0");
  EXPECT_EQ(ini.Read(L"Experts", L"News"), L"1");
  const wchar_t* keys[][2] = {{L"Enabled", L"1"}, {L"Account", L"0"}, {L"Profile", L"0"},
                              {L"Chart", L"0"},   {L"Api", L"0"},     {L"AllowDllImport", L"1"}};
  for (const auto& key : keys) EXPECT_EQ(ini.Read(L"Experts", key[0]), key[1]) << key[0];
}

TEST_F(Settings, NoConfigFolderNoFile) {
  // An MQL folder whose parent has no config folder.
  std::wstring bare = dir / L"Bare\\MQL4\\";
  g_file.CreateFolder(bare);
  Enable(bare);
  EXPECT_FALSE(g_file.IsFileExist(dir / L"Bare\\config\\experts.ini"));
  EXPECT_FALSE(g_file.IsFolderExist(dir / L"Bare\\config"));
  EXPECT_FALSE(g_file.IsFolderExist(bare + L"config"));
}

TEST_F(Settings, Mt5CommonIniChangesOnlyItsExpertsLines) {
  // An ANSI common.ini with LF line ends, a byte 0xFF in another section's value
  // and no line end at its close: only the Experts lines differ afterwards.
  std::wstring config = Terminal(5).dataDir + L"config\\";
  // ANSI text, LF line ends, a non-ASCII byte and no final line end; Enabled and Api are edited in
  // place, and the missing keys are added after the last Experts key, before the blank line.
  std::string original = "[Common]\nLogin=7012345\nName=\xFF\xC4\n[Experts]\nEnabled=0\nApi=1\n\n[Email]\nEnable=0";
  WriteBytes(config + L"common.ini", original);
  Enable(Terminal(5).dataDir + L"MQL5\\");
  EXPECT_EQ(ReadBytes(config + L"common.ini"),
            "[Common]\nLogin=7012345\nName=\xFF\xC4\n[Experts]\nEnabled=1\nApi=0\nAccount=0\nProfile=0\nChart=0\n"
            "AllowDllImport=1\n\n[Email]\nEnable=0");
  // The backup is the file as it was before any edit.
  EXPECT_EQ(ReadBytes(config + L"common.kvd"), original);  // backed up once, before the first edit
  // UTF-16 stays UTF-16, with its mark; a later edit keeps the first backup.
  std::wstring wide = L"[Experts]\r\nEnabled=0\r\n[Charts]\r\nProfileLast=Default\r\n";
  // In UTF-16 only Enabled exists, so Account, Profile, Chart, Api and AllowDllImport follow it in
  // that order, before [Charts].
  g_file.WriteTextFile(config + L"common.ini", wide, true, L"unicode");
  Enable(Terminal(5).dataDir + L"MQL5\\");
  EXPECT_EQ(ReadBytes(config + L"common.ini"),
            "\xFF\xFE" + Utf16Bytes(L"[Experts]\r\nEnabled=1\r\nAccount=0\r\nProfile=0\r\nChart=0\r\nApi=0\r\n"
                                    L"AllowDllImport=1\r\n[Charts]\r\nProfileLast=Default\r\n"));
  EXPECT_EQ(ReadBytes(config + L"common.kvd"), original);
}

TEST_F(Settings, SettingsFilesThatCannotBeEditedAreLeftAndReported) {
  std::wstring config5 = Terminal(5).dataDir + L"config\\", config4 = Terminal(4).dataDir + L"config\\";
  struct Case {
    const wchar_t* name;
    std::wstring folder, file;
    std::string bytes;
    // A nonzero share value opens the file with that sharing for the length of the call.
    DWORD share;  // sharing of a handle held meanwhile; 0 for none held
    bool readOnly;
  } cases[] = {
      {L"binary common.ini", Terminal(5).dataDir + L"MQL5\\", config5 + L"common.ini",
       std::string("\x00\x01garbage [Experts]\r\nEnabled=0\x80", 27), 0, false},
      {L"text that is no INI", Terminal(5).dataDir + L"MQL5\\", config5 + L"common.ini", "hello\r\nworld\r\n", 0, false},
      {L"read-only common.ini", Terminal(5).dataDir + L"MQL5\\", config5 + L"common.ini", "[Experts]\r\nEnabled=0\r\n", 0, true},
      {L"experts.ini held", Terminal(4).dataDir + L"MQL4\\", config4 + L"experts.ini", std::string(300, '\x07'),
       FILE_SHARE_READ, false},
  };
  for (const auto& c : cases) {
    // Backups are removed each round, so a backup from an earlier case cannot change how this one
    // goes.
    g_file.RemoveFile(config5 + L"common.kvd");
    g_file.RemoveFile(config4 + L"experts.kvd");
    // The attribute is cleared first, so a read-only file from the round before does not stop the
    // write.
    SetFileAttributesW(c.file.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteBytes(c.file, c.bytes);
    if (c.readOnly) SetFileAttributesW(c.file.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE held = c.share ? CreateFileW(c.file.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
    FileFault fault;
    EnableExperts(c.folder, fault);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    // Each case reports the settings file itself and leaves its bytes untouched.
    EXPECT_EQ(fault.m_Path, c.file) << c.name;
    EXPECT_EQ(ReadBytes(c.file), c.bytes) << c.name;
    // Cleared again so the test folder can be removed afterwards.
    SetFileAttributesW(c.file.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}
