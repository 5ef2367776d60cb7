// Listing files and folders by masks, and the fixed drives.
#include <windows.h>
#include <shlwapi.h>

#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

struct ListOutputs {
  StringList* files;
  StringList* folders;
};

bool MatchesEverything(const std::wstring& mask) { return mask == L"*" || mask == L"*.*"; }

// The masks, repeats dropped; just "*" when one of them matches every name anyway.
std::vector<std::wstring> SplitMasks(const std::wstring& mask) {
  std::wstring text = mask.empty() ? L"*" : mask;
  text = ReplaceAll(ReplaceAll(text, L",", L";"), L"\uFF0C", L";");
  std::vector<std::wstring> masks;
  for (const auto& one : SplitNonEmpty(text, L';')) {
    if (MatchesEverything(one)) return {L"*"};
    bool seen = false;
    for (const auto& kept : masks) seen = seen || EqualsNoCase(kept, one);
    if (!seen) masks.push_back(one);
  }
  return masks;
}

// The name matches one of the masks, by the system's wildcard rules (any case).
bool MatchesAny(const wchar_t* name, const std::vector<std::wstring>& masks) {
  for (const auto& mask : masks)
    if (MatchesEverything(mask) || PathMatchSpecW(name, mask.c_str())) return true;
  return false;
}

// One pass over the folder: the masks are matched in memory, so each entry is
// seen once however many masks there are, and the sub-folders come with it.
void ListFolderPass(const std::wstring& folder, const std::vector<std::wstring>& masks, bool recursive,
                    const ListOutputs& out) {
  StringList subFolders;
  WIN32_FIND_DATAW data;
  {
    CScopedFind find(FindFirstFileW(ApiPath(folder + L"\\*").c_str(), &data));
    if (!find.IsValid()) return;
    do {
      if (IsDots(data.cFileName)) continue;
      bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // Linked folders are not entered: a link to an ancestor would never end.
      if (recursive && isFolder && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        subFolders.push_back(folder + L"\\" + data.cFileName);
      StringList* target = isFolder ? out.folders : out.files;
      if (target && MatchesAny(data.cFileName, masks)) target->push_back(folder + L"\\" + data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
  }
  for (const auto& sub : subFolders) ListFolderPass(sub, masks, recursive, out);
}

void ListEntries(const CFileCtrl& files, const std::wstring& folderText, bool recursive, std::wstring mask,
                 const ListOutputs& out) {
  std::wstring folder = TrimRightChars(folderText, L"\\");
  bool wildcard = (folder.find(L'*') != std::wstring::npos && folder.find(L'*') > 0) ||
                  (folder.find(L'?') != std::wstring::npos && folder.find(L'?') > 0);
  if (wildcard) {
    if (mask.empty()) mask = files.GetFileName(folder, true);
    folder = TrimRightChars(files.GetParentFolder(folder), L"\\");
  }
  if (folder.empty() || files.GetPathType(folder) == kPathNone) return;
  ListFolderPass(folder, SplitMasks(mask), recursive, out);
}

}  // namespace

void CFileCtrl::ListFiles(const std::wstring& folder, StringList& list, bool recursive,
                          const std::wstring& mask) const {
  list.clear();
  ListEntries(*this, folder, recursive, mask, {&list, nullptr});
}

void CFileCtrl::ListFolders(const std::wstring& folder, StringList& list, bool recursive) const {
  list.clear();
  ListEntries(*this, folder, recursive, L"", {nullptr, &list});
}

std::wstring CFileCtrl::GetFixedDrives() const {
  wchar_t buffer[512] = L"";
  DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(ARRAYSIZE(buffer) - 1), buffer);
  if (n == 0 || n >= ARRAYSIZE(buffer)) return std::wstring();
  std::wstring drives;
  for (const wchar_t* root = buffer; *root; root += wcslen(root) + 1) {
    if (GetDriveTypeW(root) != DRIVE_FIXED) continue;
    if (!drives.empty()) drives += L'|';
    drives += root[0];
  }
  return drives;
}
