#include "install/InstallFlow.h"

#include <vector>

#include "app/AppInfo.h"
#include "app/ErrorText.h"
#include "app/Lang.h"
#include "app/Log.h"
#include "install/ChartProfile.h"
#include "install/SettingsEdits.h"
#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalLayout.h"
#include "util/DateTime.h"
#include "util/Encrypt.h"
#include "util/MessagePump.h"
#include "util/Prompt.h"
#include "util/Text.h"
#include "util/UndoScope.h"

namespace {


// The helper DLLs to copy, kept scrambled: every DLL, and for the default
// edition's provider only the copier's own.
const wchar_t kLibrariesMask[] = L"7D6F495D65";
const wchar_t kProviderLibrariesMask[] = L"33334C4766DBF598E8167D44468996B4CBB31B6C4C";

struct CopyOutcome {
  bool ran = false;  // the target had an experts folder
  std::wstring result;
};

// Copies the role's folders into one MQL tree (or an old-layout terminal folder).
CopyOutcome CopyInto(CInstallContext& context, const std::wstring& source, const std::wstring& target) {
  CopyOutcome outcome;
  if (target.empty()) return outcome;
  // Spelt as an MQL tree spells it, so the file system finds it at once; the old
  // layout's "experts" is found all the same.
  if (!g_file.IsFolderExist(target + L"Experts")) {
    outcome.result = InstallMessage(kMsgNoExpertsFolder);
    return outcome;
  }
  outcome.ran = true;
  if (!g_file.IsFolderExist(source + L"experts") && !g_file.IsFolderExist(source + L"indicators")) {
    outcome.result = InstallMessage(kMsgInvalidRunningPath) + L"\n" + g_file.GetParentFolder(source);
    return outcome;
  }
  size_t eas = context.m_Eas.size(), indicators = context.m_Indicators.size();
  int handled = 0;
  for (const wchar_t* folder : {L"experts", L"libraries", L"indicators"}) handled += CopyFolder(context, source, target, folder);
  // The set's chart templates go where the terminal keeps its own.
  if (g_file.IsFolderExist(source + L"templates"))
    handled += CopyFolder(context, source, g_file.GetParentFolder(TemplatesFolder(target)), L"templates");
  bool listed = context.m_Eas.size() > eas || context.m_Indicators.size() > indicators;
  if (handled > 0 && listed) {
    outcome.result = L"SUCC";
  } else {
    outcome.result = InstallMessage(kMsgNoInstallFiles);
  }
  return outcome;
}

// A failed install that names the files and says why.
std::wstring FailureText(const StringList& files, DWORD error) {
  std::wstring text = InstallMessage(kMsgInstallFailed) + L":";
  for (const auto& file : files) text += L"\n" + file;
  return text + L"\n" + ErrorReason(error);
}

std::wstring FailureText(const FileFault& fault) { return FailureText(StringList{fault.m_Path}, fault.m_Error); }

// Switches experts on in the trees that received the files and writes the EA
// chart: "SUCC", or why not.
std::wstring SwitchOn(int role, int kind, const std::wstring& install, const std::wstring& eaName,
                     const std::wstring& dataTree, const std::wstring& ownTree) {
  FileFault fault;
  if (!dataTree.empty()) EnableExperts(dataTree, fault, kind);
  if (!ownTree.empty()) EnableExperts(ownTree, fault, kind);
  if (fault.Failed()) return FailureText(fault);
  InjectOutcome chart = InjectChart(role, install, eaName, kind);
  if (chart.m_Result == kInjectFailed) return FailureText(chart.m_Fault);
  // Without a chart profile the terminal would never start the EA.
  if (chart.m_Result == kInjectNoProfile) return InstallMessage(kMsgRunTerminalFirst);
  return L"SUCC";
}

std::wstring Verbose(const std::wstring& result, const CInstallContext& context) {
  if (!StartsWith(result, L"SUCC")) return InstallMessage(kMsgInstallFailed) + L":\n" + result;
  std::wstring text = ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(result, L"SUCC", InstallMessage(kMsgInstallCompleted)), L"RERUN",
                                                                  InstallMessage(kMsgRestartTerminal)),
                                                       L"RELOAD", InstallMessage(kMsgReloadEa)),
                                            L"ADMIN", g_lang.GetText(kTextRunAsAdministrator)),
                                 L" - ", L"\n");
  const StringList* lists[] = {&context.m_Eas, &context.m_Indicators, &context.m_Templates};
  for (int i = 0; i < 3; ++i) {
    if (lists[i]->empty()) continue;
    text += L"\n" + InstallMessage(static_cast<InstallMessageId>(kMsgInstalledEas + i));
    for (const auto& name : *lists[i]) text += L"\n" + name;
  }
  return text;
}

// The role's folder of the installation set, looked up once per batch.
const std::wstring& BatchSource(const CInstallSet& set, CInstallBatch& batch, int role) {
  std::wstring& folder = batch.m_Source.folders[role];
  if (folder.empty()) folder = set.SourceFolder(role);
  return folder;
}

