/*
 * Supplies the read cache's file stamps, taken from the file's attributes without opening it, and
 * its lower-cased keys, so paths differing only in case share one entry.
 */
#include "util/ReadCache.h"

#include "util/FileCtrl.h"
#include "util/Text.h"

bool StampFile(const std::wstring& path, FileStamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(ApiPath(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  stamp.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp.written = data.ftLastWriteTime;
  return true;
}

std::wstring CReadCache::Key(const std::wstring& path) { return ToLower(path); }
