// The edition this build is: the default edition. The main-program edition's exe
// links its own definition (src/app/MainEdition.cpp), which the linker takes
// instead of this one.
#include "app/AppInfo.h"

extern const wchar_t kBuildEdition[] = L"trykvd";