std::wstring RowMemo(const std::wstring& result) {
  std::wstring reload = FillPlaceholders(g_lang.GetText(kTextNeedReload), g_lang.GetText(kTextProvider));
  // The other tree's refusal, on one line in the cell.
  std::wstring admin = ReplaceAll(g_lang.GetText(kTextRunAsAdministrator), L"\n", L" ");
  return ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(result, L"SUCC", g_lang.GetText(kTextInstallDone)), L"RERUN", g_lang.GetText(kTextNeedRestart)),
                               L"RELOAD", reload),
                    L"ADMIN", admin);
}

}  // namespace

std::wstring InstallWorker(CInstallContext& context, CInstallBatch& batch, const std::wstring& source,
                           const std::wstring& terminalFolder, bool verbose, const std::wstring& eaName, int role) {
  std::wstring install = WithSlash(terminalFolder);
  // The installation set itself is never a terminal to install into.
  if (IsProgramFolder(install)) return L"Invalid MTPath!";
  std::wstring exe = LocateTerminalExe(install);
  if (context.m_Kind == 0) context.m_Kind = GetTerminalKind(install);
  if (!context.m_Source) context.m_Source = &batch.m_Source;
  std::wstring closedExe;
  bool running = IsTerminalRunning(exe);
  if (running && (AppInfo.m_bMainMode || batch.m_bRestartRunning)) {
    if (batch.m_bAskOnce) {
      batch.m_Answer = AskYesNo(g_lang.GetText(kTextAskCloseRunning)) ? IDYES : IDNO;
      batch.m_bAskOnce = false;
    }
    if (batch.m_Answer == IDYES) closedExe = CloseTerminalByPath(exe);
    if (closedExe.empty()) return InstallMessage(kMsgCloseTerminalFirst);
    running = false;
  }

  CDataFolderScope scope;
  std::wstring dataTree = FindDataMqlFolder(install), ownTree = GetMqlRoot(install);
  // The terminal's files change as a whole: on failure everything written is put back.
  CUndoScope undo;
  size_t start = context.m_Failed.size();
  CopyOutcome data = CopyInto(context, source, dataTree);
  size_t afterData = context.m_Failed.size();
  CopyOutcome own = CopyInto(context, source, ownTree);
  StringList dataFailed(context.m_Failed.begin() + start, context.m_Failed.begin() + afterData);
  StringList ownFailed(context.m_Failed.begin() + afterData, context.m_Failed.end());
  // The tree the terminal loads its EAs from decides the result: the data folder's,
  // unless the terminal runs portable. A refusal in the other tree (a terminal under
  // Program Files without administrator rights) is reported beside the success.
  bool dataLoaded = data.ran && !Contains(GetLaunchArgs(exe), L"/portable");
  const CopyOutcome& loaded = dataLoaded || !own.ran ? data : own;
  const StringList& loadedFailed = &loaded == &data ? dataFailed : ownFailed;
  const StringList& otherFailed = &loaded == &data ? ownFailed : dataFailed;
  // Neither tree has an "experts" folder: the terminal has never run.
  std::wstring result = loaded.ran ? loaded.result : InstallMessage(kMsgRunTerminalFirst);
  if (context.m_Eas.empty() && context.m_Indicators.empty() && context.m_Templates.empty() && (own.ran || data.ran))
    result = InstallMessage(kMsgRunTerminalFirst);
  // A helper DLL that a running terminal holds fails the terminal: it must be closed first.
  if (!context.m_Error.empty() && StartsWith(result, L"SUCC")) result = context.m_Error;
  // A file that could not be replaced (read-only, a full disk) fails the terminal too, and says which and why.
  if (!loadedFailed.empty() && StartsWith(result, L"SUCC")) result = FailureText(loadedFailed, context.m_Fault.m_Error);
  // The terminal's settings and chart change only once every file is in place,
  // and together: when one of them fails, the others are put back.
  if (result == L"SUCC") {
    result = SwitchOn(role, context.m_Kind, install, eaName, data.result == L"SUCC" && dataFailed.empty() ? dataTree : L"",
                      own.result == L"SUCC" && ownFailed.empty() ? ownTree : L"");
  }
  if (result == L"SUCC") {
    undo.Commit();
    if (!otherFailed.empty()) result += L" - ADMIN";
    // A set-aside DLL is replaced at the terminal's next start; a running terminal
    // otherwise loads the new EA when it is reloaded.
    if (context.m_bRestart) result += L" - RERUN";
    else if (running) result += L" - RELOAD";
  } else {
    undo.Rollback();  // before the terminal starts again and reads its files
  }
  if (!closedExe.empty()) StartTerminal(closedExe);
  return verbose ? Verbose(result, context) : result;
}

