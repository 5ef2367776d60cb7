/*
 * Tests how a terminal installation is recognised and how its parts are found: the program, its
 * kind (4 or 5), its data folder, MQL root, profile and launch arguments, and which data folders
 * count as orphans. Most cases run on DemoFixture's demo machine, reached through Terminal(kind),
 * OldLayout() and Portable(), and add their own files under `dir`. A data folder is matched to an
 * installation through the origin.txt file it holds under GetDataFolderRoot(). Inside a
 * CDataFolderScope those files are read once for the whole operation. Outside one, a file read
 * before is read again when its write time changes.
 */
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "ScriptedPrompt.h"
#include "app/Lang.h"
#include "terminal/DataFolders.h"
#include "terminal/TerminalLayout.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

using Layout = DemoFixture;

// Each demo terminal must be recognised from its folder, from that folder without the trailing
// backslash, and from its program's path.
TEST_F(Layout, EveryDemoTerminalIsRecognised) {
  for (const auto& t : machine.terminals) {
    EXPECT_TRUE(IsTerminalFolder(t.installDir)) << t.installDir;
    EXPECT_TRUE(IsTerminalFolder(TrimRightChars(t.installDir, L"\\"))) << t.installDir;
    EXPECT_TRUE(IsTerminalFolder(t.exePath)) << t.exePath;
    EXPECT_EQ(GetTerminalKind(t.installDir), t.kind) << t.installDir;
  }
  // A subfolder of an old-layout installation counts too, and surrounding spaces and letter case
  // do not matter.
  EXPECT_TRUE(IsTerminalFolder(OldLayout().installDir + L"experts\\indicators"));
  EXPECT_TRUE(IsTerminalFolder(L"  " + ToLower(OldLayout().installDir) + L"experts  "));
  EXPECT_FALSE(IsTerminalFolder(Root()));
  EXPECT_FALSE(IsTerminalFolder(dir / L"missing"));
  EXPECT_FALSE(IsTerminalFolder(L""));
}

// A bare copy of terminal.exe is not enough; the config folder is the sign of use that makes the
// folder count.
TEST_F(Layout, AnInstallationNeedsASignOfUse) {
  std::wstring fresh = dir / L"Fresh MT4\\";
  g_file.CopyFileTo(Terminal(4).exePath, fresh + L"terminal.exe", true);
  EXPECT_FALSE(IsTerminalFolder(fresh));
  g_file.CreateFolder(fresh + L"config");
  EXPECT_TRUE(IsTerminalFolder(fresh));
}

TEST_F(Layout, Kind) {
  // "MQL5" in the folder's name decides, whatever the program says.
  std::wstring named = dir / L"Broker MQL5 Terminal\\";
  g_file.CopyFileTo(Terminal(4).exePath, named + L"terminal.exe", true);
  EXPECT_TRUE(IsMT5Terminal(named));
  // No MQL5 folder: the program's version decides.
  std::wstring bare = dir / L"Bare\\";
  g_file.CopyFileTo(Terminal(5).exePath, bare + L"terminal64.exe", true);
  EXPECT_TRUE(IsMT5Terminal(bare));
  g_file.CopyFileTo(Terminal(4).exePath, bare + L"terminal.exe", true);
  EXPECT_FALSE(IsMT5Terminal(bare));  // terminal.exe is preferred, and it is 4.x
  // A folder that does not exist falls back to kind 4.
  EXPECT_EQ(GetTerminalKind(dir / L"missing\\"), 4);
}

