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
#pragma once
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

  // Records of the file operations.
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

  std::vector<Step> m_Steps;
  CUndoScope* m_Outer;
  bool m_bOpen = true;
};
