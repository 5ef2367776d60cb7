// The main window's placement and layout: inside the work area, and no control
// hidden, overlapped or too small for its text at any size a user may give it,
// in every language and both editions.
#include <windows.h>

#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "terminal/TerminalStore.h"
#include "WindowPicture.h"
#include "app/Lang.h"
#include "util/FileCtrl.h"
#include "util/Text.h"
#include "ui/Dialog.h"

namespace {

RECT WorkAreaOf(HWND wnd) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

int Dpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

struct Control {
  HWND wnd;
  int id;
  RECT rect;  // in the window's client coordinates
};

// The window's own visible controls (not the list's header or the banner's insides).
std::vector<Control> VisibleControls(HWND window) {
  std::vector<Control> controls;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
    controls.push_back({child, GetDlgCtrlID(child), r});
  }
  return controls;
}

// Every fault of the layout as it stands, in words; empty when there is none.
std::wstring LayoutFaults(HWND window) {
  std::wstring faults;
  RECT client;
  GetClientRect(window, &client);
  std::vector<Control> controls = VisibleControls(window);
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    wchar_t cls[32] = L"";
    GetClassNameW(c.wnd, cls, ARRAYSIZE(cls));
    if (!Inside(c.rect, client)) faults += Format(L"control %d lies outside the client area\n", c.id);
    if (c.rect.right - c.rect.left <= 0 || c.rect.bottom - c.rect.top <= 0) faults += Format(L"control %d has no room\n", c.id);
    if (EqualsNoCase(cls, L"Button") && c.rect.right - c.rect.left < ControlTextWidth(c.wnd) + 4)
      faults += Format(L"button %d is narrower than its text\n", c.id);
    for (size_t j = i + 1; j < controls.size(); ++j) {
      RECT both;
      if (IntersectRect(&both, &c.rect, &controls[j].rect))
        faults += Format(L"controls %d and %d overlap\n", c.id, controls[j].id);
    }
  }
  return faults;
}

}  // namespace

