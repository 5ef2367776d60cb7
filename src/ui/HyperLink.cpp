/*
 * Turns a static control into a clickable link by subclassing it. Attach sets the notify style, an
 * underlined copy of the control's font, the control's size and a tooltip. The subclass procedure
 * then routes mouse moves, capture changes, cursor requests and the final destroy back to the
 * object. The parent must forward WM_CTLCOLORSTATIC to OnCtlColor and the click to OnClick.
 * OpenAddress tries the shell first and falls back to the command registered for .htm files.
 */
#include "ui/HyperLink.h"

#include <commctrl.h>
#include <shellapi.h>

#include "app/Lang.h"
#include "util/Prompt.h"
#include "util/RegCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

// The same id goes to SetWindowSubclass and RemoveWindowSubclass, and the two must match for
// Detach to undo the subclass.
const UINT_PTR kSubclassId = 0x484C;  // "HL"

// The command line that opens ".htm" files, cut before its "%1" (with the quote
// before it when it stands in quotes); empty when none is registered.
std::wstring HtmOpenCommand() {
  // The default value of .htm names a file type, and that type's shell\open\command holds the
  // program. For example, app.exe -n "%1" is cut to app.exe -n with its trailing space, while a
  // command without %1 is returned whole.
  std::wstring type = g_reg.ReadRegString(HKEY_CLASSES_ROOT, L".htm", L"");
  if (type.empty()) return std::wstring();
  std::wstring command = g_reg.ReadRegString(HKEY_CLASSES_ROOT, type + L"\\shell\\open\\command", L"");
  size_t cut = command.find(L"\"%1\"");
  if (cut == std::wstring::npos) cut = command.find(L"%1");
  return cut == std::wstring::npos ? command : command.substr(0, cut);
}

}  // namespace

INT_PTR OpenAddress(const std::wstring& address) {
  // A web address goes to the user's default browser, as the shell opens it.
  INT_PTR result = Prompt().ShellOpen(address, L"", SW_SHOWNORMAL);
  // Shell results above 32 mean success. Lower values are error codes, and they are kept for
  // OpenFailureReason when no fallback command can run.
  if (result > 32) return result;
  std::wstring command = HtmOpenCommand();
  // Nothing registered for web pages: the shell's answer stands.
  if (Trim(command).empty()) return result;
  return Prompt().RunCommandLine(command + L"   " + address, SW_SHOW);
}

std::wstring OpenFailureReason(INT_PTR code) {
  // Maps the shell's error codes to text. Any other code, such as 4, falls through to the Unknown
  // Error line with the number in it.
  switch (code) {
    case 0: return L"The   operating   system   is   out\nof   memory   or   resources.";
    case SE_ERR_FNF: return L"The   specified   file   was   not   found.";
    case SE_ERR_PNF: return L"The   specified   path   was   not   found.";
    case SE_ERR_ACCESSDENIED: return L"The   operating   system   denied\naccess   to   the   specified   file.";
    case SE_ERR_OOM: return L"There   was   not   enough   memory   to   complete   the   operation.";
    case ERROR_BAD_FORMAT: return L"The   .EXE   file   is   invalid\n(non-Win32   .EXE   or   error   in   .EXE   image).";
    case SE_ERR_SHARE: return L"A   sharing   violation   occurred.";
    case SE_ERR_ASSOCINCOMPLETE: return L"The   filename   association   is\nincomplete   or   invalid.";
    case SE_ERR_DDETIMEOUT:
      return L"The   DDE   transaction   could   not\nbe   completed   because   the   request   timed   out.";
    case SE_ERR_DDEFAIL: return L"The   DDE   transaction   failed.";
    case SE_ERR_DDEBUSY:
      return L"The   DDE   transaction   could   not\nbe   completed   because   other   DDE   transactions\nwere   being   "
             L"processed.";
    case SE_ERR_NOASSOC:
      return L"There   is   no   application   associated\nwith   the   given   filename   extension.";
    case SE_ERR_DLLNOTFOUND: return L"The   specified   dynamic-link   library   was   not   found.";
  }
  return Format(L"Unknown   Error   (%d)   occurred.", static_cast<int>(code));
}

CHyperLink::~CHyperLink() { Detach(); }

bool CHyperLink::Attach(HWND control) {
  if (!IsWindow(control)) return false;
  // Detaching first removes the subclass and tooltip of any control attached earlier, so one
  // object never serves two controls.
  Detach();
  m_Wnd = control;
  // Without SS_NOTIFY a static control lets mouse input pass through it, so the link would see
  // neither hover nor click.
  SetWindowLongW(control, GWL_STYLE, GetWindowLongW(control, GWL_STYLE) | SS_NOTIFY);
  int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(GetWindowTextW(control, &text[0], length + 1));
  if (m_Url.empty()) m_Url = text;
  if (text.empty()) SetWindowTextW(control, m_Url.c_str());

  LOGFONTW font = {};
  HFONT own = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  GetObjectW(own ? own : GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  font.lfUnderline = m_bUnderline ? TRUE : FALSE;
  // m_Font owns the new font, which must outlive the control's painting because WM_SETFONT only
  // hands the control the handle.
  m_Font.Attach(CreateFontIndirectW(&font));
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_Font.Get()), FALSE);

  if (m_bAdjustToText) FitToText();
  CreateTooltip();
  // The subclass data is this object's address, so the object must stay alive until Detach; both
  // the destructor and WM_NCDESTROY call Detach.
  SetWindowSubclass(control, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  InvalidateRect(control, nullptr, TRUE);
  return true;
}

