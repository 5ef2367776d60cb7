// Texts in the three languages, the window's size and layout, and what bad
// settings do to the start.
#include "MainWindowFixture.h"
#include "app/Lang.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// Reads at most 511 characters into a fixed buffer, so a longer caption comes back cut short; if
// the call fails, the buffer stays empty.
std::wstring WindowText(HWND wnd) {
  wchar_t text[512] = L"";
  GetWindowTextW(wnd, text, 512);
  return text;
}

// Collects the list view's column titles in column order through its header control, so a whole
// row of titles can be compared in one check.
std::vector<std::wstring> Headers(HWND list) {
  std::vector<std::wstring> headers;
  HWND header = ListView_GetHeader(list);
  for (int i = 0; i < Header_GetItemCount(header); ++i) {
    // Each title gets a fresh 128-character buffer, so a failed read pushes an empty string rather
    // than the previous title.
    wchar_t text[128] = L"";
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    Header_GetItem(header, i, &item);
    headers.push_back(text);
  }
  return headers;
}

// Adds " - V" and the file version when a version is known, and nothing otherwise; every expected
// caption below adds this same suffix.
std::wstring Version() { return AppInfo.m_FileVersion.empty() ? L"" : L" - V" + AppInfo.m_FileVersion; }

}  // namespace

TEST_F(MainWindow, SimplifiedChineseByDefault) {
  Open();
  EXPECT_EQ(WindowText(window->Handle()), L"TavrelMT4/MT5安装工具" + Version());
  EXPECT_EQ(Headers(window->Item(IDC_TERMINAL_LIST)),
            (std::vector<std::wstring>{L"", L"安装目录", L"账号", L"类型", L"备注"}));
  EXPECT_EQ(WindowText(window->Item(IDC_LAUNCH)), L"运行交易软件");
  EXPECT_EQ(WindowText(window->Item(IDC_INSTALL_PROVIDER)), L"安装");
  EXPECT_EQ(WindowText(window->Item(IDC_UNINSTALL)), L"卸载");
  EXPECT_EQ(WindowText(window->Item(IDC_LIST_LABEL)), L"交易软件安装目录:");
  EXPECT_EQ(WindowText(window->Item(IDCANCEL)), L"退出");
  // The default edition hides Help and shows Contact us.
  EXPECT_FALSE(IsWindowVisible(window->Item(IDC_HELP_BUTTON)));
  EXPECT_TRUE(IsWindowVisible(window->Item(IDC_CONTACT)));
  // Uninstall stands where the receiver button would.
  RECT provider, uninstall;
  GetWindowRect(window->Item(IDC_INSTALL_PROVIDER), &provider);
  GetWindowRect(window->Item(IDC_UNINSTALL), &uninstall);
  // The two buttons share one row, with a six-pixel gap between them.
  EXPECT_EQ(uninstall.left, provider.right + 6);
  EXPECT_EQ(uninstall.top, provider.top);
}

TEST_F(MainWindow, EnglishAndTraditionalTables) {
  struct Case {
    int language;
    const wchar_t* caption;
    std::vector<std::wstring> headers;
    const wchar_t* exit;
  } cases[] = {
      {kLangEnglish, L"Tavrel MT4/MT5 Installer", {L"", L"Installation directory", L"Account", L"Type", L"Memo"}, L"Exit"},
      {kLangTraditional, L"TavrelMT4/MT5安裝工具", {L"", L"安裝目錄", L"帳號", L"類型", L"備註"}, L"退出"},
  };
  for (const auto& c : cases) {
    // The language is set before each Open so that the window is built with that language's texts.
    g_lang.SetIndex(c.language);
    Open();
    EXPECT_EQ(WindowText(window->Handle()), c.caption + Version());
    EXPECT_EQ(Headers(window->Item(IDC_TERMINAL_LIST)), c.headers);
    EXPECT_EQ(WindowText(window->Item(IDCANCEL)), c.exit);
    // The window is thrown away so that the next case opens a fresh one in its own language.
    Discard();
  }
}

TEST_F(MainWindow, WindowSizeFromTheSettings) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  Open();
  RECT r;
  GetWindowRect(window->Handle(), &r);
  // Without a stored W and H, the window takes 80% of the screen width and 60% of its height, cut
  // to whole pixels: a 1920 by 1080 screen gives 1536 by 648.
  EXPECT_EQ(r.right - r.left, static_cast<int>(0.8 * screenW));
  EXPECT_EQ(r.bottom - r.top, static_cast<int>(0.6 * screenH));
  Discard();
  // A stored width of -1 stands for a maximised window, whatever the stored height says.
  Store(L"W", L"-1");
  Store(L"H", L"500");
  Open();
  EXPECT_TRUE(IsZoomed(window->Handle()));
  Click(IDCANCEL);
  EXPECT_EQ(Stored(L"W"), L"-1");  // still maximised next time
}

