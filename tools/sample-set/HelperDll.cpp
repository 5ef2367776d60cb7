// A stand-in for the copier's helper DLL: a real library with a real version
// resource, so that the installer's DLL choice, copy and version checks work on
// it. It does nothing else.
#include <windows.h>

extern "C" __declspec(dllexport) int __stdcall HelperVersion() { return 5020018; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