// FindTerminalExe returns a lowered path for comparisons, while LocateTerminalExe keeps the case
// as given and as listed on disk.
TEST_F(Layout, TerminalExecutable) {
  const DemoTerminal& mt4 = Terminal(4);
  const DemoTerminal& mt5 = Terminal(5);
  EXPECT_EQ(FindTerminalExe(mt4.installDir), ToLower(mt4.exePath));
  EXPECT_EQ(FindTerminalExe(TrimRightChars(mt5.installDir, L"\\")), ToLower(mt5.exePath));
  EXPECT_EQ(FindTerminalExe(OldLayout().installDir + L"experts\\indicators"), ToLower(OldLayout().exePath));
  EXPECT_EQ(FindTerminalExe(OldLayout().installDir + L"Experts\\INDICATORS"), ToLower(OldLayout().exePath));
  // The form handed to the file system keeps the letters as given and as listed.
  EXPECT_EQ(LocateTerminalExe(mt4.installDir), mt4.exePath);
  // A path that already names a program is returned as it is, only lowered, whether or not it
  // exists.
  EXPECT_EQ(FindTerminalExe(L"D:\\Some\\Other.EXE"), L"d:\\some\\other.exe");

  // Renamed by a broker: the largest program wins.
  std::wstring renamed = dir / L"Renamed\\";
  WriteBytes(renamed + L"small.exe", std::string(1 << 20, 'x'));
  WriteBytes(renamed + L"broker-terminal.exe", std::string(2 << 20, 'x'));
  // huge.dat is the largest file at 3 MB, but only programs compete, so broker-terminal.exe at 2
  // MB beats small.exe at 1 MB.
  WriteBytes(renamed + L"huge.dat", std::string(3 << 20, 'x'));
  EXPECT_EQ(FindTerminalExe(renamed), ToLower(renamed + L"broker-terminal.exe"));
  // With no program at all, the answer is terminal.exe inside the folder.
  EXPECT_EQ(FindTerminalExe(dir / L"Empty"), ToLower(dir / L"Empty\\terminal.exe"));
}

TEST_F(Layout, DataFolders) {
  for (const auto& t : machine.terminals) {
    // Terminals without a data folder, such as the old-layout and portable ones, must give empty
    // results for both lookups.
    if (t.dataDir.empty()) {
      EXPECT_EQ(FindDataFolder(t.installDir), L"") << t.installDir;
      EXPECT_EQ(FindDataMqlFolder(t.installDir), L"") << t.installDir;
      continue;
    }
    EXPECT_TRUE(EqualsNoCase(FindDataFolder(t.installDir), t.dataDir)) << t.installDir;
    EXPECT_TRUE(EqualsNoCase(FindDataFolder(TrimRightChars(t.installDir, L"\\")), t.dataDir));
    std::wstring mql = t.dataDir + (t.kind == 5 ? L"MQL5\\" : L"MQL4\\");
    EXPECT_TRUE(EqualsNoCase(FindDataMqlFolder(t.installDir), mql)) << t.installDir;
  }
  EXPECT_EQ(FindDataFolder(L""), L"");
  EXPECT_EQ(FindDataFolder(Root() + L"MetaTrader 4/"), L"");  // no other normalisation
}

// origin.txt can be UTF-8 with its mark, 8-bit, or UTF-16 with its mark. Matching ignores case, a
// trailing backslash and the line end, so "D:\\Ansi MT4\\" matches "D:\\ANSI MT4".
TEST_F(Layout, OriginTextInEachEncoding) {
  std::wstring root = GetDataFolderRoot();
  struct Case {
    const wchar_t* id;
    std::string bytes;
    const wchar_t* install;
  } cases[] = {
      {L"U8", "\xEF\xBB\xBF" "D:\\Utf8 MT4\r\n", L"d:\\UTF8 mt4\\"},
      {L"AN", "D:\\Ansi MT4\\", L"D:\\ANSI MT4"},
      {L"U16", "\xFF\xFE" + Utf16Bytes(L"D:\\Wide MT4\r\n"), L"d:\\wide mt4\\"},
  };
  for (const auto& c : cases) {
    WriteBytes(root + c.id + L"\\origin.txt", c.bytes);
    EXPECT_EQ(FindDataFolder(c.install), root + c.id + L"\\") << c.id;
  }
  // Bad "origin.txt" files match nothing and break nothing.
  WriteBytes(root + L"EMPTY\\origin.txt", "");
  // Seven bytes with zeros and a UTF-16 mark in the middle; reading them must neither fail the
  // search nor match.
  WriteBytes(root + L"BINARY\\origin.txt", std::string("\x00\x01\xFF\xFE\xFF\x00\x80", 7));
  EXPECT_EQ(FindDataFolder(L"D:\\Not There"), L"");
}

