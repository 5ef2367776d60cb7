#pragma once
// What was once read out of small files, kept while each file's size and write
// time stay the same: asking a file's size and time costs a fraction of opening
// and reading it, which counts when hundreds of terminals are looked at again.
#include <windows.h>

#include <mutex>
#include <string>
#include <unordered_map>

// A file's size and last write time.
struct FileStamp {
  ULONGLONG size = 0;
  FILETIME written = {};
  bool operator==(const FileStamp& other) const {
    return size == other.size && CompareFileTime(&written, &other.written) == 0;
  }
};

// The stamp of a file; false when it is gone or is a folder (stamp unchanged).
bool StampFile(const std::wstring& path, FileStamp& stamp);

// Safe to share between threads.
class CReadCache {
 public:
  // What read() made of the file at path with this stamp: read again only when the
  // stamp changed. An empty result is kept only when keepEmpty says so (a file that
  // could not be opened also reads as empty).
  template <typename Read>
  std::wstring Get(const std::wstring& path, const FileStamp& stamp, bool keepEmpty, Read read) {
    std::wstring key = Key(path);
    {
      std::lock_guard<std::mutex> hold(m_Lock);
      auto seen = m_Seen.find(key);
      if (seen != m_Seen.end() && seen->second.stamp == stamp) return seen->second.value;
    }
    std::wstring value = read();
    std::lock_guard<std::mutex> hold(m_Lock);
    if (!value.empty() || keepEmpty) m_Seen[key] = {stamp, value};
    else m_Seen.erase(key);
    return value;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Seen.clear();
  }

 private:
  struct Entry {
    FileStamp stamp;
    std::wstring value;
  };
  static std::wstring Key(const std::wstring& path);
  std::unordered_map<std::wstring, Entry> m_Seen;  // by path, lower-cased
  std::mutex m_Lock;  // the window's thread and a health reading's share a cache
};