TEST_F(MainWindow, EveryControlShowsWholeAtEverySizeLanguageAndEdition) {
  struct Edition {
    const wchar_t* code;
    const wchar_t* name;
  } editions[] = {{kBuildEdition, L"default"}, {kMainEditionCode, L"main"}};
  // Window sizes a user may give it: the smallest it allows, and the sizes of the
  // screens it is used on (the layout depends on the size alone).
  const SIZE sizes[] = {{0, 0}, {1024, 738}, {1366, 738}, {1600, 870}, {1920, 1050}, {2560, 1570}};
  for (const auto& edition : editions) {
    for (int language : {kLangSimplified, kLangEnglish, kLangTraditional}) {
      SCOPED_TRACE(Format(L"%ls edition, language %d", edition.name, language));
      UseEdition(edition.code, language);
      Open();
      HWND wnd = window->Handle();
      RECT placed;
      GetWindowRect(wnd, &placed);
      EXPECT_TRUE(Inside(placed, WorkAreaOf(wnd))) << "opened partly off the work area";
      for (const SIZE& size : sizes) {
        SCOPED_TRACE(Format(L"%ldx%ld", size.cx, size.cy));
        SetWindowPos(wnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        PumpUntil([] { return false; }, 50);
        std::wstring faults = LayoutFaults(wnd);
        EXPECT_TRUE(faults.empty()) << faults;
        // On the screens it is used on (1024 pixels wide at 96 DPI, as wide in
        // scaled pixels at 144 and 192), the memo column (last) is in view without
        // scrolling sideways; a smaller window may scroll.
        HWND listWnd = window->List().Control().Handle();
        RECT listClient, memo;
        GetClientRect(listWnd, &listClient);
        HWND header = ListView_GetHeader(listWnd);
        int last = Header_GetItemCount(header) - 1;
        ASSERT_TRUE(Header_GetItemRect(header, last, &memo));
        RECT shown;
        GetWindowRect(wnd, &shown);  // as large as the test's screen allows
        if (shown.right - shown.left >= MulDiv(1024, Dpi(), 96)) {
          EXPECT_LE(memo.left + 40, listClient.right) << "the memo column starts off the list";
        }
        if (size.cx == 0) {
          // The smallest window fits the smallest screens it is used on: 1024x768 at
          // 96 DPI, 1280x800 at 144 and 192 DPI (the task bar takes 30 pixels).
          RECT least;
          GetWindowRect(wnd, &least);
          bool scaled = Dpi() > 96;
          EXPECT_LE(least.right - least.left, scaled ? 1280 : 1024);
          EXPECT_LE(least.bottom - least.top, scaled ? 770 : 738);
        }
        if (size.cx == 0 || size.cx == 1024) {
          std::wstring name =
              Format(L"screens\\main-%ls-%d-%ldx%ld-dpi%d.bmp", edition.name, language, size.cx, size.cy, Dpi());
          g_file.CreateFolder(BuildFolder() + L"screens");
          UpdateWindow(wnd);
          EXPECT_TRUE(SaveWindowPicture(wnd, BuildFolder() + name));
        }
      }
      Discard();
    }
  }
}

TEST_F(MainWindow, AStoredSizeLargerThanTheScreenShrinksAndCentres) {
  for (const wchar_t* stored : {L"5000", L"300"}) {
    SCOPED_TRACE(stored);
    Store(L"W", stored);
    Store(L"H", stored);
    Open();
    RECT placed, work = WorkAreaOf(window->Handle());
    GetWindowRect(window->Handle(), &placed);
    EXPECT_TRUE(Inside(placed, work));
    // Centred in the work area, to a pixel.
    EXPECT_LE(abs((placed.left - work.left) - (work.right - placed.right)), 1);
    EXPECT_LE(abs((placed.top - work.top) - (work.bottom - placed.bottom)), 1);
    EXPECT_TRUE(LayoutFaults(window->Handle()).empty()) << LayoutFaults(window->Handle());
    Discard();
  }
}

// A real message box (not the scripted seam): its picture is kept, to be looked at
// for Chinese glyphs rather than empty squares.
TEST(MessageBoxPicture, KeptForLooking) {
  const wchar_t* title = L"消息框测试";
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        return static_cast<DWORD>(MessageBoxW(nullptr, L"确定要关闭所有交易终端吗?", L"消息框测试", MB_YESNO | MB_DEFBUTTON2));
      },
      nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  HWND box = nullptr;
  for (int i = 0; i < 500 && !box; ++i) {
    box = FindWindowW(L"#32770", title);
    if (!box) Sleep(10);
  }
  ASSERT_NE(box, nullptr);
  // Until it is painted and stays so (a busy machine may paint it in steps).
  int painted = 0;
  for (int i = 0; i < 500 && painted < 3; ++i) {
    painted = CountWindowColours(box) > 2 ? painted + 1 : 0;
    Sleep(10);
  }
  EXPECT_EQ(painted, 3) << "the box was never painted";
  g_file.CreateFolder(BuildFolder() + L"screens");
  EXPECT_TRUE(SaveWindowPicture(box, BuildFolder() + Format(L"screens\\messagebox-zh-CN-dpi%d.bmp", Dpi())));
  PostMessageW(box, WM_COMMAND, IDNO, 0);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  DWORD answer = 0;
  GetExitCodeThread(thread, &answer);
  EXPECT_EQ(answer, static_cast<DWORD>(IDNO));
  CloseHandle(thread);
}

