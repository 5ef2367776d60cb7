#include "util/UndoScope.h"

#include <windows.h>

#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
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

// The lines of a journal still standing: an inner scope's rollback ("U n") struck
// out the lines from n on. `committed` when the change had completed.
std::vector<JournalLine> ReadJournal(const std::string& bytes, bool& committed) {
  std::vector<JournalLine> lines;
  committed = false;
  size_t index = 0;
  for (const auto& text : SplitNonEmpty(FromUtf8(bytes), L'\n')) {
    std::vector<std::wstring> fields = Split(text, L'\t');
    if (fields.size() < 3) continue;  // a line cut short by the end of the program
    if (fields[0] == L"OK") committed = true;
    if (fields[0] == L"U") {
      size_t keep = static_cast<size_t>(_wtoi64(fields[1].c_str()));
      while (!lines.empty() && lines.back().index >= keep) lines.pop_back();
    }
    lines.push_back({fields[0], fields[1], fields[2], index++});
  }
  return lines;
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
  CUndoScope* root = Root();
  if (g_journalFolder.empty()) return false;
  if (root->m_Journal == INVALID_HANDLE_VALUE) {
    CreateDirectoryW(ApiPath(g_journalFolder).c_str(), nullptr);
    root->m_JournalPath = g_journalFolder + Format(L"%lu-%llu-%ld.undo", GetCurrentProcessId(), GetTickCount64(),
                                                   InterlockedIncrement(&g_journalSerial));
    // Open for as long as the change runs: recovery leaves a journal it cannot open alone.
    root->m_Journal = CreateFileW(ApiPath(root->m_JournalPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return root->m_Journal != INVALID_HANDLE_VALUE;
}

size_t CUndoScope::Note(const wchar_t* kind, const std::wstring& path, const std::wstring& other) {
  CUndoScope* root = Root();
  if (OpenJournal()) {
    std::string line = ToBytes(std::wstring(kind) + L"\t" + path + L"\t" + other + L"\n", CP_UTF8);
    DWORD written = 0;
    WriteFile(root->m_Journal, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  return root->m_JournalLines++;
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
  // The old bytes go beside the journal whole before their line is noted, and the
  // line before the file is replaced: a blob without its line is never put back.
  CUndoScope* root = Root();
  if (OpenJournal()) {
    CScopedFile blob(CreateFileW(ApiPath(BlobPath(root->m_JournalPath, root->m_JournalLines)).c_str(), GENERIC_WRITE,
                                 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (blob.IsValid()) WriteFile(blob.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  Note(L"B", path);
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

int CUndoScope::RecoverInterrupted() {
  if (g_journalFolder.empty()) return 0;
  StringList journals;
  g_file.ListFiles(g_journalFolder, journals, false, L"*.undo");
  int recovered = 0;
  for (const auto& journal : journals) {
    std::string bytes;
    {
      // A journal whose program still runs is held open by it.
      CScopedFile file(CreateFileW(ApiPath(journal).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file.IsValid()) continue;
      LARGE_INTEGER size = {};
      if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > static_cast<LONGLONG>(kMaxJournalBytes)) continue;
      bytes.resize(static_cast<size_t>(size.QuadPart));
      DWORD got = 0;
      if (!bytes.empty() && !ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr)) continue;
      bytes.resize(got);
    }
    bool committed = false;
    std::vector<JournalLine> lines = ReadJournal(bytes, committed);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) Recover(*it, journal, committed);
    DeleteJournalFiles(journal);
    ++recovered;
  }
  return recovered;
}
