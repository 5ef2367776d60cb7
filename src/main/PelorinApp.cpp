#include "main/PelorinApp.h"

#include <windows.h>
#include <ole2.h>

#include "ui/Dialog.h"
#include "ui/DlgInstMulti.h"

int CPelorinApp::Run() {
  InitAppControls();
  // The web banner is an embedded browser control.
  HRESULT ole = OleInitialize(nullptr);
  {
    CDlgInstMulti window;
    window.DoModal();
  }
  if (SUCCEEDED(ole)) OleUninitialize();
  return 0;
}
