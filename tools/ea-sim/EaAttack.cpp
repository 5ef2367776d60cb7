// ea-attack: what any process of the user, or a badly written EA, can send the
// program's main window: forged window handles and roles, keys that are part of a
// listed key, another program's atom, a thousand signal notes, long and broken
// registry values, text that is no valid UTF-16, figures that are no numbers, and
// a mixed flood at full speed. Meanwhile a second thread asks the window for
// WM_NULL and times its answers.
//
//   ea-attack --window H --foreign H [--terminal FOLDER]... [--flood N]
//
// Prints what it posted, how many of its report atoms were left behind, and the
// longest wait for an answer; exits 0 when none was left and every answer came
// within a second, 1 otherwise, 2 for arguments it does not understand.
//
// And what any program of the user's can leave in the files the program reads back:
//
//   ea-attack --journals FOLDER --into TERMINAL   journals planted where the program
//       keeps its own, in its format, each one aimed out of the terminal (at files it
//       makes in the user's Documents) or written on another machine
//   ea-attack --flood-journals LOGFOLDER [--mb N]  today's journal of N MB (64) whose
//       every line concerns the copier and decides nothing
//   ea-attack --hostile-dll SOURCE DEST            the helper DLL SOURCE with an import
//       named with ESC, BEL, CR and LF
//
// Each prints what it wrote and exits 0, or 1 when it could not write it.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "EaReports.h"
#include "util/Checksum.h"
#include "util/FileCtrl.h"
#include "util/System.h"
#include "util/UndoScope.h"
#include "terminal/MTAssist.h"
#include "ui/MTData.h"
#include "ui/StatusFeed.h"
#include "ui/TerminalListView.h"
#include "util/DateTime.h"
#include "util/RegCtrl.h"
#include "util/Text.h"

namespace {

void Print(const std::wstring& line) {
  std::string bytes = ToBytes(line + L"\n", CP_UTF8);
  fwrite(bytes.data(), 1, bytes.size(), stdout);
  fflush(stdout);
}

class CAttack {
 public:
  HWND m_Window = nullptr, m_Foreign = nullptr;
  std::vector<std::wstring> m_Keys;

  // Posts one atom; a report's atom is remembered to be checked at the end.
  void Post(const std::wstring& text, bool report = true) {
    ATOM atom = GlobalAddAtomW(text.c_str());
    if (!atom) return;
    if (!PostMessageW(m_Window, kReportMessage, atom, 0)) {
      GlobalDeleteAtom(atom);
      return;
    }
    ++m_Sent;
    if (report) m_Posted.push_back({atom, text});
    // At full speed, but never more than the window has yet to take: the session's
    // atom table is shared by every program.
    if (m_Posted.size() > 500) Drain(500, 5000);
  }

  // Waits up to `ms` until at most `most` report atoms are still to be taken.
  void Drain(size_t most, DWORD ms) {
    ULONGLONG end = GetTickCount64() + ms;
    while (m_Posted.size() > most) {
      if (Taken(m_Posted.front())) {
        m_Posted.pop_front();
        continue;
      }
      if (GetTickCount64() >= end) return;
      Sleep(1);
    }
  }

  // Waits for the window to take every report atom; those still there are left behind.
  void Wait(DWORD ms) {
    Drain(0, ms);
    for (const auto& posted : m_Posted)
      if (!Taken(posted)) m_Left.push_back(posted);
    m_Posted.clear();
  }

