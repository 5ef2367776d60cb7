// A later edition of the program as far as its version resource goes, for the
// hand-over at start-up; started, it does nothing.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