// Long folders of one broker differ at their end: the list keeps the drive and the
// last folder and shortens the middle, gives the folder column the room the other
// columns leave, and shows the whole folder (and memo) in the row's tooltip.
TEST_F(MainWindow, LongFoldersShowTheirEnds) {
  Open();
  CTerminalListView& list = window->List();
  std::wstring base = L"D:\\" + std::wstring(60, L'V') + L" long broker folder name that a user might pick when installing\\" +
                      std::wstring(80, L'x') + L"\\";
  std::vector<std::wstring> folders;
  for (int n = 1; n <= 3; ++n) {
    TerminalRecord record;
    record.m_InstallDir = base + Format(L"MT4 account %d", n);
    folders.push_back(record.m_InstallDir);
    list.AddRow(record);
  }
  list.SetMemo(list.RowCount() - 1, kMemoDetail, L"first#second");
  SetWindowPos(window->Handle(), nullptr, 0, 0, 1024, 738, SWP_NOMOVE | SWP_NOZORDER);
  list.FitColumns();
  PumpUntil([] { return false; }, 50);

  HWND listWnd = list.Control().Handle();
  HDC dc = GetDC(listWnd);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(listWnd, WM_GETFONT, 0, 0)));
  std::vector<std::wstring> shown;
  for (const auto& folder : folders) shown.push_back(ShortenedPath(dc, folder, 300));
  // At every width from narrow to wide: the drive first, the last folder whole at
  // its end once it fits at all, never wider than the room, nothing garbled.
  const std::wstring kinds[] = {L"C:\\Portable\\MT4 Portable", L"C:\\Brokers\\Alpha MT5",
                                L"C:\\Program Files\\Long Broker Name Trading Terminal With Extra Word\\MetaTrader 5",
                                L"\\\\server\\share\\Brokers\\Alpha\\MT4 One", folders[0]};
  auto measure = [dc](const std::wstring& text) {
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  for (const std::wstring& folder : kinds) {
    std::wstring lastFolder = folder.substr(folder.find_last_of(L'\\'));
    std::wstring root = folder.substr(0, folder[1] == L':' ? 3 : folder.find(L'\\', folder.find(L'\\', 2) + 1) + 1);
    for (int width : {40, 60, 80, 100, 130, 160, 200, 260, 340, 600}) {
      std::wstring fit = ShortenedPath(dc, folder, width);
      SCOPED_TRACE(Format(L"%ls at %d: %ls", folder.c_str(), width, fit.c_str()));
      EXPECT_LE(measure(fit), std::max(width, measure(L"...")));
      if (fit == folder) continue;
      EXPECT_NE(fit.find(L"..."), std::wstring::npos);
      if (measure(root + L"..." + lastFolder) <= width) {
        EXPECT_EQ(fit.find(root), 0u);
        EXPECT_TRUE(EndsWith(fit, lastFolder));
      }
    }
  }
  SIZE whole = {};
  GetTextExtentPoint32W(dc, folders[0].c_str(), static_cast<int>(folders[0].size()), &whole);
  SelectObject(dc, old);
  ReleaseDC(listWnd, dc);
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].find(L"D:\\"), 0u) << shown[i];
    EXPECT_NE(shown[i].find(L"..."), std::wstring::npos) << shown[i];
    EXPECT_TRUE(EndsWith(shown[i], Format(L"MT4 account %zu", i + 1))) << shown[i];
  }
  EXPECT_NE(shown[0], shown[1]);

  // Too long for any screen: the folder column takes what the others leave.
  int column = list.Position(kColInstallDir);
  RECT client;
  GetClientRect(listWnd, &client);
  int last = list.Control().ColumnCount() - 1, others = 0;
  for (int i = 0; i < last; ++i)
    if (i != column) others += list.Control().ColumnWidth(i);
  EXPECT_GT(whole.cx, client.right);
  // The memo column keeps room for its text (at least its least share), the folders
  // take the rest.
  int memoText = static_cast<int>(SendMessageW(listWnd, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"first#second")));
  int memoShare = std::max(static_cast<int>(0.08 * client.right), memoText + 16);
  EXPECT_GE(list.Control().ColumnWidth(column), client.right - others - memoShare - GetSystemMetrics(SM_CXVSCROLL) - 2);
  EXPECT_GE(list.Control().ColumnWidth(last), memoText);

  // The tooltip holds the whole folder and the memo's lines.
  wchar_t text[1024] = L"";
  NMLVGETINFOTIPW tip = {};
  tip.hdr = {listWnd, IDC_TERMINAL_LIST, LVN_GETINFOTIPW};
  tip.pszText = text;
  tip.cchTextMax = ARRAYSIZE(text);
  tip.iItem = list.RowCount() - 1;
  SendMessageW(window->Handle(), WM_NOTIFY, IDC_TERMINAL_LIST, reinterpret_cast<LPARAM>(&tip));
  EXPECT_EQ(std::wstring(text), folders[2] + L"\nfirst\nsecond");

  InvalidateRect(listWnd, nullptr, TRUE);
  PumpUntil([] { return false; }, 100);
  g_file.CreateFolder(BuildFolder() + L"screens");
  EXPECT_TRUE(SaveWindowPicture(window->Handle(), BuildFolder() + L"screens\\main-long-folders.bmp"));
}

