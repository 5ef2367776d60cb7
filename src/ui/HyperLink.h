// CHyperLink: a plain static control that behaves as a link (underlined, a hand
// over it, a tooltip with its address, its colour for normal, hover and visited),
// and opening an address as the About box's links and Contact us do.
#pragma once
#include <windows.h>
#include <string>

#include "util/ScopedWin.h"

// Opens `address`: a web address ("http://" or "https://") with the system's browser
// program, anything else (a mail address) with the shell; when that fails, the
// command registered for ".htm" files with the address appended. The result code,
// above 32 on success.
INT_PTR OpenAddress(const std::wstring& address);

// Why an address could not be opened, for the shell's result code.
std::wstring OpenFailureReason(INT_PTR code);

class CHyperLink {
 public:
  CHyperLink() = default;
  ~CHyperLink();
  CHyperLink(const CHyperLink&) = delete;
  CHyperLink& operator=(const CHyperLink&) = delete;

  // The address to open; set before Attach, or Attach takes the control's text.
  void SetUrl(const std::wstring& url) { m_Url = url; }
  const std::wstring& Url() const { return m_Url; }

  // Makes the static control `control` a link: notify style, the link font, the size
  // of its text (keeping its alignment) when m_bAdjustToText, the tooltip. False when
  // `control` is no window.
  bool Attach(HWND control);
  HWND Handle() const { return m_Wnd; }

  // The colour the link paints its text in now: hover, else visited, else normal.
  COLORREF TextColor() const { return m_bHover ? m_HoverColor : m_bVisited ? m_VisitedColor : m_NormalColor; }
  // The parent's WM_CTLCOLORSTATIC for this control: sets the colours, returns the brush.
  HBRUSH OnCtlColor(HDC dc) const;
  // A click: opens the address; visited on success, else a beep and the reason.
  void OnClick();
  bool IsVisited() const { return m_bVisited; }
  bool IsHover() const { return m_bHover; }

  COLORREF m_NormalColor = RGB(0, 0, 238);
  COLORREF m_VisitedColor = RGB(85, 26, 139);
  COLORREF m_HoverColor = RGB(218, 37, 29);
  bool m_bUnderline = true;
  bool m_bAdjustToText = true;
  HCURSOR m_Cursor = LoadCursorW(nullptr, IDC_HAND);

 private:
  static LRESULT CALLBACK SubclassProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
  void OnMouseMove(POINT at);
  void FitToText();
  void CreateTooltip();
  void Detach();

  HWND m_Wnd = nullptr;
  HWND m_Tip = nullptr;
  CScopedGdi m_Font;  // the control's font, underlined; kept while the control may paint
  std::wstring m_Url;
  bool m_bVisited = false;
  bool m_bHover = false;
};
