// Installer.exe: the program's entry point.
#include <windows.h>

#include "main/PelorinApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CPelorinApp app;
  return app.Run();
}
