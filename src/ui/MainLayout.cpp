// The main window's captions, size and layout.
#include <algorithm>
#include <vector>

#include "app/AppInfo.h"
#include "app/Lang.h"
#include "resource.h"
#include "terminal/Config.h"
#include "ui/DlgInstMulti.h"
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

}  // namespace

void CDlgInstMulti::ApplyCaptions() {
  std::wstring stored = g_config.Read(L"V");
  if (!stored.empty()) OverrideVersion(AppInfo, stored);
  else AppInfo.m_Version = AppInfo.m_FileVersion;

  if (!m_bStdHelper && AppInfo.m_Caption == AppInfo.m_Title) AppInfo.m_Caption = g_lang.GetProductText(7);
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
  if (m_bExtraCaption) caption += L" - [" + g_lang.GetProductText(3) + L"]";

  SetWindowTextW(m_Wnd, caption.c_str());
  for (const auto& button : kButtonTexts) SetDlgItemTextW(m_Wnd, button.id, g_lang.GetText(button.text).c_str());
  SetDlgItemTextW(m_Wnd, IDC_LIST_LABEL, (g_lang.GetText(kTextTerminals) + L":").c_str());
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
}

void CDlgInstMulti::ApplyWindowSize() {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  std::wstring w = Trim(g_config.Read(L"W")), h = Trim(g_config.Read(L"H"));
  long width = w.empty() ? static_cast<long>(0.8 * screenW) : ToInt(w);
  long height = h.empty() ? static_cast<long>(0.6 * screenH) : ToInt(h);
  if (width < 0 || height < 0) {
    ShowWindow(m_Wnd, SW_MAXIMIZE);
    return;
  }
  bool extras = AppInfo.m_bMainMode && AppInfo.m_bMainExtras;
  width = std::max(width, static_cast<long>((extras ? 0.6 : 0.4) * screenW));
  height = std::max(height, static_cast<long>((extras ? 0.4 : 0.2) * screenH));
  // Never larger than the screen: a size from another monitor must not hide the buttons.
  width = std::min(width, static_cast<long>(screenW));
  height = std::min(height, static_cast<long>(screenH));
  SetWindowPos(m_Wnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgInstMulti::LayoutControls() {
  if (!m_Wnd) return;
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  RECT window;
  GetWindowRect(m_Wnd, &window);
  bool narrow = Width(window) < 0.5 * screenW, low = Height(window) < 0.3 * screenH;
  if ((narrow || low) && !IsZoomed(m_Wnd)) {
    int width = (narrow ? static_cast<int>(0.5 * screenW) : Width(window)) + 50;
    int height = (low ? static_cast<int>(0.3 * screenH) : Height(window)) + 25;
    SetWindowPos(m_Wnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;  // the size change lays out again
  }
  ++m_LayoutCount;
  const int margin = 10, gap = 6;
  RECT client;
  GetClientRect(m_Wnd, &client);
  const int right = client.right - margin;
  const int bannerH = AppInfo.m_bShowBanner ? static_cast<int>(0.1 * screenH) : 0;

  // Top row.
  int x = margin;
  MoveTo(m_Wnd, Item(IDC_LAUNCH), x, margin);
  RECT r = ChildRect(m_Wnd, Item(IDC_LAUNCH));
  const int topBottom = r.bottom;
  x = r.right + gap;
  MoveTo(m_Wnd, Item(IDC_OPEN_FOLDER), x, margin);
  x = ChildRect(m_Wnd, Item(IDC_OPEN_FOLDER)).right + 60;
  for (int id : {IDC_HIDE, IDC_SHOW, IDC_CLOSE_TERMINALS}) {
    MoveTo(m_Wnd, Item(id), x, margin);
    x = ChildRect(m_Wnd, Item(id)).right + gap;
  }
  x = right;
  for (int id : {IDC_REFRESH, IDC_DELETE, IDC_ADD, IDC_DUPLICATE}) {
    x -= Width(ChildRect(m_Wnd, Item(id)));
    MoveTo(m_Wnd, Item(id), x, margin);
    x -= gap;
  }

  // Bottom row, above the banner.
  const int buttonH = Height(ChildRect(m_Wnd, Item(IDC_INSTALL_PROVIDER)));
  const int bottomY = client.bottom - bannerH - margin - buttonH;
  // Install buttons that are shown, then Uninstall: 6 pixels apart, 30 after a pair.
  std::vector<int> row;
  for (int id : {IDC_INSTALL_PROVIDER, IDC_INSTALL_RECEIVER})
    if (GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE) row.push_back(id);
  row.push_back(IDC_UNINSTALL);
  x = margin;
  for (size_t i = 0; i < row.size(); ++i) {
    MoveTo(m_Wnd, Item(row[i]), x, bottomY);
    x = ChildRect(m_Wnd, Item(row[i])).right + (i == 1 && row.size() == 3 ? 30 : gap);
  }
  x = right;
  for (int id : {IDCANCEL, IDC_CONTACT, IDC_HELP_BUTTON}) {
    x -= Width(ChildRect(m_Wnd, Item(id)));
    MoveTo(m_Wnd, Item(id), x, bottomY);
    x -= gap;
  }

  // Select All, Inverse and the status line above the bottom row.
  const int selectH = Height(ChildRect(m_Wnd, Item(IDC_SELECT_ALL)));
  const int selectY = bottomY - gap - selectH;
  MoveTo(m_Wnd, Item(IDC_SELECT_ALL), 20, selectY);
  x = ChildRect(m_Wnd, Item(IDC_SELECT_ALL)).right + gap;
  MoveTo(m_Wnd, Item(IDC_INVERSE), x, selectY);
  x = ChildRect(m_Wnd, Item(IDC_INVERSE)).right + 60;
  Place(Item(IDC_STATUS_LINE), x, selectY + 2, std::max(right - x, 10), selectH);

  // The label and the list between the rows; the busy text centred over the list.
  const int labelH = Height(ChildRect(m_Wnd, Item(IDC_LIST_LABEL)));
  Place(Item(IDC_LIST_LABEL), margin, topBottom + gap, right - margin, labelH);
  const int listTop = topBottom + gap + labelH + 2;
  const int listH = std::max(selectY - gap - listTop, 20);
  Place(Item(IDC_TERMINAL_LIST), margin, listTop, right - margin, listH);
  RECT busy = ChildRect(m_Wnd, Item(IDC_SEARCHING));
  Place(Item(IDC_SEARCHING), margin + (right - margin - Width(busy)) / 2, listTop + (listH - Height(busy)) / 2,
        Width(busy), Height(busy));

  Place(Item(IDC_BANNER), margin, client.bottom - bannerH, right - margin, std::max(bannerH - margin, 0));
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