// The main edition's figures change as reports arrive: their columns grow to fit on
// the next tick where the window has room (on a narrow one the memo column keeps
// its place first), except a column the user sized.
TEST_F(MainWindow, TheMainEditionsColumnsFollowTheirTextsUnlessSizedByTheUser) {
  UseMainEdition();
  Open();
  SetWindowPos(window->Handle(), nullptr, 0, 0, 1920, 1050, SWP_NOMOVE | SWP_NOZORDER);
  CTerminalListView& list = window->List();
  HWND listWnd = list.Control().Handle();
  ASSERT_GT(list.RowCount(), 0);
  auto textWidth = [&](const std::wstring& text) {
    return static_cast<int>(SendMessageW(listWnd, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
  };
  auto tick = [&] { SendMessageW(window->Handle(), WM_TIMER, CDlgInstMulti::kMonitorTimer, 0); };

  const std::wstring history = L"123456.78 / 98765.43 / 1234.56";
  list.SetCell(0, kColHistory, history);
  tick();
  EXPECT_GE(list.Control().ColumnWidth(list.Position(kColHistory)), textWidth(history));

  // The user narrows the equity column: a longer figure leaves it as the user made it.
  int equity = list.Position(kColEquity);
  list.Control().SetColumnWidth(equity, 40);
  NMHEADERW sized = {};
  sized.hdr = {ListView_GetHeader(listWnd), 0, HDN_ENDTRACKW};
  sized.iItem = equity;
  SendMessageW(window->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&sized));
  list.SetCell(0, kColEquity, L"123456789.00");
  list.SetCell(0, kColLots, L"12345.67 / 12345.67");
  tick();
  EXPECT_EQ(list.Control().ColumnWidth(equity), 40);
  EXPECT_GE(list.Control().ColumnWidth(list.Position(kColLots)), textWidth(L"12345.67 / 12345.67"));
}

// Moved to a screen of twice the scale: the window takes the rectangle the system
// suggests, and what it sized itself (the tick column, the buttons' widths) doubles
// with no control hidden or overlapped.
TEST_F(MainWindow, AMoveToAScreenOfAnotherScaleRescalesTheLayout) {
  Open();
  HWND wnd = window->Handle();
  CListCtrl& list = window->List().Control();
  int dpi = Dpi(), tick = list.ColumnWidth(0);
  RECT before, launch;
  GetWindowRect(wnd, &before);
  GetWindowRect(window->Item(IDC_LAUNCH), &launch);
  RECT suggested = WorkAreaOf(wnd);  // as large as the screen allows
  SendMessageW(wnd, WM_DPICHANGED, MAKEWPARAM(2 * dpi, 2 * dpi), reinterpret_cast<LPARAM>(&suggested));
  RECT after, launchAfter;
  GetWindowRect(wnd, &after);
  GetWindowRect(window->Item(IDC_LAUNCH), &launchAfter);
  EXPECT_TRUE(EqualRect(&after, &suggested));
  EXPECT_EQ(list.ColumnWidth(0), 2 * tick);
  EXPECT_GE(launchAfter.right - launchAfter.left, 2 * (launch.right - launch.left) - 1);
  EXPECT_TRUE(LayoutFaults(wnd).empty()) << LayoutFaults(wnd);
}

// The stored size is in units of a 96-DPI screen: saved on one scale, the window
// opens at the same physical size on another (as far as the work area allows).
TEST_F(MainWindow, AStoredSizeMeansTheSameOnEveryScale) {
  Store(L"W", L"800");
  Store(L"H", L"500");
  Open();
  RECT placed, work = WorkAreaOf(window->Handle());
  GetWindowRect(window->Handle(), &placed);
  EXPECT_EQ(placed.right - placed.left, std::min<long>(MulDiv(800, Dpi(), 96), work.right - work.left));
  EXPECT_EQ(placed.bottom - placed.top, std::min<long>(MulDiv(500, Dpi(), 96), work.bottom - work.top));
  Discard();
}

// A column the user sized keeps its width at the next start, however long the
// figures that then arrive; one the user never touched still follows its texts.
TEST_F(MainWindow, AColumnTheUserSizedKeepsItsWidthAtTheNextStart) {
  UseMainEdition();
  Open();
  SetWindowPos(window->Handle(), nullptr, 0, 0, 1920, 1050, SWP_NOMOVE | SWP_NOZORDER);
  HWND listWnd = window->List().Control().Handle();
  int equity = window->List().Position(kColEquity);
  window->List().Control().SetColumnWidth(equity, 40);
  NMHEADERW sized = {};
  sized.hdr = {ListView_GetHeader(listWnd), 0, HDN_ENDTRACKW};
  sized.iItem = equity;
  SendMessageW(window->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&sized));
  SaveTerminalList(window->List());
  EXPECT_EQ(Stored(L"COLU"), Format(L"%d", equity));
  Discard();

  Open();
  SetWindowPos(window->Handle(), nullptr, 0, 0, 1920, 1050, SWP_NOMOVE | SWP_NOZORDER);
  CTerminalListView& list = window->List();
  list.SetCell(0, kColEquity, L"123456789.00");
  list.SetCell(0, kColLots, L"12345.67 / 12345.67");
  SendMessageW(window->Handle(), WM_TIMER, CDlgInstMulti::kMonitorTimer, 0);
  EXPECT_EQ(list.Control().ColumnWidth(equity), 40);
  int lotsText = static_cast<int>(SendMessageW(list.Control().Handle(), LVM_GETSTRINGWIDTHW, 0,
                                               reinterpret_cast<LPARAM>(L"12345.67 / 12345.67")));
  EXPECT_GE(list.Control().ColumnWidth(list.Position(kColLots)), lotsText);
}