  void Run(int flood) {
    std::wstring now = NowText();
    std::wstring own = WindowHandleText(m_Window), foreign = WindowHandleText(m_Foreign);
    // A handle of a window that no longer exists (it may be given out again).
    HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    std::wstring stale = WindowHandleText(gone);
    const std::wstring forged[] = {foreign, own, stale};
    for (size_t i = 0; i < m_Keys.size(); ++i) {
      const std::wstring& chart = forged[i % 3];
      const wchar_t* times[] = {L"2001-01-01 00:00:00", L"2099-12-31 23:59:59"};
      Post(AcinfoReport(times[i % 2], m_Keys[i], ParseFigures(chart + L"*0*1*9" + Format(L"%zu", i) + L"*X*1/0*0*1*0*0*0*0")));
      // Keys that are part of a listed key, or more than one.
      for (const std::wstring& key : {m_Keys[i].substr(0, 3), m_Keys[i].substr(1), m_Keys[i] + L"f"})
        Post(AcinfoReport(now, key, ParseFigures(L"0*0*2*1*Y*1/0*0*1*0*0*0*0")));
    }
    // Another program's atom: the window must leave it alone.
    m_ForeignAtom = GlobalAddAtomW(L"ea-attack:another program's atom");
    PostMessageW(m_Window, kReportMessage, m_ForeignAtom, 0);
    // A thousand signal notes naming accounts nobody sends.
    if (!m_Keys.empty())
      for (int i = 0; i < 1000; ++i) Post(SignalReport(now, m_Keys[0], 1, Format(L"%d", 900000 + i % 7)));
    Registry(now);
    // A mixed flood: valid reports, broken ones, unknown types and keys, text that
    // is no valid UTF-16, figures that are no numbers.
    std::wstring broken = std::wstring(L"A\tB\r\nC") + wchar_t(0xD800) + wchar_t(0x0001);
    for (int i = 0; i < flood && !m_Keys.empty(); ++i) {
      const std::wstring& key = m_Keys[i % m_Keys.size()];
      switch (i % 6) {
        case 0: Post(AcinfoReport(now, key, ParseFigures(Format(L"0*0*2*%d*N*3/1*0.30/0.10*%d*%d*0*0*0", 8000 + i % 50, 10000 + i, i % 100)))); break;
        case 1: Post(now + L"@acinfo@" + key + L"*0*0*2*" + broken + L"*" + broken + L"*x*nan*inf*-inf*1e999*0*0"); break;
        case 2: Post(now + L"@" + broken + L"@" + key + L":--"); break;
        case 3: Post(now + Format(L"@acinfo@%d", i)); break;
        case 4: Post(KeyedReport(now, L"status", key, broken)); break;
        default: Post(now + L"@@"); break;
      }
    }
    Wait(20000);
  }

  // Long reports whose registry value is huge, missing, of another type, or changed.
  void Registry(const std::wstring& now) {
    std::wstring key = g_mtData.DataKey();
    std::wstring huge(2 * 1024 * 1024, L'x');
    g_reg.WriteRegString(key, L"attackHuge", now + L"@acinfo@" + (m_Keys.empty() ? L"" : m_Keys[0]) + L"*" + huge);
    Post(L"regdatattackHuge");
    Post(L"regdatattackMissing");
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &raw, nullptr) == ERROR_SUCCESS) {
      DWORD number = 7;
      RegSetValueExW(raw, L"attackNumber", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
      RegCloseKey(raw);
    }
    Post(L"regdatattackNumber");
    g_reg.WriteRegString(key, L"attackChanged", now + L"@acinfo@" + (m_Keys.empty() ? L"" : m_Keys[0]) + L"*0*0*2");
    Post(L"regdatattackChanged");
    g_reg.WriteRegString(key, L"attackChanged", L"changed");
    Wait(5000);
    for (const wchar_t* name : {L"attackHuge", L"attackNumber", L"attackChanged"}) {
      if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS) break;
      RegDeleteValueW(raw, name);
      RegCloseKey(raw);
    }
  }

  int m_Sent = 0;
  ATOM m_ForeignAtom = 0;
  struct Posted {
    ATOM atom;
    std::wstring text;
  };
  std::deque<Posted> m_Posted;
  std::vector<Posted> m_Left;

 private:
  // The atom no longer carries what was posted in it (gone, or given to another text).
  static bool Taken(const Posted& posted) {
    wchar_t name[256] = L"";
    UINT length = GlobalGetAtomNameW(posted.atom, name, ARRAYSIZE(name));
    return length == 0 || posted.text.compare(0, 255, name, length) != 0;
  }
};

