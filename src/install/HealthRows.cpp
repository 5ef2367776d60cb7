#include "install/HealthRows.h"

#include <atomic>

#include "terminal/DataFolders.h"
#include "terminal/InstallTimes.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalStore.h"
#include "util/Text.h"

struct CHealthReading::Job {
  // A row to read, as the window's thread saw it: the terminal, the copier's names
  // for either kind of terminal, its install time, and its memo as it was asked.
  struct Row {
    std::wstring folder, since;
    std::wstring ea4, ea5, dll4, dll5;
    MemoKind memoKind;
    std::wstring memoSays;
  };
  std::vector<Row> rows;                                  // written before the reader starts
  std::vector<std::pair<size_t, TerminalHealth>> found;  // by the reader: the row's index, its health
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};  // `found` is whole: set by the reader once it wrote its last
  HWND window = nullptr;
  UINT done = 0;
  LPARAM number = 0;
};

namespace {

// How long the window waits, as it closes, for a reading told to stop.
const DWORD kStopWaitMs = 2000;

// What the memo says, to tell whether it changed while the journals were read.
std::wstring MemoSays(const CRowState& state) {
  if (state.m_MemoKind != kMemoHealth) return state.m_Memo;
  return std::wstring(HealthCode(state.m_Health.m_State)) + L"|" + state.m_Health.m_Time + L"|" + state.m_Health.m_Line;
}

// The row's EA reports (the main edition): its reports say more than the journals,
// and its cells are theirs until it falls silent.
bool Reporting(const CRowState& state) {
  return state.m_bReported && state.m_ReportedStatus != kStatusProcessing && state.m_ReportedStatus != kStatusRestarting;
}

// A job's detail or progress, or an EA's report, says more than the journals.
bool TakesHealth(const CRowState& state, bool onlyFresh) {
  if (state.m_Role != kRoleProvider && state.m_Role != kRoleReceiver) return false;
  if (Reporting(state)) return false;
  bool saysSomething = !state.m_Memo.empty() || state.m_MemoKind == kMemoHealth;
  if (saysSomething && state.m_MemoKind != kMemoDone && state.m_MemoKind != kMemoHealth) return false;
  return !(onlyFresh && saysSomething && state.m_MemoKind != kMemoDone);
}

// Finds where each row's journals lie and reads them; false when told to stop.
// Everything the window's list holds was copied into the job before: this runs on
// the reader's thread (or, without one, on the window's).
bool ReadRows(CHealthReading::Job& job) {
  // The reader's own reading of the data folders.
  CDataFolderScope scope;
  for (size_t i = 0; i < job.rows.size(); ++i) {
    if (job.stop) return false;
    const CHealthReading::Job::Row& row = job.rows[i];
    bool mt5 = GetTerminalKind(WithSlash(row.folder)) == 5;
    HealthRequest request = HealthRequestSince(row.folder, mt5 ? row.ea5 : row.ea4, mt5 ? row.dll5 : row.dll4, row.since);
    if (request.m_LogFolders.empty()) continue;
    job.found.push_back({i, ReadHealth(request)});
  }
  job.finished = true;
  return true;
}

DWORD WINAPI ReadJob(void* param) {
  // The thread's own share of the job: the window may drop it meanwhile.
  std::unique_ptr<std::shared_ptr<CHealthReading::Job>> held(static_cast<std::shared_ptr<CHealthReading::Job>*>(param));
  CHealthReading::Job& job = **held;
  if (ReadRows(job) && !job.stop) PostMessageW(job.window, job.done, 0, job.number);
  return 0;
}

}  // namespace

CHealthReading::~CHealthReading() {
  Drop();
  for (auto& thread : m_Dropped) WaitForSingleObject(thread.Get(), kStopWaitMs);
}

void CHealthReading::Drop() {
  if (m_Job) m_Job->stop = true;
  if (m_Thread.IsValid()) m_Dropped.push_back(std::move(m_Thread));
  m_Job.reset();
  // Readings that have ended let their handles go.
  for (size_t i = m_Dropped.size(); i-- > 0;)
    if (WaitForSingleObject(m_Dropped[i].Get(), 0) == WAIT_OBJECT_0) m_Dropped.erase(m_Dropped.begin() + i);
}

void CHealthReading::Start(CTerminalTable& list, const CInstallSet& set, bool onlyFresh, HWND window, UINT done) {
  Drop();
  auto job = std::make_shared<Job>();
  // Only what the list holds is taken here; the disk is looked at by the reader.
  for (int row = 0; row < list.RowCount(); ++row) {
    const CRowState& state = list.State(row);
    if (!TakesHealth(state, onlyFresh)) continue;
    std::wstring folder = list.Folder(row), since = InstallTimeOf(folder);
    // No install recorded: the journals have nothing to say of this copier yet.
    if (since.empty()) continue;
    job->rows.push_back({folder, since, set.EaName(state.m_Role, 4), set.EaName(state.m_Role, 5), set.DllName(4),
                         set.DllName(5), state.m_MemoKind, MemoSays(state)});
  }
  if (job->rows.empty()) return;
  job->window = window;
  job->done = done;
  job->number = ++m_Number;
  auto* shared = new std::shared_ptr<Job>(job);
  m_Thread.Attach(CreateThread(nullptr, 0, ReadJob, shared, 0, nullptr));
  if (!m_Thread.IsValid()) {
    // No thread to be had: read here rather than not at all.
    delete shared;
    ReadRows(*job);
    PostMessageW(window, done, 0, job->number);
  }
  m_Job = job;
}

bool CHealthReading::Show(CTerminalTable& list, LPARAM number) {
  // Any program can post the message, with any number: only a reading that has ended is shown.
  if (!m_Job || number != m_Job->number || !m_Job->finished) return false;
  std::shared_ptr<Job> job = m_Job;
  m_Job.reset();
  if (m_Thread.IsValid()) m_Dropped.push_back(std::move(m_Thread));
  for (const auto& [index, health] : job->found) {
    if (health.m_State == kHealthNotChecked || index >= job->rows.size()) continue;
    // The row as it was asked for: a job (or a report) that wrote its memo since
    // said more, and later than these journals.
    const Job::Row& asked = job->rows[index];
    int row = FindTerminalRow(list, asked.folder);
    CRowState* state = row < 0 ? nullptr : list.ReportState(row);
    if (!state || Reporting(*state) || state->m_MemoKind != asked.memoKind || MemoSays(*state) != asked.memoSays)
      continue;
    list.SetHealth(row, health);
  }
  return true;
}
