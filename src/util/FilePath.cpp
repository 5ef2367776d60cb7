// Path texts of CFileCtrl.
#include "util/FileCtrl.h"
#include "util/Text.h"

// Shared instance; IsOnMissingDrive normalizes and probes through it.
CFileCtrl g_file;

// Only long absolute paths get the extended-length prefix, with slashes turned into backslashes: a
// 300-character "C:/a/b..." comes back as "\\?\C:\a\b...", and a UNC path swaps its leading pair
// for "\\?\UNC\". A long relative path comes back unchanged.
std::wstring ApiPath(const std::wstring& path) {
  // Below this length the plain form works everywhere (CreateDirectory needs 12 spare characters).
  if (path.size() < MAX_PATH - 12 || StartsWith(path, L"\\\\?\\")) return path;
  std::wstring p = ReplaceAll(path, L"/", L"\\");
  if (p.size() >= 3 && p[1] == L':' && p[2] == L'\\') return L"\\\\?\\" + p;
  if (StartsWith(p, L"\\\\")) return L"\\\\?\\UNC\\" + p.substr(2);
  return path;
}

// Looks only at the last component and ignores case, extension and trailing blanks and colons, so
// "c:\x\Nul.txt" and "COM1 :" both count.
bool IsDeviceName(const std::wstring& path) {
  size_t sep = path.find_last_of(L"\\/");
  std::wstring name = sep == std::wstring::npos ? path : path.substr(sep + 1);
  // The system ignores the extension, trailing blanks and a colon.
  name = TrimRightChars(name.substr(0, name.find(L'.')), L" :");
  name = ToUpperText(name);
  if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" || name == L"CONOUT$")
    return true;
  // COM and LPT need exactly one trailing digit, either ASCII or one of the three superscripts.
  if (name.size() != 4 || (name.compare(0, 3, L"COM") != 0 && name.compare(0, 3, L"LPT") != 0)) return false;
  wchar_t digit = name[3];
  return (digit >= L'0' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
}

// Returns empty unless the path is absolute on an ASCII drive letter, or is UNC with a server and
// a share, and no component is empty, a dot, colon-bearing or a device, or holds a wildcard or
// control character. "C:/a/b/" gives "C:\a\b"; "C:\a\..\b" gives empty.
std::wstring StrictFullPath(const std::wstring& path) {
  std::wstring p = ReplaceAll(path, L"/", L"\\");
  size_t start;
  if (p.size() >= 3 && iswalpha(p[0]) && p[0] < 0x80 && p[1] == L':' && p[2] == L'\\') {
    start = 3;
  } else if (StartsWith(p, L"\\\\") && p.size() > 2 && p[2] != L'?' && p[2] != L'.') {
    start = 2;
  } else {
    return std::wstring();
  }
  p = TrimRightChars(p, L"\\");
  // "C:\" trims to "C:" and is returned as that.
  if (p.size() < start) return p;  // a drive root
  std::vector<std::wstring> parts = Split(p.substr(start), L'\\');
  if (start == 2 && parts.size() < 2) return std::wstring();  // a UNC path names a server and a share
  for (const auto& part : parts) {
    if (part.empty() || part == L"." || part == L".." || part.find(L':') != std::wstring::npos || IsDeviceName(part))
      return std::wstring();
    // The system drops trailing dots and blanks: "..." and ".. " lead where ".." does.
    if (TrimRightChars(part, L". ").empty()) return std::wstring();
    for (wchar_t c : part)
      if (c < 0x20 || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|') return std::wstring();
  }
  return p;
}

// The match ignores case and counts only at a separator: "C:\ab" is not within "C:\a", but
// "C:\A\b" and "C:\a" itself are.
bool IsPathWithin(const std::wstring& path, const std::wstring& folder) {
  if (path.empty() || folder.empty()) return false;
  std::wstring p = ToLower(path), f = ToLower(TrimRightChars(folder, L"\\"));
  return p == f || StartsWith(p, f + L"\\");
}

std::wstring WithSlash(const std::wstring& folder) {
  if (folder.empty()) return folder;
  return TrimRightChars(folder, L"\\") + L"\\";
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  return WithSlash(folder) + TrimLeftChars(name, L"\\");
}

// Trailing separators are removed first, so "C:\dir\" gives "dir"; without the extension,
// "a.tar.gz" gives "a.tar".
std::wstring CFileCtrl::GetFileName(const std::wstring& path, bool withExt) const {
  std::wstring p = TrimRightChars(TrimRightChars(path, L"/"), L"\\");
  size_t cut = p.rfind(L'\\');
  if (cut == std::wstring::npos) cut = p.rfind(L'/');
  std::wstring name = cut == std::wstring::npos ? p : p.substr(cut + 1);
  if (!withExt) {
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
  }
  return name;
}

std::wstring CFileCtrl::GetFileExt(const std::wstring& path, bool withDot) const {
  // Only the last component: a dot in a folder name is no extension.
  size_t sep = path.find_last_of(L"\\/");
  std::wstring name = sep == std::wstring::npos ? path : path.substr(sep + 1);
  size_t dot = name.rfind(L'.');
  // A leading dot (".profile") or a trailing one means there is no extension; the result is
  // lowercased.
  if (dot == std::wstring::npos || dot == 0 || dot + 1 == name.size()) return std::wstring();
  std::wstring ext = ToLower(name.substr(dot + 1));
  return withDot ? L"." + ext : ext;
}

// The result keeps its trailing separator, so "C:\a\b\" gives "C:\a\"; a bare name gives empty.
std::wstring CFileCtrl::GetParentFolder(const std::wstring& path) const {
  std::wstring p = path;
  if (!p.empty() && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  size_t cut = p.rfind(L'\\');
  if (cut == std::wstring::npos) cut = p.rfind(L'/');
  return cut == std::wstring::npos ? std::wstring() : p.substr(0, cut + 1);
}

// A leading "\\" or "//" pair is kept as given. The rest is trimmed and its slashes become
// backslashes, so "\\srv\\\share//x" gives "\\srv\share\x".
std::wstring CFileCtrl::NormalizePath(const std::wstring& path) const {
  std::wstring text = path, prefix;
  if (StartsWith(text, L"\\\\")) {
    prefix = L"\\\\";
    text.erase(0, 2);
  } else if (StartsWith(text, L"//")) {
    prefix = L"//";
    text.erase(0, 2);
  }
  text = ReplaceAll(Trim(text), L"/", L"\\");
  // One pass: a run of separators becomes one, except the pair after a "|" (the
  // joint of two paths in a stored record), and none right after a UNC prefix.
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != L'\\') {
      out += text[i++];
      continue;
    }
    size_t run = 0;
    while (i + run < text.size() && text[i + run] == L'\\') ++run;
    if (!out.empty() && out.back() == L'|' && run >= 2) out += L"\\\\";
    else if (!(out.empty() && !prefix.empty())) out += L'\\';
    i += run;
  }
  return prefix + out;
}

// True when the drive root ("X:\") or the share root ("\\srv\share\") does not exist. A relative
// path has no root and gives false.
bool IsOnMissingDrive(const std::wstring& path) {
  std::wstring p = g_file.NormalizePath(Trim(path));
  std::wstring root;
  if (p.size() >= 2 && p[1] == L':') {
    root = p.substr(0, 2) + L"\\";
  } else if (StartsWith(p, L"\\\\")) {
    size_t share = p.find(L'\\', 2);
    // With no share part, end stays npos and "\\srv\" becomes the root.
    size_t end = share == std::wstring::npos ? share : p.find(L'\\', share + 1);
    root = WithSlash(p.substr(0, end));
  }
  return !root.empty() && g_file.GetPathType(root) == kPathNone;
}
