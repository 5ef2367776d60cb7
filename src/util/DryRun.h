// CDryRun: while one is open on a thread, the program's writes (files copied,
// written, renamed or removed, folders made, terminals closed or started) are
// recorded instead of made, and report success. What they would have made is kept
// in memory and seen by the same thread's existence checks and reads, so a job
// run under it takes the same way as the real one, and leaves the list of what it
// would have changed. Nothing on the disk changes.
#pragma once
#include <map>
#include <string>
#include <vector>

class CDryRun {
 public:
  struct Step {
    std::wstring m_Action;  // "copy", "write", "append", "rename", "remove", "mkdir", "close", "start"
    std::wstring m_Path;    // what would change
    std::wstring m_From;    // the source of a copy or rename
  };
  // What a path would be after the recorded steps.
  enum Kind { kGone, kFile, kFolder };
  struct Entry {
    Kind m_Kind = kFile;
    bool m_bHasBytes = false;
    std::string m_Bytes;    // a file written in this run
    std::wstring m_Source;  // else the file on the disk that holds its content
  };

  CDryRun();
  ~CDryRun();
  CDryRun(const CDryRun&) = delete;
  CDryRun& operator=(const CDryRun&) = delete;

  // The open dry run of this thread; null when writes are real.
  static CDryRun* Active();
  const std::vector<Step>& Steps() const { return m_Steps; }

  // The recording writes: each notes a step and what the path would hold.
  void Copied(const std::wstring& dest, const std::wstring& source);
  void Moved(const std::wstring& dest, const std::wstring& source);
  void Written(const std::wstring& path, const std::string& bytes);
  void Appended(const std::wstring& path, const std::string& bytes);
  void Removed(const std::wstring& path);
  void MadeFolder(const std::wstring& path);
  // A terminal closed or started ("close", "start").
  void Record(const wchar_t* action, const std::wstring& path, const std::wstring& from = std::wstring());

  // What the run made of `path` (or of a folder above it that it removed); null
  // when the path is as the disk has it.
  const Entry* Find(const std::wstring& path) const;
  // The bytes `path` would hold: false when it would not exist or cannot be read.
  bool Content(const std::wstring& path, std::string& bytes) const;

 private:
  Entry ContentEntry(const std::wstring& path) const;
  static std::wstring Key(const std::wstring& path);

  std::vector<Step> m_Steps;
  std::map<std::wstring, Entry> m_Paths;
  CDryRun* m_Outer;
};
