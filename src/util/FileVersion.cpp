// Version resources, version comparison and file time texts.
#include <algorithm>
#include <vector>

#include "util/FileCtrl.h"
#include "util/ScopedWin.h"
#include "util/Text.h"

namespace {

// One node of a version resource: a 16-bit length, value length and type, a key,
// a value and child nodes, each aligned to 4 bytes from the block's start. Read
// here with every length checked against the block, never trusting the resource.
struct VersionNode {
  size_t m_End = 0, m_Value = 0, m_ValueBytes = 0, m_Children = 0;
  std::wstring m_Key;
};

size_t Align4(size_t at) { return (at + 3) & ~static_cast<size_t>(3); }

WORD Word(const BYTE* data, size_t at) { return static_cast<WORD>(data[at] | (data[at + 1] << 8)); }

bool ReadNode(const BYTE* data, size_t at, size_t limit, VersionNode& node) {
  if (at + 6 > limit) return false;
  size_t length = Word(data, at), valueLength = Word(data, at + 2);
  bool text = Word(data, at + 4) == 1;
  if (length < 6 || at + length > limit) return false;
  node.m_End = at + length;
  node.m_Key.clear();
  size_t p = at + 6;
  for (; p + 1 < node.m_End && Word(data, p) != 0; p += 2) node.m_Key += static_cast<wchar_t>(Word(data, p));
  if (p + 1 >= node.m_End) return false;  // no end to the key
  node.m_Value = std::min(Align4(p + 2), node.m_End);
  node.m_ValueBytes = std::min(text ? valueLength * 2 : valueLength, node.m_End - node.m_Value);
  node.m_Children = std::min(Align4(node.m_Value + node.m_ValueBytes), node.m_End);
  return true;
}

// The child of `parent` with the key (any case); false when there is none.
bool FindChild(const BYTE* data, const VersionNode& parent, const std::wstring& key, VersionNode& child) {
  for (size_t at = parent.m_Children; ReadNode(data, at, parent.m_End, child); at = Align4(child.m_End))
    if (EqualsNoCase(child.m_Key, key)) return true;
  return false;
}

// Reads `size` bytes at `offset` of the file; false when the file is shorter.
// A read at an offset. Moving the file pointer and reading costs a few
// microseconds under Wine; a read with an OVERLAPPED offset costs ten times more.
bool ReadAt(HANDLE file, DWORD offset, void* buffer, DWORD size) {
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD got = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, buffer, size, &got, nullptr) && got == size;
}

// The version resource of a program file, found by walking its headers and resource
// directory with a few small reads (the system's way maps the whole file, twice).
// False for anything unexpected: the caller then asks the system.
bool ReadVersionBlock(const std::wstring& path, std::vector<BYTE>& block) {
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  IMAGE_DOS_HEADER dos;
  if (!file.IsValid() || !ReadAt(file.Get(), 0, &dos, sizeof(dos)) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
      dos.e_lfanew <= 0 || dos.e_lfanew > (1 << 20))
    return false;
  DWORD ntAt = static_cast<DWORD>(dos.e_lfanew);
  IMAGE_NT_HEADERS64 nt;  // the larger form; a 32-bit file's differs only in its optional header
  if (!ReadAt(file.Get(), ntAt, &nt, sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER) + sizeof(WORD)) ||
      nt.Signature != IMAGE_NT_SIGNATURE)
    return false;
  WORD magic = nt.OptionalHeader.Magic;
  DWORD resourceRva = 0;
  if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    if (!ReadAt(file.Get(), ntAt, &nt, sizeof(nt))) return false;
    if (nt.OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_RESOURCE) return false;
    resourceRva = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
  } else if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    IMAGE_NT_HEADERS32 nt32;
    if (!ReadAt(file.Get(), ntAt, &nt32, sizeof(nt32))) return false;
    if (nt32.OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_RESOURCE) return false;
    resourceRva = nt32.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
  } else {
    return false;
  }
  WORD sectionCount = nt.FileHeader.NumberOfSections;
  if (resourceRva == 0 || sectionCount == 0 || sectionCount > 96) return false;
  std::vector<IMAGE_SECTION_HEADER> sections(sectionCount);
  DWORD sectionsAt = ntAt + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER) + nt.FileHeader.SizeOfOptionalHeader;
  if (!ReadAt(file.Get(), sectionsAt, sections.data(), static_cast<DWORD>(sectionCount * sizeof(IMAGE_SECTION_HEADER))))
    return false;
  // A place in the loaded image, as an offset in the file.
  auto fileOffset = [&](DWORD rva, DWORD& offset) {
    for (const auto& section : sections) {
      DWORD span = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
      if (rva >= section.VirtualAddress && rva - section.VirtualAddress < span) {
        offset = rva - section.VirtualAddress + section.PointerToRawData;
        return true;
      }
    }
    return false;
  };
  DWORD root = 0;
  if (!fileOffset(resourceRva, root)) return false;
  // Type RT_VERSION, then the first name and the first language under it.
  DWORD directory = root;
  for (int level = 0; level < 3; ++level) {
    IMAGE_RESOURCE_DIRECTORY head;
    if (!ReadAt(file.Get(), directory, &head, sizeof(head))) return false;
    DWORD count = head.NumberOfNamedEntries + head.NumberOfIdEntries;
    if (count == 0 || count > 4096) return false;
    std::vector<IMAGE_RESOURCE_DIRECTORY_ENTRY> entries(count);
    if (!ReadAt(file.Get(), directory + sizeof(head), entries.data(),
                static_cast<DWORD>(count * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY))))
      return false;
    const IMAGE_RESOURCE_DIRECTORY_ENTRY* chosen = level > 0 ? &entries[0] : nullptr;
    for (const auto& entry : entries)
      if (level == 0 && !entry.NameIsString && entry.Id == 16) chosen = &entry;  // RT_VERSION
    if (!chosen) return false;
    bool isDirectory = chosen->DataIsDirectory != 0;
    if (isDirectory != (level < 2)) return false;
    directory = root + chosen->OffsetToDirectory;
  }
  IMAGE_RESOURCE_DATA_ENTRY leaf;
  DWORD dataAt = 0;
  if (!ReadAt(file.Get(), directory, &leaf, sizeof(leaf)) || leaf.Size == 0 || leaf.Size > (1u << 20) ||
      !fileOffset(leaf.OffsetToData, dataAt))
    return false;
  block.resize(leaf.Size);
  return ReadAt(file.Get(), dataAt, block.data(), leaf.Size);
}

}  // namespace

