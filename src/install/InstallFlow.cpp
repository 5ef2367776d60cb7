#include "install/InstallFlow.h"

#include <vector>

#include "app/AppInfo.h"
#include "app/Log.h"
#include "install/ChartProfile.h"
#include "install/DllLoadCheck.h"
#include "install/SettingsEdits.h"
#include "terminal/DataFolders.h"
#include "terminal/InstallTimes.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalLayout.h"
#include "util/DateTime.h"
#include "util/DryRun.h"
#include "util/Encrypt.h"
#include "util/Prompt.h"
#include "util/StepClock.h"
#include "util/Text.h"
#include "util/UndoScope.h"

namespace {


// The helper DLLs to copy, kept scrambled: every DLL, and for the default
// edition's provider only the copier's own.
const wchar_t kLibrariesMask[] = L"7D6F495D65";
const wchar_t kProviderLibrariesMask[] = L"33334C4766DBF598E8167D44468996B4CBB31B6C4C";

struct TreeCopy {
  bool m_bRan = false;               // the target had an experts folder
  JobReason m_Reason = kReasonNone;  // none: the role's files are in place
};

// Copies the role's folders into one MQL tree (or an old-layout terminal folder).
TreeCopy CopyInto(CInstallContext& context, const std::wstring& source, const std::wstring& target) {
  TreeCopy copy;
  // Spelt as an MQL tree spells it, so the file system finds it at once; the old
  // layout's "experts" is found all the same.
  if (target.empty() || !g_file.IsFolderExist(target + L"Experts")) return copy;
  copy.m_bRan = true;
  if (!g_file.IsFolderExist(source + L"experts") && !g_file.IsFolderExist(source + L"indicators")) {
    copy.m_Reason = kReasonSourceEmpty;
    return copy;
  }
  size_t eas = context.m_Eas.size(), indicators = context.m_Indicators.size();
  int handled = 0;
  for (const wchar_t* folder : {L"experts", L"libraries", L"indicators"}) handled += CopyFolder(context, source, target, folder);
  // The set's chart templates go where the terminal keeps its own.
  if (g_file.IsFolderExist(source + L"templates"))
    handled += CopyFolder(context, source, g_file.GetParentFolder(TemplatesFolder(target)), L"templates");
  bool listed = context.m_Eas.size() > eas || context.m_Indicators.size() > indicators;
  if (handled == 0 || !listed) copy.m_Reason = kReasonNothingInstalled;
  return copy;
}

// An EA of the copier (`eaName` or an older name) stands in the tree's Experts:
// the copier was installed there before. One listing of the folder.
bool HadCopier(const std::wstring& tree, const std::wstring& eaName) {
  if (tree.empty()) return false;
  StringList files;
  g_file.ListFiles(tree + L"Experts", files, false, L"*.ex4,*.ex5");
  if (files.empty()) return false;
  StringList known = KnownCopierEaNames();
  known.push_back(eaName);
  for (const auto& file : files) {
    std::wstring name = ToLower(g_file.GetFileName(file, false));
    for (const auto& copier : known)
      if (name == ToLower(copier)) return true;
  }
  return false;
}

CJobOutcome WriteFailed(const StringList& files, DWORD error) { return FailedOutcome(WriteReason(error), files, error); }

// Switches experts on in the trees that received the files and writes the EA chart.
CJobOutcome SwitchOn(int role, int kind, const std::wstring& install, const std::wstring& eaName,
                     const std::wstring& dataTree, const std::wstring& ownTree) {
  FileFault fault;
  if (!dataTree.empty()) EnableExperts(dataTree, fault, kind);
  if (!ownTree.empty()) EnableExperts(ownTree, fault, kind);
  if (fault.Failed()) return WriteFailed({fault.m_Path}, fault.m_Error);
  InjectOutcome chart = InjectChart(role, install, eaName, kind);
  if (chart.m_Result == kInjectFailed) return WriteFailed({chart.m_Fault.m_Path}, chart.m_Fault.m_Error);
  // Without a chart profile the terminal would never start the EA.
  if (chart.m_Result == kInjectNoProfile) return FailedOutcome(kReasonRunTerminalFirst);
  return DoneOutcome();
}

// Puts the role's files, settings and chart into the terminal as one change: on
// failure everything written is put back before this returns.
CJobOutcome PlaceFiles(CInstallContext& context, const std::wstring& source, const std::wstring& install,
                       const std::wstring& exe, const std::wstring& eaName, int role) {
  CDataFolderScope scope;
  std::wstring dataTree = FindDataMqlFolder(install), ownTree = GetMqlRoot(install);
  // The change stays within the terminal's folder and its data folder: no link in
  // them is followed, and the journal names them as the only folders it touches.
  CTerminalFilesScope files({install, FindDataFolder(install)});
  CUndoScope undo;
  const CDryRun* dry = CDryRun::Active();
  size_t dryBefore = dry ? dry->Steps().size() : 0;
  size_t start = context.m_Failed.size();
  context.m_bKeepUsersFiles = InstallTimeOf(install).empty() && !HadCopier(dataTree, eaName) &&
                              !HadCopier(ownTree, eaName);
  TreeCopy data = CopyInto(context, source, dataTree);
  size_t afterData = context.m_Failed.size();
  TreeCopy own = CopyInto(context, source, ownTree);
  StringList dataFailed(context.m_Failed.begin() + start, context.m_Failed.begin() + afterData);
  StringList ownFailed(context.m_Failed.begin() + afterData, context.m_Failed.end());
  // The tree the terminal loads its EAs from decides the outcome: the data folder's,
  // unless the terminal runs portable. A refusal in the other tree (a terminal under
  // Program Files without administrator rights) is reported beside the success.
  bool dataLoaded = data.m_bRan && !Contains(GetLaunchArgs(exe), L"/portable");
  const TreeCopy& loaded = dataLoaded || !own.m_bRan ? data : own;
  const StringList& loadedFailed = &loaded == &data ? dataFailed : ownFailed;
  const StringList& otherFailed = &loaded == &data ? ownFailed : dataFailed;
  // Neither tree has an "experts" folder, or nothing was found to copy: the terminal has never run.
  bool nothing = context.m_Eas.empty() && context.m_Indicators.empty() && context.m_Templates.empty();
  if (!loaded.m_bRan || nothing) return FailedOutcome(kReasonRunTerminalFirst);
  if (loaded.m_Reason == kReasonSourceEmpty) return FailedOutcome(kReasonSourceEmpty, {g_file.GetParentFolder(source)});
  if (loaded.m_Reason != kReasonNone) return FailedOutcome(loaded.m_Reason);
  // A helper DLL that a running terminal holds fails the terminal: it must be closed first.
  if (context.m_bHeld) return FailedOutcome(kReasonHeldByTerminal);
  // A file that could not be replaced (read-only, a full disk) fails the terminal too, and says which and why.
  if (!loadedFailed.empty()) return WriteFailed(loadedFailed, context.m_Fault.m_Error);
  // The terminal's settings and chart change only once every file is in place,
  // and together: when one of them fails, the others are put back.
  CJobOutcome outcome =
      SwitchOn(role, context.m_Kind, install, eaName,
               data.m_Reason == kReasonNone && dataFailed.empty() ? dataTree : L"",
               own.m_Reason == kReasonNone && ownFailed.empty() ? ownTree : L"");
  if (!outcome.m_bDone) return outcome;
  outcome.m_bChanged = undo.HasSteps() || (dry && dry->Steps().size() > dryBefore);
  undo.Commit();
  outcome.MakeInstall().m_bOtherTreeRefused = !otherFailed.empty();
  // A set-aside DLL is replaced at the terminal's next start.
  outcome.m_bRestartNeeded = context.m_bRestart;
  return outcome;
}

// The role's folder of the installation set, looked up once per batch.
const std::wstring& BatchSource(const CInstallSet& set, CInstallBatch& batch, int role) {
  std::wstring& folder = batch.m_Source.folders[role];
  if (folder.empty()) folder = set.SourceFolder(role);
  return folder;
}

// A question of the batch: to its report; without one nobody is there to answer,
// and the careful answer is No (a running terminal stays as it is, a terminal where
// the DLL will not load is left alone).
bool AskBatch(CInstallBatch& batch, PromptId id, const CJobOutcome& about) {
  return batch.m_Report && batch.m_Report->Ask(id, about);
}

}  // namespace

