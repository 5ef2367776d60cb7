#include "terminal/InstallTimes.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "terminal/Config.h"
#include "terminal/TerminalStore.h"
#include "util/FileCtrl.h"
#include "util/StepClock.h"
#include "util/Text.h"

namespace {

// The file stays below this; one larger than kMaxReadBytes is no record of ours.
const size_t kMaxRecordBytes = 4u << 20;
const size_t kMaxReadBytes = 64u << 20;

// Beside the stored list, once a program of ours has chosen where that lives.
std::wstring RecordPath() {
  return g_config.IsChosen() ? g_file.GetParentFolder(g_config.Path()) + L"installs.txt" : std::wstring();
}

struct Record {
  std::wstring time, folder;
  std::wstring line;  // as the file holds it, for a record that cannot be read
};

// The file may have been written by anything (a synced folder, an editor): a time
// is "YYYYMMDD HH:MM:SS.mmm".
bool IsJournalTime(const std::wstring& time) {
  if (time.size() != 21) return false;
  for (size_t i = 0; i < time.size(); ++i) {
    wchar_t want = i == 8 ? L' ' : i == 11 || i == 14 ? L':' : i == 17 ? L'.' : L'0';
    if (want == L'0' ? (time[i] < L'0' || time[i] > L'9') : time[i] != want) return false;
  }
  return true;
}

std::wstring JournalTimeOf(const FILETIME& utc) {
  FILETIME local;
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return std::wstring();
  return Format(L"%04u%02u%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                t.wMilliseconds);
}

// The records as last read, kept while the file's size and time stay: a list's
// health asks for every terminal's in turn.
struct Seen {
  std::wstring path;
  ULONGLONG size = 0;
  FILETIME written = {};
  bool readable = true;  // the file could be read whole (or is not there)
  std::vector<Record> records;
  std::map<std::wstring, std::wstring> times;  // by FolderKey: the newest readable record's time
};
Seen g_seen;

std::vector<Record> ParseRecords(const std::string& bytes) {
  std::vector<Record> records;
  for (auto line : SplitNonEmpty(ToWide(bytes.data(), bytes.size(), CP_UTF8), L'\n')) {
    line = TrimRightChars(line, L"\r");
    size_t tab = line.find(L'\t');
    Record r;
    if (tab != std::wstring::npos && IsJournalTime(line.substr(0, tab)) && !Trim(line.substr(tab + 1)).empty()) {
      r.time = line.substr(0, tab);
      r.folder = line.substr(tab + 1);
    } else {
      r.line = line;
    }
    records.push_back(r);
  }
  return records;
}

const Seen& ReadRecords(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  bool exists = GetFileAttributesExW(ApiPath(path).c_str(), GetFileExInfoStandard, &data) != FALSE;
  ULONGLONG size = exists ? (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow : 0;
  bool same = exists && g_seen.path == path && g_seen.size == size &&
              CompareFileTime(&g_seen.written, &data.ftLastWriteTime) == 0;
  if (same) return g_seen;
  g_seen = Seen();
  std::string bytes;
  g_seen.readable = !exists || g_file.ReadBinaryFile(path, bytes, kMaxReadBytes);
  g_seen.records = ParseRecords(bytes);
  // No install happened after the file was last written, nor after now: a later
  // time (a clock set wrong, a file from elsewhere) counts as the earlier of those.
  std::wstring latest = std::min(JournalTimeNow(), exists ? JournalTimeOf(data.ftLastWriteTime) : JournalTimeNow());
  for (const Record& r : g_seen.records)
    if (r.line.empty()) g_seen.times.emplace(FolderKey(r.folder), std::min(r.time, latest));
  g_seen.path = exists ? path : std::wstring();
  g_seen.size = size;
  g_seen.written = data.ftLastWriteTime;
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
  CStepTime clock(kStepInstallTimes);
  std::wstring path = RecordPath();
  if (path.empty()) return false;
  const Seen& seen = ReadRecords(path);
  if (!seen.readable) {
    // Held by another program: tried again at the next install. Too large to be ours:
    // kept aside for whoever made it, and begun afresh.
    if (g_file.GetFileSize(path) <= static_cast<double>(kMaxReadBytes)) return false;
    if (g_file.MoveFileTo(path, path + L".unreadable", true) != kCopyDone) return false;
  }
  // The newest record first; the other terminals' records, then lines that could not
  // be read, as long as the file stays within its size.
  std::wstring text = JournalTimeNow() + L"\t" + folder + L"\n";
  for (bool readable : {true, false})
    for (const Record& r : seen.records) {
      if (readable != r.line.empty() || (readable && SameFolder(r.folder, folder))) continue;
      std::wstring line = (readable ? r.time + L"\t" + r.folder : r.line) + L"\n";
      if ((text.size() + line.size()) * 3 > kMaxRecordBytes) break;
      text += line;
    }
  g_seen = Seen();  // read afresh next time, whatever the file's time says
  return g_file.WriteBinaryFile(path, ToBytes(text, CP_UTF8));
}

std::wstring InstallTimeOf(const std::wstring& folder) {
  CStepTime clock(kStepInstallTimes);
  std::wstring path = RecordPath();
  if (path.empty()) return std::wstring();
  const Seen& seen = ReadRecords(path);
  auto found = seen.times.find(FolderKey(folder));
  return found == seen.times.end() ? std::wstring() : found->second;
}