void CHyperLink::Detach() {
  if (m_Tip) DestroyWindow(m_Tip);
  m_Tip = nullptr;
  if (m_Wnd && IsWindow(m_Wnd)) RemoveWindowSubclass(m_Wnd, SubclassProc, kSubclassId);
  m_Wnd = nullptr;
  m_bHover = false;
}

void CHyperLink::FitToText() {
  int length = GetWindowTextLengthW(m_Wnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(GetWindowTextW(m_Wnd, &text[0], length + 1));
  RECT extent = {0, 0, 0, 0};
  {
    CScopedGetDC dc(m_Wnd);
    CScopedSelectObject font(dc.Get(), m_Font.Get());
    // DT_CALCRECT only measures, leaving the text's size in extent. DT_NOPREFIX keeps an ampersand
    // from being read as a mnemonic.
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_NOPREFIX);
  }

  RECT now;
  GetWindowRect(m_Wnd, &now);
  MapWindowPoints(nullptr, GetParent(m_Wnd), reinterpret_cast<POINT*>(&now), 2);
  int width = extent.right - extent.left, height = extent.bottom - extent.top;
  LONG style = GetWindowLongW(m_Wnd, GWL_STYLE);
  int x = now.left, y = now.top;
  // The text stays where the static's alignment put it.
  switch (style & SS_TYPEMASK) {
    // Example: a centred static at left 10, 200 wide, with text 80 wide, moves to x = 10 + (200 -
    // 80) / 2 = 70. A left-aligned static keeps its x.
    case SS_CENTER: x = now.left + (now.right - now.left - width) / 2; break;
    case SS_RIGHT: x = now.right - width; break;
  }
  if (style & SS_CENTERIMAGE) y = now.top + (now.bottom - now.top - height) / 2;
  SetWindowPos(m_Wnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CHyperLink::CreateTooltip() {
  m_Tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                          GetParent(m_Wnd), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!m_Tip) return;
  TOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  // TTF_IDISHWND makes the whole control the tool, identified by its handle. TTF_SUBCLASS lets the
  // tooltip watch the mouse itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(m_Wnd);
  tool.uId = reinterpret_cast<UINT_PTR>(m_Wnd);
  tool.lpszText = const_cast<wchar_t*>(m_Url.c_str());
  SendMessageW(m_Tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

HBRUSH CHyperLink::OnCtlColor(HDC dc) const {
  SetTextColor(dc, TextColor());
  SetBkMode(dc, TRANSPARENT);
  return GetSysColorBrush(COLOR_BTNFACE);
}

void CHyperLink::OnMouseMove(POINT at) {
  RECT client;
  GetClientRect(m_Wnd, &client);
  bool inside = PtInRect(&client, at) != FALSE;
  if (inside == m_bHover) return;
  m_bHover = inside;
  // Captured while hovered, so that leaving the link is seen.
  if (inside) SetCapture(m_Wnd);
  else if (GetCapture() == m_Wnd) ReleaseCapture();
  InvalidateRect(m_Wnd, nullptr, TRUE);
}

void CHyperLink::OnClick() {
  INT_PTR result = OpenAddress(m_Url);
  if (result > 32) {
    m_bVisited = true;
    if (m_Wnd) InvalidateRect(m_Wnd, nullptr, TRUE);
    return;
  }
  MessageBeep(MB_ICONEXCLAMATION);
  ShowMessage(g_lang.GetText(kTextCannotOpenLink) + L"\n\n" + OpenFailureReason(result), m_Wnd ? GetParent(m_Wnd) : nullptr);
}

LRESULT CALLBACK CHyperLink::SubclassProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) {
  auto* link = reinterpret_cast<CHyperLink*>(self);
  switch (msg) {
    case WM_MOUSEMOVE:
      // The coordinates are cast to short because, while the link holds the capture, a pointer to
      // its left or above it gives negative values.
      link->OnMouseMove({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      break;
    case WM_CAPTURECHANGED:
      // lParam is the window taking the capture. If another window took it during a hover, the
      // hover must end here, because no further mouse move will arrive.
      if (link->m_bHover && reinterpret_cast<HWND>(lParam) != wnd) {
        link->m_bHover = false;
        InvalidateRect(wnd, nullptr, TRUE);
      }
      break;
    case WM_SETCURSOR:
      if (link->m_Cursor) {
        SetCursor(link->m_Cursor);
        return TRUE;
      }
      break;
    case WM_NCDESTROY:
      // The control is being destroyed, so Detach removes the subclass and tooltip and no later
      // message reaches this object.
      link->Detach();
      break;
  }
  return DefSubclassProc(wnd, msg, wParam, lParam);
}
