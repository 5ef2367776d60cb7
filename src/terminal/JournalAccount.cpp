// The account a terminal last logged in to, from its journal logs.
#include <algorithm>
#include <cwchar>
#include <unordered_map>
#include <vector>

#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "util/FileCtrl.h"
#include "util/ReadCache.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {
const ULONGLONG kMaxJournalBytes = 1048576;
const size_t kJournalNameLength = 12;  // "20240501.log"
}

std::wstring FindAccountInJournal(const std::wstring& text) {
  const std::wstring login = L"': login";
  size_t found = text.find(login);
  if (found == std::wstring::npos) found = text.find(L"': authorized");
  for (size_t next = found == std::wstring::npos ? found : text.find(login, found + 1); next != std::wstring::npos;
       next = text.find(login, next + 1))
    found = next;
  if (found == std::wstring::npos || found == 0 || found < 20) return std::wstring();
  size_t quote = text.find(L'\'', found - 20);
  if (quote == std::wstring::npos || quote == 0 || quote >= found) return std::wstring();
  return text.substr(quote + 1, found - quote - 1);
}

namespace {

// What each journal said when it was last read.
CReadCache g_journalsSeen;

// The journal names of a "logs" folder as last listed, kept while the folder's own
// time stays (it changes when a journal is added or removed, not when one grows).
struct LogsSeen {
  FILETIME written = {};
  StringList journals;  // newest first
};
std::unordered_map<std::wstring, LogsSeen> g_logsSeen;  // by folder, lower-cased

// The journal files of one "logs" folder, newest first: journals are named by date,
// so in name order the newest comes last, whatever order the file system lists
// them in. The folder is listed again only when its set of files changed.
StringList JournalPaths(const std::wstring& logs) {
  WIN32_FILE_ATTRIBUTE_DATA folder;
  if (!GetFileAttributesExW(ApiPath(logs).c_str(), GetFileExInfoStandard, &folder)) return StringList();
  LogsSeen& seen = g_logsSeen[ToLower(logs)];
  if (!seen.journals.empty() && CompareFileTime(&seen.written, &folder.ftLastWriteTime) == 0) return seen.journals;
  StringList names;
  WIN32_FIND_DATAW data;
  CScopedFind find(FindFirstFileW(ApiPath(logs + L"*").c_str(), &data));
  if (find.IsValid()) do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && wcslen(data.cFileName) == kJournalNameLength)
        names.push_back(data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) { return ToLower(a) > ToLower(b); });
  seen.written = folder.ftLastWriteTime;
  seen.journals.clear();
  for (const auto& name : names) seen.journals.push_back(logs + name);
  return seen.journals;
}

// The account a journal names, read again only when its size or time changed;
// empty when it is gone or too large to be a journal.
std::wstring AccountInJournal(const std::wstring& path) {
  FileStamp stamp;
  if (!StampFile(path, stamp) || stamp.size < 1 || stamp.size > kMaxJournalBytes) return std::wstring();
  return g_journalsSeen.Get(path, stamp, true, [&] { return FindAccountInJournal(g_file.ReadTextFile(path)); });
}

}  // namespace

void ForgetJournalsSeen() {
  g_journalsSeen.Clear();
  g_logsSeen.clear();
}

std::wstring GetAccountFromLogs(const std::wstring& installDir) {
  std::wstring install = WithSlash(installDir);
  if (install.empty()) return std::wstring();
  for (const std::wstring& folder : {FindDataFolder(install), install}) {
    if (folder.empty()) continue;
    for (const auto& path : JournalPaths(folder + L"logs\\")) {
      std::wstring account = AccountInJournal(path);
      if (!account.empty()) return account;
    }
  }
  return std::wstring();
}
