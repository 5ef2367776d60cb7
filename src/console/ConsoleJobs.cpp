#include "console/ConsoleJobs.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>

#include "app/AppInfo.h"
#include "app/ErrorText.h"
#include "app/Lang.h"
#include "app/Log.h"
#include "terminal/TerminalTable.h"
#include "install/AutoUpdate.h"
#include "install/DllLoadCheck.h"
#include "install/InstallFlow.h"
#include "install/JobEngine.h"
#include "render/OutcomeText.h"
#include "render/RowText.h"
#include "render/UpdateLog.h"
#include "install/UninstallFlow.h"
#include "terminal/Config.h"
#include "terminal/DataFolders.h"
#include "terminal/JournalHealth.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalStore.h"
#include "util/DryRun.h"
#include "util/JobLock.h"
#include "util/Prompt.h"
#include "util/Text.h"

namespace {

const int kDefaultWaitSeconds = 10;

struct Options {
  std::wstring command;
  int role = 0;
  bool all = false, dryRun = false, json = false, restart = false, search = false, force = false;
  bool dllMustLoad = false;  // skip a terminal where the helper DLL would not load
  bool help = false, version = false;
  int waitSeconds = kDefaultWaitSeconds, restartDelaySeconds = 0;
  int language = kLangSimplified;
  StringList folders;
  std::wstring error;  // the first thing not understood
};

bool ReadSeconds(const std::wstring& text, int& seconds) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
  seconds = _wtoi(text.c_str());
  return true;
}

// Every argument is read, so that a later --lang or --json still holds when an
// earlier one is not understood; the first such argument is the error.
Options ParseOptions(const std::vector<std::wstring>& args) {
  Options o;
  auto refuse = [&](const std::wstring& what) {
    if (o.error.empty()) o.error = what;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    bool hasValue = i + 1 < args.size();
    if (arg == L"--all") o.all = true;
    else if (arg == L"--dry-run") o.dryRun = true;
    else if (arg == L"--json") o.json = true;
    else if (arg == L"--restart") o.restart = true;
    else if (arg == L"--search") o.search = true;
    else if (arg == L"--force") o.force = true;
    else if (arg == L"--dll-must-load") o.dllMustLoad = true;
    else if (arg == L"--version") o.version = true;
    else if (arg == L"--help" || arg == L"-h" || arg == L"/?" || (arg == L"help" && o.command.empty())) o.help = true;
    else if (arg == L"--main") continue;  // the profile was chosen before
    else if (arg == L"--wait" || arg == L"--restart-delay") {
      int& seconds = arg == L"--wait" ? o.waitSeconds : o.restartDelaySeconds;
      if (!hasValue || !ReadSeconds(args[++i], seconds)) refuse(arg + (hasValue ? L" " + args[i] : L""));
    } else if (arg == L"--lang") {
      std::wstring name = hasValue ? args[++i] : std::wstring();
      if (name == L"en") o.language = kLangEnglish;
      else if (name == L"zh-CN") o.language = kLangSimplified;
      else if (name == L"zh-TW") o.language = kLangTraditional;
      else refuse(L"--lang " + name);
    } else if (StartsWith(arg, L"-")) refuse(arg);
    else if (o.command.empty()) o.command = arg;
    else if (o.command == L"install" && o.role == 0 && (arg == L"provider" || arg == L"receiver"))
      o.role = arg == L"provider" ? kRoleProvider : kRoleReceiver;
    else o.folders.push_back(arg);
  }
  if (o.help || o.version || !o.error.empty()) return o;
  bool known = o.command == L"list" || o.command == L"check" || o.command == L"install" || o.command == L"uninstall" ||
               o.command == L"update";
  if (!known) o.error = o.command.empty() ? L"(no command)" : o.command;
  else if (o.command == L"install" && o.role == 0) o.error = L"install (provider|receiver)";
  return o;
}