CJobOutcome InstallWorker(CInstallContext& context, CInstallBatch& batch, const std::wstring& source,
                          const std::wstring& terminalFolder, const std::wstring& eaName, int role) {
  std::wstring install = WithSlash(terminalFolder);
  // The installation set itself is never a terminal to install into.
  if (IsProgramFolder(install)) return FailedOutcome(kReasonNotTerminal);
  std::wstring exe = LocateTerminalExe(install);
  if (context.m_Kind == 0) context.m_Kind = GetTerminalKind(install);
  if (!context.m_Source) context.m_Source = &batch.m_Source;
  std::wstring closedExe;
  TerminalProcess process;
  bool running = FindTerminalProcess(exe, process);
  if (running && (AppInfo.m_bMainMode || batch.m_bRestartRunning)) {
    if (batch.m_bAskOnce) {
      // Named by the first running terminal met; the answer holds for the batch.
      bool yes = AskBatch(batch, kAskCloseRunning, FailedOutcome(kReasonTerminalRunning, {terminalFolder}));
      batch.m_Answer = yes ? IDYES : IDNO;
      batch.m_bAskOnce = false;
    }
    // Closed only through its own window: a terminal of another session is never ended blindly.
    if (batch.m_Answer == IDYES && !process.m_Window) return FailedOutcome(kReasonRunningElsewhere);
    if (batch.m_Answer == IDYES) closedExe = CloseTerminalByPath(exe);
    if (closedExe.empty()) return FailedOutcome(kReasonTerminalRunning);
    running = false;
  }
  // Put back, on failure, before the terminal starts again and reads its files.
  CJobOutcome outcome = PlaceFiles(context, source, install, exe, eaName, role);
  InstallFacts& facts = outcome.MakeInstall();
  facts.m_Eas = context.m_Eas;
  facts.m_Indicators = context.m_Indicators;
  facts.m_Templates = context.m_Templates;
  facts.m_KeptUsersFiles = context.m_KeptUsersFiles;
  facts.m_Role = role;
  // A running terminal otherwise loads the new EA when it is reloaded; an install
  // that changed nothing needs nothing of it.
  if (outcome.m_bDone && outcome.m_bChanged && running && !outcome.m_bRestartNeeded) outcome.m_bReloadNeeded = true;
  if (!closedExe.empty()) {
    ULONGLONG now = GetTickCount64();
    if (batch.m_LastStart && now < batch.m_LastStart + batch.m_RestartDelayMs)
      Sleep(static_cast<DWORD>(batch.m_LastStart + batch.m_RestartDelayMs - now));
    StartTerminal(closedExe);
    batch.m_LastStart = GetTickCount64();
  }
  return outcome;
}

