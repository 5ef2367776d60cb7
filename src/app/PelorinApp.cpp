/*
 * Registers the common controls, starts OLE for the window's embedded browser banner, runs
 * CDlgInstMulti modally, then shuts OLE down.
 */
#include "app/PelorinApp.h"

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "ui/DlgInstMulti.h"

void InitAppControls() {
  INITCOMMONCONTROLSEX controls = {8, 0xFF};
  InitCommonControlsEx(&controls);
}

int CPelorinApp::Run() {
  InitAppControls();
  // The web banner is an embedded browser control.
  HRESULT ole = OleInitialize(nullptr);
  {
    // The inner scope destroys the window before OleUninitialize runs.
    CDlgInstMulti window;
    window.DoModal();
  }
  if (SUCCEEDED(ole)) OleUninitialize();
  return 0;
}