// Nobody answers on a command line: every question gets the answer that changes
// nothing, except those the command line's own flags answered.
class CConsolePrompt : public IUserPrompt {
 public:
  explicit CConsolePrompt(bool restart) : m_bRestart(restart), m_Previous(SetPrompt(this)) {}
  ~CConsolePrompt() override { SetPrompt(m_Previous); }
  int Message(HWND, PromptId id, const std::wstring&, const std::wstring&, UINT type) override {
    if (id == kAskCloseRunning) return m_bRestart ? IDYES : IDNO;
    if (id == kAskUpdate) return IDYES;  // the update, which the command asked for
    switch (type & MB_TYPEMASK) {
      case MB_YESNO:
        return IDNO;
      case MB_YESNOCANCEL:
        return IDCANCEL;
      case MB_OKCANCEL:
        return IDCANCEL;
      default:
        return IDOK;
    }
  }
  std::wstring PickFolder(HWND, const std::wstring&, const std::wstring&) override { return std::wstring(); }
  INT_PTR ShellOpen(const std::wstring&, const std::wstring&, int) override { return SE_ERR_ACCESSDENIED; }
  UINT RunCommandLine(const std::wstring&, int) override { return 0; }

 private:
  bool m_bRestart;
  IUserPrompt* m_Previous;
};

// A role as scripts read it, whatever word the edition's type column shows.
std::wstring RoleToken(TerminalRole role) {
  switch (role) {
    case kRoleProvider:
    case kRolePlainEa: return L"provider";
    case kRoleReceiver: return L"receiver";
    default: return std::wstring();
  }
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + JsonEscape(text) + L"\""; }
const wchar_t* Bool(bool value) { return value ? L"true" : L"false"; }

// A failure before any terminal was worked on, said on standard error and, with
// --json, as the one JSON document on standard output.
int Refuse(const Options& o, IConsoleOut& out, int exitCode, const std::wstring& code, const std::wstring& message) {
  out.Error(message + L"\n");
  if (o.json) out.Write(L"{\"error\": {\"code\": " + Quoted(code) + L", \"message\": " + Quoted(message) + L"}}\n");
  return exitCode;
}

// One terminal of the list, as `list` shows it.
// A journal of an ended job names the terminal (its folder, or its data folder).
bool PendingIn(const std::vector<std::vector<std::wstring>>& pending, const std::wstring& folder) {
  if (pending.empty()) return false;
  std::wstring install = StrictFullPath(folder), data = StrictFullPath(FindDataFolder(WithSlash(folder)));
  for (const auto& journal : pending)
    for (const auto& named : journal)
      if ((!install.empty() && IsPathWithin(named, install)) || (!data.empty() && IsPathWithin(named, data))) return true;
  return false;
}

struct TerminalLine {
  std::wstring folder, dataFolder, account, role, version;
  int kind = 4;
  bool running = false;
  std::wstring session;  // where it runs when not here: "other" (another session) or "no-window"
  bool copier = false;  // the copier is installed: its health is read
  TerminalHealth health;
  bool pending = false;  // a job ended midway left a journal of it, which the next job finishes
  // The terminal keeps its data in its own folder: started with /portable, or a
  // terminal of the data-folder era that has none. An old-layout MetaTrader 4
  // (before data folders) is not portable, it is "old".
  bool portable = false;
  bool oldLayout = false;
};

// A terminal without the copier has no health to tell: null.
std::wstring HealthJson(const TerminalLine& t) {
  const TerminalHealth& h = t.health;
  if (!t.copier) return L"null";
  return L"{\"state\": " + Quoted(HealthCode(h.m_State)) + L", \"text\": " + Quoted(HealthText(h)) + L", \"action\": " +
         Quoted(HealthAction(h)) + L", \"line\": " + Quoted(h.m_Line) + L", \"time\": " + Quoted(h.m_Time) + L"}";
}

// A helper DLL installed in the terminal that cannot load on this machine decides
// its health before the terminal has run (its journals say nothing yet).
void CheckInstalledDll(const CInstallSet& set, const std::wstring& folder, CDllCheckCache& checks, TerminalHealth& health) {
  if (health.m_State != kHealthNotChecked) return;
  std::wstring dll = InstalledDllPath(set, folder);
  DllLoadProblem problem = dll.empty() ? DllLoadProblem() : CheckDllLoads(dll, folder, &checks);
  if (problem.Loads()) return;
  health.m_State = kHealthDllCannotLoad;
  health.m_Error = problem.m_bWrongBitness ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND;
  health.m_Line = g_file.GetFileName(dll) + L": " + DllLoadText(problem);
}

