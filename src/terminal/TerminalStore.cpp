/*
 * Keeps the terminal table in step with the settings file's "PATH" value and with the terminals
 * found on the machine. LoadTerminalList parses PATH into rows and keeps every stored record as
 * the table's base. RefreshTerminalList adds search results, refreshes accounts and saves.
 * SaveTerminalList turns the rows and the absent drives' records into stored records, then merges
 * them three ways with that base and the value now in the file. It applies the result back to the
 * rows, writes it and makes it the new base, so a load or save must come before any save.
 */
#include "terminal/TerminalStore.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/AppInfo.h"
#include "app/Log.h"
#include "terminal/Config.h"
#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalLayout.h"
#include "terminal/TerminalSearch.h"
#include "util/FileCtrl.h"
#include "util/JobLock.h"
#include "util/StepClock.h"
#include "util/Text.h"

namespace {

// Accounts of the running terminals by installation folder (lower case, no
// trailing backslash), from one snapshot.
class CRunningAccounts {
 public:
  // Pairs each window's executable folder with the account at the same index, stopping at the
  // shorter list; a path with no parent folder is skipped.
  CRunningAccounts() {
    CStepTime clock(kStepAccounts);
    g_mtAssist.SnapshotTerminalWindows(true, true);
    for (size_t i = 0; i < g_mtAssist.m_ExePaths.size() && i < g_mtAssist.m_Accounts.size(); ++i) {
      std::wstring folder = g_file.GetParentFolder(g_mtAssist.m_ExePaths[i]);
      if (folder.empty()) continue;
      m_Folders.push_back(ListFolderText(folder));
      // emplace keeps the first account when two windows share a folder, while m_Folders keeps
      // every entry.
      m_ByFolder.emplace(Key(folder), g_mtAssist.m_Accounts[i]);
    }
  }
  // The account of the running window of that folder; false when none runs there.
  bool Find(const std::wstring& folder, std::wstring& account) const {
    auto found = m_ByFolder.find(Key(folder));
    if (found == m_ByFolder.end()) return false;
    account = found->second;
    return true;
  }
  // With no running window in the folder it reads the terminal's logs, so the result may be empty.
  std::wstring AccountOf(const std::wstring& folder) const {
    CStepTime clock(kStepAccounts);
    std::wstring account;
    return Find(folder, account) ? account : GetAccountFromLogs(folder);
  }
  const StringList& Folders() const { return m_Folders; }
  // Only trailing backslashes go, unlike FolderKey: "C:\MT4\" and "c:\mt4" share the key "c:\mt4".
  static std::wstring Key(const std::wstring& folder) { return ToLower(TrimRightChars(folder, L"\\")); }

 private:
  std::unordered_map<std::wstring, std::wstring> m_ByFolder;
  StringList m_Folders;
};

// Record fields may not carry the separators of the stored format.
std::wstring FieldText(const std::wstring& text) {
  // "a*b|c" is stored as "a b c", so a field can never split a record or a field when parsed back.
  return ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(text, L"*", L" "), L"|", L" "), L"\r", L""), L"\n", L"");
}

// Five fields and a closing star, so the parser sees six fields with an empty last one, read as an
// empty memo.
std::wstring RecordText(const StoredTerminal& r) {
  return std::wstring(r.checked ? L"1" : L"0") + L"*" + FieldText(r.role) + L"*" + FieldText(r.folder) + L"*" +
         FieldText(r.account) + L"*" + FieldText(r.name) + L"*|";
}

std::wstring Concat(const std::vector<std::wstring>& texts) {
  std::wstring all;
  for (const auto& text : texts) all += text;
  return all;
}

// Compares stored texts, so differences that FieldText removes do not count.
bool SameRecord(const StoredTerminal& a, const StoredTerminal& b) { return RecordText(a) == RecordText(b); }

// The order a stored record is saved in: providers, receivers, "EA" rows, the rest.
int StoredKind(const std::wstring& code) {
  std::wstring text;
  TerminalRole role = RoleFromCode(code, text);
  return role == kRoleProvider ? 0 : role == kRoleReceiver ? 1 : role == kRolePlainEa ? 2 : 3;
}

TerminalRecord RecordOf(const StoredTerminal& r) {
  TerminalRecord record;
  record.m_bChecked = r.checked;
  record.m_InstallDir = ListFolderText(r.folder);
  record.m_Role = RoleFromCode(r.role, record.m_RoleText);
  record.m_Account = r.account;
  record.m_Extra = r.name;
  return record;
}

