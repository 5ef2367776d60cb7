// The account a terminal last logged in to, from its journal logs.
#include <algorithm>

#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {
const double kMaxJournalBytes = 1048576;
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

std::wstring GetAccountFromLogs(const std::wstring& installDir) {
  std::wstring install = WithSlash(installDir);
  if (install.empty()) return std::wstring();
  for (const std::wstring& folder : {FindDataFolder(install), install}) {
    if (folder.empty()) continue;
    StringList journals;
    g_file.ListFiles(folder + L"logs\\", journals, false);
    // Journals are named by date: in name order the newest comes last, whatever
    // order the file system lists them in.
    std::sort(journals.begin(), journals.end(),
              [](const std::wstring& a, const std::wstring& b) { return ToLower(a) < ToLower(b); });
    for (auto it = journals.rbegin(); it != journals.rend(); ++it) {
      double size = g_file.GetFileSize(*it);
      if (size < 1 || size > kMaxJournalBytes || g_file.GetFileName(*it).size() != kJournalNameLength) continue;
      std::wstring account = FindAccountInJournal(g_file.ReadTextFile(*it));
      if (!account.empty()) return account;
    }
  }
  return std::wstring();
}