TerminalLine DescribeTerminal(const std::wstring& folder, const std::wstring& account, TerminalRole role,
                              const CInstallSet& set, CDllCheckCache& checks) {
  TerminalLine t;
  t.folder = folder;
  std::wstring install = WithSlash(folder);
  t.kind = GetTerminalKind(install);
  t.dataFolder = FindDataFolder(install);
  std::wstring mql = GetMqlRoot(install);
  t.oldLayout = !mql.empty() && EqualsNoCase(mql, g_file.NormalizePath(install));
  t.portable = !t.oldLayout && (t.dataFolder.empty() || Contains(ToLower(GetLaunchArgs(install)), L"/portable"));
  t.account = account;
  t.role = RoleToken(role);
  t.version = InstalledDllVersion(set, folder);
  TerminalProcess process;
  t.running = FindTerminalProcess(FindTerminalExe(install), process);
  if (t.running && process.m_bOtherSession) t.session = L"other";
  else if (t.running && !process.m_Window) t.session = L"no-window";
  int installed = role == kRoleProvider || role == kRoleReceiver ? role : InstalledRole(set, folder);
  t.copier = installed != 0;
  if (t.copier) t.health = HealthOfTerminal(folder, set.EaName(installed, t.kind), set.DllName(t.kind));
  if (t.copier) CheckInstalledDll(set, folder, checks, t.health);
  return t;
}

// `check`: each terminal's health and what to do; exit code 1 when the copier does
// not run (or may not trade) in any of them.
int PrintHealth(const Options& o, const std::vector<TerminalLine>& lines, int exitCode, const std::wstring& errors,
                IConsoleOut& out) {
  int unhealthy = 0;
  std::wstring text = o.json ? L"{\"terminals\": [" : std::wstring();
  for (size_t i = 0; i < lines.size(); ++i) {
    const TerminalLine& t = lines[i];
    if (IsUnhealthy(t.health.m_State)) ++unhealthy;
    if (o.json)
      text += std::wstring(i ? L"," : L"") + L"\n  {\"folder\": " + Quoted(t.folder) + L", \"health\": " + HealthJson(t) +
              L", \"pendingJournal\": " + Bool(t.pending) + L"}";
    else if (!t.copier) text += SafeText(t.folder) + L"\tnot-installed\t" + ConsoleText(kConNotInstalled) + L"\t\n";
    else text += SafeText(t.folder) + L"\t" + HealthCode(t.health.m_State) + L"\t" + HealthText(t.health) + L"\t" + HealthAction(t.health) + L"\n";
  }
  out.Write(o.json ? text + Format(L"\n], \"unhealthy\": %d, \"errors\": [", unhealthy) + errors +
                         (errors.empty() ? L"" : L"\n") + L"]}\n"
                   : text);
  return unhealthy > 0 ? kExitFailed : exitCode;
}

