// Installer.exe: the program's entry point.
#include <windows.h>
#include <commctrl.h>

#include "app/AppInfo.h"
#include "app/Lang.h"
#include "resource.h"

namespace {

// The main window's labels from the text tables; the full window grows around this.
void ApplyTexts(HWND dlg) {
  // Each pair gives a control ID and the text-table index passed to g_lang.GetText; a newly
  // labelled control needs a pair here.
  struct { int id; int text; } labels[] = {
      {IDC_LAUNCH, 53},    {IDC_OPEN_FOLDER, 54}, {IDC_HIDE, 58},       {IDC_SHOW, 59},
      {IDC_CLOSE_TERMINALS, 60}, {IDC_DUPLICATE, 75}, {IDC_ADD, 16},   {IDC_DELETE, 17},
      {IDC_REFRESH, 18},   {IDC_SELECT_ALL, 51},  {IDC_INVERSE, 52},    {IDC_UNINSTALL, 19},
      {IDC_HELP_BUTTON, 13}, {IDC_CONTACT, 14},   {IDCANCEL, 15}};
  for (const auto& label : labels) SetDlgItemTextW(dlg, label.id, g_lang.GetText(label.text).c_str());
  SetDlgItemTextW(dlg, IDC_LIST_LABEL, (g_lang.GetText(1) + L":").c_str());
  SetDlgItemTextW(dlg, IDC_INSTALL_PROVIDER, AppInfo.m_ProviderCaption.c_str());
  SetDlgItemTextW(dlg, IDC_INSTALL_RECEIVER, AppInfo.m_ReceiverCaption.c_str());
  // The title joins caption, " V" and version: caption "Installer" with version "2.1" gives
  // "Installer V2.1".
  SetWindowTextW(dlg, (AppInfo.m_Caption + L" V" + AppInfo.m_Version).c_str());
}

INT_PTR CALLBACK MainProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      // One icon, loaded from this executable's module, serves as both the big and the small
      // window icon.
      HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TRAY));
      SendMessageW(dlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      SendMessageW(dlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
      ApplyTexts(dlg);
      return TRUE;
    }
    case WM_COMMAND:
      // Only IDCANCEL closes the dialog; every other command is reported handled and does nothing.
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The first member is the structure's size in bytes, two DWORDs.
  INITCOMMONCONTROLSEX controls = {8, 0xFF};
  InitCommonControlsEx(&controls);
  // Blocks until EndDialog; the dialog's result is ignored and the program returns 0.
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainProc, 0);
  return 0;
}
