/*
 * Runs dialogs built from resource templates as C++ objects: both modes create the window with
 * CreateDialogParamW, passing `this`, and DialogProc keeps that pointer in the window's DWLP_USER
 * slot so later messages reach the object's virtual handlers. DoModal then pumps messages through
 * ProcessMessage until EndDialog sets the ended flag or the window goes away. Modal dialogs are
 * only hidden by EndDialog and destroyed once the loop ends, while modeless ones are destroyed at
 * once.
 */
#include "ui/Dialog.h"

#include <commctrl.h>

#include "util/ScopedWin.h"

void InitAppControls() {
  INITCOMMONCONTROLSEX controls = {8, 0xFF};
  InitCommonControlsEx(&controls);
}

int ControlTextWidth(HWND control) {
  wchar_t text[256] = L"";
  int length = GetWindowTextW(control, text, ARRAYSIZE(text));
  CScopedGetDC dc(control);
  // The control's own font goes into the device context, so the measured width matches what the
  // control draws.
  CScopedSelectObject font(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size = {};
  GetTextExtentPoint32W(dc.Get(), text, length, &size);
  return size.cx;
}

CDialog::~CDialog() {
  if (m_Wnd && IsWindow(m_Wnd)) DestroyWindow(m_Wnd);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages sent before WM_INITDIALOG find the slot still zero, so they fall to the null check
  // below.
  CDialog* self = reinterpret_cast<CDialog*>(GetWindowLongPtrW(wnd, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<CDialog*>(lParam);
    SetWindowLongPtrW(wnd, DWLP_USER, lParam);
    self->m_Wnd = wnd;
    return self->OnInitDialog();
  }
  if (!self) return FALSE;
  INT_PTR result = 0;
  switch (msg) {
    case WM_COMMAND:
      return self->OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY: {
      LRESULT answer = 0;
      if (!self->OnNotify(reinterpret_cast<NMHDR*>(lParam), answer)) return FALSE;
      // A notification's answer has to travel through DWLP_MSGRESULT, because the procedure's
      // return value only says whether it was handled.
      SetWindowLongPtrW(wnd, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_NCDESTROY:
      // Clearing the handle ends DoModal's loop and keeps the destructor from destroying a window
      // that is already gone.
      self->m_Wnd = nullptr;
      SetWindowLongPtrW(wnd, DWLP_USER, 0);
      return FALSE;
  }
  return self->OnMessage(msg, wParam, lParam, result) ? result : FALSE;
}

bool CDialog::Create(HWND parent) {
  m_bModal = false;
  m_bEnded = false;
  HWND wnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_TemplateId), parent, DialogProc,
                                reinterpret_cast<LPARAM>(this));
  // Ended during OnInitDialog: a modeless EndDialog has already destroyed the window.
  if (!wnd || m_bEnded) return false;
  if (!IsWindowVisible(wnd)) ShowWindow(wnd, SW_SHOW);
  return true;
}

INT_PTR CDialog::DoModal(HWND parent) {
  m_bModal = true;
  m_bEnded = false;
  if (!CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_TemplateId), parent, DialogProc,
                          reinterpret_cast<LPARAM>(this))) {
    // Start-up may end the dialog before it exists to the caller.
    return m_bEnded ? m_Result : -1;
  }
  if (!m_bEnded && m_Wnd && !IsWindowVisible(m_Wnd)) ShowWindow(m_Wnd, SW_SHOW);
  if (parent) EnableWindow(parent, FALSE);
  MSG msg;
  while (!m_bEnded && m_Wnd) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT is posted again so the outer loop ends too, while an error (-1) only stops this
      // loop.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    ProcessMessage(msg);
  }
  if (parent) {
    EnableWindow(parent, TRUE);
    SetActiveWindow(parent);
  }
  if (m_Wnd) DestroyWindow(m_Wnd);
  return m_Result;
}

void CDialog::ProcessMessage(MSG& msg) {
  if (PreTranslateMessage(msg)) return;
  if (m_Wnd && IsDialogMessageW(m_Wnd, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void CDialog::EndDialog(INT_PTR result) {
  m_Result = result;
  m_bEnded = true;
  if (!m_Wnd) return;
  // Hidden only, so the loop above sees the ended flag and destroys the window after re-enabling
  // the parent.
  if (m_bModal) ShowWindow(m_Wnd, SW_HIDE);
  else DestroyWindow(m_Wnd);
}