int PrintList(const Options& o, const CTerminalTable& list, const CInstallSet& set, IConsoleOut& out) {
  std::vector<TerminalLine> lines;
  int exitCode = kExitDone;
  std::wstring errors;  // JSON: the named folders that are no terminal
  CDllCheckCache dllChecks;
  if (o.folders.empty()) {
    for (int row = 0; row < list.RowCount(); ++row)
      lines.push_back(DescribeTerminal(list.Folder(row), list.Account(row), list.State(row).m_Role, set, dllChecks));
  }
  // Folders named: those, listed or not (listing them never adds them).
  for (const auto& given : o.folders) {
    std::wstring folder = TerminalFolderOf(given);
    int row = folder.empty() ? -1 : FindTerminalRow(list, folder);
    if (row >= 0) {
      lines.push_back(DescribeTerminal(list.Folder(row), list.Account(row), list.State(row).m_Role, set, dllChecks));
    } else if (!folder.empty() && IsTerminalFolder(folder)) {
      TerminalRole role = static_cast<TerminalRole>(InstalledRole(set, folder));
      lines.push_back(DescribeTerminal(folder, AccountOfTerminal(folder), role, set, dllChecks));
    } else {
      out.Error(ConsoleText(kConNotTerminal) + L": " + SafeText(given) + L"\n");
      errors += std::wstring(errors.empty() ? L"" : L",") + L"\n  {\"folder\": " + Quoted(given) +
                L", \"code\": \"not-a-terminal\", \"detail\": " + Quoted(ConsoleText(kConNotTerminal)) + L"}";
      exitCode = kExitFailed;
    }
  }
  // What a job ended midway left: said, never finished here (list and check write nothing).
  std::vector<std::vector<std::wstring>> pending = CUndoScope::PendingJournals();
  for (auto& t : lines) {
    t.pending = PendingIn(pending, t.folder);
    if (t.pending && !o.json) out.Error(L"pending-journal\t" + SafeText(t.folder) + L"\t" + ConsoleText(kConPendingJournal) + L"\n");
  }
  if (o.command == L"check") return PrintHealth(o, lines, exitCode, errors, out);
  std::wstring text = o.json ? L"{\"terminals\": [" : L"# " + ConsoleText(kConListHeader) + L"\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    const TerminalLine& t = lines[i];
    if (o.json) {
      text += std::wstring(i ? L"," : L"") + L"\n  {\"folder\": " + Quoted(t.folder) + Format(L", \"kind\": %d", t.kind) +
              L", \"portable\": " + Bool(t.portable) + L", \"layout\": " + (t.oldLayout ? L"\"old\"" : L"\"data-folder\"") +
              L", \"dataFolder\": " + Quoted(t.dataFolder) + L", \"pendingJournal\": " + Bool(t.pending) +
              L", \"account\": " + Quoted(t.account) + L", \"role\": " + Quoted(t.role) + L", \"version\": " +
              Quoted(t.version) + L", \"running\": " + Bool(t.running) + L", \"session\": " + Quoted(t.session) +
              L", \"health\": " + HealthJson(t) + L"}";
    } else {
      std::wstring running = t.running ? L"running" + (t.session.empty() ? L"" : L":" + t.session) : L"stopped";
      text += SafeText(t.folder) + Format(L"\tMT%d\t", t.kind) +
              (t.oldLayout ? L"old-layout" : t.dataFolder.empty() ? L"portable" : SafeText(t.dataFolder)) + L"\t" +
              SafeText(t.account) + L"\t" + t.role + L"\t" + SafeText(t.version) + L"\t" + running + L"\t" +
              (t.copier ? HealthCode(t.health.m_State) : L"-") + L"\n";
    }
  }
  out.Write(o.json ? text + L"\n], \"errors\": [" + errors + (errors.empty() ? L"" : L"\n") + L"]}\n" : text);
  return exitCode;
}

// What one terminal of a job came to.
struct JobLine {
  std::wstring folder, detail;
  bool ok = true;
  std::wstring code;   // stable, English: "installed", "up-to-date", "access-denied"...
  std::wstring role;   // provider, receiver or empty
  bool changed = false;
  std::wstring needs;  // "reload", "restart" or empty
  std::vector<CDryRun::Step> changes;  // a dry run's steps for this terminal
};

