/*
 * Runs each main-window test on a demo machine laid out on D:, with the settings file and data
 * folders redirected into a temporary folder, and undoes all of it afterwards. SetUp saves the
 * global AppInfo, fixes the language, points the data folders at the test folder and builds the
 * demo terminals. Open creates the window and pumps its messages until start-up and any first
 * search are over. The row helpers then read the live list, and Stored and Store go through the
 * settings file at ConfigPath.
 */
#include "MainWindowFixture.h"

#include "app/Lang.h"
#include "app/Log.h"
#include "ui/Dialog.h"
#include "terminal/Config.h"
#include "terminal/TerminalSearch.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

void MainWindow::SetUp() {
  InitAppControls();
  // Copied before anything changes, so TearDown can restore every field, including those a test
  // sets itself, such as m_TempDir or m_bMainMode.
  m_Saved = AppInfo;
  g_lang.Init();
  g_lang.SetIndex(kLangSimplified);
  AppInfo.m_AppDataDir = dir / L"AppData\\Roaming\\";
  AppInfo.m_DataDir = dir / L"data\\";
  g_log = CLogger();  // the log's path is resolved anew for this data folder
  // Built only after the folders are redirected, because the demo terminals' data folders go under
  // m_AppDataDir.
  ASSERT_TRUE(BuildDemoMachine(L"D:\\", AppInfo.m_AppDataDir, {g_file.GetAppFolder()}, machine));
  // Terminals where the search must never look.
  g_file.CopyFolderTo(L"D:\\MetaTrader 4", L"D:\\$RECYCLE.BIN\\S-1-5-21\\MT4 Deleted", true);
  g_file.CopyFolderTo(L"D:\\MetaTrader 4", L"D:\\System Volume Information\\MT4", true);
}

void MainWindow::TearDown() {
  // The dialog goes first, so it is gone before its terminal folders and registry keys are
  // deleted.
  window.reset();
  StringList top;
  // Each folder listed at the top of D: is removed with its whole tree, which also clears the
  // copies SetUp placed in the system folders.
  g_file.ListFolders(L"D:\\", top, false);
  for (const auto& folder : top) g_file.RemoveFolderTree(folder);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\MetaQuotes Software");
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache");
  AppInfo = m_Saved;
  g_lang.Init();
  g_lang.SetIndex(kLangSimplified);
  g_config.SetPath(L"");
}

void MainWindow::UseEdition(const wchar_t* code, int language) {
  // InitProfile overwrites AppInfo; this copy keeps the test's folders, which are put back at the
  // end of this function.
  CAppInfo folders = AppInfo;
  InitProfile(AppInfo, code);
  if (language != g_lang.GetIndex()) {
    // The program always speaks Simplified Chinese; the other tables are built alike.
    g_lang.SetIndex(language);
    AppInfo.m_bInfoSet = AppInfo.m_bWebReady = false;
    ApplyEdition(AppInfo);
    SetAppInfo(AppInfo);
    PrepareWebFields(AppInfo);
  }
  AppInfo.m_AppDataDir = folders.m_AppDataDir;
  AppInfo.m_DataDir = folders.m_DataDir;
  AppInfo.m_DocDir = folders.m_DocDir;
  AppInfo.m_TempDir = folders.m_TempDir;
}

CDlgInstMulti& MainWindow::Open(const std::wstring& appPath) {
  window.reset();
  // With no path given, the built Installer.exe beside the tests is used, and its command line is
  // just the quoted path, as for a start with no arguments.
  std::wstring path = appPath.empty() ? g_file.GetAppFolder() + L"Installer.exe" : appPath;
  window = std::make_unique<CDlgInstMulti>(StartupInputs{path, L"\"" + path + L"\""});
  window->Create();
  // Stops early when a start-up check ends the window. The result is ignored, so after PumpUntil's
  // 20-second default the window is returned in whatever state it reached.
  PumpUntil([this] {
    return window->IsEnded() || (window->StartDone() && !window->SearchPending() && !window->List().IsBusy());
  });
  return *window;
}

void MainWindow::Discard() { window.reset(); }

void MainWindow::Click(int id) {
  // SendMessageW runs the handler before returning, so a click's effects, including any boxes it
  // shows, are complete when Click returns.
  SendMessageW(window->Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

std::vector<std::wstring> MainWindow::Folders() {
  std::vector<std::wstring> folders;
  for (int row = 0; row < window->List().RowCount(); ++row) folders.push_back(Cell(row, kColInstallDir));
  return folders;
}

std::wstring MainWindow::Cell(int row, TerminalColumn column) { return window->List().GetCell(row, column); }

// Compares folders without regard to case and returns the first match, or -1 when no row shows the
// folder.
int MainWindow::RowOf(const std::wstring& folder) {
  for (int row = 0; row < window->List().RowCount(); ++row)
    if (EqualsNoCase(Cell(row, kColInstallDir), folder)) return row;
  return -1;
}

std::wstring MainWindow::Shown(const DemoTerminal& t) { return ListFolderText(t.installDir); }

std::wstring MainWindow::Stored(const std::wstring& key) const {
  return CIniFile(ConfigPath()).Read(AppInfo.m_Section, key);
}

void MainWindow::Store(const std::wstring& key, const std::wstring& value) const {
  // Started as the program starts it (UTF-16), so that folder names in any language are kept.
  g_config.SetPath(ConfigPath());
  CIniFile(ConfigPath()).Write(AppInfo.m_Section, key, value);
}
