// A stand-in MetaTrader terminal for tests and the demo machine: a real process
// with a main window of the terminal's class and title, a version resource of its
// kind, a journal line when it "logs in", and optionally a window that refuses to close.
//
// Settings come from "fake-terminal.ini" beside the program ([terminal] kind,
// title, account, server, logs, refuseClose) and from the command line, which
// overrides them: --kind 4|5, --title TEXT, --account A, --server S, --logs DIR,
// --refuse-close, --load-dll PATH (holds a helper DLL loaded, as a running EA
// does, before its window appears), --no-window (runs without any window, as a
// terminal of another session looks from here: ends when its process is ended),
// --copier loaded|dll-refused|dll-126|trading-off (ini: copier; writes the journal
// lines a real terminal writes when it loads the copier's EA, refuses its DLL
// imports, cannot load its DLL, or has automated trading off; --ea NAME, by default
// TavrelSignalReceiver). Other arguments (such as /portable) are accepted and ignored.
// Every start appends its arguments to "fake-terminal.started" beside the program.
#include <windows.h>
#include <shellapi.h>

#include <string>

#ifndef FAKE_KIND
#define FAKE_KIND 4
#endif

namespace {

struct Settings {
  int kind = FAKE_KIND;
  std::wstring title, account, server, logs, dll, copier, ea = L"TavrelSignalReceiver";
  bool refuseClose = false;
  bool noWindow = false;
};

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::wstring IniText(const std::wstring& ini, const wchar_t* key) {
  wchar_t value[1024] = L"";
  GetPrivateProfileStringW(L"terminal", key, L"", value, ARRAYSIZE(value), ini.c_str());
  return value;
}

Settings ReadSettings(int argc, wchar_t** argv) {
  Settings s;
  std::wstring ini = ProgramFolder() + L"fake-terminal.ini";
  if (!IniText(ini, L"kind").empty()) s.kind = _wtoi(IniText(ini, L"kind").c_str());
  s.title = IniText(ini, L"title");
  s.account = IniText(ini, L"account");
  s.server = IniText(ini, L"server");
  s.logs = IniText(ini, L"logs");
  s.refuseClose = IniText(ini, L"refuseClose") == L"1";
  s.copier = IniText(ini, L"copier");
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == L"--kind" && hasValue) s.kind = _wtoi(argv[++i]);
    else if (arg == L"--title" && hasValue) s.title = argv[++i];
    else if (arg == L"--account" && hasValue) s.account = argv[++i];
    else if (arg == L"--server" && hasValue) s.server = argv[++i];
    else if (arg == L"--logs" && hasValue) s.logs = argv[++i];
    else if (arg == L"--refuse-close") s.refuseClose = true;
    else if (arg == L"--no-window") s.noWindow = true;
    else if (arg == L"--load-dll" && hasValue) s.dll = argv[++i];
    else if (arg == L"--copier" && hasValue) s.copier = argv[++i];
    else if (arg == L"--ea" && hasValue) s.ea = argv[++i];
  }
  if (s.server.empty()) s.server = L"Broker-Demo";
  if (s.title.empty())
    s.title = (s.account.empty() ? std::wstring(L"12345678") : s.account) + L": " + s.server +
              L" - Demo Account - [EURUSD,H1]";
  return s;
}

void AppendBytes(const std::wstring& path, const void* data, DWORD size) {
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(file, data, size, &put, nullptr);
  CloseHandle(file);
}

void RecordStart(const wchar_t* commandLine) {
  std::wstring args = commandLine;
  // Everything after the program's own path.
  size_t end = args[0] == L'"' ? args.find(L'"', 1) : args.find(L' ');
  args = end == std::wstring::npos ? L"" : args.substr(end + 1);
  size_t first = args.find_first_not_of(L' ');
  args = first == std::wstring::npos ? L"" : args.substr(first);
  std::string line;
  int n = WideCharToMultiByte(CP_UTF8, 0, args.c_str(), -1, nullptr, 0, nullptr, nullptr);
  line.resize(n > 0 ? n - 1 : 0);
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, args.c_str(), -1, &line[0], n, nullptr, nullptr);
  line += "\r\n";
  AppendBytes(ProgramFolder() + L"fake-terminal.started", line.data(), static_cast<DWORD>(line.size()));
}

