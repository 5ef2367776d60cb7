// Help, Contact us and the About box with its links, opening an address, and the
// banner strip below the buttons.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <functional>

#include "MainWindowFixture.h"
#include "WindowPicture.h"
#include "app/Lang.h"
#include "ui/DlgAbout.h"
#include "ui/HyperLink.h"
#include "ui/WebBanner.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// Looks up the text for `index` in the current UI language through g_lang.
std::wstring T(UiText index) { return g_lang.GetText(index); }

std::wstring WindowText(HWND wnd) {
  // The buffer starts empty, so a window with no text, or a failed read, gives an empty string;
  // text longer than 511 characters comes back cut short.
  wchar_t text[512] = L"";
  GetWindowTextW(wnd, text, 512);
  return text;
}

// The colour the dialog hands the control for painting its text.
COLORREF PaintedColour(HWND dialog, HWND control) {
  // A memory DC serves as the paint target: the dialog's WM_CTLCOLORSTATIC handler sets its text
  // colour on it, and GetTextColor reads that colour back. The DC is deleted after the read, so
  // each call frees its GDI handle.
  HDC dc = CreateCompatibleDC(nullptr);
  SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  COLORREF colour = GetTextColor(dc);
  DeleteDC(dc);
  return colour;
}

void ClickOn(HWND control) {
  // Both messages are sent, not posted, at client point (2,2), so the control's button handlers
  // have run before this returns. Hit testing is skipped, so the control need not be on screen.
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

// Registers `command` as the program that opens ".htm" files, for the test's length.
class HtmCommand {
 public:
  // Both default values are read before anything is overwritten. `.htm` is then pointed at the
  // test class, whose open command becomes `command`. An empty `command` still leaves the class in
  // place, with an empty command.
  explicit HtmCommand(const std::wstring& command) {
    m_Type = ReadDefault(L".htm");
    m_Saved = ReadDefault(L"PelorinTest.htm\\shell\\open\\command");
    WriteDefault(L".htm", L"PelorinTest.htm");
    WriteDefault(L"PelorinTest.htm\\shell\\open\\command", command);
  }
  ~HtmCommand() {
    // Writes back the `.htm` value read at construction (an empty string if that read failed),
    // then deletes the whole test class tree.
    WriteDefault(L".htm", m_Type);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"PelorinTest.htm");
  }

 private:
  static std::wstring ReadDefault(const wchar_t* key) {
    wchar_t value[512] = L"";
    // RegQueryValueW takes the buffer size in bytes: 512 wide characters are 1024. Any failure,
    // such as a missing key or a value too long for the buffer, gives an empty string.
    LONG size = sizeof(value);
    return RegQueryValueW(HKEY_CLASSES_ROOT, key, value, &size) == ERROR_SUCCESS ? value : L"";
  }
  static void WriteDefault(const wchar_t* key, const std::wstring& value) {
    RegSetValueW(HKEY_CLASSES_ROOT, key, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() * sizeof(wchar_t)));
  }
  std::wstring m_Type, m_Saved;
};

}  // namespace