// Brings the list in step with the merged stored list: rows added elsewhere appear,
// rows removed elsewhere go, fields changed elsewhere show.
void ApplyMerged(CTerminalTable& list, const std::vector<StoredTerminal>& merged, bool withExtras) {
  // One entry per folder key; MergeStoredLists never yields two records with one key.
  std::unordered_map<std::wstring, const StoredTerminal*> byKey;
  for (const auto& r : merged) byKey.emplace(CRunningAccounts::Key(r.folder), &r);
  std::unordered_set<std::wstring> listed;
  // Walks backwards so a deletion never shifts a row still to be visited.
  for (int row = list.RowCount() - 1; row >= 0; --row) {
    std::wstring key = CRunningAccounts::Key(list.Folder(row));
    auto found = byKey.find(key);
    if (found == byKey.end()) {
      list.DeleteRow(row);
      continue;
    }
    listed.insert(key);
    TerminalRecord record = RecordOf(*found->second);
    // Tick and role are written only when they differ, so SetRole repaints only on a real change.
    if (list.IsChecked(row) != record.m_bChecked) list.SetChecked(row, record.m_bChecked);
    const CRowState& state = list.State(row);
    if (state.m_Role != record.m_Role || state.m_RoleText != record.m_RoleText)
      list.SetRole(row, record.m_Role, record.m_RoleText);
    if (withExtras) list.SetAccount(row, record.m_Account);
    if (withExtras) list.SetName(row, record.m_Extra);
  }
  // Rebuilt from the merged list: a record not shown goes back here while its drive is missing,
  // becomes a row when its folder exists, and is dropped otherwise.
  list.AbsentRecords().clear();
  for (const auto& r : merged) {
    std::wstring key = CRunningAccounts::Key(r.folder);
    if (listed.count(key)) continue;
    if (IsOnMissingDrive(r.folder)) list.AbsentRecords().push_back(RecordText(r));
    else if (g_file.IsFolderExist(r.folder)) list.AddRow(RecordOf(r));
  }
}

void FillAccounts(CTerminalTable& list, const CRunningAccounts& running) {
  for (int row = 0; row < list.RowCount(); ++row)
    list.SetAccount(row, running.AccountOf(list.Folder(row)));
}


}  // namespace

bool RecycleTerminalFolders(const std::wstring& folder) {
  // A drive root trims to two characters ("C:\" to "C:"), which the next line refuses.
  std::wstring install = TrimRightChars(folder, L"\\"), data = TrimRightChars(FindDataFolder(folder), L"\\");
  if (install.size() <= 2) return false;
  // The install folder counts as gone when nothing is there or it was recycled; the data folder is
  // tried only after that, so a failed install recycle leaves both.
  bool gone = g_file.GetPathType(install) == kPathNone || g_file.RecycleFile(install);
  if (gone && data.size() > 2 && g_file.GetPathType(data) != kPathNone) gone = g_file.RecycleFile(data);
  return gone;
}

std::wstring FolderKey(const std::wstring& folder) {
  const wchar_t* trim = L"\\/";
  // Slashes of either kind go from both ends: "\C:\MT4/" keys as "c:\mt4".
  return ToLower(TrimRightChars(TrimLeftChars(folder, trim), trim));
}

bool SameFolder(const std::wstring& a, const std::wstring& b) { return FolderKey(a) == FolderKey(b); }

ListBusy BusyState(const CTerminalTable& list) {
  if (list.IsBusy()) return kListSearching;
  if (list.InJob()) return kListInJob;
  // A command line's job on the same terminals: the window's batch would undo its work.
  return g_jobLock.HeldElsewhere(CJobLock::kJob) ? kListOtherProgram : kListFree;
}

std::wstring AccountOfTerminal(const std::wstring& installDir) {
  CDataFolderScope scope;
  // Takes a fresh window snapshot on every call.
  return CRunningAccounts().AccountOf(installDir);
}

void RefreshTerminalList(CTerminalTable& list) {
  CDataFolderScope scope;
  list.SetBusy(true);
  std::unordered_set<std::wstring> listed;
  // Row folders are only lower-cased here, the same way each search result is keyed below.
  for (int row = 0; row < list.RowCount(); ++row) listed.insert(ToLower(list.Folder(row)));

  for (std::wstring folder : SplitNonEmpty(SearchTerminals(), L'|')) {
    // "D:\MT4\" is listed as "D:\MT4", while "D:\" stays.
    if (EndsWith(folder, L"\\") && !EndsWith(folder, L":\\")) folder = ListFolderText(folder);
    std::wstring key = ToLower(folder);
    // Folders ending in "experts" or "mql4" are skipped, and a false insert skips a folder already
    // listed or found twice.
    if (EndsWith(key, L"experts") || EndsWith(key, L"mql4") || !listed.insert(key).second) continue;
    TerminalRecord record;
    record.m_InstallDir = folder;
    list.AddRow(record);
  }
  // Old rows get their accounts refreshed too, all from one snapshot, before the save.
  FillAccounts(list, CRunningAccounts());
  SaveTerminalList(list);
  list.SetBusy(false);
}

