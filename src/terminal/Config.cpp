/*
 * Reads and edits INI text in the program itself. SplitLines gives line spans, FindKey locates a
 * key within the first section of that name, and GetIniValue or SetIniValue read or rewrite just
 * that line. CIniFile loads the file into a CTextDocument, refuses text that is not INI-shaped,
 * applies every value and saves once. CConfig points at the settings file, ties the job lock and
 * the journal folder to it and creates it on demand. When its file holds unreadable content, a
 * Write moves it aside and starts a fresh one.
 */
#include "terminal/Config.h"

#include <windows.h>

#include "app/AppInfo.h"
#include "util/Checksum.h"
#include "util/FileCtrl.h"
#include "util/System.h"
#include "util/JobLock.h"
#include "util/UndoScope.h"
#include "util/Text.h"
#include "util/TextDocument.h"

CConfig g_config;

// Empty AppInfo folders fall back to the system's local application data folder and a default
// brand. The key is the first 12 characters of the MD5 of the lower-cased path in UTF-8, so the
// same list named in another case shares one folder.
std::wstring JournalFolderOf(const std::wstring& listPath) {
  std::wstring local = AppInfo.m_LocalAppDataDir.empty() ? g_sys.GetLocalAppDataFolder() : AppInfo.m_LocalAppDataDir;
  std::wstring brand = AppInfo.m_BrandDir.empty() ? L"Tavrel" : AppInfo.m_BrandDir;
  std::wstring key = g_checksum.GetDataMD5(ToBytes(ToLower(listPath), CP_UTF8)).substr(0, 12);
  return WithSlash(local) + brand + L"\\" + AppInfo.m_ShortName + L"\\journal\\" + key + L"\\";
}

namespace {

// Settings files are small; a larger one is no settings file.
const size_t kMaxIniBytes = 64u << 20;

// A TextLine spans m_Start to m_End without its line break; m_Next is where the following line
// begins, equal to m_End only on a last line that has no break.
std::wstring LineText(const std::wstring& text, const TextLine& line) {
  return text.substr(line.m_Start, line.m_End - line.m_Start);
}

// The section a trimmed "[name]" line opens; false for other lines.
bool SectionOf(const std::wstring& trimmed, std::wstring& name) {
  // A '[' with no ']' still opens a section named by the rest of the line, so "[ Main" opens
  // "Main".
  if (trimmed.empty() || trimmed[0] != L'[') return false;
  size_t close = trimmed.find(L']');
  name = Trim(trimmed.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
  return true;
}

// Where `key` of `section` stands: the line of the key (npos when missing), the
// section's header and its last non-blank line (npos when the section is missing).
struct IniPlace {
  size_t m_Key = std::wstring::npos, m_Header = std::wstring::npos, m_Last = std::wstring::npos;
};

IniPlace FindKey(const std::wstring& text, const std::vector<TextLine>& lines, const std::wstring& section,
                 const std::wstring& key) {
  IniPlace place;
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::wstring t = Trim(LineText(text, lines[i])), name;
    if (SectionOf(t, name)) {
      if (inside) break;  // only the first section of that name counts
      inside = EqualsNoCase(name, section);
      // m_Last starts at the header, so a key added to an empty section goes right after the
      // header.
      if (inside) place.m_Header = place.m_Last = i;
      continue;
    }
    // Blank lines never move m_Last, so a key added later goes after the section's last content
    // and before the blank lines that separate it from the next section.
    if (!inside || t.empty()) continue;
    place.m_Last = i;
    // Lines starting with ';' are not keys but still count as the section's last line; a line
    // without '=' is compared whole as the key's name.
    if (t[0] != L';' && EqualsNoCase(Trim(t.substr(0, t.find(L'='))), key)) {
      place.m_Key = i;
      break;
    }
  }
  return place;
}

}  // namespace

bool IsIniText(const std::wstring& text) {
  if (text.find(L'\0') != std::wstring::npos) return false;
  for (const auto& line : SplitLines(text)) {
    std::wstring t = Trim(LineText(text, line));
    // Empty text passes, so a file that does not exist yet is treated as INI text.
    if (!t.empty() && t[0] != L'[' && t[0] != L';' && t[0] != L'#' && t.find(L'=') == std::wstring::npos) return false;
  }
  return true;
}