// For each case the About box is rebuilt under a new edition and language. The chat line and the
// Chinese picture show only for non-English languages, and the English picture only for English.
TEST_F(MainWindow, AboutBoxTextsPicturesAndLinksByLanguageAndEdition) {
  struct Case {
    int language;
    const wchar_t* edition;
    const wchar_t* picture;  // name of the kept picture, when one is kept
  } cases[] = {
      {kLangSimplified, kBuildEdition, L"about-zh-CN.bmp"},
      {kLangTraditional, kBuildEdition, L"about-zh-TW.bmp"},
      {kLangEnglish, kBuildEdition, L"about-en.bmp"},
      {kLangSimplified, kMainEditionCode, nullptr},
      {kLangEnglish, kMainEditionCode, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Format(L"language %d, %ls", c.language, c.edition));
    UseEdition(c.edition, c.language);
    // In the main mode, the caption and the title come from AppInfo instead of the tool texts.
    bool english = c.language == kLangEnglish, main = AppInfo.m_bMainMode;
    CDlgAbout about;
    ASSERT_TRUE(about.Create());
    HWND box = about.Handle();
    EXPECT_EQ(WindowText(box), main ? AppInfo.m_Title : g_lang.GetProductText(kProductToolName));
    EXPECT_EQ(WindowText(about.Item(IDC_ABOUT_TITLE)), main ? AppInfo.m_TitleVer : T(kTextToolTitle));
    EXPECT_EQ(WindowText(about.Item(IDC_ABOUT_LINE)), AppInfo.m_AboutLine);
    EXPECT_EQ(WindowText(about.Item(IDC_ABOUT_EMAIL)), L"Email: " + AppInfo.m_Email);
    EXPECT_EQ(WindowText(about.Item(IDC_ABOUT_CHAT)), L"QQ/" + T(kTextWeiXin) + L": " + AppInfo.m_ChatId);
    EXPECT_EQ(WindowText(about.Item(IDOK)), g_lang.GetProductText(kProductOk));
    EXPECT_EQ(IsWindowVisible(about.Item(IDC_ABOUT_CHAT)) != FALSE, !english);
    EXPECT_EQ(IsWindowVisible(about.Item(IDC_ABOUT_PICTURE_ZH)) != FALSE, !english);
    EXPECT_EQ(IsWindowVisible(about.Item(IDC_ABOUT_PICTURE_EN)) != FALSE, english);
    EXPECT_FALSE(AppInfo.m_Email.empty());
    EXPECT_EQ(AppInfo.m_ChatId.empty(), english);
    // Only cases that name a picture save one. The box is raised above other windows and painted
    // at once, so the capture holds the real picture. More than 8 colours shows it is not a blank
    // dialog face.
    if (c.picture) {
      SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
      UpdateWindow(box);
      EXPECT_GT(CountWindowColours(box), 8);
      EXPECT_TRUE(SaveWindowPicture(box, BuildFolder() + c.picture));
    }
    // Each link opens its own address, a web address through the browser program.
    prompt.opened.clear();
    ClickOn(about.Item(IDC_ABOUT_TITLE));
    ClickOn(about.Item(IDC_ABOUT_LINE));
    EXPECT_EQ(prompt.opened, (std::vector<std::wstring>{AppInfo.m_AboutUrl,
                                                        AppInfo.m_HomeUrl}));
    EXPECT_TRUE(StartsWith(AppInfo.m_AboutUrl, L"https://") && StartsWith(AppInfo.m_HomeUrl, L"https://"));
  }
}

TEST_F(MainWindow, AHyperlinkPaintsHoverVisitedAndNormalAndTellsWhyItFailed) {
  CDlgAbout about;
  ASSERT_TRUE(about.Create());
  HWND box = about.Handle(), title = about.Item(IDC_ABOUT_TITLE);
  CHyperLink& link = about.TitleLink();
  EXPECT_EQ(PaintedColour(box, title), link.m_NormalColor);
  // The pointer over it, then away from it.
  SendMessageW(title, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(PaintedColour(box, title), link.m_HoverColor);
  EXPECT_EQ(GetCapture(), title);
  SendMessageW(title, WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));
  EXPECT_EQ(PaintedColour(box, title), link.m_NormalColor);
  EXPECT_NE(GetCapture(), title);
  // Over it the pointer is a hand.
  EXPECT_TRUE(SendMessageW(title, WM_SETCURSOR, reinterpret_cast<WPARAM>(title), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  // Underlined, with its address in a tooltip.
  LOGFONTW font = {};
  // The control's font comes from WM_GETFONT, and GetObjectW fills the LOGFONT whose underline
  // flag is checked.
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0)), sizeof(font), &font);
  EXPECT_TRUE(font.lfUnderline);

  // The shell cannot open it, nor the command for web pages: the reason, not visited.
  HtmCommand none(L"");
  prompt.shellResults = {SE_ERR_NOASSOC};
  ClickOn(title);
  EXPECT_EQ(prompt.Texts(), std::vector<std::wstring>{g_lang.GetText(kTextCannotOpenLink) + L"\n\n" +
                                                      OpenFailureReason(SE_ERR_NOASSOC)});
  EXPECT_FALSE(link.IsVisited());
  EXPECT_EQ(PaintedColour(box, title), link.m_NormalColor);
  // Opened: visited from now on.
  ClickOn(title);
  EXPECT_TRUE(link.IsVisited());
  EXPECT_EQ(PaintedColour(box, title), link.m_VisitedColor);
  // The visited state belongs only to the title link; the line link keeps its normal colour.
  EXPECT_EQ(PaintedColour(box, about.Item(IDC_ABOUT_LINE)), about.LineLink().m_NormalColor);
}

