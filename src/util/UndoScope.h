// CUndoScope: a change of several files that either completes or is put back.
// While a scope is open on a thread, the whole-file writes, renames and removals
// of CFileCtrl record what they did: a replaced or removed file is kept aside (a
// rename, so that putting it back needs no room on the disk), or, for a small file
// its writer had read whole, its bytes are kept in memory (putting them back then
// needs the room the old file freed when it was replaced; a rollback runs newest
// first, so later files have given theirs back by then); a created file and a
// rename are noted. Rollback puts everything back, newest first; Commit drops
// the kept files, or hands the steps to the enclosing scope. A scope left without
// Commit (an early return, a failure) rolls back: success is the explicit step.
//
// While the outermost scope is open it also keeps its steps in a journal on disk
// (in the folder SetJournalFolder names; none without one), each step noted before
// it is taken where it can be, with the old bytes of a file kept in memory written
// beside the journal. A program that was ended midway leaves its journal behind,
// and RecoverInterrupted, run by the next job of any program of ours, puts the
// change back (or, when it had completed, clears what it set aside): no write in
// progress, set-aside copy or half-made change stays in a terminal. The journal
// is written, not flushed: it guards against a program that is killed or crashes,
// not against the machine losing power.
//
// A journal is a file like any other: it may have been copied from another
// machine or written by another program. It begins with its machine and user and
// names the folders its change may touch (the terminal's); it is replayed only by
// the same user on the same machine, when those folders are terminals the caller
// knows, every path of every step lies inside them, and every kept file is the one
// the journal recorded. Otherwise nothing of it is applied: it is set aside.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Why a journal left by an ended program was not replayed.
enum JournalFault {
  kJournalOtherOwner,        // written on another machine or by another user
  kJournalUnknownFolder,     // it names a folder that is no terminal of ours
  kJournalPathOutside,       // a step leads outside the folders it named
  kJournalKeptFileChanged,   // a file it kept is not the one it recorded
  kJournalMalformed,         // no header, or a line that is no step
};

struct JournalRefusal {
  std::wstring m_Journal;  // where it was set aside
  JournalFault m_Fault = kJournalMalformed;
  std::vector<std::wstring> m_Folders;  // the folders it named (StrictFullPath form)
};

struct JournalRecovery {
  int m_Finished = 0;  // journals replayed (put back, or cleared after)
  std::vector<JournalRefusal> m_Refused;
};

class CUndoScope {
 public:
  // The journal names the folders of the terminal-files scopes open on the thread
  // (util/FileCtrl.h) as the only ones its steps may touch.
  CUndoScope();
  // A scope still open (never committed) is rolled back.
  ~CUndoScope();
  CUndoScope(const CUndoScope&) = delete;
  CUndoScope& operator=(const CUndoScope&) = delete;

  void Commit();
  // Something was changed in the scope so far.
  bool HasSteps() const { return !m_Steps.empty(); }
  // Puts back every file the scope changed; best effort, newest first.
  void Rollback();

  // The innermost open scope of this thread; null when none.
  static CUndoScope* Active();
  // A free name beside `path` for keeping its old version: `path` + kAsideSuffix,
  // else the first free one numbered.
  static std::wstring AsideName(const std::wstring& path);
  static constexpr const wchar_t* kAsideSuffix = L".pelorin-old~";

  // Where journals go (a folder of the program's own); empty: none are kept.
  static void SetJournalFolder(const std::wstring& folder);
  // Puts back (or, for a committed change, clears up after) every change whose
  // program ended with its journal open; journals of programs still running are
  // left alone. `isTerminalFolder` says whether a folder (StrictFullPath form) lies
  // in a terminal the caller knows. A journal that fails a check is renamed
  // ".refused" beside itself, untouched otherwise, and returned. Nothing is done in
  // a dry run.
  static JournalRecovery RecoverInterrupted(const std::function<bool(const std::wstring&)>& isTerminalFolder);
  // The folders each journal of an ended program names (StrictFullPath form): what
  // the next job would finish first. Reads only.
  static std::vector<std::vector<std::wstring>> PendingJournals();
  // This machine and user, as a journal's first line names them.
  static std::wstring Owner();

  // Steps about to be taken, noted in the journal only: a file written beside
  // `path` (path + ".pelorin~"), `path` renamed to `other` to keep it aside, a rename.
  void AboutToWriteBeside(const std::wstring& path);
  void AboutToSetAside(const std::wstring& path, const std::wstring& aside);
  void AboutToRename(const std::wstring& from, const std::wstring& to);
  // A file written beside `path` is about to be moved to it, where nothing stands;
  // a mark for NotCreated, which strikes the note when the move was refused.
  size_t AboutToCreate(const std::wstring& path);
  void NotCreated(size_t mark);
  // Records of the file operations. KeptBytes comes before the file is replaced.
  void Created(const std::wstring& path);
  void Kept(const std::wstring& path, const std::wstring& aside);
  void KeptBytes(const std::wstring& path, const std::string& bytes);
  // Files up to this size may be kept in memory rather than aside.
  static const size_t kKeptBytesMax = 1u << 20;
  void Renamed(const std::wstring& from, const std::wstring& to);

 private:
  enum StepKind { kCreated, kKept, kKeptBytes, kRenamed };
  struct Step {
    StepKind m_Kind;
    std::wstring m_Path, m_Other;
    std::string m_Bytes;  // kKeptBytes: the file's old bytes
  };
  void Close();
  CUndoScope* Root();
  // Notes the folders of the open terminal-files scopes not noted yet.
  void NoteFolders();
  // Opens the outermost scope's journal on first use; false without one.
  bool OpenJournal();
  // Writes a line to the outermost scope's journal when it is open; its index.
  size_t WriteLine(const wchar_t* kind, const std::wstring& path, const std::wstring& other = std::wstring());
  // Appends a journal line (the outermost scope's journal, opened on first use); its index.
  size_t Note(const wchar_t* kind, const std::wstring& path, const std::wstring& other = std::wstring());
  // Closes and deletes the journal and the old bytes kept beside it.
  void DropJournal();

  std::vector<Step> m_Steps;
  CUndoScope* m_Outer;
  bool m_bOpen = true;
  // The outermost scope's journal; an inner scope notes where its lines begin.
  HANDLE m_Journal = INVALID_HANDLE_VALUE;
  std::wstring m_JournalPath;
  size_t m_JournalLines = 0, m_JournalStart = 0;
  std::vector<std::wstring> m_Folders;  // the outermost scope's, as noted
};
