// An install batch as the job reports it: each terminal begun and finished in turn,
// the batch's questions by their id (once each), and what each terminal came to.
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "FakeProcess.h"
#include "RecordingReport.h"
#include "app/Lang.h"
#include "console/MemoryList.h"
#include "install/InstallFlow.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalStore.h"
#include "util/FileCtrl.h"

namespace {

using Event = CRecordingReport::Event;

class JobReport : public DemoFixture {
 protected:
  void SetUp() override {
    DemoFixture::SetUp();
    savedLanguage = g_lang.GetIndex();
    g_lang.Init();
    g_lang.SetIndex(kLangSimplified);  // the set's role folders carry the Chinese names
    AppInfo.m_TempDir = dir / L"Temp\\";
    AppInfo.m_DocDir = dir / L"Documents\\";
    set.DiscoverEAs(kRoleReceiver);
    set.ChooseHelperDll();
    // The MT5 helper DLL imports a runtime that no machine has: it will not load there.
    std::string bytes = ReadBytes(set.m_Dll4Path);
    bytes.replace(bytes.find("msvcrt.dll"), 10, "msvcrx.dll");
    set.m_Dll5Path = dir / L"dravo64.dll";
    ASSERT_TRUE(WriteBytes(set.m_Dll5Path, bytes));
  }
  void TearDown() override {
    g_lang.SetIndex(savedLanguage);
    DemoFixture::TearDown();
  }

  CInstallSet set;
  int savedLanguage = 0;
};

}  // namespace

TEST_F(JobReport, AnInstallOfThreeTerminalsTellsEachInTurnAndAsksByIdOnce) {
  // An MT4 terminal, the portable one running, and an MT5 terminal where the DLL will not load.
  const DemoTerminal& running = Portable();
  std::vector<std::wstring> folders = {Terminal(4).installDir, running.installDir, Terminal(5).installDir};
  CFakeProcess process(running.exePath);
  ASSERT_TRUE(process.Started());
  CMemoryList list;
  std::vector<int> rows;
  for (const auto& folder : folders) rows.push_back(AddTerminalRow(list, folder));

  CRecordingReport report;
  report.m_Answers[kAskCloseRunning] = true;
  report.m_Answers[kAskInstallDllCannotLoad] = false;
  CInstallBatch batch;
  batch.m_bRestartRunning = true;
  batch.m_IfDllCannotLoad = CInstallBatch::kDllAskOnce;
  std::vector<RowOutcome> outcomes = InstallRows(list, set, kRoleReceiver, rows, batch, report);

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
  EXPECT_EQ(report.m_Events[6].outcome.m_DllCannotLoad, L"msvcrx.dll");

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

TEST_F(JobReport, AStopAskedForEndsTheBatchBeforeTheNextTerminal) {
  CMemoryList list;
  std::vector<int> rows = {AddTerminalRow(list, Terminal(4).installDir), AddTerminalRow(list, Portable().installDir)};
  CRecordingReport report;
  report.m_StopAfter = 1;
  CInstallBatch batch;
  std::vector<RowOutcome> outcomes = InstallRows(list, set, kRoleReceiver, rows, batch, report);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].m_Row, rows[0]);
  EXPECT_EQ(report.m_Events.size(), 2u);
  EXPECT_EQ(list.State(rows[1]).m_Role, kRoleNone) << "the terminal after the stop is left alone";
}
