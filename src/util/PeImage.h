// What the system's loader reads of a program or DLL file: its bitness and the
// DLLs it needs when it loads. Files are untrusted: every offset is checked.
#pragma once
#include <string>
#include <vector>

struct PeImage {
  bool m_b64 = false;                  // a 64-bit image (x64 or ARM64), else 32-bit
  std::vector<std::wstring> m_Imports;  // the DLLs of its import table, as written (delay-loaded ones left out)
};

// Reads the PE header and import table of `path` (at most 64 MB). False, with
// `image` empty, when the file cannot be read or is not a well-formed PE image.
bool ReadPeImage(const std::wstring& path, PeImage& image);
// The same from bytes already read.
bool ParsePeImage(const std::string& bytes, PeImage& image);