TEST_F(MainWindow, AHyperlinkFitsItsTextKeepingItsAlignment) {
  // The parent is an invisible popup. Each case places a 300x60 static control at (20,40) inside
  // it.
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    DWORD style;
    const wchar_t* text;
    const wchar_t* url;
    const wchar_t* shown;     // the text the control ends with
    const wchar_t* opens;     // the address it keeps
  } cases[] = {
      {SS_LEFT, L"mailto:care@tavrel.example", L"", L"mailto:care@tavrel.example", L"mailto:care@tavrel.example"},
      {SS_CENTER, L"Tavrel", L"https://www.tavrel.example", L"Tavrel", L"https://www.tavrel.example"},
      {SS_RIGHT | SS_CENTERIMAGE, L"", L"https://www.tavrel.example/en", L"https://www.tavrel.example/en",
       L"https://www.tavrel.example/en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    HWND control = CreateWindowExW(0, L"STATIC", c.text, WS_CHILD | WS_VISIBLE | c.style, 20, 40, 300, 60, parent,
                                   nullptr, nullptr, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    CHyperLink link;
    // The URL is set before Attach, because the shown text and the kept address are settled when
    // attaching.
    link.SetUrl(c.url);
    ASSERT_TRUE(link.Attach(control));
    EXPECT_EQ(WindowText(control), c.shown);
    EXPECT_EQ(link.Url(), c.opens);
    // Without SS_NOTIFY a static control is transparent to mouse hits and sends no click
    // notifications, so the link could never be clicked.
    EXPECT_TRUE(GetWindowLongW(control, GWL_STYLE) & SS_NOTIFY);
    RECT r;
    GetWindowRect(control, &r);
    // Mapping two points converts the rectangle from screen coordinates into the parent's client
    // coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    int width = r.right - r.left, height = r.bottom - r.top;
    EXPECT_GT(width, 10);
    EXPECT_LT(width, 300);
    EXPECT_LT(height, 60);
    // Shrinking must keep the anchor edge. Left keeps x=20, centre keeps its middle at
    // 20+300/2=170, and right keeps its right edge at 20+300=320.
    switch (c.style & SS_TYPEMASK) {
      case SS_LEFT: EXPECT_EQ(r.left, 20); break;
      case SS_CENTER: EXPECT_NEAR(r.left + width / 2, 170, 1); break;
      case SS_RIGHT: EXPECT_EQ(r.right, 320); break;
    }
    // SS_CENTERIMAGE keeps the vertical middle at 40+60/2=70; otherwise the top stays at 40.
    if (c.style & SS_CENTERIMAGE) EXPECT_NEAR(r.top + height / 2, 70, 1);
    else EXPECT_EQ(r.top, 40);
    // Its tooltip shows the address.
    HWND tip = nullptr;
    // The capture-free lambda converts to a WNDENUMPROC. Every window on this thread is checked,
    // and the last tooltip found is kept.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND wnd, LPARAM found) {
          wchar_t name[64] = L"";
          GetClassNameW(wnd, name, 64);
          if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0 || !IsWindow(wnd)) return TRUE;
          *reinterpret_cast<HWND*>(found) = wnd;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&tip));
    ASSERT_TRUE(tip);
    wchar_t text[256] = L"";
    // The tool is looked up by the parent window, with the control's handle as its id. The text
    // comes back in a 256-character buffer.
    TOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    tool.hwnd = parent;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(std::wstring(text), c.opens);
    // Each control is destroyed before the next case, so only one tooltip tool exists at a time.
    DestroyWindow(control);
  }
  DestroyWindow(parent);
}