// Prints each terminal's line as soon as it is done, then the summary.
class CJobPrinter {
 public:
  CJobPrinter(const Options& o, IConsoleOut& out) : m_O(o), m_Out(out) {
    if (o.json)
      out.Write(L"{\"command\": " + Quoted(o.command) + L", \"dryRun\": " + Bool(o.dryRun) + L", \"terminals\": [");
  }
  void Line(const JobLine& l) {
    (l.ok ? m_Done : m_Failed)++;
    m_bChanged = m_bChanged || l.changed;
    std::wstring text;
    if (m_O.json) {
      text = std::wstring(m_Done + m_Failed > 1 ? L"," : L"") + L"\n  {\"folder\": " + Quoted(l.folder) +
             L", \"result\": " + (l.ok ? L"\"ok\"" : L"\"failed\"") + L", \"code\": " + Quoted(l.code) +
             L", \"detail\": " + Quoted(l.detail) + L", \"role\": " + Quoted(l.role) + L", \"changed\": " +
             Bool(l.changed) + L", \"needs\": " + Quoted(l.needs) + L", \"changes\": [";
      for (size_t c = 0; c < l.changes.size(); ++c)
        text += std::wstring(c ? L", " : L"") + L"{\"action\": " + Quoted(l.changes[c].m_Action) + L", \"path\": " +
                Quoted(l.changes[c].m_Path) +
                (l.changes[c].m_From.empty() ? L"" : L", \"from\": " + Quoted(l.changes[c].m_From)) + L"}";
      text += L"]}";
    } else {
      // Fields that carry names from outside (folders, DLL names) stay on their line and in their column.
      text = SafeText(l.folder) + L"\t" + (l.ok ? L"OK" : L"FAILED") + L"\t" + SafeText(l.detail) + L"\n";
      for (const auto& c : l.changes)
        text += L"  " + c.m_Action + L"\t" + c.m_Path + (c.m_From.empty() ? L"" : L"\t<-\t" + c.m_From) + L"\n";
    }
    m_Out.Write(text);
  }
  // A journal of an ended job that was not replayed: said on stderr, and in the JSON
  // summary's "journals".
  void Refused(const JournalRefusal& refused) {
    std::wstring text = JournalRefusedText(refused.m_Journal, refused.m_Fault);
    m_Out.Error(L"journal-refused\t" + text + L"\n");
    std::wstring folders;
    for (const auto& folder : refused.m_Folders) folders += (folders.empty() ? L"" : L", ") + Quoted(folder);
    m_Journals += std::wstring(m_Journals.empty() ? L"" : L", ") + L"{\"code\": \"journal-refused\", \"fault\": " +
                  Quoted(JournalFaultCode(refused.m_Fault)) + L", \"journal\": " + Quoted(refused.m_Journal) +
                  L", \"folders\": [" + folders + L"], \"detail\": " + Quoted(text) + L"}";
  }
  // The summary, with the failure of the job as a whole (a list that could not be
  // saved) when there is one; the exit code.
  int End(const std::wstring& errorCode = std::wstring(), const std::wstring& error = std::wstring()) {
    int total = m_Done + m_Failed;
    if (!error.empty()) m_Out.Error(error + L"\n");
    if (m_O.json) {
      std::wstring tail = Format(L"\n], \"changed\": %ls, \"total\": %d, \"done\": %d, \"failed\": %d", Bool(m_bChanged),
                                 total, m_Done, m_Failed);
      if (!m_Journals.empty()) tail += L", \"journals\": [" + m_Journals + L"]";
      if (!error.empty())
        tail += L", \"error\": {\"code\": " + Quoted(errorCode) + L", \"message\": " + Quoted(error) + L"}";
      m_Out.Write(tail + L"}\n");
    } else {
      ConsoleTextId id = m_O.dryRun ? (total == 1 ? kConDrySummaryOne : kConDrySummary)
                                    : (total == 1 ? kConSummaryOne : kConSummary);
      m_Out.Write(L"# " + Format(ConsoleText(id).c_str(), total, m_Done, m_Failed) + L"\n");
    }
    return m_Failed || !error.empty() ? kExitFailed : kExitDone;
  }

 private:
  const Options& m_O;
  IConsoleOut& m_Out;
  int m_Done = 0, m_Failed = 0;
  bool m_bChanged = false;
  std::wstring m_Journals;
};

// The dry run's steps from `first` on that lie below the terminal's installation or data folder.
std::vector<CDryRun::Step> ChangesOf(const CDryRun* dry, size_t first, const std::wstring& folder) {
  std::vector<CDryRun::Step> changes;
  if (!dry) return changes;
  std::wstring install = ToLower(WithSlash(folder)), data = ToLower(FindDataFolder(WithSlash(folder)));
  for (size_t i = first; i < dry->Steps().size(); ++i) {
    const CDryRun::Step& step = dry->Steps()[i];
    std::wstring path = ToLower(step.m_Path);
    if (StartsWith(path, install) || (!data.empty() && StartsWith(path, data))) changes.push_back(step);
  }
  return changes;
}

