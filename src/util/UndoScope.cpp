#include "util/UndoScope.h"

#include <windows.h>

#include <sddl.h>

#include "util/Checksum.h"
#include "util/DryRun.h"
#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/StepClock.h"
#include "util/Text.h"

namespace {
thread_local CUndoScope* t_active = nullptr;
std::wstring g_journalFolder;
LONG g_journalSerial = 0;

const wchar_t kTempSuffix[] = L".pelorin~";
const size_t kMaxJournalBytes = 64u << 20;

// Puts a file's old bytes back as a write puts new ones: beside it, then over it.
void PutBack(const std::wstring& path, const std::string& bytes) {
  std::wstring temp = g_file.WriteBeside(path, bytes);
  if (!temp.empty() && !MoveFileExW(ApiPath(temp).c_str(), ApiPath(path).c_str(), MOVEFILE_REPLACE_EXISTING))
    DeleteFileW(ApiPath(temp).c_str());
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(ApiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring FromUtf8(const std::string& bytes) {
  std::wstring text(bytes.size(), L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0],
                              static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

std::wstring BlobPath(const std::wstring& journal, size_t line) { return journal + Format(L".%zu", line); }

struct JournalLine {
  std::wstring kind, path, other;
  size_t index = 0;
};

struct Journal {
  std::wstring owner;                 // "machine\tuser"
  std::vector<std::wstring> folders;  // as written
  std::vector<JournalLine> lines;     // the steps still standing
  bool committed = false;             // the change had completed
  bool malformed = false;
};

bool IsStep(const std::wstring& kind) {
  return kind == L"T" || kind == L"A" || kind == L"B" || kind == L"R" || kind == L"C";
}

// The lines of a journal still standing: an inner scope's rollback ("U n") struck
// out the steps from n on. A last line without its end was cut short by the end
// of the program and never happened.
Journal ReadJournal(const std::string& bytes) {
  Journal journal;
  size_t end = bytes.rfind('\n');
  size_t index = 0;
  for (const auto& text : SplitNonEmpty(FromUtf8(bytes.substr(0, end == std::string::npos ? 0 : end + 1)), L'\n')) {
    std::vector<std::wstring> fields = Split(text, L'\t');
    if (fields.size() != 3) {
      journal.malformed = true;
      continue;
    }
    const std::wstring& kind = fields[0];
    size_t at = index++;
    if (kind == L"H") {
      if (at != 0) journal.malformed = true;
      journal.owner = fields[1] + L"\t" + fields[2];
    } else if (kind == L"F") {
      journal.folders.push_back(fields[1]);
    } else if (kind == L"OK") {
      journal.committed = true;
    } else if (kind == L"U") {
      size_t keep = static_cast<size_t>(_wtoi64(fields[1].c_str()));
      while (!journal.lines.empty() && journal.lines.back().index >= keep) journal.lines.pop_back();
    } else if (IsStep(kind)) {
      journal.lines.push_back({kind, fields[1], fields[2], at});
    } else {
      journal.malformed = true;
    }
  }
  return journal;
}

// The name a file was set aside under: its own, with the aside suffix, numbered or not.
bool IsAsideOf(const std::wstring& aside, const std::wstring& path) {
  if (aside == path + CUndoScope::kAsideSuffix) return true;
  std::wstring stem = path + L".pelorin-old";
  if (aside.size() <= stem.size() + 1 || aside.compare(0, stem.size(), stem) != 0 || aside.back() != L'~') return false;
  for (size_t i = stem.size(); i + 1 < aside.size(); ++i)
    if (aside[i] < L'0' || aside[i] > L'9') return false;
  return true;
}

std::wstring KeptBytesTag(const std::string& bytes) {
  return Format(L"%zu:", bytes.size()) + g_checksum.GetDataMD5(bytes);
}

// Checks every step of a journal against where it may lead; the fault, or false
// when it may be replayed. Paths are left in their strict form.
bool FindFault(Journal& journal, const std::wstring& file,
               const std::function<bool(const std::wstring&)>& isTerminalFolder, JournalFault& fault) {
  fault = kJournalMalformed;
  if (journal.malformed) return true;
  // A program ended as it began its journal (before its header was whole, or before
  // its first step) left nothing to put back.
  if (journal.lines.empty()) return false;
  if (journal.owner.empty()) return true;
  fault = kJournalOtherOwner;
  if (journal.owner != CUndoScope::Owner()) return true;
  fault = kJournalUnknownFolder;
  std::vector<std::wstring> folders;
  for (const auto& named : journal.folders) {
    std::wstring folder = StrictFullPath(named);
    if (folder.empty() || !isTerminalFolder(folder)) return true;
    folders.push_back(folder);
  }
  auto inside = [&](const std::wstring& path) {
    for (const auto& folder : folders)
      if (IsPathWithin(path, folder)) return true;
    return false;
  };
  // Each step's paths in the one form they are compared in, which is also the form
  // they are replayed in.
  auto strict = [&](std::wstring& path) {
    path = StrictFullPath(g_file.NormalizePath(path));
    return inside(path);
  };
  for (auto& line : journal.lines) {
    fault = kJournalPathOutside;
    if (line.kind == L"A" && !IsAsideOf(line.other, line.path)) return true;
    if (!strict(line.path)) return true;
    if ((line.kind == L"A" || line.kind == L"R") && !strict(line.other)) return true;
    if (line.kind == L"B" && !journal.committed) {
      fault = kJournalKeptFileChanged;
      std::string bytes;
      if (!g_file.ReadBinaryFile(BlobPath(file, line.index), bytes, CUndoScope::kKeptBytesMax) ||
          KeptBytesTag(bytes) != line.other)
        return true;
    }
  }
  return false;
}

// Undoes one journal line of a change that never completed, or clears up after
// one of a change that did.
void Recover(const JournalLine& line, const std::wstring& journal, bool committed) {
  std::wstring path = ApiPath(line.path), other = ApiPath(line.other);
  if (line.kind == L"T") {
    DeleteFileW(ApiPath(line.path + kTempSuffix).c_str());
  } else if (line.kind == L"A") {
    if (!Exists(line.other)) return;
    if (committed) DeleteFileW(other.c_str());
    else MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  } else if (line.kind == L"B") {
    std::string bytes;
    std::wstring blob = BlobPath(journal, line.index);
    if (!committed && g_file.ReadBinaryFile(blob, bytes, CUndoScope::kKeptBytesMax)) PutBack(line.path, bytes);
  } else if (line.kind == L"R") {
    if (!committed && Exists(line.other) && !Exists(line.path)) MoveFileExW(other.c_str(), path.c_str(), 0);
  } else if (line.kind == L"C") {
    // While the file written beside is still there, the move never happened and
    // whatever stands at the path is not ours.
    if (!committed && !Exists(line.path + kTempSuffix)) DeleteFileW(path.c_str());
  }
}

// The bytes of a journal whose program has ended (a running one holds it open);
// false for one still in use, unreadable or too large.
bool ReadEndedJournal(const std::wstring& journal, std::string& bytes) {
  CScopedFile file(CreateFileW(ApiPath(journal).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > static_cast<LONGLONG>(kMaxJournalBytes)) return false;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty() && !ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr)) return false;
  bytes.resize(got);
  return true;
}

void DeleteJournalFiles(const std::wstring& journal) {
  StringList blobs;
  g_file.ListFiles(g_file.GetParentFolder(journal), blobs, false, g_file.GetFileName(journal) + L".*");
  for (const auto& blob : blobs) DeleteFileW(ApiPath(blob).c_str());
  DeleteFileW(ApiPath(journal).c_str());
}

}  // namespace

CUndoScope::CUndoScope() : m_Outer(t_active) {
  t_active = this;
  if (m_Outer) m_JournalStart = Root()->m_JournalLines;
}

void CUndoScope::NoteFolders() {
  CUndoScope* root = Root();
  for (const auto& folder : CTerminalFilesScope::Folders()) {
    bool known = false;
    for (const auto& noted : root->m_Folders) known = known || EqualsNoCase(noted, folder);
    if (known) continue;
    root->m_Folders.push_back(folder);
    WriteLine(L"F", folder);
  }
}

std::wstring CUndoScope::Owner() {
  static const std::wstring owner = [] {
    wchar_t machine[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = ARRAYSIZE(machine);
    if (!GetComputerNameW(machine, &size)) machine[0] = 0;
    std::wstring user;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      CScopedHandle held(token);
      BYTE buffer[256];
      DWORD got = 0;
      wchar_t* sid = nullptr;
      if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &got) &&
          ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
        user = sid;
        LocalFree(sid);
      }
    }
    return std::wstring(machine) + L"\t" + user;
  }();
  return owner;
}

