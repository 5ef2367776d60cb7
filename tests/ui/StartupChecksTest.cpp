// Start-up checks that do not stop the program, and what it leaves for others.
#include "FakeProcess.h"
#include "MainWindowFixture.h"
#include "app/Lang.h"
#include "ui/DlgLogin.h"
#include "util/FileCtrl.h"
#include "util/RegCtrl.h"
#include "util/Text.h"
#include "Version.h"

// Setting m_TempDir to the test folder makes dir\Rar$EX01 count as inside the temporary folder.
// The window must warn that the program should be extracted first, yet stay open.
TEST_F(MainWindow, StartedFromInsideAnArchiveItSaysSoAndOpens) {
  AppInfo.m_TempDir = dir.Path();
  g_file.CopyFileTo(g_file.GetAppFolder() + L"Installer.exe", dir / L"Rar$EX01\\Installer.exe", true);
  Open(dir / L"Rar$EX01\\Installer.exe");
  EXPECT_FALSE(window->IsEnded());
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{g_lang.GetText(kTextDecompressFirst)}));
}

TEST_F(MainWindow, TheArchiveCheckComparesLongPaths) {
  // The temporary folder as the system may hand it out: in its 8.3 short form.
  g_file.CreateFolder(dir / L"Long Temporary Folder\\Rar$EX01");
  wchar_t shortForm[MAX_PATH] = L"";
  // A return of 0 means the short name could not be made. The next assertion also rules out a
  // volume where 8.3 names are not created, since the test would prove nothing there.
  ASSERT_GT(GetShortPathNameW((dir / L"Long Temporary Folder\\").c_str(), shortForm, MAX_PATH), 0u);
  ASSERT_EQ(std::wstring(shortForm).find(L"Long Temporary Folder"), std::wstring::npos);
  // The temporary folder is given in short form while the program's path is in long form, so the
  // warning appears only if both are compared as long paths.
  AppInfo.m_TempDir = shortForm;
  std::wstring app = dir / L"Long Temporary Folder\\Rar$EX01\\Installer.exe";
  g_file.CopyFileTo(g_file.GetAppFolder() + L"Installer.exe", app, true);
  Open(app);
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{g_lang.GetText(kTextDecompressFirst)}));
}

// The HKCU key named by m_AppDir keeps this instance's version under v, its folder under p and its
// window handle under h.
TEST_F(MainWindow, InstanceRecordForLaterCopiesAndTheEas) {
  Open();
  std::wstring key = AppInfo.m_AppDir;
  EXPECT_EQ(key, L"Software\\Tavrel\\Pelorin\\App");
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, key, L"v"), PELORIN_VERSION_WTEXT);
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, key, L"p"), g_file.GetAppFolder());
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, key, L"h"),
            Format(L"%lld", static_cast<long long>(reinterpret_cast<INT_PTR>(window->Handle()))));
}

TEST_F(MainWindow, ClearArgumentSendsOrphanDataFoldersAway) {
  std::wstring path = g_file.GetAppFolder() + L"Installer.exe";
  // The clear argument follows the quoted path. The window is built here rather than through Open,
  // because Open passes no arguments.
  window = std::make_unique<CDlgInstMulti>(StartupInputs{path, L"\"" + path + L"\" clear"});
  window->Create();
  PumpUntil([this] { return window->StartDone() && !window->SearchPending() && !window->List().IsBusy(); });
  EXPECT_EQ(AppInfo.m_CmdArg, L"clear");
  // The orphan data folder goes, while a listed terminal's data folder stays.
  EXPECT_FALSE(g_file.IsFolderExist(machine.orphanDataDir));
  EXPECT_TRUE(g_file.IsFolderExist(machine.terminals[0].dataDir));
}