// Two folders claim the same installation; the winner is whichever ListFolders returns first, not
// the one first by name.
TEST_F(Layout, FirstDataFolderInListingOrderWins) {
  std::wstring root = GetDataFolderRoot();
  for (const wchar_t* id : {L"AAAA", L"ZZZZ"}) WriteOrigin(root + id + L"\\", L"E:\\Twice");
  StringList folders;
  g_file.ListFolders(root, folders, false);
  std::wstring first;
  for (const auto& f : folders)
    if (EndsWith(f, L"\\AAAA") || EndsWith(f, L"\\ZZZZ")) {
      first = f + L"\\";
      break;
    }
  EXPECT_EQ(FindDataFolder(L"E:\\Twice"), first);
}

// With no data folder root, lookups come back empty, the purge removes nothing and a scope can
// still be opened.
TEST_F(Layout, MissingDataFolderRoot) {
  AppInfo.m_AppDataDir = dir / L"Nowhere\\";
  EXPECT_EQ(FindDataFolder(Terminal(4).installDir), L"");
  EXPECT_EQ(PurgeOrphanDataFolders(), 0);
  CDataFolderScope scope;
  EXPECT_EQ(FindDataFolder(Terminal(4).installDir), L"");
}

TEST_F(Layout, ScopeReadsOnceAndForgetsAfterwards) {
  const DemoTerminal& t = Terminal(4);
  std::wstring moved = dir / L"Moved MT4";
  {
    CDataFolderScope scope;
    EXPECT_TRUE(EqualsNoCase(FindDataFolder(t.installDir), t.dataDir));
    // Changed on disk during the operation: the operation keeps its one reading.
    WriteOrigin(t.dataDir, moved);
    EXPECT_TRUE(EqualsNoCase(FindDataFolder(t.installDir), t.dataDir));
    {
      CDataFolderScope nested;
      // A nested scope does not read again: the moved origin stays unseen until the outer scope
      // ends.
      EXPECT_EQ(FindDataFolder(moved), L"");
    }
  }
  // The next operation reads the disk afresh.
  EXPECT_EQ(FindDataFolder(t.installDir), L"");
  EXPECT_TRUE(EqualsNoCase(FindDataFolder(moved), t.dataDir));
}

TEST_F(Layout, OriginsReadBeforeAreSeenAgainWhenTheyChange) {
  const DemoTerminal& t = Terminal(4);
  std::wstring origin = t.dataDir + L"origin.txt";
  // The last letter of the folder's name is replaced with X, so origin.txt keeps its byte length
  // and only its write time shows the change.
  std::wstring other = t.installDir.substr(0, t.installDir.size() - 2) + L"X\\";  // the same length
  ASSERT_TRUE(EqualsNoCase(FindDataFolder(t.installDir), t.dataDir));
  // Rewritten with the same length: only its time tells.
  WriteOrigin(t.dataDir, other);
  // Without this later write time the rewrite could go unnoticed, and the stale match would
  // remain.
  ASSERT_TRUE(SetLocalWriteTime(origin, 2030, 1, 1, 12, 0, 0));
  EXPECT_EQ(FindDataFolder(t.installDir), L"");
  EXPECT_TRUE(EqualsNoCase(FindDataFolder(other), t.dataDir));
  // One that cannot be opened just now is not remembered as empty.
  WriteOrigin(t.dataDir, t.installDir);
  {
    // Share mode 0 locks the file, so FindDataFolder cannot open it and finds nothing. After the
    // handle is closed, the match must come back, so the failed read was not kept.
    HANDLE held = CreateFileW(origin.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindDataFolder(t.installDir), L"");
    CloseHandle(held);
  }
  EXPECT_TRUE(EqualsNoCase(FindDataFolder(t.installDir), t.dataDir));
}