CUndoScope::~CUndoScope() { Rollback(); }

CUndoScope* CUndoScope::Active() { return t_active; }

CUndoScope* CUndoScope::Root() {
  CUndoScope* root = this;
  while (root->m_Outer) root = root->m_Outer;
  return root;
}

std::wstring CUndoScope::AsideName(const std::wstring& path) {
  std::wstring aside = path + kAsideSuffix;
  for (int n = 2; g_file.GetPathType(aside) != kPathNone && n < 1000; ++n) aside = path + Format(L".pelorin-old%d~", n);
  return aside;
}

void CUndoScope::SetJournalFolder(const std::wstring& folder) { g_journalFolder = folder.empty() ? folder : WithSlash(folder); }

bool CUndoScope::OpenJournal() {
  CStepTime clock(kStepJournal);
  CUndoScope* root = Root();
  if (g_journalFolder.empty()) return false;
  if (root->m_Journal == INVALID_HANDLE_VALUE) {
    g_file.CreateFolder(g_journalFolder);
    root->m_JournalPath = g_journalFolder + Format(L"%lu-%llu-%ld.undo", GetCurrentProcessId(), GetTickCount64(),
                                                   InterlockedIncrement(&g_journalSerial));
    // Open for as long as the change runs: recovery leaves a journal it cannot open alone.
    root->m_Journal = CreateFileW(ApiPath(root->m_JournalPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (root->m_Journal == INVALID_HANDLE_VALUE) return false;
    // Whose it is and where it may lead, before its first step.
    std::wstring owner = Owner();
    size_t tab = owner.find(L'\t');
    WriteLine(L"H", owner.substr(0, tab), owner.substr(tab + 1));
  }
  return true;
}

size_t CUndoScope::WriteLine(const wchar_t* kind, const std::wstring& path, const std::wstring& other) {
  CStepTime clock(kStepJournal);
  CUndoScope* root = Root();
  if (root->m_Journal != INVALID_HANDLE_VALUE) {
    std::string line = ToBytes(std::wstring(kind) + L"\t" + path + L"\t" + other + L"\n", CP_UTF8);
    DWORD written = 0;
    WriteFile(root->m_Journal, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  return root->m_JournalLines++;
}

size_t CUndoScope::Note(const wchar_t* kind, const std::wstring& path, const std::wstring& other) {
  // Where the step may lead is said before the step.
  if (OpenJournal()) NoteFolders();
  return WriteLine(kind, path, other);
}

void CUndoScope::DropJournal() {
  if (m_Journal == INVALID_HANDLE_VALUE) return;
  CloseHandle(m_Journal);
  m_Journal = INVALID_HANDLE_VALUE;
  DeleteJournalFiles(m_JournalPath);
}

void CUndoScope::AboutToWriteBeside(const std::wstring& path) { Note(L"T", path); }
void CUndoScope::AboutToSetAside(const std::wstring& path, const std::wstring& aside) { Note(L"A", path, aside); }
void CUndoScope::AboutToRename(const std::wstring& from, const std::wstring& to) { Note(L"R", from, to); }

size_t CUndoScope::AboutToCreate(const std::wstring& path) { return Note(L"C", path); }
void CUndoScope::NotCreated(size_t mark) { Note(L"U", Format(L"%zu", mark)); }

void CUndoScope::Created(const std::wstring& path) { m_Steps.push_back({kCreated, path, L""}); }
void CUndoScope::Kept(const std::wstring& path, const std::wstring& aside) { m_Steps.push_back({kKept, path, aside}); }
void CUndoScope::KeptBytes(const std::wstring& path, const std::string& bytes) {
  CStepTime clock(kStepJournal);
  // The old bytes go beside the journal whole before their line is noted, and the
  // line before the file is replaced: a blob without its line is never put back.
  CUndoScope* root = Root();
  if (OpenJournal()) {
    NoteFolders();  // before the blob takes the number of its line
    CScopedFile blob(CreateFileW(ApiPath(BlobPath(root->m_JournalPath, root->m_JournalLines)).c_str(), GENERIC_WRITE,
                                 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (blob.IsValid()) WriteFile(blob.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  Note(L"B", path, KeptBytesTag(bytes));
  m_Steps.push_back({kKeptBytes, path, L"", bytes});
}
void CUndoScope::Renamed(const std::wstring& from, const std::wstring& to) { m_Steps.push_back({kRenamed, from, to}); }

void CUndoScope::Close() {
  m_bOpen = false;
  if (t_active == this) t_active = m_Outer;
}

void CUndoScope::Commit() {
  if (!m_bOpen) return;
  Close();
  if (m_Outer) {
    m_Outer->m_Steps.insert(m_Outer->m_Steps.end(), m_Steps.begin(), m_Steps.end());
  } else {
    // Noted as done before the kept files go: a program ended now is finished, not undone.
    if (m_Journal != INVALID_HANDLE_VALUE) Note(L"OK", L"-");
    for (const auto& step : m_Steps)
      if (step.m_Kind == kKept) DeleteFileW(ApiPath(step.m_Other).c_str());
    DropJournal();
  }
  m_Steps.clear();
}

void CUndoScope::Rollback() {
  if (!m_bOpen) return;
  Close();
  for (auto it = m_Steps.rbegin(); it != m_Steps.rend(); ++it) {
    std::wstring path = ApiPath(it->m_Path), other = ApiPath(it->m_Other);
    switch (it->m_Kind) {
      case kCreated: DeleteFileW(path.c_str()); break;
      case kKept: MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING); break;
      case kKeptBytes: PutBack(it->m_Path, it->m_Bytes); break;
      case kRenamed: MoveFileExW(other.c_str(), path.c_str(), 0); break;
    }
  }
  m_Steps.clear();
  // Put back: an inner scope's lines no longer count, an outermost's journal goes.
  if (m_Outer) {
    if (Root()->m_Journal != INVALID_HANDLE_VALUE) Note(L"U", Format(L"%zu", m_JournalStart));
  } else {
    DropJournal();
  }
}

JournalRecovery CUndoScope::RecoverInterrupted(const std::function<bool(const std::wstring&)>& isTerminalFolder) {
  JournalRecovery recovery;
  // A dry run writes nothing: it says what would be finished (PendingJournals).
  if (g_journalFolder.empty() || CDryRun::Active()) return recovery;
  StringList journals;
  g_file.ListFiles(g_journalFolder, journals, false, L"*.undo");
  for (const auto& file : journals) {
    std::string bytes;
    if (!ReadEndedJournal(file, bytes)) continue;
    Journal journal = ReadJournal(bytes);
    JournalFault fault;
    if (FindFault(journal, file, isTerminalFolder, fault)) {
      // Kept for whoever wants to look, under a name no job reads again.
      JournalRefusal refusal;
      refusal.m_Journal = file + L".refused";
      refusal.m_Fault = fault;
      for (const auto& folder : journal.folders) refusal.m_Folders.push_back(StrictFullPath(folder));
      if (!MoveFileExW(ApiPath(file).c_str(), ApiPath(refusal.m_Journal).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        refusal.m_Journal = file;
        DeleteFileW(ApiPath(file).c_str());
      }
      recovery.m_Refused.push_back(refusal);
      continue;
    }
    for (auto it = journal.lines.rbegin(); it != journal.lines.rend(); ++it) Recover(*it, file, journal.committed);
    DeleteJournalFiles(file);
    ++recovery.m_Finished;
  }
  return recovery;
}

std::vector<std::vector<std::wstring>> CUndoScope::PendingJournals() {
  std::vector<std::vector<std::wstring>> pending;
  if (g_journalFolder.empty()) return pending;
  StringList journals;
  g_file.ListFiles(g_journalFolder, journals, false, L"*.undo");
  for (const auto& file : journals) {
    std::string bytes;
    if (!ReadEndedJournal(file, bytes)) continue;
    std::vector<std::wstring> folders;
    for (const auto& folder : ReadJournal(bytes).folders)
      if (!StrictFullPath(folder).empty()) folders.push_back(StrictFullPath(folder));
    pending.push_back(folders);
  }
  return pending;
}
