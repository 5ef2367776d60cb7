// The main window's captions, size and layout.
#include <algorithm>
#include <vector>

#include "app/AppInfo.h"
#include "app/Lang.h"
#include "resource.h"
#include "terminal/Config.h"
#include "ui/DlgInstMulti.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

struct ControlText {
  int id;
  UiText text;
};

// Buttons and their UI texts (the install buttons take the profile's captions).
const ControlText kButtonTexts[] = {
    {IDC_LAUNCH, kTextLaunch}, {IDC_OPEN_FOLDER, kTextOpenFolder}, {IDC_HIDE, kTextHide},      {IDC_SHOW, kTextShow},       {IDC_CLOSE_TERMINALS, kTextClose},
    {IDC_DUPLICATE, kTextDuplicate}, {IDC_ADD, kTextAdd},      {IDC_DELETE, kTextDelete},    {IDC_REFRESH, kTextRefresh},    {IDC_SELECT_ALL, kTextSelectAll},
    {IDC_INVERSE, kTextInverse},   {IDC_UNINSTALL, kTextUninstall}, {IDC_HELP_BUTTON, kTextHelp}, {IDC_CONTACT, kTextContactUs}, {IDCANCEL, kTextExit},
};

// Every button whose text is set at run time: each is made wide enough for it.
const int kButtonIds[] = {IDC_LAUNCH, IDC_OPEN_FOLDER, IDC_HIDE, IDC_SHOW, IDC_CLOSE_TERMINALS, IDC_DUPLICATE,
                          IDC_ADD, IDC_DELETE, IDC_REFRESH, IDC_SELECT_ALL, IDC_INVERSE, IDC_INSTALL_PROVIDER,
                          IDC_INSTALL_RECEIVER, IDC_UNINSTALL, IDC_HELP_BUTTON, IDC_CONTACT, IDCANCEL};

RECT ChildRect(HWND parent, HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

void Place(HWND control, int x, int y, int width, int height) {
  SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveTo(HWND parent, HWND control, int x, int y) {
  RECT r = ChildRect(parent, control);
  Place(control, x, y, Width(r), Height(r));
}

// The DPI the window is shown at (its monitor's, where the system tells).
UINT WindowDpi(HWND wnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpi =
      reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpi && wnd)
    if (UINT dpi = getDpi(wnd)) return dpi;
  CScopedGetDC screen(nullptr);
  int dpi = screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSX) : 0;
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The work area (the screen less the task bar) of the monitor the window is on.
RECT WorkArea(HWND wnd) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &info))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
  return info.rcWork;
}

}  // namespace

void CDlgInstMulti::ApplyCaptions() {
  std::wstring stored = g_config.Read(L"V");
  if (!stored.empty()) OverrideVersion(AppInfo, stored);
  else AppInfo.m_Version = AppInfo.m_FileVersion;

  if (!m_bStdHelper && AppInfo.m_Caption == AppInfo.m_Title) AppInfo.m_Caption = g_lang.GetProductText(kProductCaption);
  std::wstring caption = AppInfo.m_Caption, providerText = AppInfo.m_ProviderCaption;
  if (AppInfo.m_bMainMode) {
    if (m_Role == 1) caption += AppInfo.m_ProviderSuffix;
    if (m_Role == 2) caption += AppInfo.m_ReceiverSuffix;
  } else {
    caption = g_lang.GetText(kTextToolTitle);
    providerText = g_lang.GetText(kTextInstall);
  }
  bool makerButtons = AppInfo.m_bMakerLinks && !AppInfo.m_bBranded;
  AppInfo.m_Caption = caption;
  if (AppInfo.m_bMainMode) {
    std::wstring agent = g_config.Read(L"AGN"), contact = g_config.Read(L"AGC");
    if (!agent.empty() || !contact.empty()) caption += L" - " + agent + L" - " + contact;
    if (!AppInfo.m_EditionTag.empty()) caption += L"<" + AppInfo.m_EditionTag + L">";
  }
  std::wstring version = AppInfo.m_FileVersion;
  if (!version.empty()) caption += L" - V" + version;
  if (m_bExtraCaption) caption += L" - [" + g_lang.GetProductText(kProductCaptionTag) + L"]";

  SetWindowTextW(m_Wnd, caption.c_str());
  for (const auto& button : kButtonTexts) SetDlgItemTextW(m_Wnd, button.id, g_lang.GetText(button.text).c_str());
  SetDlgItemTextW(m_Wnd, IDC_LIST_LABEL, (g_lang.GetText(kTextTerminals) + L":").c_str());
  SetDlgItemTextW(m_Wnd, IDC_BATCH_CANCEL, g_lang.GetText(kTextCancel).c_str());
  SetDlgItemTextW(m_Wnd, IDC_INSTALL_PROVIDER, providerText.c_str());
  SetDlgItemTextW(m_Wnd, IDC_INSTALL_RECEIVER, AppInfo.m_ReceiverCaption.c_str());
  SetDlgItemTextW(m_Wnd, IDC_STATUS_LINE, L"");

  bool showHelp = makerButtons && AppInfo.m_bMainMode && m_Role != 2;
  bool showContact = makerButtons && m_Role != 2;
  ShowWindow(Item(IDC_HELP_BUTTON), showHelp ? SW_SHOW : SW_HIDE);
  ShowWindow(Item(IDC_CONTACT), showContact ? SW_SHOW : SW_HIDE);
  ShowWindow(Item(IDC_INSTALL_PROVIDER), m_Role == 2 ? SW_HIDE : SW_SHOW);
  ShowWindow(Item(IDC_INSTALL_RECEIVER), m_Role == 1 ? SW_HIDE : SW_SHOW);
  ShowWindow(Item(IDC_BANNER), AppInfo.m_bShowBanner ? SW_SHOW : SW_HIDE);
  ShowWindow(Item(IDC_STATUS_LINE), AppInfo.m_bOnlineLine ? SW_SHOW : SW_HIDE);
  FitButtonsToText();
}

