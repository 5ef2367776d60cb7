// The one way into a job on terminals (install, uninstall, update, duplicate,
// remove, start, close, restart), for the window, the main edition and the
// command line alike: it takes the job lock or refuses, finishes what a program of ours ended
// midway left (never in a dry run), then works through the rows, telling and
// asking through an IJobReport, and returns one typed outcome per terminal.
#pragma once
#include <vector>

#include "install/AutoUpdate.h"
#include "install/InstallFlow.h"
#include "install/JobReport.h"
#include "terminal/TerminalTable.h"

struct JobOrder {
  JobKind m_Kind = kJobInstall;
  int m_Role = 0;  // kJobInstall: the role installed
  // kJobUpdate: a terminal whose copier is current is reinstalled too; a row
  // without a role is updated as the role installed in its terminal
  // (m_bFindRole); the report is asked kAskUpdate before the first reinstall
  // (m_bAskFirst), and No ends the job.
  bool m_bForce = false, m_bFindRole = false, m_bAskFirst = false;
  bool m_bRecycle = false;      // kJobRemove: the rows' folders go to the Recycle Bin first
  bool m_bEveryWindow = false;  // kJobClose: every terminal window on the machine, listed or not
};

// A row an update passed over, and why.
struct UpdateSkip {
  int m_Row;
  CopierCheck m_Check;  // kCopierAbsent: nothing of the copier there; kCopierCurrent: up to date
  int m_Role;           // the role looked for in the terminal; 0 when the row has none
};

struct JobRun {
  std::vector<RowOutcome> m_Outcomes;  // the terminals worked on, in the order of the rows
  std::vector<UpdateSkip> m_Skipped;   // kJobUpdate
  JobReason m_Refused = kReasonNone;   // refused at the door: no terminal was touched
  bool m_bDeclined = false;            // the report answered No to kAskUpdate
  JournalRecovery m_Recovery;          // what the door finished or refused
};

// Runs `order` on `rows` with `batch`'s answers and caches; stops before the next
// terminal when the report asks. A refused job has no outcomes.
JobRun RunJob(CTerminalTable& list, const CInstallSet& set, const JobOrder& order, const std::vector<int>& rows,
              CInstallBatch& batch, IJobReport& report);
// A job on the terminals themselves (kJobDuplicate, kJobRemove, kJobStart,
// kJobClose, kJobRestart), which needs no installation set. A removal works from
// the last row up, so that the rows still to come keep their numbers; a done one
// has its row taken off (after the report heard of it) and the list saved.
JobRun RunJob(CTerminalTable& list, const JobOrder& order, const std::vector<int>& rows, IJobReport& report);
