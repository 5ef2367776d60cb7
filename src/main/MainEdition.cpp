// The main-program edition: the same program with the live console of the running
// copier EAs and their monitor. Linked into InstallerMain.exe only.
#include "app/AppInfo.h"

extern const wchar_t kBuildEdition[] = L"trymain";