std::wstring RoleWorker(const CInstallSet& set, CInstallContext& context, CInstallBatch& batch, int role,
                        const std::wstring& terminalFolder) {
  const std::wstring& source = BatchSource(set, batch, role);
  if (!g_file.IsFolderExist(source)) return L"Invalid SourcePath!";
  if (!g_file.IsFolderExist(terminalFolder)) return L"Invalid MTPath!";
  std::wstring ea4 = set.EaName(role, 4), ea5 = set.EaName(role, 5);
  if (ea4.empty() && ea5.empty()) return g_lang.GetText(kTextNoInstallFiles);
  // The kind is decided once here and handed down to every step.
  context.m_Kind = GetTerminalKind(WithSlash(terminalFolder));
  bool mt5 = context.m_Kind == 5;
  if (mt5 && ea5.empty()) return g_lang.GetText(kTextNoMt5Support);
  context.m_ExpertsMask = set.EaMasks(role);
  return InstallWorker(context, batch, source, terminalFolder, false, mt5 ? ea5 : ea4, role);
}

bool IsPlainProvider(int role) { return role == kRoleProvider && !AppInfo.m_bMainMode; }

std::wstring RoleWord(int role) {
  if (IsPlainProvider(role)) return L"EA";
  return g_lang.GetText(role == kRoleProvider ? kTextProvider : kTextReceiver);
}

std::wstring InstallRole(const CInstallSet& set, CInstallBatch& batch, int role, const std::wstring& folder) {
  CInstallContext context;
  bool plain = IsPlainProvider(role);
  context.m_LibrariesMask = Unscramble(plain ? kProviderLibrariesMask : kLibrariesMask);
  std::wstring result;
  if (plain) {
    // The default edition installs the provider without the role checks.
    context.m_ExpertsMask = set.EaMasks(role);
    context.m_Kind = GetTerminalKind(WithSlash(folder));
    result = !g_file.IsFolderExist(folder) ? L"Invalid MTPath!"
                                           : InstallWorker(context, batch, BatchSource(set, batch, role), folder, false,
                                                           set.EaName(role, context.m_Kind == 5 ? 5 : 4), role);
  } else {
    result = RoleWorker(set, context, batch, role, folder);
  }
  return ReplaceAll(ReplaceAll(result, L"\r\n", L"#"), L"\n", L"#");
}

std::vector<RowOutcome> InstallRows(ITerminalList& list, const CInstallSet& set, int role, const std::vector<int>& rows,
                                    CInstallBatch& batch) {
  // One reading of the data folders serves the whole batch.
  CDataFolderScope scope;
  bool batchProvider = IsPlainProvider(role);
  std::vector<RowOutcome> outcomes;
  for (int row : rows) {
    list.SetCell(row, kColMemo, g_lang.GetText(kTextInstalling));
    PumpMessages();
    std::wstring account = list.GetCell(row, kColAccount), folder = list.GetCell(row, kColInstallDir);
    std::wstring result = InstallRole(set, batch, role, folder);
    list.SetCell(row, kColType, RoleWord(role));
    bool done = StartsWith(result, L"SUCC");
    if (done) {
      if (!batchProvider) {
        g_log.Write(Format(role == kRoleProvider ? L"------#%ls provider installed @%ls------"
                                                 : L"------#%ls receiver installed @%ls------",
                           account.c_str(), folder.c_str()));
        list.SetCell(row, kColStatus, g_lang.GetText(kTextCompleted));
      }
      list.SetCell(row, kColMemo, RowMemo(result));
      list.SetChecked(row, false);
    } else {
      if (!batchProvider) list.SetCell(row, kColStatus, g_lang.GetText(kTextInstallFailed));
      list.SetCell(row, kColMemo, result);
    }
    outcomes.push_back({row, result, done});
  }
  return outcomes;
}

void OnInstall(ITerminalList& list, const CInstallSet& set, int role, void (*onAdd)(ITerminalList&)) {
  if (RefuseWhileBusy(list)) return;
  if (set.EaName(role, 4).empty() && set.EaName(role, 5).empty()) {
    ShowMessage(g_lang.GetText(kTextNoInstallFiles), list.OwnerWindow());
    return;
  }
  std::vector<int> rows = CheckedOrSelectedRows(list);
  if (rows.empty()) {
    if (list.RowCount() == 0) {
      if (Prompt().Message(list.OwnerWindow(), g_lang.GetText(kTextChooseTerminalFolder), MessageTitle(), MB_OKCANCEL) == IDOK && onAdd)
        onAdd(list);
    } else {
      ShowMessage(g_lang.GetText(kTextTickTerminalToInstall), list.OwnerWindow());
    }
    return;
  }
  CInstallBatch batch;
  std::wstring summary;
  for (const auto& outcome : InstallRows(list, set, role, rows, batch))
    if (!outcome.m_bDone) summary += list.GetCell(outcome.m_Row, kColInstallDir) + L"\n" + outcome.m_Result + L"\n\n";
  ShowMessage(summary.empty() ? g_lang.GetText(kTextCompleted) : Trim(summary), list.OwnerWindow());
}