TEST_F(MainWindow, MinimiseAndRestoreKeepTheLayoutMaximiseRedoesIt) {
  Open();
  int layouts = window->LayoutCount();
  ShowWindow(window->Handle(), SW_MINIMIZE);
  // Waits up to 2000 for the minimised state. The 200-long pumps below never end early, because
  // their predicate is always false, so the restore and the maximise get time to be handled.
  PumpUntil([this] { return window->Minimized(); }, 2000);
  ShowWindow(window->Handle(), SW_RESTORE);
  PumpUntil([] { return false; }, 200);
  // Coming back from minimised must not lay the controls out again; maximising must.
  EXPECT_EQ(window->LayoutCount(), layouts);
  EXPECT_FALSE(window->Minimized());
  ShowWindow(window->Handle(), SW_MAXIMIZE);
  PumpUntil([] { return false; }, 200);
  EXPECT_GT(window->LayoutCount(), layouts);
  // No tray icon: the minimised window stays on the task bar.
  EXPECT_TRUE(IsWindowVisible(window->Handle()));
}

TEST_F(MainWindow, BadStoredListsLoseNoReadableRow) {
  // In the stored list, records are split by '|' and fields by '*'. Each case mixes readable
  // records for the fixture's terminals with broken ones, and only the readable rows may appear.
  const std::wstring a = Shown(machine.terminals[0]), b = Shown(machine.terminals[1]), c = Shown(machine.terminals[2]);
  std::wstring padding;
  while (padding.size() < 140000) padding += L"0*1*D:\\No such terminal\\with a long name*12345**|";
  struct Case {
    const char* name;
    std::wstring path;
    std::vector<std::wstring> rows;
  } cases[] = {
      {"garbage", L"||***|garbage|*|1*1*|\x01\x02|" + std::wstring(L"1*2*") + a + L"***|", {a}},
      {"missing fields and old forms", L"1*1*" + a + L"|1*2*" + b + L"*777*Name|12" + c + L"|", {a, b, c}},
      {"missing folders and repeats", L"0*1*D:\\Gone***|0*1*" + a + L"***|1*1*" + ToLower(a) + L"***|", {a}},
      {"very long", padding + L"1*1*" + b + L"***|", {b}},
  };
  for (const auto& test : cases) {
    Store(L"PATH", test.path);
    // Letters, a negative value, an empty entry and an oversized value are stored as column widths
    // beside each list.
    Store(L"COLW", L"30,abc,-5,400,,9999999");
    Open();
    // An ASSERT ends the loop at the first case whose start stops the window.
    ASSERT_FALSE(window->IsEnded()) << test.name;
    EXPECT_EQ(Folders(), test.rows) << test.name;
    Discard();
  }
  // The old form's digits still give check and role.
  Store(L"PATH", L"12" + c + L"|");
  Open();
  EXPECT_TRUE(window->List().IsChecked(0));
  EXPECT_EQ(Cell(0, kColType), g_lang.GetText(kTextReceiver));
  // A stored width acts as a minimum, cut at a quarter of the screen.
  EXPECT_EQ(window->List().Control().ColumnWidth(3), GetSystemMetrics(SM_CXSCREEN) / 4);
}

TEST_F(MainWindow, SettingsFileThatIsNoIniFile) {
  g_file.CreateFolder(dir / L"data");
  // The explicit length of 24 keeps the leading zero byte, where a plain C string would end.
  WriteBytes(ConfigPath(), std::string("\x00\x01garbage\xFF\xFE [[[ = =\r\n\x80", 24));
  Open();
  ASSERT_FALSE(window->IsEnded());
  EXPECT_GE(RowOf(Shown(machine.terminals[0])), 0);  // nothing readable: the first search ran
  Click(IDCANCEL);
  Open();
  EXPECT_GE(RowOf(Shown(machine.terminals[0])), 0);
}

TEST_F(MainWindow, ASettingsFileThatCannotBeWrittenIsSaidSoAtExit) {
  Open();
  Click(IDCANCEL);  // the list is stored
  std::string stored = ReadBytes(ConfigPath());
  ASSERT_FALSE(stored.empty());
  SetFileAttributesW(ConfigPath().c_str(), FILE_ATTRIBUTE_READONLY);
  Open();
  // Flipping a check mark gives the exit something new to save.
  window->List().SetChecked(0, !window->List().IsChecked(0));  // something new to remember
  // Earlier prompts are cleared, so only the exit's prompts are counted.
  prompt.shown.clear();
  Click(IDCANCEL);
  // The attribute is reset before the ASSERT below, so a failed check does not leave the file
  // read-only.
  SetFileAttributesW(ConfigPath().c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_EQ(prompt.Texts().size(), 1u);
  EXPECT_TRUE(StartsWith(prompt.Texts()[0], g_lang.GetText(kTextListNotSaved) + L"\n" + ConfigPath()));
  EXPECT_EQ(ReadBytes(ConfigPath()), stored);  // whole, as it was
}
