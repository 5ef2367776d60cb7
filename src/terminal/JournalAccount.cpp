// The account a terminal last logged in to, from its journal logs.
#include <algorithm>
#include <cwchar>
#include <unordered_map>
#include <vector>

#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "util/FileCtrl.h"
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

// What a journal said when it was last read, kept while its size and time stay.
struct JournalSeen {
  ULONGLONG size = 0;
  FILETIME written = {};
  std::wstring account;
};
std::unordered_map<std::wstring, JournalSeen> g_journalsSeen;  // by path, lower-cased

struct JournalFile {
  std::wstring name, path;
  ULONGLONG size;
  FILETIME written;
};

// The journals of one "logs" folder from one listing, newest first: journals are
// named by date, so in name order the newest comes last, whatever order the file
// system lists them in.
std::vector<JournalFile> ListJournals(const std::wstring& logs) {
  std::vector<JournalFile> journals;
  WIN32_FIND_DATAW data;
  CScopedFind find(FindFirstFileW(ApiPath(logs + L"*").c_str(), &data));
  if (!find.IsValid()) return journals;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size < 1 || size > kMaxJournalBytes || wcslen(data.cFileName) != kJournalNameLength) continue;
    journals.push_back({ToLower(data.cFileName), logs + data.cFileName, size, data.ftLastWriteTime});
  } while (FindNextFileW(find.Get(), &data));
  std::sort(journals.begin(), journals.end(), [](const JournalFile& a, const JournalFile& b) { return a.name > b.name; });
  return journals;
}

// The account a journal names; read again only when its size or time changed.
std::wstring AccountInJournal(const JournalFile& journal) {
  std::wstring key = ToLower(journal.path);
  auto seen = g_journalsSeen.find(key);
  if (seen != g_journalsSeen.end() && seen->second.size == journal.size &&
      CompareFileTime(&seen->second.written, &journal.written) == 0)
    return seen->second.account;
  std::wstring account = FindAccountInJournal(g_file.ReadTextFile(journal.path));
  g_journalsSeen[key] = {journal.size, journal.written, account};
  return account;
}

}  // namespace

void ForgetJournalsSeen() { g_journalsSeen.clear(); }

std::wstring GetAccountFromLogs(const std::wstring& installDir) {
  std::wstring install = WithSlash(installDir);
  if (install.empty()) return std::wstring();
  for (const std::wstring& folder : {FindDataFolder(install), install}) {
    if (folder.empty()) continue;
    for (const auto& journal : ListJournals(folder + L"logs\\")) {
      std::wstring account = AccountInJournal(journal);
      if (!account.empty()) return account;
    }
  }
  return std::wstring();
}