TEST_F(MainWindow, OpeningAnAddress) {
  // A web address goes to the browser program; anything else to the shell itself.
  EXPECT_GT(OpenAddress(L"HTTPS://www.tavrel.example/cn"), 32);
  EXPECT_GT(OpenAddress(L"mailto:care@tavrel.example"), 32);
  EXPECT_EQ(prompt.opened, (std::vector<std::wstring>{L"HTTPS://www.tavrel.example/cn",
                                                      L"mailto:care@tavrel.example"}));
  // Both shell calls succeeded, so no fallback command line ran.
  EXPECT_TRUE(prompt.commands.empty());

  // The shell fails: the command for web pages, cut before its "%1", three blanks, the address.
  struct Case {
    const wchar_t* registered;
    const wchar_t* run;
  } cases[] = {
      {L"\"C:\\Browser\\browser.exe\" -nohome \"%1\"", L"\"C:\\Browser\\browser.exe\" -nohome    x.htm"},
      {L"C:\\Browser\\browser.exe %1 -new", L"C:\\Browser\\browser.exe    x.htm"},
      {L"C:\\Browser\\browser.exe", L"C:\\Browser\\browser.exe   x.htm"},
  };
  for (const auto& c : cases) {
    HtmCommand command(c.registered);
    prompt.commands.clear();
    // The shell fails, and so does the fallback command. OpenAddress then returns the fallback's
    // result, not the shell's.
    prompt.shellResults = {SE_ERR_FNF};
    prompt.commandResults = {SE_ERR_PNF};
    EXPECT_EQ(OpenAddress(L"x.htm"), SE_ERR_PNF);
    EXPECT_EQ(prompt.commands, std::vector<std::wstring>{c.run});
  }
  // Nothing registered for web pages: the shell's answer stands.
  HtmCommand none(L"");
  prompt.commands.clear();
  prompt.shellResults = {SE_ERR_ACCESSDENIED};
  EXPECT_EQ(OpenAddress(L"x.htm"), SE_ERR_ACCESSDENIED);
  EXPECT_TRUE(prompt.commands.empty());

  // Codes with a fixed text get words separated by three blanks, some with a line break. Other
  // codes, such as 42 and 1, fall back to a generic text that names the code.
  struct Reason {
    INT_PTR code;
    const wchar_t* text;
  } reasons[] = {
      {0, L"The   operating   system   is   out\nof   memory   or   resources."},
      {2, L"The   specified   file   was   not   found."},
      {27, L"The   filename   association   is\nincomplete   or   invalid."},
      {32, L"The   specified   dynamic-link   library   was   not   found."},
      {42, L"Unknown   Error   (42)   occurred."},
      {1, L"Unknown   Error   (1)   occurred."},
  };
  for (const auto& r : reasons) EXPECT_EQ(OpenFailureReason(r.code), r.text) << r.code;
}

TEST_F(MainWindow, HelpAndContactByEdition) {
  // The default edition: Contact us opens the About box, modal over the window.
  Open();
  std::wstring caption;
  // A thread timer with no window still fires inside the modal loop's message pump. Once the box
  // is visible, the timer kills itself so that IDOK is posted only once.
  UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowW(L"#32770", g_lang.GetProductText(kProductToolName).c_str());
    if (!box || !IsWindowVisible(box)) return;
    KillTimer(nullptr, id);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  // Returns only after the box has closed. The owner must then be enabled again and the box gone.
  window->OnContact();
  // Also killed here, in case the box never appeared and the timer kept running.
  KillTimer(nullptr, timer);
  EXPECT_TRUE(IsWindowEnabled(window->Handle()));
  EXPECT_EQ(FindWindowW(L"#32770", g_lang.GetProductText(kProductToolName).c_str()), nullptr);
  Discard();

  // The main edition: Help opens the help page.
  UseMainEdition();
  Open();
  EXPECT_TRUE(IsWindowVisible(window->Item(IDC_HELP_BUTTON)));
  prompt.opened.clear();
  SendMessageW(window->Handle(), WM_COMMAND, IDC_HELP_BUTTON, 0);
  EXPECT_EQ(prompt.opened, std::vector<std::wstring>{AppInfo.m_HelpUrl});
  Discard();

  // An edition without the maker's help: Help opens nothing, Contact us its own page.
  UseEdition(L"209310");
  // Precondition: this edition code must turn help off, or the next checks test nothing.
  ASSERT_TRUE(AppInfo.m_bNoHelp);
  Open();
  prompt.opened.clear();
  // Help opens nothing, so the only recorded address is the one Contact us opens.
  window->OnHelp();
  window->OnContact();
  EXPECT_EQ(prompt.opened, std::vector<std::wstring>{L"https://www.hexaline.example/contact.html"});
}

