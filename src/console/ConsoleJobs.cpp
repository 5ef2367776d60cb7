#include "console/ConsoleJobs.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>

#include "app/AppInfo.h"
#include "app/Lang.h"
#include "app/Log.h"
#include "console/MemoryList.h"
#include "install/AutoUpdate.h"
#include "install/InstallFlow.h"
#include "install/OutcomeText.h"
#include "install/UninstallFlow.h"
#include "terminal/Config.h"
#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalStore.h"
#include "util/DryRun.h"
#include "util/Prompt.h"
#include "util/Text.h"

namespace {


struct Options {
  std::wstring command;
  int role = 0;
  bool all = false, dryRun = false, json = false, restart = false, search = false, force = false;
  int language = kLangSimplified;
  StringList folders;
  std::wstring error;  // what was not understood
};

Options ParseOptions(const std::vector<std::wstring>& args) {
  Options o;
  for (size_t i = 0; i < args.size() && o.error.empty(); ++i) {
    const std::wstring& arg = args[i];
    if (arg == L"--all") o.all = true;
    else if (arg == L"--dry-run") o.dryRun = true;
    else if (arg == L"--json") o.json = true;
    else if (arg == L"--restart") o.restart = true;
    else if (arg == L"--search") o.search = true;
    else if (arg == L"--force") o.force = true;
    else if (arg == L"--main") continue;  // the profile was chosen before
    else if (arg == L"--lang" && i + 1 < args.size()) {
      const std::wstring& name = args[++i];
      if (name == L"en") o.language = kLangEnglish;
      else if (name == L"zh-CN") o.language = kLangSimplified;
      else if (name == L"zh-TW") o.language = kLangTraditional;
      else o.error = L"--lang " + name;
    } else if (StartsWith(arg, L"-")) o.error = arg;
    else if (o.command.empty()) o.command = arg;
    else if (o.command == L"install" && o.role == 0 && (arg == L"provider" || arg == L"receiver"))
      o.role = arg == L"provider" ? kRoleProvider : kRoleReceiver;
    // "D:\MT4\" arrives as D:\MT4" (a backslash before a quote escapes it): the quote is no part of it.
    else o.folders.push_back(TrimRightChars(arg, L"\""));
  }
  if (!o.error.empty()) return o;
  bool known = o.command == L"list" || o.command == L"install" || o.command == L"uninstall" || o.command == L"update";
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
      case MB_YESNOCANCEL:
        return IDNO;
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

std::wstring RoleToken(TerminalRole role) {
  switch (role) {
    case kRoleProvider: return L"provider";
    case kRoleReceiver: return L"receiver";
    case kRolePlainEa: return L"ea";
    default: return std::wstring();
  }
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + JsonEscape(text) + L"\""; }

// One terminal of the list, as `list` shows it.
struct TerminalLine {
  std::wstring folder, dataFolder, account, role, version;
  int kind = 4;
  bool running = false;
};

TerminalLine DescribeRow(const ITerminalList& list, int row, const CInstallSet& set) {
  TerminalLine t;
  t.folder = list.GetCell(row, kColInstallDir);
  std::wstring install = WithSlash(t.folder);
  t.kind = GetTerminalKind(install);
  t.dataFolder = FindDataFolder(install);
  t.account = list.GetCell(row, kColAccount);
  t.role = RoleToken(list.State(row).m_Role);
  t.version = InstalledDllVersion(set, t.folder);
  t.running = IsTerminalRunning(FindTerminalExe(install));
  return t;
}

void PrintList(const ITerminalList& list, const CInstallSet& set, bool json, IConsoleOut& out) {
  std::wstring text = json ? L"{\"terminals\": [" : L"# " + ConsoleText(kConListHeader) + L"\n";
  for (int row = 0; row < list.RowCount(); ++row) {
    TerminalLine t = DescribeRow(list, row, set);
    if (json) {
      text += std::wstring(row ? L"," : L"") + L"\n  {\"folder\": " + Quoted(t.folder) + Format(L", \"kind\": %d", t.kind) +
              L", \"portable\": " + (t.dataFolder.empty() ? L"true" : L"false") + L", \"dataFolder\": " +
              Quoted(t.dataFolder) + L", \"account\": " + Quoted(t.account) + L", \"role\": " + Quoted(t.role) +
              L", \"version\": " + Quoted(t.version) + L", \"running\": " + (t.running ? L"true" : L"false") + L"}";
    } else {
      text += t.folder + Format(L"\tMT%d\t", t.kind) + (t.dataFolder.empty() ? L"portable" : t.dataFolder) + L"\t" +
              t.account + L"\t" + t.role + L"\t" + t.version + L"\t" + (t.running ? L"running" : L"stopped") + L"\n";
    }
  }
  out.Write(json ? text + L"\n]}\n" : text);
}

// What one terminal of a job came to, with the changes a dry run recorded for it.
struct JobLine {
  std::wstring folder, state, detail;  // state: "ok", "failed" or "skipped"
  std::vector<CDryRun::Step> changes;
};

// The recorded changes below the terminal's installation or data folder.
std::vector<CDryRun::Step> ChangesOf(const CDryRun* dry, const std::wstring& folder) {
  std::vector<CDryRun::Step> changes;
  if (!dry) return changes;
  std::wstring install = ToLower(WithSlash(folder)), data = ToLower(FindDataFolder(WithSlash(folder)));
  for (const auto& step : dry->Steps()) {
    std::wstring path = ToLower(step.m_Path);
    if (StartsWith(path, install) || (!data.empty() && StartsWith(path, data))) changes.push_back(step);
  }
  return changes;
}

int PrintJob(const Options& o, const std::vector<JobLine>& lines, IConsoleOut& out) {
  int done = 0, failed = 0;
  for (const auto& line : lines) (line.state == L"failed" ? failed : done)++;
  std::wstring text;
  if (o.json) {
    text = L"{\"command\": " + Quoted(o.command) + L", \"dryRun\": " + (o.dryRun ? L"true" : L"false") +
           L", \"terminals\": [";
    for (size_t i = 0; i < lines.size(); ++i) {
      const JobLine& l = lines[i];
      text += std::wstring(i ? L"," : L"") + L"\n  {\"folder\": " + Quoted(l.folder) + L", \"result\": " +
              Quoted(l.state) + L", \"detail\": " + Quoted(l.detail) + L", \"changes\": [";
      for (size_t c = 0; c < l.changes.size(); ++c)
        text += std::wstring(c ? L", " : L"") + L"{\"action\": " + Quoted(l.changes[c].m_Action) + L", \"path\": " +
                Quoted(l.changes[c].m_Path) +
                (l.changes[c].m_From.empty() ? L"" : L", \"from\": " + Quoted(l.changes[c].m_From)) + L"}";
      text += L"]}";
    }
    text += Format(L"\n], \"done\": %d, \"failed\": %d}\n", done, failed);
  } else {
    for (const auto& l : lines) {
      text += l.folder + L"\t" + ToUpperText(l.state) + L"\t" + ReplaceAll(l.detail, L"#", L" ") + L"\n";
      for (const auto& c : l.changes)
        text += L"  " + c.m_Action + L"\t" + c.m_Path + (c.m_From.empty() ? L"" : L"\t<-\t" + c.m_From) + L"\n";
    }
    text += L"# " + Format((o.dryRun ? ConsoleText(kConDrySummary) : ConsoleText(kConSummary)).c_str(), static_cast<int>(lines.size()),
                           done, failed) + L"\n";
  }
  out.Write(text);
  return failed ? kExitFailed : kExitDone;
}

// The rows the job works on; folders that are no terminal become failed lines.
bool ChooseRows(const Options& o, ITerminalList& list, std::vector<int>& rows, std::vector<JobLine>& refused) {
  if (o.all)
    for (int row = 0; row < list.RowCount(); ++row) rows.push_back(row);
  for (const auto& folder : o.folders) {
    int row = FindTerminalRow(list, folder);
    if (row < 0 && IsTerminalFolder(folder)) row = AddTerminalRow(list, folder);
    if (row < 0) refused.push_back({folder, L"failed", ConsoleText(kConNotTerminal), {}});
    else if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  }
  if (!o.all && o.folders.empty())
    for (int row = 0; row < list.RowCount(); ++row)
      if (list.IsChecked(row)) rows.push_back(row);
  return !rows.empty() || !refused.empty();
}

int RunJob(const Options& o, ITerminalList& list, const CInstallSet& set, const CDryRun* dry, IConsoleOut& out) {
  std::vector<int> rows;
  std::vector<JobLine> lines;
  if (!ChooseRows(o, list, rows, lines)) {
    out.Write(ConsoleText(kConNoTerminals) + L"\n");
    return kExitUsage;
  }
  CInstallBatch batch;
  // The window would ask whether to close running terminals; --restart is the answer.
  batch.m_bAskOnce = false;
  batch.m_Answer = o.restart ? IDYES : IDNO;
  batch.m_bRestartRunning = o.restart;
  std::vector<RowOutcome> outcomes;
  if (o.command == L"install") outcomes = InstallRows(list, set, o.role, rows, batch);
  else if (o.command == L"uninstall") outcomes = UninstallRows(list, set, rows);
  else outcomes = RunAutoUpdate(list, set, o.force, &batch, &rows);
  for (int row : rows) {
    JobLine line{list.GetCell(row, kColInstallDir), L"ok", ConsoleText(kConUpToDate), {}};
    for (const auto& outcome : outcomes) {
      if (outcome.m_Row != row) continue;
      line.state = outcome.m_Outcome.m_bDone ? L"ok" : L"failed";
      line.detail = list.State(row).m_Memo;
      if (line.detail.empty()) line.detail = ResultText(outcome.m_Outcome);
    }
    line.changes = ChangesOf(dry, line.folder);
    lines.push_back(line);
  }
  // Remembered as the window remembers its list when it closes.
  if (!dry) SaveTerminalList(list);
  return PrintJob(o, lines, out);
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
  if (!o.error.empty()) {
    out.Write(ConsoleText(kConBadArgument) + o.error + L"\n" + ConsoleText(kConUsage) + L"\n");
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

  CMemoryList list;
  list.ApplyColumnWidths(g_config.Read(L"COLW"));
  // As the window: a first search when nothing is stored yet.
  if (!LoadTerminalList(list) || o.search) RefreshTerminalList(list, false);
  if (o.command == L"list") {
    PrintList(list, set, o.json, out);
    return kExitDone;
  }
  std::wstring failure = InstallStampFile(set.m_AppFolder);
  if (!failure.empty()) {
    out.Write(failure + L"\n");
    return kExitFailed;
  }
  if (o.command == L"install" && set.EaName(o.role, 4).empty() && set.EaName(o.role, 5).empty()) {
    out.Write(g_lang.GetText(kTextNoInstallFiles) + L"\n");
    return kExitFailed;
  }
  return RunJob(o, list, set, dry.get(), out);
}
