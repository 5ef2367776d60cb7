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
// change back (or, when it had committed, clears what it set aside): no write in
// progress, set-aside copy or half-made change stays in a terminal. The journal
// is written, not flushed: it guards against a program that is killed or crashes,
// not against the machine losing power.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class CUndoScope {
 public:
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
  // left alone. The number of journals recovered.
  static int RecoverInterrupted();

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
  // Opens the outermost scope's journal on first use; false without one.
  bool OpenJournal();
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
};