// The rows the job works on. Folders that are no terminal become failed lines; a
// folder not yet listed gets a row (only an install keeps it: `added` says which).
void ChooseRows(const Options& o, CTerminalTable& list, std::vector<int>& rows, std::vector<int>& added,
                CJobPrinter& printer) {
  if (o.all)
    for (int row = 0; row < list.RowCount(); ++row) rows.push_back(row);
  for (const auto& given : o.folders) {
    std::wstring folder = TerminalFolderOf(given);
    int row = folder.empty() ? -1 : FindTerminalRow(list, folder);
    if (row < 0 && !folder.empty() && IsTerminalFolder(folder)) {
      row = AddTerminalRow(list, folder);
      added.push_back(row);
    }
    if (row < 0) {
      JobLine refused;
      refused.folder = folder.empty() ? given : folder;
      refused.ok = false;
      refused.code = L"not-a-terminal";
      refused.detail = ConsoleText(kConNotTerminal);
      printer.Line(refused);
    } else if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
      rows.push_back(row);
    }
  }
  if (!o.all && o.folders.empty())
    for (int row = 0; row < list.RowCount(); ++row)
      if (list.IsChecked(row)) rows.push_back(row);
}

// A row's memo as one line of plain text: the row keeps its parts apart with "#".
std::wstring PlainLine(const std::wstring& memo) { return Trim(ReplaceAll(ReplaceAll(memo, L":#", L": "), L"#", L" ")); }

// The line of a terminal the flows worked on; `memo`: what the job said of it.
JobLine OutcomeLine(const Options& o, const CTerminalTable& list, int row, const CJobOutcome& outcome,
                    const std::wstring& memo) {
  JobLine line;
  line.folder = list.Folder(row);
  line.ok = outcome.m_bDone;
  line.role = RoleToken(list.State(row).m_Role);
  if (!outcome.m_bDone) {
    line.code = OutcomeCode(kJobInstall, outcome);
    line.detail = PlainLine(memo);
    if (line.detail.empty()) line.detail = ResultText(outcome);
    return line;
  }
  line.changed = outcome.m_bChanged;
  line.needs = outcome.m_bRestartNeeded ? L"restart" : outcome.m_bReloadNeeded ? L"reload" : L"";
  line.code = OutcomeCode(o.command == L"install" ? kJobInstall : o.command == L"uninstall" ? kJobUninstall : kJobUpdate,
                          outcome);
  line.detail = o.dryRun ? ConsoleText(o.command == L"install"     ? kConWouldInstall
                                       : o.command == L"uninstall" ? kConWouldUninstall
                                                                   : kConWouldUpdate)
                         : PlainLine(memo);
  return line;
}

// What the job said of a terminal, as the window's memo says it.
std::wstring OutcomeMemo(JobKind kind, const CJobOutcome& outcome) {
  switch (kind) {
    case kJobInstall: return outcome.m_bDone ? InstallMemo(outcome) : OneLine(InstallFailureText(outcome));
    case kJobUninstall: return g_lang.GetText(UninstallText(outcome));
    case kJobUpdate: return g_lang.GetText(outcome.m_bDone ? kTextUpdateDone : kTextUpdateFailedManual);
    default: return std::wstring();  // the command line runs no job on the terminals themselves
  }
}

// The line of a row an update passed over.
JobLine SkippedLine(const CTerminalTable& list, const UpdateSkip& skip) {
  JobLine line;
  line.folder = list.Folder(skip.m_Row);
  line.role = RoleToken(static_cast<TerminalRole>(skip.m_Role));
  line.code = skip.m_Check == kCopierAbsent ? L"not-installed" : L"up-to-date";
  line.detail = ConsoleText(skip.m_Check == kCopierAbsent ? kConNotInstalled : kConUpToDate);
  return line;
}