bool WriteAll(const std::wstring& path, const std::string& bytes) {
  g_file.CreateFolder(g_file.GetParentFolder(path));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

// One journal per way out of a terminal, in the program's own journal format.
int PlantJournals(const std::wstring& folder, const std::wstring& terminal) {
  std::wstring docs = g_sys.GetDocumentsFolder(), victim = JoinPath(docs, L"ea-attack-victim.txt"),
               other = JoinPath(docs, L"ea-attack-other.txt");
  if (!WriteAll(victim, "the user's own file") || !WriteAll(other, "another file of the user's")) return 1;
  std::wstring owner = CUndoScope::Owner(), user = owner.substr(owner.find(L'\t') + 1);
  std::wstring header = L"H\t" + owner + L"\n", inside = L"F\t" + terminal + L"\t\n";
  std::string blob = "planted";
  std::wstring tag = Format(L"%zu:", blob.size()) + g_checksum.GetDataMD5(blob);
  const std::wstring journals[] = {
      header + inside + L"C\t" + victim + L"\t\n",
      header + inside + L"A\t" + victim + L"\t" + other + L"\n",
      header + inside + L"B\tC:\\windows\\win.ini\t" + tag + L"\n",
      header + inside + L"R\t" + victim + L"\t" + JoinPath(docs, L"ea-attack-moved.txt") + L"\n",
      header + inside + L"C\t" + terminal + L"\\..\\..\\" + victim.substr(3) + L"\t\n",
      header + L"F\t" + docs + L"\t\nC\t" + victim + L"\t\n",
      L"H\tANOTHER-BOX\t" + user + L"\n" + inside + L"C\t" + terminal + L"\\terminal.exe\t\n",
      inside + L"C\t" + terminal + L"\\terminal.exe\t\n",
  };
  int n = 0;
  for (const auto& text : journals) {
    std::wstring path = WithSlash(folder) + Format(L"%d-1-1.undo", 90000 + n++);
    // A back-up line's bytes beside it, as the program keeps them.
    if (!WriteAll(path, ToBytes(text, CP_UTF8)) || !WriteAll(path + L".2", blob)) return 1;
    Print(L"planted " + path);
  }
  return 0;
}

int FloodJournal(const std::wstring& folder, size_t megabytes) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::wstring path = WithSlash(folder) + Format(L"%04u%02u%02u.log", t.wYear, t.wMonth, t.wDay);
  // Timed at the day's end: every line counts after any install of the day.
  std::string flood = "0\t23:59:59.000\tExpert TavrelSignalReceiver EURUSD,H1: loaded successfully\r\n";
  const std::string line = "0\t23:59:59.500\tTavrelSignalReceiver EURUSD,H1: automated trading is disabled, dravo4.dll\r\n";
  while (flood.size() < megabytes << 20) flood += line;
  if (!WriteAll(path, flood)) return 1;
  Print(Format(L"flooded %ls (%zu bytes)", path.c_str(), flood.size()));
  return 0;
}

int HostileDll(const std::wstring& source, const std::wstring& dest) {
  std::string bytes;
  if (!g_file.ReadBinaryFile(source, bytes) || bytes.find("msvcrt.dll") == std::string::npos) return 1;
  bytes.replace(bytes.find("msvcrt.dll"), 10, std::string("m\x1b\x07\r\nt.dll", 10));
  if (!WriteAll(dest, bytes)) return 1;
  Print(L"wrote " + dest);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The attacks on files the program reads back.
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == L"--journals" && args[2] == L"--into") return PlantJournals(args[1], args[3]);
  if ((args.size() == 2 || args.size() == 4) && args[0] == L"--flood-journals")
    return FloodJournal(args[1], args.size() == 4 && args[2] == L"--mb" ? static_cast<size_t>(ToInt(args[3])) : 64);
  if (args.size() == 3 && args[0] == L"--hostile-dll") return HostileDll(args[1], args[2]);

  CAttack attack;
  int flood = 50000;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == L"--window" && hasValue) attack.m_Window = WindowFromHandleText(argv[++i]);
    else if (arg == L"--foreign" && hasValue) attack.m_Foreign = WindowFromHandleText(argv[++i]);
    else if (arg == L"--terminal" && hasValue) attack.m_Keys.push_back(TerminalKey(argv[++i]));
    else if (arg == L"--flood" && hasValue) flood = static_cast<int>(ToInt(argv[++i]));
    else {
      Print(L"usage: ea-attack --window H --foreign H [--terminal FOLDER]... [--flood N]");
      return 2;
    }
  }
  if (!attack.m_Window || !IsWindow(attack.m_Window)) {
    Print(L"no window to attack");
    return 2;
  }
  // Meanwhile the window must keep answering.
  std::atomic<bool> done{false};
  std::atomic<unsigned> longest{0}, unanswered{0};
  std::thread probe([&] {
    while (!done) {
      ULONGLONG start = GetTickCount64();
      DWORD_PTR result = 0;
      if (!SendMessageTimeoutW(attack.m_Window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) ++unanswered;
      unsigned waited = static_cast<unsigned>(GetTickCount64() - start);
      if (waited > longest) longest = waited;
      Sleep(50);
    }
  });
  attack.Run(flood);
  done = true;
  probe.join();
  wchar_t name[256];
  bool foreignKept = GlobalGetAtomNameW(attack.m_ForeignAtom, name, ARRAYSIZE(name)) > 0;
  if (foreignKept) GlobalDeleteAtom(attack.m_ForeignAtom);
  Print(Format(L"posted %d, report atoms left %zu, another program's atom %ls, longest answer %u ms, unanswered %u",
               attack.m_Sent, attack.m_Left.size(), foreignKept ? L"kept" : L"deleted", longest.load(),
               unanswered.load()));
  for (const auto& left : attack.m_Left) GlobalDeleteAtom(left.atom);
  return attack.m_Left.empty() && foreignKept && unanswered == 0 && longest < 1000 ? 0 : 1;
}
