// InstallerCmd.exe: the program's jobs from a command line, without a window.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppInfo.h"
#include "console/ConsoleJobs.h"
#include "util/Text.h"

namespace {

// Standard output and error: a console gets wide text; a pipe or a file gets UTF-8,
// so a script reads the same bytes whatever the machine's code page.
class CStdOut : public IConsoleOut {
 public:
  void Write(const std::wstring& text) override { Put(STD_OUTPUT_HANDLE, text); }
  void Error(const std::wstring& text) override { Put(STD_ERROR_HANDLE, text); }

 private:
  static void Put(DWORD which, const std::wstring& text) {
    HANDLE out = GetStdHandle(which);
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(out, &mode)) {
      WriteConsoleW(out, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
      return;
    }
    std::string bytes = ToBytes(text, CP_UTF8);
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (std::find(args.begin(), args.end(), L"--main") != args.end()) InitProfile(AppInfo, kMainEditionCode);
  CStdOut out;
  return RunConsoleJob(args, out);
}