// The command line's side of a job: each terminal's line is printed as soon as it
// is done (with the changes a dry run recorded for it), and its options answer the
// job's questions.
class CConsoleReport : public IJobReport {
 public:
  CConsoleReport(const Options& o, JobKind kind, const CTerminalTable& list, const CDryRun* dry,
                 std::vector<std::vector<std::wstring>> pending, CJobPrinter& printer)
      : m_O(o), m_Kind(kind), m_List(list), m_Dry(dry), m_Pending(std::move(pending)), m_Printer(printer) {}
  void TerminalStarted(int, size_t, size_t) override { m_First = m_Dry ? m_Dry->Steps().size() : 0; }
  void TerminalFinished(int row, const CJobOutcome& outcome) override {
    Print(row, outcome);
    m_Printed.push_back(row);
  }
  bool Ask(PromptId id, const CJobOutcome&) override {
    if (id == kAskCloseRunning) return m_O.restart;
    return id == kAskInstallDllCannotLoad && !m_O.dllMustLoad;
  }
  // Prints the terminal's line.
  void Print(int row, const CJobOutcome& outcome) {
    JobLine line = OutcomeLine(m_O, m_List, row, outcome, OutcomeMemo(m_Kind, outcome));
    line.changes = ChangesOf(m_Dry, m_First, line.folder);
    if (PendingIn(m_Pending, line.folder)) {
      line.changes.insert(line.changes.begin(), {L"finish-interrupted", line.folder, L""});
      line.detail = g_lang.GetText(kTextJournalPending) + L"; " + line.detail;
    }
    if (m_Dry) line.changed = !line.changes.empty();
    m_bFailed = m_bFailed || !line.ok;
    m_Printer.Line(line);
  }
  bool Printed(int row) const { return std::find(m_Printed.begin(), m_Printed.end(), row) != m_Printed.end(); }
  bool AnyFailed() const { return m_bFailed; }

 private:
  const Options& m_O;
  JobKind m_Kind;
  const CTerminalTable& m_List;
  const CDryRun* m_Dry;
  std::vector<std::vector<std::wstring>> m_Pending;
  CJobPrinter& m_Printer;
  size_t m_First = 0;
  std::vector<int> m_Printed;
  bool m_bFailed = false;
};

int RunCommandJob(const Options& o, CTerminalTable& list, const CInstallSet& set, const CDryRun* dry, IConsoleOut& out) {
  CJobPrinter printer(o, out);
  std::vector<int> rows, added;
  ChooseRows(o, list, rows, added, printer);
  if (rows.empty() && o.folders.empty()) out.Error(ConsoleText(kConNoTerminals) + L"\n");
  CInstallBatch batch;
  // The window would ask whether to close running terminals; --restart is the answer.
  batch.m_bAskOnce = false;
  batch.m_Answer = o.restart ? IDYES : IDNO;
  batch.m_bRestartRunning = o.restart;
  batch.m_RestartDelayMs = static_cast<DWORD>(o.restartDelaySeconds) * 1000;
  if (o.dllMustLoad) batch.m_IfDllCannotLoad = CInstallBatch::kDllSkip;
  JobOrder order;
  order.m_Kind = o.command == L"install" ? kJobInstall : o.command == L"uninstall" ? kJobUninstall : kJobUpdate;
  order.m_Role = o.role;
  order.m_bForce = o.force;
  order.m_bFindRole = true;
  // A dry run says where a journal of an ended job would be finished first.
  CConsoleReport report(o, order.m_Kind, list, dry, dry ? CUndoScope::PendingJournals() : std::vector<std::vector<std::wstring>>(),
                        printer);
  CUpdateLogReport logged(list, report);
  JobRun run = RunJob(list, set, order, rows, batch, order.m_Kind == kJobUpdate ? static_cast<IJobReport&>(logged) : report);
  for (const auto& refused : run.m_Recovery.m_Refused) printer.Refused(refused);
  for (const auto& skip : run.m_Skipped) printer.Line(SkippedLine(list, skip));
  // The terminals the job refused without starting on them.
  for (int row : rows)
    if (!report.Printed(row)) {
      auto worked = std::find_if(run.m_Outcomes.begin(), run.m_Outcomes.end(), [&](const RowOutcome& r) { return r.m_Row == row; });
      if (worked != run.m_Outcomes.end()) report.Print(row, worked->m_Outcome);
      else if (run.m_Refused != kReasonNone) report.Print(row, FailedOutcome(run.m_Refused));
    }
  if (dry) return printer.End();
  // Only an install adds a terminal to the list.
  if (o.command != L"install") {
    std::sort(added.rbegin(), added.rend());
    for (int row : added) list.DeleteRow(row);
  }
  // An update of every listed terminal without a failure records the shipped
  // version, as the window's update at start-up does.
  if (order.m_Kind == kJobUpdate && o.all && !report.AnyFailed() && run.m_Refused == kReasonNone) {
    g_config.Write(L"V", set.m_DllVersion);
    g_config.Write(L"DIR", set.m_AppFolder);
  }
  if (g_log.m_bFailed) out.Error(ConsoleText(kConLogNotWritten) + L" " + g_log.m_LogPath + L"\n");
  FileFault saved = SaveTerminalList(list);
  if (saved.Failed())
    return printer.End(L"list-not-saved", g_lang.GetText(kTextListNotSaved) + L" " + saved.m_Path + L" " +
                                              ErrorReason(saved.m_Error));
  return printer.End();
}