TEST_F(Layout, MqlRoot) {
  const DemoTerminal& mt5 = Terminal(5);
  EXPECT_TRUE(EqualsNoCase(GetMqlRoot(Terminal(4).dataDir), Terminal(4).dataDir + L"MQL4\\"));
  EXPECT_TRUE(EqualsNoCase(GetMqlRoot(mt5.installDir), mt5.installDir + L"MQL5\\"));
  EXPECT_TRUE(EqualsNoCase(GetMqlRoot(OldLayout().installDir), OldLayout().installDir));
  // A folder whose own name holds "MQL4" keeps it.
  std::wstring named = dir / L"MQL4 Broker";
  g_file.CreateFolder(named + L"\\MQL5");
  EXPECT_EQ(GetMqlRoot(named), named + L"\\MQL5\\");
  EXPECT_EQ(GetMqlRoot(dir / L"missing"), L"");
  EXPECT_EQ(GetMqlRoot(L""), L"");
}

TEST_F(Layout, ProfilePath) {
  // The scripted prompt records any message box; none may appear during these lookups.
  CScriptedPrompt prompt;
  const DemoTerminal& mt4 = Terminal(4);
  const DemoTerminal& mt5 = Terminal(5);
  EXPECT_EQ(GetProfilePath(mt4.dataDir), mt4.dataDir + L"profiles\\Default");
  EXPECT_EQ(GetProfilePath(mt5.dataDir), mt5.dataDir + L"MQL5\\profiles\\Charts\\Default");
  // From the MQL folder the profiles are found one level up.
  EXPECT_EQ(GetProfilePath(mt4.dataDir + L"MQL4\\"), mt4.dataDir + L"profiles\\Default");
  EXPECT_EQ(GetProfilePath(OldLayout().installDir), OldLayout().installDir + L"profiles\\Default");
  // The profile named in lastprofile.ini is used, with its line end dropped.
  g_file.WriteTextFile(mt4.dataDir + L"profiles\\lastprofile.ini", L"My Profile 2.0\r\n", true, L"unicode");
  EXPECT_EQ(GetProfilePath(mt4.dataDir), mt4.dataDir + L"profiles\\My Profile 2.0");
  // Names that are no folder of their own fall back to Default.
  for (const std::wstring& name : {std::wstring(L"..\\..\\..\\Windows"), std::wstring(L"..."), std::wstring(L"CON"),
                                   std::wstring(L"NUL"), std::wstring(L"COM1"), std::wstring(L"com1.x"),
                                   std::wstring(400, L'a'), std::wstring(L"a\tb"), std::wstring(L"name. ")}) {
    g_file.WriteTextFile(mt4.dataDir + L"profiles\\lastprofile.ini", name, true, L"");
    EXPECT_EQ(GetProfilePath(mt4.dataDir), mt4.dataDir + L"profiles\\Default") << name;
  }
  // A UTF-16 name whose first character has the low byte FF is read as UTF-16.
  g_file.WriteTextFile(mt4.dataDir + L"profiles\\lastprofile.ini", L"绿色\r\n", true, L"unicode");
  EXPECT_EQ(GetProfilePath(mt4.dataDir), mt4.dataDir + L"profiles\\绿色");
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(GetProfilePath(L""), L"");
  EXPECT_TRUE(prompt.shown.empty()) << "no folder: no profile, and no box from below the window";
}

