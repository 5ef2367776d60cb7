/*
 * Keeps this thread's windows responsive during long work by dispatching queued messages, and
 * passes any quit message back to the program's main loop.
 */
#include "util/MessagePump.h"

#include <windows.h>

bool PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return true;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return false;
}

void PumpMessagesFor(unsigned long ms) {
  ULONGLONG end = GetTickCount64() + ms;
  do {
    if (PumpMessages()) return;
    Sleep(1);
  } while (GetTickCount64() < end);
}
