#include "terminal/InstallTimes.h"

#include <windows.h>

#include <map>
#include <vector>

#include "terminal/Config.h"
#include "terminal/TerminalStore.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

const size_t kMaxRecordBytes = 4u << 20;

// Beside the stored list, once a program of ours has chosen where that lives.
std::wstring RecordPath() {
  return g_config.IsChosen() ? g_file.GetParentFolder(g_config.Path()) + L"installs.txt" : std::wstring();
}

struct Record {
  std::wstring time, folder;
};

// The records as last read, kept while the file's size and time stay: a list's
// health asks for every terminal's in turn.
struct Seen {
  std::wstring path;
  ULONGLONG size = 0;
  FILETIME written = {};
  std::vector<Record> records;
  std::map<std::wstring, std::wstring> times;  // by FolderKey: the newest record's time
};
Seen g_seen;

std::vector<Record> ParseRecords(const std::wstring& path) {
  std::vector<Record> records;
  for (const auto& line : SplitNonEmpty(g_file.ReadTextFile(path, CP_UTF8, kMaxRecordBytes), L'\n')) {
    size_t tab = line.find(L'\t');
    if (tab != std::wstring::npos) records.push_back({line.substr(0, tab), TrimRightChars(line.substr(tab + 1), L"\r")});
  }
  return records;
}

const Seen& ReadRecords(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  bool exists = GetFileAttributesExW(ApiPath(path).c_str(), GetFileExInfoStandard, &data) != FALSE;
  ULONGLONG size = exists ? (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow : 0;
  bool same = exists && g_seen.path == path && g_seen.size == size &&
              CompareFileTime(&g_seen.written, &data.ftLastWriteTime) == 0;
  if (!same) {
    g_seen.records = exists ? ParseRecords(path) : std::vector<Record>();
    g_seen.times.clear();
    for (const Record& r : g_seen.records) g_seen.times.emplace(FolderKey(r.folder), r.time);
    g_seen.path = exists ? path : std::wstring();
    g_seen.size = size;
    g_seen.written = data.ftLastWriteTime;
  }
  return g_seen;
}

}  // namespace

std::wstring JournalTimeNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return Format(L"%04u%02u%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                t.wMilliseconds);
}

bool RecordInstallTime(const std::wstring& folder) {
  std::wstring path = RecordPath();
  if (path.empty()) return false;
  std::wstring text = JournalTimeNow() + L"\t" + folder + L"\n";
  for (const Record& r : ReadRecords(path).records)
    if (!SameFolder(r.folder, folder)) text += r.time + L"\t" + r.folder + L"\n";
  g_seen = Seen();  // read afresh next time, whatever the file's time says
  return g_file.WriteBinaryFile(path, ToBytes(text, CP_UTF8));
}

std::wstring InstallTimeOf(const std::wstring& folder) {
  std::wstring path = RecordPath();
  if (path.empty()) return std::wstring();
  const Seen& seen = ReadRecords(path);
  auto found = seen.times.find(FolderKey(folder));
  return found == seen.times.end() ? std::wstring() : found->second;
}
