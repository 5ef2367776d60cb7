// One terminal's install as the buttons run it: the row's result says what
// happened, and a terminal whose chart cannot be written keeps its settings; and a
// batch as it reports its terminals and asks its questions.
#include <gtest/gtest.h>

#include <map>

#include "DemoFixture.h"
#include "FakeProcess.h"
#include "RecordingReport.h"
#include "app/ErrorText.h"
#include "app/Lang.h"
#include "terminal/TerminalTable.h"
#include "install/ChartProfile.h"
#include "install/InstallFlow.h"
#include "install/JobEngine.h"
#include "install/UninstallFlow.h"
#include "render/OutcomeText.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalStore.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

class Worker : public DemoFixture {
 protected:
  void SetUp() override {
    DemoFixture::SetUp();
    savedLanguage = g_lang.GetIndex();
    g_lang.Init();
    g_lang.SetIndex(kLangSimplified);  // the set's role folders carry the Chinese names
    AppInfo.m_TempDir = dir / L"Temp\\";
    AppInfo.m_DocDir = dir / L"Documents\\";
    set.DiscoverEAs(kRoleReceiver);
  }
  void TearDown() override {
    g_lang.SetIndex(savedLanguage);
    DemoFixture::TearDown();
  }
  CJobOutcome Install(const DemoTerminal& t) {
    CInstallContext context;
    context.m_LibrariesMask = L"*.dll";
    CInstallBatch batch;
    return RoleWorker(set, context, batch, kRoleReceiver, t.installDir);
  }
  // Every file below the terminal's two folders and its bytes.
  std::map<std::wstring, std::string> Files(const DemoTerminal& t) {
    std::map<std::wstring, std::string> files;
    for (const std::wstring& root : {t.installDir, t.dataDir}) {
      StringList list;
      g_file.ListFiles(root, list, true);
      for (const auto& file : list) files[ToLower(file)] = ReadBytes(file);
    }
    return files;
  }
  // Points the set at a copy of the installation set in the test's folder, which
  // tests may change.
  void UseOwnSet() {
    std::wstring app = g_file.GetAppFolder(), copy = dir / L"set\\";
    for (const wchar_t* role : {L"喊单系统", L"跟单系统"}) ASSERT_EQ(g_file.CopyFolderTo(app + role, copy + role, true), kCopyDone);
    ASSERT_TRUE(g_file.CopyFileTo(app + L"dravo.sin", copy + L"dravo.sin", true) == kCopyDone);
    set.m_AppFolder = copy;
    set.DiscoverEAs(kRoleProvider);
    set.DiscoverEAs(kRoleReceiver);
    set.ChooseHelperDll();
  }
  // The role's helper DLL `name` in the set (UseOwnSet) made to import a runtime no
  // machine has: it will not load anywhere. Its path.
  std::wstring BreakRoleDll(int role, const std::wstring& name) {
    std::wstring path = set.SourceFolder(role) + L"libraries\\" + name;
    std::string bytes = ReadBytes(path);
    size_t at = bytes.find("msvcrt.dll");
    EXPECT_NE(at, std::string::npos) << path;
    if (at != std::string::npos) {
      EXPECT_TRUE(WriteBytes(path, bytes.replace(at, 10, "msvcrx.dll")));
    }
    return path;
  }
  // The set's helper DLL with a few more bytes: an older build that still loads.
  std::string OlderDll() { return ReadBytes(set.SourceFolder(kRoleReceiver) + L"libraries\\dravo4.dll") + "older"; }

  CInstallSet set;
  int savedLanguage = 0;
};

// The user's own files an install kept beside; none for an outcome without install facts.
StringList KeptOf(const CJobOutcome& outcome) {
  return outcome.Install() ? outcome.Install()->m_KeptUsersFiles : StringList();
}

}  // namespace

TEST_F(Worker, NoProfileToWriteIntoIsNoSuccess) {
  const DemoTerminal& mt4 = Terminal(4);
  g_file.RemoveFolderTree(mt4.dataDir + L"profiles");
  g_file.RemoveFolderTree(mt4.installDir + L"profiles");
  // Without a chart the terminal would never start the EA: run it once first.
  CJobOutcome outcome = Install(mt4);
  EXPECT_FALSE(outcome.m_bDone);
  EXPECT_EQ(outcome.m_Reason, kReasonRunTerminalFirst);
  EXPECT_EQ(InstallFailureText(outcome), InstallMessage(kMsgRunTerminalFirst));
}