void PruneMissingRows(CTerminalTable& list) {
  for (int row = list.RowCount() - 1; row >= 0; --row)
    if (!g_file.IsFolderExist(list.Folder(row))) list.DeleteRow(row);
}

int FindTerminalRow(const CTerminalTable& list, const std::wstring& folder) {
  for (int row = 0; row < list.RowCount(); ++row)
    if (SameFolder(list.Folder(row), folder)) return row;
  return -1;
}

int AddTerminalRow(CTerminalTable& list, const std::wstring& folder) {
  TerminalRecord record;
  record.m_InstallDir = ListFolderText(folder);
  record.m_Account = AccountOfTerminal(record.m_InstallDir);
  return list.AddRow(record);
}

FileFault SaveTerminalList(CTerminalTable& list) {
  CStepTime clock(kStepListSave);
  // Outside main mode with extras, account and name stay empty in these records.
  bool withExtras = AppInfo.m_bMainMode && AppInfo.m_bMainExtras;
  std::vector<StoredTerminal> ours;
  for (int row = 0; row < list.RowCount(); ++row) {
    StoredTerminal r;
    r.folder = list.Folder(row);
    r.checked = list.IsChecked(row);
    r.role = RoleCode(list.State(row).m_Role, list.State(row).m_RoleText);
    if (withExtras) r.account = list.Account(row), r.name = list.State(row).m_Name;
    ours.push_back(r);
  }
  // Records of missing drives join the rows so the merge keeps them.
  for (const auto& record : list.AbsentRecords())
    for (const auto& r : ParseTerminalList(record)) ours.push_back(r);

  FileFault fault;
  {
    // Read, merged and written while no other program of ours saves.
    CJobLockHold hold(CJobLock::kList, 5000);
    // Base is the stored list as this list last saw it; theirs is what the file holds now.
    // Reading, merging and writing all happen within one hold of the list lock.
    std::vector<StoredTerminal> merged =
        MergeStoredLists(ours, ParseTerminalList(Concat(list.StoredBase())), ParseTerminalList(g_config.Read(L"PATH")));
    ApplyMerged(list, merged, withExtras);
    // Providers first, then receivers, then "EA" rows, then the rest.
    std::wstring value;
    // What is written becomes the new base, so the next save counts only changes made after this
    // one.
    list.StoredBase().clear();
    // Four passes by kind keep the merged order within each kind.
    for (int which = 0; which < 4; ++which)
      for (const auto& r : merged) {
        if (StoredKind(r.role) != which) continue;
        value += RecordText(r);
        list.StoredBase().push_back(RecordText(r));
      }
    if (!g_config.Write(L"PATH", value)) fault.Record(g_config.Path());
  }
  std::wstring widths;
  // {120, 80} becomes "120,80".
  for (int width : list.ColumnWidths()) widths += (widths.empty() ? L"" : L",") + Format(L"%d", width);
  if (!g_config.Write(L"COLW", widths)) fault.Record(g_config.Path());
  if (!g_config.Write(L"COLU", list.UserSizedColumns())) fault.Record(g_config.Path());
  list.RebuildKeyIndex();
  return fault;
}

std::vector<StoredTerminal> MergeStoredLists(const std::vector<StoredTerminal>& ours,
                                             const std::vector<StoredTerminal>& base,
                                             const std::vector<StoredTerminal>& theirs) {
  std::unordered_map<std::wstring, const StoredTerminal*> baseByKey, theirsByKey;
  for (const auto& r : base) baseByKey.emplace(CRunningAccounts::Key(r.folder), &r);
  for (const auto& r : theirs) theirsByKey.emplace(CRunningAccounts::Key(r.folder), &r);
  std::vector<StoredTerminal> merged;
  std::unordered_set<std::wstring> seen;
  // Ours come first in their own order; a repeated folder key among them is skipped.
  for (const auto& o : ours) {
    std::wstring key = CRunningAccounts::Key(o.folder);
    if (!seen.insert(key).second) continue;
    auto b = baseByKey.find(key);
    auto t = theirsByKey.find(key);
    if (t == theirsByKey.end()) {
      // Gone from the stored list while this list left the row alone: removed elsewhere.
      if (b != baseByKey.end() && SameRecord(o, *b->second)) continue;
      // New on this side, or changed here after the other side removed it: kept.
      merged.push_back(o);
    } else if (b == baseByKey.end()) {
      // Added on both sides since the base: this side's record wins whole.
      merged.push_back(o);
    } else {
      // Each field from whichever side changed it; this list's change wins a tie.
      const StoredTerminal &was = *b->second, &their = *t->second;
      // Folder and memo always come from this side. Example: base unticked, ours unticked, theirs
      // ticked gives ticked; ours ticked, theirs unticked gives ticked.
      StoredTerminal m = o;
      if (o.checked == was.checked) m.checked = their.checked;
      if (o.role == was.role) m.role = their.role;
      if (o.account == was.account) m.account = their.account;
      if (o.name == was.name) m.name = their.name;
      merged.push_back(m);
    }
  }
  // A record in base and theirs but missing from ours was removed here and stays out, even if
  // theirs changed it.
  for (const auto& t : theirs) {
    std::wstring key = CRunningAccounts::Key(t.folder);
    // Added elsewhere since this list read the stored one.
    if (!baseByKey.count(key) && seen.insert(key).second) merged.push_back(t);
  }
  return merged;
}