TEST_F(Layout, LaunchArguments) {
  const DemoTerminal& mt4 = Terminal(4);
  EXPECT_EQ(GetLaunchArgs(mt4.exePath), L"");
  EXPECT_EQ(GetLaunchArgs(mt4.installDir), L"");
  EXPECT_EQ(GetLaunchArgs(Portable().installDir), L"/portable");
  EXPECT_EQ(GetLaunchArgs(dir / L"missing\\"), L"");

  // Settings in both places, the installation's copy newer: it last ran portable.
  std::wstring installIni = mt4.installDir + L"config\\terminal.ini", dataIni = mt4.dataDir + L"config\\terminal.ini";
  WriteBytes(installIni, "[Common]\r\n");
  auto setTime = [](const std::wstring& path, int second) { SetLocalWriteTime(path, 2024, 5, 1, 9, 30, second); };
  setTime(dataIni, 5);
  // Equal times give no switch; one second newer in the installation gives " /portable" with a
  // leading space; one second older again gives none.
  setTime(installIni, 5);
  EXPECT_EQ(GetLaunchArgs(mt4.exePath), L"");
  setTime(installIni, 6);
  EXPECT_EQ(GetLaunchArgs(mt4.exePath), L" /portable");
  setTime(installIni, 4);
  EXPECT_EQ(GetLaunchArgs(mt4.exePath), L"");

  // The program's own arguments go to every terminal, but for its own "clear".
  AppInfo.m_CmdArg = L"/skipupdate";
  EXPECT_EQ(GetLaunchArgs(Portable().installDir), L"/skipupdate");
  EXPECT_EQ(GetLaunchArgs(dir / L"missing\\"), L"/skipupdate");
  AppInfo.m_CmdArg = L"clear";
  EXPECT_EQ(GetLaunchArgs(Portable().installDir), L"/portable");
  EXPECT_EQ(GetLaunchArgs(mt4.exePath), L"");
  // "clear" is dropped whatever its case, and the arguments after it are still passed on.
  AppInfo.m_CmdArg = L"CLEAR  /skipupdate";
  EXPECT_EQ(GetLaunchArgs(mt4.exePath), L"/skipupdate");
}

// A file whose kind digit or extension belongs to the other MQL folder is a mismatch, whatever its
// case; a library name without a digit is not.
TEST(LayoutRules, KindMismatch) {
  struct Case {
    const wchar_t* path;
    bool mismatch;
  } cases[] = {
      {L"C:\\d\\MQL5\\Experts\\Receiver.ex4", true}, {L"C:\\d\\MQL5\\Libraries\\helper4.dll", true},
      {L"C:\\d\\MQL5\\Experts\\Receiver.ex5", false}, {L"C:\\d\\MQL4\\Experts\\Receiver.EX5", true},
      {L"C:\\d\\MQL4\\Libraries\\Helper5.DLL", true},  {L"C:\\d\\MQL4\\Experts\\Receiver.ex4", false},
      {L"C:\\d\\MQL4\\Libraries\\helper.dll", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsKindMismatch(c.path), c.mismatch) << c.path;
}

TEST_F(Layout, PurgeSendsOnlyOrphansToTheRecycleBin) {
  std::wstring root = GetDataFolderRoot();
  // An empty origin.txt makes the folder an orphan, while a folder with no origin.txt at all is
  // left alone.
  WriteBytes(root + L"EMPTYORIGIN\\origin.txt", "");
  g_file.CreateFolder(root + L"NOORIGIN\\MQL4");
  // A terminal on a drive that is away today (Q: is not mapped) is no orphan.
  WriteBytes(root + L"AWAY\\origin.txt", "\xFF\xFE" + Utf16Bytes(L"Q:\\MT4 on a stick\r\n"));
  // Two folders go: EMPTYORIGIN and the fixture's orphan. AWAY stays because its drive Q: is not
  // mapped, and every live terminal's folder stays.
  EXPECT_EQ(PurgeOrphanDataFolders(), 2);
  EXPECT_TRUE(g_file.IsFolderExist(root + L"AWAY"));
  EXPECT_FALSE(g_file.IsFolderExist(machine.orphanDataDir));
  EXPECT_FALSE(g_file.IsFolderExist(root + L"EMPTYORIGIN"));
  EXPECT_TRUE(g_file.IsFolderExist(root + L"NOORIGIN"));
  for (const auto& t : machine.terminals)
    if (!t.dataDir.empty()) {
      EXPECT_TRUE(g_file.IsFolderExist(t.dataDir)) << t.dataDir;
    }
  // A second purge finds nothing more to remove.
  EXPECT_EQ(PurgeOrphanDataFolders(), 0);
}
