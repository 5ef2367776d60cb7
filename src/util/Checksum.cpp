/*
 * Computes MD5 digests. Update takes bytes in pieces of any size, holds a partial 64-byte block in
 * m_Buffer and passes each whole block to Block. Final pads the message, appends its bit length
 * and reads the four state words out as 16 bytes. CChecksum runs one CMd5 over a memory range, or
 * over a file read in 1 MiB pieces, and writes the digest as lower-case hex.
 */
#include "util/Checksum.h"

#include <windows.h>
#include <cstring>
#include <vector>

#include "util/FileCtrl.h"
#include "util/ScopedWin.h"

CChecksum g_checksum;

namespace {

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// These are the rotate amounts for the 64 steps. Each lies between 4 and 23, so Rotate never
// shifts by 32.
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                        14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The high nibble comes first, so the byte 0x3a becomes "3a".
std::wstring Hex(const uint8_t digest[16]) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring out;
  for (int i = 0; i < 16; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

}  // namespace

CMd5::CMd5() : m_State{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void CMd5::Block(const uint8_t* block) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = block[i * 4] | (block[i * 4 + 1] << 8) | (block[i * 4 + 2] << 16) | (uint32_t(block[i * 4 + 3]) << 24);
  uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    // There are four rounds of 16 steps, each with its own mixing function and word order: step 17
    // takes word (5*17+1)%16 = 6, step 33 takes (3*33+5)%16 = 8, and step 49 takes (7*49)%16 = 7.
    if (i < 16) { f = (b & c) | (~b & d); g = i; }
    else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
    else if (i < 48) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
    else { f = c ^ (b | ~d); g = (7 * i) % 16; }
    uint32_t next = d;
    d = c;
    c = b;
    b = b + Rotate(a + f + kSine[i] + m[g], kShift[i]);
    a = next;
  }
  m_State[0] += a;
  m_State[1] += b;
  m_State[2] += c;
  m_State[3] += d;
}

void CMd5::Update(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // These are the bytes already waiting in m_Buffer. With 10 waiting, an Update of 100 bytes fills
  // the buffer with 54, hashes it, and keeps the last 46; afterwards m_Bytes % 64 = 110 % 64 = 46.
  size_t used = static_cast<size_t>(m_Bytes % 64);
  m_Bytes += size;
  if (used) {
    size_t take = 64 - used < size ? 64 - used : size;
    memcpy(m_Buffer + used, bytes, take);
    bytes += take;
    size -= take;
    if (used + take < 64) return;
    Block(m_Buffer);
  }
  for (; size >= 64; bytes += 64, size -= 64) Block(bytes);
  if (size) memcpy(m_Buffer, bytes, size);
}

void CMd5::Final(uint8_t digest[16]) {
  uint64_t bits = m_Bytes * 8;
  static const uint8_t kPad[64] = {0x80};
  size_t used = static_cast<size_t>(m_Bytes % 64);
  // Padding is 0x80 then zeros, up to 56 mod 64, so the 8 length bytes end a block. With 10 bytes
  // used, 46 pad bytes are added; with 60 used, 60 are added, reaching 120, and the length takes
  // it to 128.
  Update(kPad, used < 56 ? 56 - used : 120 - used);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (8 * i));
  Update(length, 8);
  // Each state word yields four bytes, lowest first.
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(m_State[i / 4] >> (8 * (i % 4)));
}

std::wstring CChecksum::GetDataMD5(const void* data, size_t size) const {
  CMd5 md5;
  md5.Update(data, size);
  uint8_t digest[16];
  md5.Final(digest);
  return Hex(digest);
}

std::wstring CChecksum::GetFileMD5(const std::wstring& path) const {
  if (IsDeviceName(path)) return std::wstring();
  // Other programs may keep the file open for writing while it is read.
  CScopedFile file(CreateFileW(ApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) return std::wstring();
  CMd5 md5;
  std::vector<uint8_t> buffer(1 << 20);
  DWORD got = 0;
  for (;;) {
    // A failed read gives an empty result, never the digest of part of the file; a read of 0 bytes
    // marks the end.
    if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return std::wstring();
    if (got == 0) break;
    md5.Update(buffer.data(), got);
  }
  uint8_t digest[16];
  md5.Final(digest);
  return Hex(digest);
}
