#include "main/PelorinApp.h"

#include <windows.h>
#include <ole2.h>

#include "ui/Dialog.h"
#include "ui/DlgInstMulti.h"
#include "util/ScopedWin.h"

int CPelorinApp::Run() {
  InitAppControls();
  // The web banner is an embedded browser control.
  COleInit ole;
  CDlgInstMulti window;
  window.DoModal();
  return 0;
}