std::wstring SetIniValue(const std::wstring& text, const std::wstring& section, const std::wstring& key,
                         const std::wstring& value) {
  std::vector<TextLine> lines = SplitLines(text);
  IniPlace place = FindKey(text, lines, section, key);
  if (place.m_Key != std::wstring::npos) {
    const TextLine& line = lines[place.m_Key];
    std::wstring old = LineText(text, line);
    size_t equals = old.find(L'=');
    // A key line with no '=' gets one appended. Otherwise everything after '=' is replaced and the
    // key part is kept as written, so "Name = old" becomes "Name =new".
    std::wstring changed = equals == std::wstring::npos ? old + L"=" + value : old.substr(0, equals + 1) + value;
    return text.substr(0, line.m_Start) + changed + text.substr(line.m_End);
  }
  std::wstring entry = key + L"=" + value;
  if (place.m_Header != std::wstring::npos) {
    const TextLine& last = lines[place.m_Last];
    // A last line without a break is the end of the file: the entry goes after a new break.
    // Otherwise it goes at the start of the following line with its own break.
    if (last.m_Next == last.m_End) return text.substr(0, last.m_End) + L"\r\n" + entry + text.substr(last.m_End);
    return text.substr(0, last.m_Next) + entry + L"\r\n" + text.substr(last.m_Next);
  }
  // A missing section is appended, with a break added first only when the text does not already
  // end in one.
  bool open = !text.empty() && text.back() != L'\n' && text.back() != L'\r';
  return text + (open ? L"\r\n" : L"") + L"[" + section + L"]\r\n" + entry + L"\r\n";
}

std::wstring CIniFile::Read(const std::wstring& section, const std::wstring& key) const {
  if (m_Path.empty()) return std::wstring();
  return GetIniValue(g_file.ReadTextFile(m_Path, kCodePageAnsiOrUtf8, kMaxIniBytes), section, key);
}

std::wstring GetIniValue(const std::wstring& text, const std::wstring& section, const std::wstring& key) {
  std::vector<TextLine> lines = SplitLines(text);
  IniPlace place = FindKey(text, lines, section, key);
  if (place.m_Key == std::wstring::npos) return std::wstring();
  std::wstring line = LineText(text, lines[place.m_Key]);
  size_t equals = line.find(L'=');
  std::wstring value = equals == std::wstring::npos ? std::wstring() : Trim(line.substr(equals + 1));
  // Only matching quotes are stripped: "x" in double quotes gives x, while a double quote closed
  // by a single one is kept as written.
  if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return value;
}

bool CIniFile::Write(const std::wstring& section, const std::wstring& key, const std::wstring& value) const {
  return Write(section, Values{{key, value}});
}

bool CIniFile::Write(const std::wstring& section, const Values& values) const {
  if (m_Path.empty()) return false;
  CTextDocument doc;
  // A missing file counts as empty text and is created later; an existing one must load whole
  // within the 64 MiB cap (64 << 20 bytes).
  bool exists = g_file.GetPathType(m_Path) != kPathNone;
  if (exists && !doc.Load(m_Path, kMaxIniBytes, kCodePageAnsiOrUtf8)) return false;
  if (!IsIniText(doc.Text())) {
    // ERROR_BAD_FORMAT is the signal CConfig::Write checks before it moves the file aside.
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  std::wstring text = doc.Text();
  for (const auto& value : values)
    text = SetIniValue(text, section, value.first, ReplaceAll(ReplaceAll(value.second, L"\r", L""), L"\n", L""));
  if (!exists) return g_file.WriteTextFile(m_Path, text, true, L"");
  return doc.Save(text);
}

void CConfig::SetPath(const std::wstring& path) {
  m_Path = path;
  // Programs of ours that share the settings file share its lock.
  g_jobLock.SetPath(path.empty() ? std::wstring() : path + L".lock");
  // Changes to terminals are journalled for the next job to finish what a program
  // ended midway left: in the user's local application data, which no sync carries
  // to another machine (the list's folder, Documents, often is), one folder per list.
  CUndoScope::SetJournalFolder(path.empty() ? std::wstring() : JournalFolderOf(path));
  // Prepare runs here only for a chosen file; the default file beside the program is created by
  // Write when it is first needed.
  if (!m_Path.empty()) Prepare();
}

std::wstring CConfig::Path() const {
  return m_Path.empty() ? g_file.GetAppFolder() + AppInfo.m_ProductID + L".cfg" : m_Path;
}

// Creates the parent folder and an empty UTF-16 file only when nothing is at the path; an existing
// file of any content is left as it is.
void CConfig::Prepare() const {
  std::wstring path = Path();
  if (g_file.GetPathType(path) != kPathNone) return;
  g_file.CreateFolder(g_file.GetParentFolder(path));
  g_file.WriteTextFile(path, L"", true, L"unicode");
}

std::wstring CConfig::Read(const std::wstring& key) const {
  // Section and key are upper-cased, although matching ignores case, so the keys this class writes
  // appear in one form.
  return CIniFile(Path()).Read(ToUpperText(AppInfo.m_Section), ToUpperText(key));
}

bool CConfig::Write(const std::wstring& key, const std::wstring& value) const {
  Prepare();
  CIniFile ini(Path());
  if (ini.Write(ToUpperText(AppInfo.m_Section), ToUpperText(key), value)) return true;
  // Only the bad-format failure leads to recovery; a read or write error returns false with the
  // file untouched.
  if (GetLastError() != ERROR_BAD_FORMAT) return false;
  // The program's own file holds nothing it can read: keep it aside and start afresh.
  if (g_file.MoveFileTo(Path(), Path() + L".unreadable", true) != kCopyDone) return false;
  Prepare();
  return ini.Write(ToUpperText(AppInfo.m_Section), ToUpperText(key), value);
}