// Appends a line to today's journal as the terminal writes it: ANSI for
// MetaTrader 4, UTF-16LE for MetaTrader 5.
void AppendJournal(const Settings& s, const std::wstring& text) {
  if (s.logs.empty()) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  CreateDirectoryW(s.logs.c_str(), nullptr);
  wchar_t name[32];
  wsprintfW(name, L"%04d%02d%02d.log", now.wYear, now.wMonth, now.wDay);
  std::wstring path = s.logs + (s.logs.back() == L'\\' ? L"" : L"\\") + name;
  wchar_t stamp[64];
  wsprintfW(stamp, L"0\t%02d:%02d:%02d.%03d\t", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  std::wstring line = stamp + text + L"\r\n";
  if (s.kind == 5) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) AppendBytes(path, "\xFF\xFE", 2);
    AppendBytes(path, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)));
  } else {
    std::string ansi(line.size() * 2 + 1, '\0');
    int n = WideCharToMultiByte(CP_ACP, 0, line.c_str(), static_cast<int>(line.size()), &ansi[0],
                                static_cast<int>(ansi.size()), nullptr, nullptr);
    AppendBytes(path, ansi.data(), n > 0 ? n : 0);
  }
}

// The line a terminal writes into its journal when it logs in.
void WriteLoginJournal(const Settings& s) {
  if (s.account.empty()) return;
  AppendJournal(s, L"'" + s.account + L"': login datacenter on " + s.server + L" through Access Server #1 (ping: 12.34 ms)");
}

// What a terminal writes as it loads the copier's EA, in the state asked for.
void WriteCopierJournal(const Settings& s) {
  if (s.copier.empty()) return;
  std::wstring chart = s.ea + L" EURUSD,H1", dll = s.kind == 5 ? L"dravo5.dll" : L"dravo4.dll";
  AppendJournal(s, L"Expert " + chart + L": loaded successfully");
  if (s.copier == L"dll-refused") {
    AppendJournal(s, L"Cannot call '" + dll + L"::Init', DLL is not allowed");
  } else if (s.copier == L"dll-126") {
    AppendJournal(s, L"Cannot load '" + ProgramFolder() + (s.kind == 5 ? L"MQL5" : L"MQL4") + L"\\Libraries\\" + dll + L"' [126]");
    AppendJournal(s, chart + L": not initialized");
  } else if (s.copier == L"trading-off") {
    AppendJournal(s, L"automated trading is disabled because the account has been changed");
  } else {
    AppendJournal(s, chart + L": initialized");
  }
}

bool g_refuseClose = false;

LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      // A terminal that asks a question before closing leaves the window open.
      if (!g_refuseClose) DestroyWindow(wnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(wnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  Settings s = ReadSettings(argc, argv);
  LocalFree(argv);
  g_refuseClose = s.refuseClose;
  RecordStart(GetCommandLineW());
  WriteLoginJournal(s);
  WriteCopierJournal(s);
  if (!s.dll.empty() && !LoadLibraryW(s.dll.c_str())) return 2;
  if (s.noWindow) {
    Sleep(INFINITE);
    return 0;
  }

  const wchar_t* windowClass = s.kind == 5 ? L"MetaQuotes::MetaTrader::5.00" : L"MetaQuotes::MetaTrader::4.00";
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = windowClass;
  RegisterClassW(&wc);
  HWND wnd = CreateWindowExW(0, windowClass, s.title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                             420, nullptr, nullptr, instance, nullptr);
  if (!wnd) return 1;
  ShowWindow(wnd, show == SW_HIDE ? SW_SHOWNOACTIVATE : show);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