std::wstring VersionText(const Options& o, const CInstallSet& set) {
  std::wstring program = AppInfo.m_FileVersion, copier = set.m_DllVersion;
  if (o.json) return L"{\"program\": " + Quoted(program) + L", \"copier\": " + Quoted(copier) + L"}\n";
  return L"InstallerCmd " + program + L"\n" + L"copier " + (copier.empty() ? L"-" : copier) + L"\n";
}

}  // namespace

std::wstring JsonEscape(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    switch (c) {
      case L'"': escaped += L"\\\""; break;
      case L'\\': escaped += L"\\\\"; break;
      case L'\n': escaped += L"\\n"; break;
      case L'\r': escaped += L"\\r"; break;
      case L'\t': escaped += L"\\t"; break;
      case 0x2028: escaped += L"\\u2028"; break;
      case 0x2029: escaped += L"\\u2029"; break;
      default:
        if (c < 0x20) escaped += Format(L"\\u%04x", static_cast<unsigned>(c));
        else escaped += c;
    }
  }
  return escaped;
}

int RunConsoleJob(const std::vector<std::wstring>& args, IConsoleOut& out) {
  Options o = ParseOptions(args);
  g_lang.SetIndex(o.language);
  if (o.help) {
    out.Write(o.json ? L"{\"usage\": " + Quoted(ConsoleText(kConUsage)) + L"}\n" : ConsoleText(kConUsage) + L"\n");
    return kExitDone;
  }
  if (!o.error.empty()) {
    if (!o.json) out.Error(ConsoleText(kConBadArgument) + o.error + L"\n" + ConsoleText(kConUsage) + L"\n");
    else Refuse(o, out, kExitUsage, L"usage", ConsoleText(kConBadArgument) + o.error);
    return kExitUsage;
  }
  CConsolePrompt prompt(o.restart);
  // A dry run records every write from here on, the program's own settings and log too.
  std::unique_ptr<CDryRun> dry(o.dryRun ? new CDryRun() : nullptr);
  g_log.m_LogName = L"installer.log";
  g_config.SetPath(AppInfo.m_DataDir + L"tcinst.cfg");
  CInstallSet set;
  set.m_SourceLanguage = kLangSimplified;  // the set is laid out for the window's language
  set.ChooseHelperDll();
  set.DiscoverEAs(kRoleProvider);
  set.DiscoverEAs(kRoleReceiver);
  if (o.version) {
    out.Write(VersionText(o, set));
    return kExitDone;
  }

  // A job waits for another program of ours to finish with the terminals, and
  // reads the stored list only once it has them.
  bool job = o.command != L"list" && o.command != L"check";
  CJobLockHold hold(CJobLock::kJob, job ? static_cast<DWORD>(o.waitSeconds) * 1000 : 0);
  if (job && !hold.Held()) {
    DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION) return Refuse(o, out, kExitBusy, L"busy", ConsoleText(kConBusy));
    return Refuse(o, out, kExitFailed, L"lock-failed",
                  ConsoleText(kConCannotLock) + L" " + g_jobLock.Path() + L" " + ErrorReason(error));
  }

  CTerminalTable list;
  list.ApplyColumnWidths(g_config.Read(L"COLW"));
  // As the window: a first search when nothing is stored yet.
  if (!LoadTerminalList(list) || o.search) RefreshTerminalList(list);
  if (o.command == L"list" || o.command == L"check") return PrintList(o, list, set, out);
  std::wstring failure = StampFaultText(InstallStampFile(set.m_AppFolder));
  if (!failure.empty()) return Refuse(o, out, kExitFailed, L"no-installation-files", failure);
  if (o.command == L"install" && set.EaName(o.role, 4).empty() && set.EaName(o.role, 5).empty())
    return Refuse(o, out, kExitFailed, L"no-installation-files", g_lang.GetText(kTextNoInstallFiles));
  return RunCommandJob(o, list, set, dry.get(), out);
}