std::vector<StoredTerminal> ParseTerminalList(const std::wstring& value) {
  std::vector<StoredTerminal> records;
  for (const auto& text : SplitNonEmpty(value, L'|')) {
    std::vector<std::wstring> fields = Split(text, L'*');
    StoredTerminal r;
    if (fields.size() >= 3) {
      // check*role*folder*account*name*memo; fields missing at the end read as empty.
      fields.resize(std::max<size_t>(fields.size(), 6));
      r.checked = fields[0] == L"1";
      r.role = fields[1];
      r.folder = fields[2];
      r.account = fields[3];
      r.name = fields[4];
      r.memo = fields[5];
    } else {
      // The older form: check digit, role digit and folder in one field, then the account.
      const std::wstring& packed = fields[0];
      // "11C:\MT4" gives ticked, role "1", folder "C:\MT4"; fewer than three characters cannot
      // hold a folder.
      if (packed.size() < 3) continue;
      r.checked = packed[0] == L'1';
      r.role = packed.substr(1, 1);
      r.folder = packed.substr(2);
      if (fields.size() > 1) r.account = fields[1];
    }
    // A folder of blanks trims to empty and drops the record.
    r.folder = Trim(r.folder);
    if (!r.folder.empty()) records.push_back(r);
  }
  return records;
}

bool LoadTerminalList(CTerminalTable& list) {
  // Cleared even when nothing is stored.
  list.AbsentRecords().clear();
  list.StoredBase().clear();
  std::wstring stored = g_config.Read(L"PATH");
  if (stored.empty()) return false;
  CDataFolderScope scope;
  list.SetRedraw(false);
  list.DeleteAllRows();
  CRunningAccounts running;
  std::unordered_set<std::wstring> seen;
  for (const auto& r : ParseTerminalList(stored)) {
    // Every record enters the base before the filters, so one dropped below sits in base and file
    // but not in the rows, and the next save removes it.
    list.StoredBase().push_back(RecordText(r));
    if (IsProgramFolder(r.folder)) continue;  // the program's own set, never a terminal
    // Another release's role folder, taken for a terminal by an earlier version.
    if (IsSetRoleFolderName(g_file.GetFileName(TrimRightChars(r.folder, L"\\"))) && IsInSetFolder(r.folder) &&
        !IsTerminalFolder(r.folder)) {
      g_log.Write(SafeText(L"not a terminal, dropped from the list (installation set): " + r.folder));
      continue;
    }
    // Kept as stored, though not shown, until its drive is back.
    if (IsOnMissingDrive(r.folder)) {
      list.AbsentRecords().push_back(RecordText(r));
      continue;
    }
    // A folder gone from a present drive, or a second record for a listed folder, is skipped; the
    // drive check above must come first, as such folders would fail this test.
    if (!g_file.IsFolderExist(r.folder) || !seen.insert(CRunningAccounts::Key(r.folder)).second) continue;
    TerminalRecord record = RecordOf(r);
    // A stored account is kept; only an empty one is looked up.
    if (record.m_Account.empty()) record.m_Account = running.AccountOf(record.m_InstallDir);
    int row = list.AddRow(record);
    list.SetMemo(row, kMemoDetail, r.memo);
  }
  // Running terminals that no stored record named are appended with their snapshot account.
  for (const auto& folder : running.Folders()) {
    if (!seen.insert(CRunningAccounts::Key(folder)).second) continue;
    TerminalRecord record;
    record.m_InstallDir = folder;
    running.Find(folder, record.m_Account);
    list.AddRow(record);
  }
  // The window fits the columns once it lays itself out.
  list.SetRedraw(true);
  return true;
}
