/*
 * Asks for the start password. OK reads at most 63 characters from the password box and compares
 * them with a fixed constant. Only an exact match sets the passed flag and ends the dialog with
 * IDOK. Cancel ends it with IDCANCEL and leaves the flag false.
 */
#include "ui/DlgLogin.h"

#include <string>

#include "app/AppInfo.h"
#include "app/TextIds.h"
#include "resource.h"
#include "util/Prompt.h"

namespace {
const wchar_t kStartPassword[] = L"730946";
}

CDlgLogin::CDlgLogin() : CDialog(IDD_LOGIN) {}

BOOL CDlgLogin::OnInitDialog() {
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TRAY));
  SendMessageW(m_Wnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  SetWindowTextW(m_Wnd, AppInfo.m_Caption.c_str());
  // The flag is reset each time the dialog opens, so a dialog object shown again must be passed
  // again.
  m_bPassed = false;
  return TRUE;
}

bool CDlgLogin::TryPassword(const std::wstring& typed) {
  if (typed.empty()) {
    Prompt().Message(m_Wnd, kPromptMessage, kTextEnterPassword, AppInfo.m_Caption, MB_OK);
    return false;
  }
  if (typed != kStartPassword) {
    Prompt().Message(m_Wnd, kPromptMessage, kTextWrongPassword, AppInfo.m_Caption, MB_OK);
    SetDlgItemTextW(m_Wnd, IDC_PASSWORD, L"");
    return false;
  }
  m_bPassed = true;
  return true;
}

bool CDlgLogin::OnCommand(int id, int) {
  if (id == IDOK) {
    wchar_t typed[64] = L"";
    GetDlgItemTextW(m_Wnd, IDC_PASSWORD, typed, 64);
    if (TryPassword(typed)) EndDialog(IDOK);
    return true;
  }
  if (id == IDCANCEL) {
    EndDialog(IDCANCEL);
    return true;
  }
  return false;
}
