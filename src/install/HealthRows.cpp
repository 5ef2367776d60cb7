#include "install/HealthRows.h"

#include <atomic>

#include "app/AppInfo.h"
#include "terminal/DataFolders.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalStore.h"
#include "util/Text.h"

struct CHealthReading::Job {
  std::vector<HealthRequest> requests;
  std::vector<std::pair<MemoKind, std::wstring>> memos;  // each row's memo as it was asked
  std::vector<TerminalHealth> found;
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

// A job's detail or progress, or an EA's report, says more than the journals.
bool TakesHealth(const CRowState& state, bool onlyFresh) {
  if (state.m_Role != kRoleProvider && state.m_Role != kRoleReceiver) return false;
  bool saysSomething = !state.m_Memo.empty() || state.m_MemoKind == kMemoHealth;
  if (saysSomething && state.m_MemoKind != kMemoDone && state.m_MemoKind != kMemoHealth) return false;
  return !(onlyFresh && saysSomething && state.m_MemoKind != kMemoDone);
}

DWORD WINAPI ReadJob(void* param) {
  // The thread's own share of the job: the window may drop it meanwhile.
  std::unique_ptr<std::shared_ptr<CHealthReading::Job>> held(static_cast<std::shared_ptr<CHealthReading::Job>*>(param));
  CHealthReading::Job& job = **held;
  for (const auto& request : job.requests) {
    if (job.stop) return 0;
    job.found.push_back(ReadHealth(request));
  }
  job.finished = true;
  if (!job.stop) PostMessageW(job.window, job.done, 0, job.number);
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
  if (AppInfo.m_bMainMode && AppInfo.m_bMainExtras) return;
  auto job = std::make_shared<Job>();
  {
    // Where each terminal's journals lie is the program's to say, here on its own thread.
    CDataFolderScope scope;
    for (int row = 0; row < list.RowCount(); ++row) {
      const CRowState& state = list.State(row);
      if (!TakesHealth(state, onlyFresh)) continue;
      std::wstring folder = list.Folder(row);
      int kind = GetTerminalKind(WithSlash(folder)) == 5 ? 5 : 4;
      HealthRequest request = HealthRequestOf(folder, set.EaName(state.m_Role, kind), set.DllName(kind));
      if (request.m_LogFolders.empty()) continue;
      job->requests.push_back(request);
      job->memos.push_back({state.m_MemoKind, MemoSays(state)});
    }
  }
  if (job->requests.empty()) return;
  job->window = window;
  job->done = done;
  job->number = ++m_Number;
  auto* shared = new std::shared_ptr<Job>(job);
  m_Thread.Attach(CreateThread(nullptr, 0, ReadJob, shared, 0, nullptr));
  if (!m_Thread.IsValid()) {
    // No thread to be had: read here rather than not at all.
    delete shared;
    for (const auto& request : job->requests) job->found.push_back(ReadHealth(request));
    job->finished = true;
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
  for (size_t i = 0; i < job->found.size() && i < job->requests.size(); ++i) {
    const TerminalHealth& health = job->found[i];
    if (health.m_State == kHealthNotChecked) continue;
    // The row as it was asked for: a job (or a report) that wrote its memo since
    // said more, and later than these journals.
    int row = FindTerminalRow(list, job->requests[i].m_Folder);
    CRowState* state = row < 0 ? nullptr : list.ReportState(row);
    if (!state || state->m_MemoKind != job->memos[i].first || MemoSays(*state) != job->memos[i].second) continue;
    list.SetHealth(row, health);
  }
  return true;
}