std::wstring VersionStringFromResource(const void* block, size_t size, const std::wstring& key) {
  const BYTE* data = static_cast<const BYTE*>(block);
  VersionNode root, vars, translation, strings;
  if (!data || !ReadNode(data, 0, size, root) || !FindChild(data, root, L"VarFileInfo", vars) ||
      !FindChild(data, vars, L"Translation", translation) || !FindChild(data, root, L"StringFileInfo", strings))
    return std::wstring();
  std::wstring found;
  for (size_t i = 0; i + 4 <= translation.m_ValueBytes && found.empty(); i += 4) {
    size_t pair = translation.m_Value + i;
    VersionNode table, value;
    if (!FindChild(data, strings, Format(L"%04x%04x", Word(data, pair), Word(data, pair + 2)), table) ||
        !FindChild(data, table, key, value))
      continue;
    std::wstring text;
    for (size_t at = value.m_Value; at + 1 < value.m_Value + value.m_ValueBytes && Word(data, at); at += 2)
      text += static_cast<wchar_t>(Word(data, at));
    text = Trim(ReplaceAll(text, L"?", L""));
    if (text == L"(null)") text.clear();
    found = text;
  }
  return found;
}

std::wstring VersionFromResource(const void* block, size_t size) {
  std::wstring version = VersionStringFromResource(block, size, L"FileVersion");
  version = ReplaceAll(ReplaceAll(version, L" ", L""), L",", L".");
  for (wchar_t stop : {L'(', L'_', L'#'}) {
    size_t pos = version.find(stop);
    if (pos != std::wstring::npos) version.resize(pos);
  }
  return version;
}

std::wstring CFileCtrl::GetProductName(const std::wstring& path) const {
  std::vector<BYTE> block;
  if (!IsFileExist(path) || !ReadVersionBlock(path, block)) return std::wstring();
  return VersionStringFromResource(block.data(), block.size(), L"ProductName");
}

std::wstring CFileCtrl::GetFileVersion(const std::wstring& path) const {
  if (!IsFileExist(path)) return std::wstring();
  std::vector<BYTE> own;
  if (ReadVersionBlock(path, own)) {
    std::wstring version = VersionFromResource(own.data(), own.size());
    if (!version.empty()) return version;
  }
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return std::wstring();
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::wstring();
  return VersionFromResource(block.data(), block.size());
}

std::wstring CFileCtrl::GetModuleVersion() const { return GetFileVersion(GetAppPath()); }

int CFileCtrl::CompareVersion(const std::wstring& a, const std::wstring& b) const {
  // Piece by piece as numbers; a missing piece counts as 0, so "1.2" equals "1.2.0"
  // and "1.02" equals "1.2", and the answer is the same whichever side is asked.
  std::vector<std::wstring> lp = Split(Trim(a), L'.'), rp = Split(Trim(b), L'.');
  for (size_t i = 0; i < std::max(lp.size(), rp.size()); ++i) {
    long l = i < lp.size() ? ToInt(lp[i]) : 0, r = i < rp.size() ? ToInt(rp[i]) : 0;
    if (l != r) return r > l ? 1 : -1;
  }
  return 0;
}

std::wstring CFileCtrl::GetFileTimeText(const std::wstring& path, int which) const {
  if (GetPathType(path) == kPathNone) return std::wstring();
  CScopedFile item(CreateFileW(ApiPath(path).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!item.IsValid()) return std::wstring();
  FILETIME created, accessed, written;
  if (!GetFileTime(item.Get(), &created, &accessed, &written)) return std::wstring();
  const FILETIME& chosen = which == 1 ? created : which == 2 ? accessed : written;
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&chosen, &local) || !FileTimeToSystemTime(&local, &st)) return std::wstring();
  return Format(L"%d-%d-%d %d:%d:%d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}