// An empty password and a wrong one each fail and show one box. The wrong one also clears the
// field.
TEST(LoginWindow, StartPassword) {
  CScriptedPrompt prompt;
  CDlgLogin login;
  ASSERT_TRUE(login.Create());
  EXPECT_FALSE(login.TryPassword(L""));
  SetDlgItemTextW(login.Handle(), IDC_PASSWORD, L"1234");
  EXPECT_FALSE(login.TryPassword(L"1234"));
  wchar_t typed[16] = L"x";
  GetDlgItemTextW(login.Handle(), IDC_PASSWORD, typed, 16);
  EXPECT_EQ(std::wstring(typed), L"");  // a wrong password is cleared
  EXPECT_FALSE(login.Passed());
  EXPECT_TRUE(login.TryPassword(L"730946"));
  EXPECT_TRUE(login.Passed());
  // The boxes appear in order: the request to enter a password, then the wrong-password message.
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{L"请输入密码!", L"密码错误!"}));
}

// The recorded handle belongs to a fake terminal, with a matching version recorded beside it, so
// the program must not treat that window as an earlier copy of itself.
TEST_F(MainWindow, RecordedHandleOfAnotherProgramIsLeftAlone) {
  AppInfo.m_bMainMode = true;
  CFakeProcess other(machine.terminals[0].exePath);
  ASSERT_TRUE(other.Started());
  g_reg.WriteRegString(AppInfo.m_AppDir, L"h", Format(L"%lld", static_cast<long long>(reinterpret_cast<INT_PTR>(other.Window()))));
  g_reg.WriteRegString(AppInfo.m_AppDir, L"v", PELORIN_VERSION_WTEXT);
  Open();
  EXPECT_FALSE(window->IsEnded());
  // Waits 300 ms so that any close request sent to the other window would have been handled by
  // now.
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(IsWindow(other.Window()));  // not asked to close: it is no copy of this program
}

TEST_F(MainWindow, HandsOverOnlyToALaterEditionOfItsOwn) {
  UseMainEdition();
  std::wstring planted = dir / L"planted\\", later = dir / L"later\\";
  // Another maker's program under the program's name, and a later edition of our own.
  ASSERT_EQ(g_file.CopyFileTo(g_file.GetAppFolder() + L"fake-terminal4.exe", planted + L"Installer.exe", true), kCopyDone);
  ASSERT_EQ(g_file.CopyFileTo(g_file.GetAppFolder() + L"newer-edition.exe", later + L"Installer.exe", true), kCopyDone);
  struct Case {
    std::wstring folder, claimed;
    bool offered;
  } cases[] = {
      {planted, L"9.9.9.9", false},
      {planted, g_file.GetFileVersion(planted + L"Installer.exe"), false},
      {later, L"9.9.9.9", false},  // not the version the record claims
      {later, L"9.0.0.1", true},
  };
  // The answer No keeps each offered hand-over from starting anything, which the check on commands
  // and opened below relies on.
  prompt.answersTo[kAskRunHigherVersion] = IDNO;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + L" " + c.claimed);
    g_reg.WriteRegString(AppInfo.m_AppDir, L"v", c.claimed);
    g_reg.WriteRegString(AppInfo.m_AppDir, L"p", c.folder);
    // Taken before Open so that each case counts only the questions it caused.
    size_t asked = prompt.Questions().size();
    Open();
    EXPECT_EQ(prompt.Questions().size() - asked, c.offered ? 1u : 0u);
    if (c.offered && !prompt.shown.empty()) {
      // The question names the program that would run, and Enter answers No.
      EXPECT_TRUE(EndsWith(prompt.shown.back().text, L"\n" + later + L"Installer.exe")) << prompt.shown.back().text;
      EXPECT_EQ(CScriptedPrompt::DefaultButton(prompt.shown.back().type), IDNO);
    }
    EXPECT_FALSE(window->IsEnded());
    EXPECT_TRUE(prompt.commands.empty() && prompt.opened.empty());  // nothing was started
    // Closes this case's window before the record is rewritten for the next case.
    Discard();
  }
}