// The window's size is stored in units of a 96-DPI screen, so that it looks the
// same after a move to a screen of another scale.
int CDlgInstMulti::Dpi() const { return m_Dpi ? m_Dpi : static_cast<int>(WindowDpi(m_Wnd)); }
int CDlgInstMulti::Scaled(int units) const { return MulDiv(units, Dpi(), 96); }
int CDlgInstMulti::Unscaled(int pixels) const { return MulDiv(pixels, 96, Dpi()); }

void CDlgInstMulti::OnDpiChanged(int dpi, const RECT& suggested) {
  int old = Dpi();
  if (dpi <= 0 || dpi == old) return;
  m_Dpi = dpi;
  // The system scales the template's controls and fonts; what the window sized
  // itself (the buttons' least widths, the columns) follows by the same ratio.
  for (auto& base : m_BaseWidths) base.second = MulDiv(base.second, dpi, old);
  m_ListView.ScaleColumns(old, dpi);
  FitButtonsToText();
  SetWindowPos(m_Wnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  LayoutControls();
}

void CDlgInstMulti::ApplyWindowSize() {
  const RECT work = WorkArea(m_Wnd);
  const int workW = Width(work), workH = Height(work);
  std::wstring w = Trim(g_config.Read(L"W")), h = Trim(g_config.Read(L"H"));
  long width = w.empty() ? static_cast<long>(0.8 * workW) : Scaled(static_cast<int>(ToInt(w)));
  long height = h.empty() ? static_cast<long>(0.6 * workH) : Scaled(static_cast<int>(ToInt(h)));
  bool maximise = !w.empty() && !h.empty() && (ToInt(w) < 0 || ToInt(h) < 0);
  if (maximise) width = static_cast<long>(0.8 * workW), height = static_cast<long>(0.6 * workH);
  bool extras = AppInfo.m_bMainMode && AppInfo.m_bMainExtras;
  SIZE least = MinimumWindowSize();
  width = std::max({width, static_cast<long>((extras ? 0.6 : 0.4) * workW), least.cx});
  height = std::max({height, static_cast<long>((extras ? 0.4 : 0.2) * workH), least.cy});
  // Never larger than the work area, and centred in it once the size is final: a
  // size from another monitor or scale must not put any of the window off screen.
  width = std::min(width, static_cast<long>(workW));
  height = std::min(height, static_cast<long>(workH));
  SetWindowPos(m_Wnd, nullptr, work.left + (workW - width) / 2, work.top + (workH - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (maximise) ShowWindow(m_Wnd, SW_MAXIMIZE);
}

void CDlgInstMulti::FitButtonsToText() {
  const int pad = Scaled(16);
  for (int id : kButtonIds) {
    HWND button = Item(id);
    RECT r = ChildRect(m_Wnd, button);
    auto base = m_BaseWidths.find(id);
    if (base == m_BaseWidths.end()) base = m_BaseWidths.emplace(id, Width(r)).first;
    int width = std::max(base->second, ControlTextWidth(button) + pad);
    if (width != Width(r)) Place(button, r.left, r.top, width, Height(r));
  }
}

// The rows of buttons, as they are shown: the top row's left and right groups,
// the bottom row's, and Select All with Inverse.
struct ButtonRows {
  std::vector<int> topLeft{IDC_LAUNCH, IDC_OPEN_FOLDER}, topMiddle{IDC_HIDE, IDC_SHOW, IDC_CLOSE_TERMINALS},
      topRight{IDC_DUPLICATE, IDC_ADD, IDC_DELETE, IDC_REFRESH}, bottomLeft, bottomRight, select{IDC_SELECT_ALL, IDC_INVERSE};
};

namespace {

bool Shown(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// The width of buttons side by side, `gap` apart.
int RowWidth(HWND parent, const std::vector<int>& ids, int gap) {
  int width = 0;
  for (int id : ids) width += Width(ChildRect(parent, GetDlgItem(parent, id))) + gap;
  return ids.empty() ? 0 : width - gap;
}

// The width of the install buttons and Uninstall: a pair of install buttons is
// `pairGap` from Uninstall.
int BottomLeftWidth(HWND parent, const ButtonRows& rows, int gap, int pairGap) {
  return RowWidth(parent, rows.bottomLeft, gap) + (rows.bottomLeft.size() == 3 ? pairGap - gap : 0);
}

// Places buttons side by side from x; the x after the last.
int PlaceRow(HWND parent, const std::vector<int>& ids, int x, int y, int gap) {
  for (int id : ids) {
    MoveTo(parent, GetDlgItem(parent, id), x, y);
    x += Width(ChildRect(parent, GetDlgItem(parent, id))) + gap;
  }
  return x;
}

}  // namespace

ButtonRows CDlgInstMulti::Rows() const {
  ButtonRows rows;
  for (int id : {IDC_INSTALL_PROVIDER, IDC_INSTALL_RECEIVER})
    if (Shown(Item(id))) rows.bottomLeft.push_back(id);
  rows.bottomLeft.push_back(IDC_UNINSTALL);
  for (int id : {IDC_HELP_BUTTON, IDC_CONTACT, IDCANCEL})
    if (Shown(Item(id))) rows.bottomRight.push_back(id);
  return rows;
}

SIZE CDlgInstMulti::MinimumWindowSize() const {
  const int margin = Scaled(10), gap = Scaled(6);
  ButtonRows rows = Rows();
  auto width = [&](const std::vector<int>& ids) { return RowWidth(m_Wnd, ids, gap); };
  int client = std::max({width(rows.topLeft) + gap + width(rows.topMiddle), width(rows.topRight),
                         BottomLeftWidth(m_Wnd, rows, gap, Scaled(30)), width(rows.bottomRight),
                         Scaled(20) + width(rows.select) + Scaled(60)});
  int buttonH = Height(ChildRect(m_Wnd, Item(IDC_LAUNCH))), bottomH = Height(ChildRect(m_Wnd, Item(IDC_INSTALL_PROVIDER)));
  int selectH = Height(ChildRect(m_Wnd, Item(IDC_SELECT_ALL))), labelH = Height(ChildRect(m_Wnd, Item(IDC_LIST_LABEL)));
  // Two rows of buttons at the top and two at the bottom (both wrap when narrow),
  // a list of a few rows and its details line.
  int detailsH = Height(ChildRect(m_Wnd, Item(IDC_DETAILS)));
  int clientH = margin + 2 * buttonH + 5 * gap + labelH + Scaled(50) + detailsH + selectH + 2 * bottomH + BannerHeight() +
                2 * margin;
  RECT frame = {0, 0, client + 2 * margin, clientH};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(m_Wnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(m_Wnd, GWL_EXSTYLE)));
  return {Width(frame), Height(frame)};
}

int CDlgInstMulti::BannerHeight() const {
  return AppInfo.m_bShowBanner ? static_cast<int>(0.1 * GetSystemMetrics(SM_CYSCREEN)) : 0;
}

void CDlgInstMulti::LayoutControls() {
  if (!m_Wnd) return;
  ++m_LayoutCount;
  const int margin = Scaled(10), gap = Scaled(6), wide = Scaled(60);
  RECT client;
  GetClientRect(m_Wnd, &client);
  const int right = client.right - margin, room = right - margin;
  const int bannerH = BannerHeight();
  ButtonRows rows = Rows();
  auto width = [&](const std::vector<int>& ids) { return RowWidth(m_Wnd, ids, gap); };

  // Top row: the left groups from the left, the right group at the right. Where
  // they do not fit side by side the gaps narrow, then the right group wraps
  // to a row of its own.
  int leftW = width(rows.topLeft), middleW = width(rows.topMiddle), rightW = width(rows.topRight);
  int split = leftW + wide + middleW + wide + rightW <= room ? wide : gap;
  bool wrap = leftW + split + middleW + gap + rightW > room;
  int topY = margin, buttonH = Height(ChildRect(m_Wnd, Item(IDC_LAUNCH)));
  PlaceRow(m_Wnd, rows.topMiddle, PlaceRow(m_Wnd, rows.topLeft, margin, topY, gap) - gap + split, topY, gap);
  int rightY = wrap ? topY + buttonH + gap : topY;
  PlaceRow(m_Wnd, rows.topRight, right - rightW, rightY, gap);
  const int topBottom = rightY + buttonH;

  // Bottom row, above the banner: the install buttons and Uninstall from the left
  // (a wider gap after a pair), Help, Contact and Exit at the right. Where they do
  // not fit side by side the left group goes a row higher.
  const int bottomH = Height(ChildRect(m_Wnd, Item(IDC_INSTALL_PROVIDER)));
  const int bottomY = client.bottom - bannerH - margin - bottomH;
  const int pairGap = Scaled(30);
  bool bottomWrap = BottomLeftWidth(m_Wnd, rows, gap, pairGap) + pairGap + width(rows.bottomRight) > room;
  const int installY = bottomWrap ? bottomY - gap - bottomH : bottomY;
  int x = margin;
  for (size_t i = 0; i < rows.bottomLeft.size(); ++i) {
    MoveTo(m_Wnd, Item(rows.bottomLeft[i]), x, installY);
    bool afterPair = i == 1 && rows.bottomLeft.size() == 3;
    x = ChildRect(m_Wnd, Item(rows.bottomLeft[i])).right + (afterPair ? pairGap : gap);
  }
  PlaceRow(m_Wnd, rows.bottomRight, right - width(rows.bottomRight), bottomY, gap);

  // Select All, Inverse and the status line above the bottom row.
  const int selectH = Height(ChildRect(m_Wnd, Item(IDC_SELECT_ALL)));
  const int selectY = installY - gap - selectH;
  x = PlaceRow(m_Wnd, rows.select, Scaled(20), selectY, gap) - gap + wide;
  Place(Item(IDC_STATUS_LINE), x, selectY + (selectH - Height(ChildRect(m_Wnd, Item(IDC_STATUS_LINE)))) / 2,
        std::max(right - x, 10), Height(ChildRect(m_Wnd, Item(IDC_STATUS_LINE))));

  // The label and the list between the rows; the busy text centred over the list.
  const int labelH = Height(ChildRect(m_Wnd, Item(IDC_LIST_LABEL)));
  // A batch's Cancel at the end of the label's line (shown only while a batch runs),
  // where the label, which then says how far the batch is, stops short of it.
  const int cancelW = std::min(Width(ChildRect(m_Wnd, Item(IDC_BATCH_CANCEL))), room / 3);
  Place(Item(IDC_LIST_LABEL), margin, topBottom + gap, room - cancelW - gap, labelH);
  Place(Item(IDC_BATCH_CANCEL), margin + room - cancelW, topBottom + gap - 1, cancelW, labelH + 2);
  const int listTop = topBottom + gap + labelH + 2;
  // The details line under the list, above Select All.
  const int detailsH = Height(ChildRect(m_Wnd, Item(IDC_DETAILS)));
  const int listH = std::max(selectY - gap - detailsH - gap / 2 - listTop, 20);
  Place(Item(IDC_TERMINAL_LIST), margin, listTop, room, listH);
  Place(Item(IDC_DETAILS), margin, listTop + listH + gap / 2, room, detailsH);
  RECT busy = ChildRect(m_Wnd, Item(IDC_SEARCHING));
  int busyW = std::min(Width(busy), room);
  Place(Item(IDC_SEARCHING), margin + (room - busyW) / 2, listTop + (listH - Height(busy)) / 2, busyW, Height(busy));

  Place(Item(IDC_BANNER), margin, client.bottom - bannerH, room, std::max(bannerH - margin, 0));
  m_Banner.Resize();
  m_ListView.FitColumns();
  InvalidateRect(m_Wnd, nullptr, TRUE);
}

void CDlgInstMulti::OnSize(UINT type) {
  if (type == SIZE_MINIMIZED) {
    m_bMinimized = true;
    if (m_bTrayEnabled) ShowWindow(m_Wnd, SW_HIDE);
    return;
  }
  if (type == SIZE_MAXIMIZED) {
    LayoutControls();
    return;
  }
  if (m_bMinimized) {
    m_bMinimized = false;
    return;
  }
  LayoutControls();
}
