/*
 * Parses an in-memory PE image into a PeImage that records its bitness and the module names listed
 * in its import table. Every header read goes through bounds-checked little-endian helpers, so a
 * short or malformed buffer makes the parse return false instead of reading past the bytes. The
 * header fields locate the section table, and OffsetOf uses that table to turn the import table's
 * RVA and each name's RVA into file offsets. ReadPeImage loads a file of at most kMaxImageBytes
 * through g_file and then parses it.
 */
#include "util/PeImage.h"

#include <cstdint>
#include <cstring>

#include "util/FileCtrl.h"

namespace {

const size_t kMaxImageBytes = 64u << 20;
const size_t kMaxImports = 4096, kMaxNameLength = 260;

// Little-endian reads that fail outside the bytes.
bool Read16(const std::string& b, size_t at, uint16_t& v) {
  // Written as a subtraction so that a large offset cannot overflow and slip past the size check.
  if (at > b.size() || b.size() - at < 2) return false;
  v = static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
  return true;
}
bool Read32(const std::string& b, size_t at, uint32_t& v) {
  uint16_t low, high;
  if (!Read16(b, at, low) || !Read16(b, at + 2, high)) return false;
  v = static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 16;
  return true;
}

struct Section {
  uint32_t rva, size, fileOffset, fileSize;
};

// The file offset of a relative virtual address; false when no section holds it.
bool OffsetOf(const std::vector<Section>& sections, uint32_t rva, size_t& offset) {
  for (const Section& s : sections) {
    uint32_t extent = s.size > s.fileSize ? s.size : s.fileSize;
    // The RVA must also fall within the section's raw data, so an RVA in the section's zero-filled
    // tail gets no offset.
    if (rva >= s.rva && rva - s.rva < extent && rva - s.rva < s.fileSize) {
      offset = static_cast<size_t>(s.fileOffset) + (rva - s.rva);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParsePeImage(const std::string& b, PeImage& image) {
  image = PeImage();
  uint16_t mz, machine, sections, optionalSize, magic;
  uint32_t peAt, signature;
  if (!Read16(b, 0, mz) || mz != 0x5A4D || !Read32(b, 0x3C, peAt) || !Read32(b, peAt, signature) ||
      signature != 0x00004550)
    return false;
  size_t coff = static_cast<size_t>(peAt) + 4;
  if (!Read16(b, coff, machine) || !Read16(b, coff + 2, sections) || !Read16(b, coff + 16, optionalSize)) return false;
  size_t optional = coff + 20;
  if (!Read16(b, optional, magic) || (magic != 0x10B && magic != 0x20B)) return false;
  bool plus = magic == 0x20B;
  // The data directories: their count, then (RVA, size) pairs; the import table is the second.
  size_t countAt = optional + (plus ? 108 : 92), directories = countAt + 4;
  uint32_t count, importRva = 0, importSize = 0;
  if (!Read32(b, countAt, count)) return false;
  if (count >= 2 && (!Read32(b, directories + 8, importRva) || !Read32(b, directories + 12, importSize))) return false;

  std::vector<Section> table;
  size_t sectionAt = optional + optionalSize;
  // Each section header is 40 bytes, with the virtual size, RVA, raw size and raw offset at 8, 12,
  // 16 and 20.
  for (uint16_t i = 0; i < sections; ++i, sectionAt += 40) {
    Section s;
    if (!Read32(b, sectionAt + 8, s.size) || !Read32(b, sectionAt + 12, s.rva) || !Read32(b, sectionAt + 16, s.fileSize) ||
        !Read32(b, sectionAt + 20, s.fileOffset))
      return false;
    table.push_back(s);
  }
  image.m_b64 = machine == 0x8664 || machine == 0xAA64;
  if (importRva == 0 || importSize == 0) return true;  // imports nothing
  size_t descriptor;
  if (!OffsetOf(table, importRva, descriptor)) return false;
  // Each import descriptor is 20 bytes and is read at offsets 0, 12 and 16; all three values zero
  // marks the end of the table.
  for (size_t n = 0; n < kMaxImports; ++n, descriptor += 20) {
    uint32_t nameRva, thunks, firstThunk;
    if (!Read32(b, descriptor, thunks) || !Read32(b, descriptor + 12, nameRva) || !Read32(b, descriptor + 16, firstThunk))
      return false;
    if (nameRva == 0 && thunks == 0 && firstThunk == 0) return true;  // the table's end
    size_t nameAt;
    if (!OffsetOf(table, nameRva, nameAt)) return false;
    std::wstring name;
    while (nameAt < b.size() && b[nameAt] != '\0' && name.size() < kMaxNameLength)
      name.push_back(static_cast<wchar_t>(static_cast<uint8_t>(b[nameAt++])));
    // A name that is unterminated, reaches kMaxNameLength or is empty fails the whole parse.
    if (nameAt >= b.size() || b[nameAt] != '\0' || name.empty()) return false;
    image.m_Imports.push_back(name);
  }
  return false;  // no end within reason: not a table the loader would take
}

bool ReadPeImage(const std::wstring& path, PeImage& image) {
  image = PeImage();
  std::string bytes;
  return g_file.ReadBinaryFile(path, bytes, kMaxImageBytes) && ParsePeImage(bytes, image);
}
