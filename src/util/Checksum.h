// CChecksum: MD5 digests (RFC 1321) as 32 lower-case hexadecimal characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Incremental MD5.
class CMd5 {
 public:
  CMd5();
  void Update(const void* data, size_t size);
  // The digest of everything given so far; the object is spent afterwards.
  void Final(uint8_t digest[16]);

 private:
  void Block(const uint8_t* block);
  uint32_t m_State[4];
  uint64_t m_Bytes = 0;
  uint8_t m_Buffer[64];
};

class CChecksum {
 public:
  // Digest of bytes in memory.
  std::wstring GetDataMD5(const void* data, size_t size) const;
  std::wstring GetDataMD5(const std::string& bytes) const { return GetDataMD5(bytes.data(), bytes.size()); }
  // Digest of a file's contents, read once in blocks; empty when it cannot be read.
  std::wstring GetFileMD5(const std::wstring& path) const;
};

extern CChecksum g_checksum;