TEST_F(Worker, AChartThatCannotBeWrittenFailsTheRowAndKeepsTheSettings) {
  const DemoTerminal& mt4 = Terminal(4);
  std::wstring profile = mt4.dataDir + L"profiles\\Default\\", ini = mt4.dataDir + L"config\\experts.ini";
  WriteBytes(ini, std::string(300, '\x07'));
  std::string settings = ReadBytes(ini);
  g_file.RemoveFile(ChartFile(profile, 1));
  g_file.CreateFolder(ChartFile(profile, 1));  // something that is no chart holds the name
  CJobOutcome outcome = Install(mt4);
  EXPECT_EQ(outcome.m_Reason, kReasonWriteFailed);
  EXPECT_EQ(outcome.m_Files, StringList{ChartFile(profile, 1)});
  std::wstring result = InstallFailureText(outcome);
  EXPECT_TRUE(StartsWith(result, InstallMessage(kMsgInstallFailed) + L":\n" + ChartFile(profile, 1))) << result;
  EXPECT_NE(result.find(ErrorReason(ERROR_ALREADY_EXISTS)), std::wstring::npos) << result;
  EXPECT_EQ(ReadBytes(ini), settings);  // put back with the chart
  // With the name free again, the same install succeeds.
  g_file.RemoveFolderTree(ChartFile(profile, 1));
  EXPECT_TRUE(Install(mt4).m_bDone);
  EXPECT_NE(ReadBytes(ini), settings);
}