CJobOutcome RoleWorker(const CInstallSet& set, CInstallContext& context, CInstallBatch& batch, int role,
                       const std::wstring& terminalFolder) {
  const std::wstring& source = BatchSource(set, batch, role);
  if (!g_file.IsFolderExist(source)) return FailedOutcome(kReasonNoSource);
  if (!g_file.IsFolderExist(terminalFolder)) return FailedOutcome(kReasonNotTerminal);
  std::wstring ea4 = set.EaName(role, 4), ea5 = set.EaName(role, 5);
  if (ea4.empty() && ea5.empty()) return FailedOutcome(kReasonNoEaForRole);
  // The kind is decided once here and handed down to every step.
  context.m_Kind = GetTerminalKind(WithSlash(terminalFolder));
  bool mt5 = context.m_Kind == 5;
  if (mt5 && ea5.empty()) return FailedOutcome(kReasonNoMt5Support);
  context.m_ExpertsMask = set.EaMasks(role);
  return InstallWorker(context, batch, source, terminalFolder, mt5 ? ea5 : ea4, role);
}

bool IsPlainProvider(int role) { return role == kRoleProvider && !AppInfo.m_bMainMode; }

namespace {

// Whether the set's helper DLL can load in the terminal, asked before anything is
// copied; the install goes on either way, and the outcome carries the answer.
// The helper DLLs the role puts into a terminal of `kind`: those of the role's own
// libraries folder in the set (listed once per batch), else the set's shared one.
StringList RoleDlls(const CInstallSet& set, CInstallBatch& batch, int role, int kind) {
  std::wstring libraries = BatchSource(set, batch, role) + L"libraries\\";
  std::wstring mask = Unscramble(IsPlainProvider(role) ? kProviderLibrariesMask : kLibrariesMask);
  std::wstring key = L"dll-check|" + libraries + L"|" + mask;
  auto listed = batch.m_Source.lists.find(key);
  if (listed == batch.m_Source.lists.end()) {
    listed = batch.m_Source.lists.emplace(key, StringList()).first;
    g_file.ListFiles(libraries, listed->second, false, mask);
  }
  StringList dlls;
  for (const auto& file : listed->second)
    if (EndsWith(ToLower(file), L".dll") && !SkipForKind(kind, file)) dlls.push_back(file);
  if (dlls.empty()) {
    std::wstring shared = kind == 5 ? set.m_Dll5Path : set.m_Dll4Path;
    if (shared.empty()) shared = set.m_DllPath;
    if (!shared.empty()) dlls.push_back(shared);
  }
  return dlls;
}

// The first of the role's helper DLLs that will not load in the terminal, if any.
DllLoadProblem CheckHelperDll(const CInstallSet& set, CInstallBatch& batch, int role, const std::wstring& folder) {
  for (const auto& dll : RoleDlls(set, batch, role, GetTerminalKind(WithSlash(folder)))) {
    DllLoadProblem problem = CheckDllLoads(dll, folder, &batch.m_DllChecks);
    if (!problem.Loads()) return problem;
  }
  return DllLoadProblem();
}

CJobOutcome InstallWithoutDllCheck(const CInstallSet& set, CInstallBatch& batch, int role, const std::wstring& folder) {
  CInstallContext context;
  bool plain = IsPlainProvider(role);
  context.m_LibrariesMask = Unscramble(plain ? kProviderLibrariesMask : kLibrariesMask);
  if (!plain) return RoleWorker(set, context, batch, role, folder);
  // The default edition installs the provider without the role checks.
  context.m_ExpertsMask = set.EaMasks(role);
  context.m_Kind = GetTerminalKind(WithSlash(folder));
  if (!g_file.IsFolderExist(folder)) return FailedOutcome(kReasonNotTerminal);
  return InstallWorker(context, batch, BatchSource(set, batch, role), folder, set.EaName(role, context.m_Kind == 5 ? 5 : 4),
                       role);
}

// The install log's line of a helper DLL that will not load in the terminal.
void LogDllProblem(const std::wstring& folder, const DllLoadProblem& problem) {
  g_log.Write(L"#" + folder + L"#dll-cannot-load " + problem.m_Dll + (problem.m_bWrongBitness ? L" wrong-bitness" : L"") +
              (problem.m_b64 ? L" 64-bit" : L" 32-bit"));
}

}  // namespace

CJobOutcome InstallRole(const CInstallSet& set, CInstallBatch& batch, int role, const std::wstring& folder) {
  DllLoadProblem problem = CheckHelperDll(set, batch, role, folder);
  if (problem.Loads()) return InstallWithoutDllCheck(set, batch, role, folder);
  CJobOutcome refused = FailedOutcome(kReasonDllCannotLoad);
  refused.MakeInstall().m_Role = role;
  refused.MakeInstall().m_DllCannotLoad = problem;
  if (batch.m_IfDllCannotLoad == CInstallBatch::kDllAskOnce) {
    bool anyway = AskBatch(batch, kAskInstallDllCannotLoad, refused);
    batch.m_IfDllCannotLoad = anyway ? CInstallBatch::kDllInstallAnyway : CInstallBatch::kDllSkip;
  }
  if (batch.m_IfDllCannotLoad == CInstallBatch::kDllSkip) {
    LogDllProblem(folder, problem);
    return refused;
  }
  CJobOutcome outcome = InstallWithoutDllCheck(set, batch, role, folder);
  outcome.MakeInstall().m_DllCannotLoad = problem;
  LogDllProblem(folder, problem);
  return outcome;
}
