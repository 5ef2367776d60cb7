/*
 * Keeps each thread's open dry run in a thread-local pointer. A new CDryRun takes the place of the
 * one open before it and restores it when destroyed, so dry runs on one thread must end in the
 * reverse order they began. Each recording write appends a Step and sets m_Paths to what the path
 * would then be. Find and Content answer from m_Paths.
 */
#include "util/DryRun.h"

#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {
thread_local CDryRun* t_active = nullptr;
}

CDryRun::CDryRun() : m_Outer(t_active) { t_active = this; }

CDryRun::~CDryRun() { t_active = m_Outer; }

CDryRun* CDryRun::Active() { return t_active; }

// "C:\Data\" and "c:\data" share the key "c:\data".
std::wstring CDryRun::Key(const std::wstring& path) { return ToLower(TrimRightChars(path, L"\\")); }

void CDryRun::Record(const wchar_t* action, const std::wstring& path, const std::wstring& from) {
  m_Steps.push_back({action, path, from});
}

// After Removed("C:\Data"), Find("C:\Data\a.txt") misses its own key, then finds "c:\data" gone
// and returns that entry. A file entry above the path does not count, and the search ends when no
// backslash is left.
const CDryRun::Entry* CDryRun::Find(const std::wstring& path) const {
  const std::wstring exact = Key(path);
  std::wstring key = exact;
  for (;;) {
    auto found = m_Paths.find(key);
    // A path below a folder the run removed is gone too.
    if (found != m_Paths.end() && (key == exact || found->second.m_Kind == kGone)) return &found->second;
    size_t slash = key.rfind(L'\\');
    if (slash == std::wstring::npos) return nullptr;
    key.resize(slash);
  }
}

CDryRun::Entry CDryRun::ContentEntry(const std::wstring& path) const {
  const Entry* known = Find(path);
  // A source that the run already changed passes on its entry: a copy of a written file gets its
  // bytes, and a copy of a removed file is gone too.
  if (known) return *known;
  Entry entry;
  entry.m_Source = path;
  return entry;
}

bool CDryRun::Content(const std::wstring& path, std::string& bytes) const {
  const Entry* entry = Find(path);
  if (!entry) return false;
  if (entry->m_Kind != kFile) return false;
  if (entry->m_bHasBytes) {
    bytes = entry->m_Bytes;
    return true;
  }
  // The disk's file that would stand there; read without this run's view.
  CDryRun* self = t_active;
  t_active = nullptr;
  bool ok = g_file.ReadBinaryFile(entry->m_Source, bytes);
  t_active = self;
  return ok;
}

void CDryRun::Copied(const std::wstring& dest, const std::wstring& source) {
  Record(L"copy", dest, source);
  m_Paths[Key(dest)] = ContentEntry(source);
}

void CDryRun::Moved(const std::wstring& dest, const std::wstring& source) {
  Record(L"rename", dest, source);
  // The entry is taken before the source is marked gone; otherwise the destination would be
  // recorded as gone as well.
  Entry entry = ContentEntry(source);
  m_Paths[Key(dest)] = entry;
  m_Paths[Key(source)] = Entry{kGone, false, std::string(), std::wstring()};
}

void CDryRun::Written(const std::wstring& path, const std::string& bytes) {
  Record(L"write", path);
  m_Paths[Key(path)] = Entry{kFile, true, bytes, std::wstring()};
}

void CDryRun::Appended(const std::wstring& path, const std::string& bytes) {
  Record(L"append", path);
  std::string before;
  const Entry* entry = Find(path);
  if (entry) Content(path, before);
  else g_file.ReadBinaryFile(path, before);
  m_Paths[Key(path)] = Entry{kFile, true, before + bytes, std::wstring()};
}

void CDryRun::Removed(const std::wstring& path) {
  Record(L"remove", path);
  m_Paths[Key(path)] = Entry{kGone, false, std::string(), std::wstring()};
}

void CDryRun::MadeFolder(const std::wstring& path) {
  Record(L"mkdir", path);
  m_Paths[Key(path)] = Entry{kFolder, false, std::string(), std::wstring()};
}