TEST_F(Worker, TheTreeTheTerminalLoadsDecides) {
  // An older EA in the installation folder that cannot be replaced (read-only, as
  // under Program Files without administrator rights); the data folder's copy works.
  const DemoTerminal& mt4 = Terminal(4);
  std::wstring stuck = mt4.installDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4";
  WriteBytes(stuck, "older");
  SetFileAttributesW(stuck.c_str(), FILE_ATTRIBUTE_READONLY);
  CJobOutcome admin = Install(mt4);
  EXPECT_TRUE(admin.m_bDone && admin.Install() && admin.Install()->m_bOtherTreeRefused && admin.m_bChanged);
  EXPECT_FALSE(admin.m_bRestartNeeded || admin.m_bReloadNeeded);
  EXPECT_EQ(ResultText(admin), L"SUCC - ADMIN");
  EXPECT_EQ(ReadBytes(stuck), "older");
  EXPECT_TRUE(g_file.IsFileExist(mt4.dataDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4"));
  // A portable terminal loads from its own folder: there the refusal fails the install.
  const DemoTerminal& portable = Portable();
  std::wstring own = portable.installDir + L"MQL4\\Experts\\TavrelSignalReceiver.ex4";
  WriteBytes(own, "older");
  SetFileAttributesW(own.c_str(), FILE_ATTRIBUTE_READONLY);
  CJobOutcome outcome = Install(portable);
  EXPECT_EQ(outcome.m_Reason, kReasonAccessDenied);
  std::wstring result = InstallFailureText(outcome);
  EXPECT_TRUE(StartsWith(ToLower(result), ToLower(InstallMessage(kMsgInstallFailed) + L":\n" + own))) << result;
  EXPECT_NE(result.find(ErrorReason(ERROR_ACCESS_DENIED)), std::wstring::npos) << result;
  SetFileAttributesW(stuck.c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW(own.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Worker, ATerminalThatNeverRanHasNoExpertsFolder) {
  const DemoTerminal& portable = Portable();
  g_file.RemoveFolderTree(portable.installDir + L"MQL4");
  EXPECT_EQ(Install(portable).m_Reason, kReasonRunTerminalFirst);
}

TEST_F(Worker, TemplatesGoWhereTheTerminalKeepsThem) {
  const DemoTerminal& mt4 = Terminal(4);
  const DemoTerminal& mt5 = Terminal(5);
  EXPECT_TRUE(Install(mt4).m_bDone);
  EXPECT_TRUE(Install(mt5).m_bDone);
  EXPECT_TRUE(g_file.IsFileExist(mt4.dataDir + L"templates\\TavrelCopier.tpl"));
  EXPECT_TRUE(g_file.IsFileExist(mt5.dataDir + L"MQL5\\Profiles\\Templates\\TavrelCopier.tpl"));
  // The verbose result names them.
  CInstallContext context;
  context.m_LibrariesMask = L"*.dll";
  context.m_ExpertsMask = set.EaMasks(kRoleReceiver);
  CInstallBatch batch;
  CJobOutcome again =
      InstallWorker(context, batch, set.SourceFolder(kRoleReceiver), mt4.installDir, set.EaName(kRoleReceiver, 4), kRoleReceiver);
  EXPECT_TRUE(again.m_bDone);
  std::wstring text = VerboseText(again);
  EXPECT_NE(text.find(InstallMessage(kMsgInstalledTemplates) + L"\nTavrelCopier.tpl"), std::wstring::npos) << text;
}

// A template of the set's name that the user had before the copier came is the
// user's own: the install keeps it beside and says so, a repeat install leaves
// both alone, and the uninstall puts it back as it was. Where the copier stood
// before, a different template of that name is the copier's older one and is
// simply replaced.
TEST_F(Worker, AUsersOwnTemplateOfTheSetsNameIsKeptAndComesBack) {
  const DemoTerminal& mt4 = Terminal(4);
  std::wstring tpl = mt4.dataDir + L"templates\\TavrelCopier.tpl";
  ASSERT_TRUE(WriteBytes(tpl, "the user's own template"));
  CJobOutcome first = Install(mt4);
  ASSERT_TRUE(first.m_bDone);
  EXPECT_EQ(KeptOf(first), StringList{L"TavrelCopier.tpl"});
  EXPECT_NE(InstallMemo(first).find(FillPlaceholders(g_lang.GetText(kTextKeptUsersFile), L"TavrelCopier.tpl")),
            std::wstring::npos);
  EXPECT_EQ(ReadBytes(tpl + L".user"), "the user's own template");
  EXPECT_EQ(ReadBytes(tpl), ReadBytes(set.SourceFolder(kRoleReceiver) + L"templates\\TavrelCopier.tpl"));
  CJobOutcome again = Install(mt4);
  EXPECT_TRUE(KeptOf(again).empty());
  EXPECT_EQ(ReadBytes(tpl + L".user"), "the user's own template");

  CJobOutcome removed = UninstallWorker(set, mt4.installDir);
  EXPECT_TRUE(removed.m_bDone);
  EXPECT_EQ(ReadBytes(tpl), "the user's own template");
  EXPECT_FALSE(g_file.IsFileExist(tpl + L".user"));

  // The copier installed without a template there, then the template changed (an
  // older release's): replaced, nothing kept.
  ASSERT_TRUE(g_file.RemoveFile(tpl));
  ASSERT_TRUE(Install(mt4).m_bDone);
  ASSERT_TRUE(WriteBytes(tpl, "an older release's template"));
  CJobOutcome over = Install(mt4);
  EXPECT_TRUE(KeptOf(over).empty());
  EXPECT_FALSE(g_file.IsFileExist(tpl + L".user"));
}

TEST_F(Worker, AHeldDllIsSetAsideAndTheTerminalTakesTheNewOneAtItsNextStart) {
  const DemoTerminal& mt4 = Terminal(4);
  std::wstring dll = mt4.dataDir + L"MQL4\\Libraries\\dravo4.dll";
  WriteBytes(dll, OlderDll());
  {
    // The terminal runs with the older DLL loaded, as a running EA holds it.
    CFakeProcess terminal(mt4.exePath, L"--load-dll \"" + dll + L"\"");
    ASSERT_TRUE(terminal.Started());
    CJobOutcome outcome = Install(mt4);
    EXPECT_TRUE(outcome.m_bDone && outcome.m_bRestartNeeded);
    EXPECT_EQ(ResultText(outcome), L"SUCC - RERUN");
    EXPECT_EQ(ReadBytes(dll), ReadBytes(set.SourceFolder(kRoleReceiver) + L"libraries\\dravo4.dll"));
    EXPECT_EQ(ReadBytes(dll + L".held~"), OlderDll());  // set aside while the terminal holds it
  }
  // A repeat install leaves the libraries as they are; the next one that replaces
  // the DLL clears every DLL set aside before, whatever its number.
  WriteBytes(dll + L".held3~", OlderDll());
  EXPECT_TRUE(Install(mt4).m_bDone);
  EXPECT_TRUE(g_file.IsFileExist(dll + L".held~"));
  WriteBytes(dll, OlderDll());
  EXPECT_TRUE(Install(mt4).m_bDone);
  EXPECT_FALSE(g_file.IsFileExist(dll + L".held~"));
  EXPECT_FALSE(g_file.IsFileExist(dll + L".held3~"));
}

TEST_F(Worker, AfterAMissingFileTheFilesThatStandAreStillLookedAt) {
  const DemoTerminal& mt4 = Terminal(4);
  std::wstring source = set.SourceFolder(kRoleReceiver);
  std::wstring ea = mt4.dataDir + L"MQL4\\Experts\\" + set.EaName(kRoleReceiver, 4) + L".ex4";
  std::wstring dll = mt4.dataDir + L"MQL4\\Libraries\\dravo4.dll";
  std::wstring indicator = mt4.dataDir + L"MQL4\\Indicators\\TavrelSignalMonitor.ex4";
  ASSERT_TRUE(Install(mt4).m_bDone);
  // The EA went missing (the first file copied), the DLL is an older build that the
  // running terminal holds, and the indicator differs from the set's.
  ASSERT_TRUE(g_file.RemoveFile(ea));
  WriteBytes(dll, OlderDll());
  WriteBytes(indicator, "another build");
  CFakeProcess terminal(mt4.exePath, L"--load-dll \"" + dll + L"\"");
  ASSERT_TRUE(terminal.Started());
  EXPECT_TRUE(Install(mt4).m_bRestartNeeded);
  EXPECT_EQ(ReadBytes(ea), ReadBytes(source + L"experts\\" + set.EaName(kRoleReceiver, 4) + L".ex4"));
  EXPECT_EQ(ReadBytes(dll), ReadBytes(source + L"libraries\\dravo4.dll"));
  EXPECT_EQ(ReadBytes(dll + L".held~"), OlderDll());
  EXPECT_EQ(ReadBytes(indicator), ReadBytes(source + L"indicators\\TavrelSignalMonitor.ex4"));
}

TEST_F(Worker, ADllThatCannotBeSetAsideChangesNothing) {
  const DemoTerminal& mt4 = Terminal(4);
  std::wstring dll = mt4.dataDir + L"MQL4\\Libraries\\dravo4.dll";
  WriteBytes(dll, OlderDll());
  std::map<std::wstring, std::string> before = Files(mt4);
  // Held so that it can be neither replaced nor renamed.
  HANDLE held = CreateFileW(dll.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  CJobOutcome outcome = Install(mt4);
  CloseHandle(held);
  EXPECT_EQ(outcome.m_Reason, kReasonHeldByTerminal);
  EXPECT_EQ(InstallFailureText(outcome), g_lang.GetText(kTextDllHeld));
  // Nothing of the new set written, no setting or chart changed.
  std::map<std::wstring, std::string> after = Files(mt4);
  for (const auto& file : after) EXPECT_TRUE(before.count(file.first)) << L"new: " << file.first;
  for (const auto& file : before) EXPECT_TRUE(after[file.first] == file.second) << L"changed: " << file.first;
}

// A helper DLL that needs a runtime the machine lacks: the install goes on, and
// its outcome, memo and log say the DLL will not load, naming the runtime.
TEST_F(Worker, AHelperDllThatCannotLoadIsSaidSo) {
  const DemoTerminal& mt4 = Terminal(4);
  UseOwnSet();
  std::string shipped = ReadBytes(set.SourceFolder(kRoleReceiver) + L"libraries\\dravo4.dll");
  std::wstring broken = BreakRoleDll(kRoleReceiver, L"dravo4.dll");
  CInstallBatch batch;
  CJobOutcome outcome = InstallRole(set, batch, kRoleReceiver, mt4.installDir);
  EXPECT_TRUE(outcome.m_bDone);
  EXPECT_EQ(outcome.DllProblem().m_Dll, L"msvcrx.dll");
  EXPECT_NE(InstallMemo(outcome).find(L"缺少运行库 msvcrx.dll (64 位)"), std::wstring::npos) << InstallMemo(outcome);
  g_lang.SetIndex(kLangEnglish);
  EXPECT_NE(InstallMemo(outcome).find(L"Missing runtime msvcrx.dll (64-bit)"), std::wstring::npos);
  g_lang.SetIndex(kLangTraditional);
  EXPECT_NE(InstallMemo(outcome).find(L"缺少執行庫 msvcrx.dll (64 位元)"), std::wstring::npos);
  // The shipped DLL loads: nothing is said.
  ASSERT_TRUE(WriteBytes(broken, shipped));
  CInstallBatch next;
  EXPECT_TRUE(InstallRole(set, next, kRoleReceiver, mt4.installDir).DllProblem().Loads());
}

// The check reads the DLL the role installs, not the first one the set holds: the
// provider's and the receiver's folders each ship their own.
TEST_F(Worker, TheDllCheckedIsTheOneTheRoleInstalls) {
  UseOwnSet();
  // The role whose folder does not hold the DLL the set names first.
  int role = StartsWith(ToLower(set.m_Dll4Path), ToLower(set.SourceFolder(kRoleReceiver))) ? kRoleProvider : kRoleReceiver;
  BreakRoleDll(role, L"dravo4.dll");
  CInstallBatch batch;
  batch.m_IfDllCannotLoad = CInstallBatch::kDllSkip;
  CJobOutcome outcome = InstallRole(set, batch, role, Terminal(4).installDir);
  EXPECT_FALSE(outcome.m_bDone);
  EXPECT_EQ(outcome.m_Reason, kReasonDllCannotLoad);
  EXPECT_EQ(outcome.DllProblem().m_Dll, L"msvcrx.dll");
  // The other role's DLL loads.
  EXPECT_TRUE(InstallRole(set, batch, role == kRoleProvider ? kRoleReceiver : kRoleProvider, Terminal(4).installDir).m_bDone);
}

// Asked once for a batch (the window), or told by the command line: a terminal where
// the DLL will not load is skipped before anything is copied.
TEST_F(Worker, ATerminalWhereTheDllWillNotLoadCanBeSkipped) {
  UseOwnSet();
  BreakRoleDll(kRoleReceiver, L"dravo4.dll");
  BreakRoleDll(kRoleReceiver, L"dravo5.dll");
  const DemoTerminal& mt4 = Terminal(4);
  const DemoTerminal& mt5 = Terminal(5);
  std::vector<std::wstring> folders = {mt4.installDir, mt5.installDir};
  auto files = [&] {
    auto all = Files(mt4), more = Files(mt5);
    all.insert(more.begin(), more.end());
    return all;
  };
  auto before = files();
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDNO ? "No: skipped" : "Yes: installed anyway");
    CRecordingReport report;
    report.m_Answers[kAskInstallDllCannotLoad] = answer == IDYES;
    CInstallBatch batch;
    batch.m_IfDllCannotLoad = CInstallBatch::kDllAskOnce;
    batch.m_Report = &report;
    for (const auto& folder : folders) {
      CJobOutcome outcome = InstallRole(set, batch, kRoleReceiver, folder);
      EXPECT_EQ(outcome.m_bDone, answer == IDYES);
      EXPECT_EQ(outcome.DllProblem().m_Dll, L"msvcrx.dll");
      if (answer == IDNO) {
        EXPECT_EQ(outcome.m_Reason, kReasonDllCannotLoad);
        EXPECT_EQ(InstallFailureText(outcome), L"未安装: 缺少运行库 msvcrx.dll (64 位): 跟单系统的DLL将无法加载");
      }
    }
    ASSERT_EQ(report.m_Events.size(), 1u) << "asked once for the batch";
    EXPECT_EQ(report.m_Events[0].question, kAskInstallDllCannotLoad);
    EXPECT_EQ(report.m_Events[0].outcome.DllProblem().m_Dll, L"msvcrx.dll");
    EXPECT_NE(DllLoadText(report.m_Events[0].outcome.DllProblem()).find(L"msvcrx.dll (64 位)"), std::wstring::npos);
    if (answer == IDNO) {
      EXPECT_EQ(files(), before) << "a skipped terminal is left as it was";
    }
  }
}

// An install batch as the job reports it: each terminal begun and finished in turn,
// the batch's questions by their id (once each), and what each terminal came to.
TEST_F(Worker, AnInstallOfThreeTerminalsTellsEachInTurnAndAsksByIdOnce) {
  UseOwnSet();
  BreakRoleDll(kRoleReceiver, L"dravo5.dll");
  // An MT4 terminal, the portable one running, and an MT5 terminal where the DLL will not load.
  const DemoTerminal& running = Portable();
  std::vector<std::wstring> folders = {Terminal(4).installDir, running.installDir, Terminal(5).installDir};
  CFakeProcess process(running.exePath);
  ASSERT_TRUE(process.Started());
  CTerminalTable list;
  std::vector<int> rows;
  for (const auto& folder : folders) rows.push_back(AddTerminalRow(list, folder));

  CRecordingReport report;
  CInstallBatch batch;
  report.AnswerOnce(batch, true, false);
  std::vector<RowOutcome> outcomes = RunJob(list, set, JobOrder{kJobInstall, kRoleReceiver}, rows, batch, report).m_Outcomes;

  using Event = CRecordingReport::Event;
  struct Expected {
    Event::Kind kind;
    int row;
    PromptId question;
  } expected[] = {
      {Event::kStarted, rows[0], kPromptMessage},  {Event::kFinished, rows[0], kPromptMessage},
      {Event::kStarted, rows[1], kPromptMessage},  {Event::kAsked, -1, kAskCloseRunning},
      {Event::kFinished, rows[1], kPromptMessage}, {Event::kStarted, rows[2], kPromptMessage},
      {Event::kAsked, -1, kAskInstallDllCannotLoad}, {Event::kFinished, rows[2], kPromptMessage},
  };
  ASSERT_EQ(report.m_Events.size(), sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; i < report.m_Events.size(); ++i) {
    const Event& e = report.m_Events[i];
    EXPECT_EQ(e.kind, expected[i].kind) << i;
    EXPECT_EQ(e.row, expected[i].row) << i;
    EXPECT_EQ(e.question, expected[i].question) << i;
    if (e.kind == Event::kStarted) {
      EXPECT_EQ(e.count, 3u);
      EXPECT_EQ(e.index, static_cast<size_t>(e.row == rows[0] ? 0 : e.row == rows[1] ? 1 : 2)) << i;
    }
  }
  // The question about the DLL says which import is missing.
  EXPECT_EQ(report.m_Events[6].outcome.DllProblem().m_Dll, L"msvcrx.dll");

  // The outcomes, the same as the report was told; the running terminal was closed
  // for its install and started again.
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_TRUE(outcomes[0].m_Outcome.m_bDone);
  EXPECT_TRUE(outcomes[1].m_Outcome.m_bDone);
  EXPECT_FALSE(outcomes[2].m_Outcome.m_bDone);
  EXPECT_EQ(outcomes[2].m_Outcome.m_Reason, kReasonDllCannotLoad);
  EXPECT_EQ(report.m_Events[7].outcome.m_Reason, kReasonDllCannotLoad);
  EXPECT_FALSE(process.Running());
  // Started again by the install: ended here.
  HWND again = nullptr;
  EXPECT_TRUE(WaitFor([&] { return (again = FindTerminalWindow(running.exePath)) != nullptr; }));
  if (again) EndOwnerProcess(again);
  // The row's facts follow the outcomes: the installed are unticked with their role.
  EXPECT_EQ(list.State(rows[0]).m_Role, kRoleReceiver);
  EXPECT_EQ(list.State(rows[2]).m_Status, kStatusInstallFailed);
}

TEST_F(Worker, AStopAskedForEndsTheBatchBeforeTheNextTerminal) {
  CTerminalTable list;
  std::vector<int> rows = {AddTerminalRow(list, Terminal(4).installDir), AddTerminalRow(list, Portable().installDir)};
  CRecordingReport report;
  report.m_StopAfter = 1;
  CInstallBatch batch;
  std::vector<RowOutcome> outcomes = RunJob(list, set, JobOrder{kJobInstall, kRoleReceiver}, rows, batch, report).m_Outcomes;
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].m_Row, rows[0]);
  EXPECT_EQ(report.m_Events.size(), 2u);
  EXPECT_EQ(list.State(rows[1]).m_Role, kRoleNone) << "the terminal after the stop is left alone";
}