TEST_F(MainWindow, TheBannerStripShowsOurPictureWithoutABrowserEngine) {
  Open();
  HWND strip = window->Item(IDC_BANNER);
  ASSERT_TRUE(IsWindowVisible(strip));
  RECT r, client;
  GetWindowRect(strip, &r);
  GetClientRect(window->Handle(), &client);
  // Worked example: on a 1080-pixel-high screen the strip is 108-10=98 pixels high, and its width
  // is the client width less 20.
  EXPECT_EQ(r.bottom - r.top, static_cast<int>(0.1 * GetSystemMetrics(SM_CYSCREEN)) - 10);
  EXPECT_EQ(r.right - r.left, client.right - 20);
  // This prefix has no HTML engine: our own picture, and no prompt of any kind.
  EXPECT_FALSE(HtmlEngineInstalled());
  EXPECT_TRUE(window->Banner().ShowsPicture());
  EXPECT_FALSE(window->Banner().HasBrowser());
  EXPECT_TRUE(prompt.shown.empty());
  // The window is raised and painted at once, so the colour count reads the real strip.
  SetWindowPos(window->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateWindow(window->Handle());
  EXPECT_GT(CountWindowColours(strip), 8);  // painted, not blank
  // A click on it opens the banner's address.
  prompt.opened.clear();
  ClickOn(strip);
  EXPECT_EQ(prompt.opened, std::vector<std::wstring>{AppInfo.m_BannerUrl});
  EXPECT_TRUE(StartsWith(AppInfo.m_BannerUrl, L"https://"));
}

TEST_F(MainWindow, TheBrowserControlLivesInOurContainer) {
  // The system's browser control, in place in a strip, fitted to it and closed with it
  // (the page itself needs an HTML engine, which this prefix has not: nothing is asked).
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  HWND strip = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 80, nullptr, nullptr, nullptr, nullptr);
  // Returns the strip's first child through `child`, with its size, or a zero size when there is
  // no child.
  auto childSize = [strip](HWND& child) {
    child = GetWindow(strip, GW_CHILD);
    RECT r = {};
    if (child) GetWindowRect(child, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  };
  {
    CWebBanner banner;
    ASSERT_TRUE(banner.StartBrowser(strip, L"about:blank"));
    EXPECT_TRUE(banner.HasBrowser());
    EXPECT_FALSE(banner.ShowsPicture());
    HWND child = nullptr;
    SIZE size = childSize(child);
    wchar_t name[64] = L"";
    GetClassNameW(child, name, 64);
    EXPECT_STREQ(name, L"Shell Embedding");
    EXPECT_EQ(size.cx, 400);
    EXPECT_EQ(size.cy, 80);
    // The strip is resized first; Resize then refits the embedded child to the strip's new 600x50
    // size.
    SetWindowPos(strip, nullptr, 0, 0, 600, 50, SWP_NOMOVE | SWP_NOZORDER);
    banner.Resize();
    size = childSize(child);
    EXPECT_EQ(size.cx, 600);
    EXPECT_EQ(size.cy, 50);
    banner.Close();
    EXPECT_FALSE(banner.HasBrowser());
    // After Close, the child must be gone (zero size) or at least hidden.
    EXPECT_FALSE(childSize(child).cx > 0 && IsWindowVisible(child));
  }
  EXPECT_TRUE(prompt.shown.empty());
  DestroyWindow(strip);
  OleUninitialize();
}
