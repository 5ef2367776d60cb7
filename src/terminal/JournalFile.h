// A terminal's journal file (its own, or its experts'), read from its end a window
// at a time, whatever its size: only the lines that hold one of the phrases every
// copier line holds are found, without decoding or lower-casing the thousands of
// other lines.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "util/TextCodec.h"

// A line of a journal that may concern the copier. Its bytes stay in the file's
// window: they are good until the file's next line is asked for.
struct JournalLine {
  uint64_t key = 0;  // its day and clock time (JournalKeyOf): a later line has a larger key
  const char* bytes = nullptr;  // what follows the time, as the file holds it (bounded)
  size_t size = 0;
  const TextEncoding* encoding = nullptr;
  bool repeated = false;  // the same bytes as the line the file gave before it
  std::wstring Text() const { return DecodeText(bytes, size, *encoding); }
};

// The key of a time "YYYYMMDD HH:MM:SS" (the milliseconds after a dot optional), in
// the order of the texts; the largest key when it is no such time.
uint64_t JournalKeyOf(const std::wstring& time);
// A key as "YYYYMMDD HH:MM:SS.mmm".
std::wstring JournalKeyText(uint64_t key);

// One journal file read from its end: the lines that hold a phrase, found without
// decoding or lower-casing the thousands of other lines.
class CJournalFile {
 public:
  virtual ~CJournalFile();
  // The previous such line; false at the start. Lines that repeat the one given last
  // (`repeated`) with a key at or above `passOver` are passed over: a reader whose
  // last line did nothing has no use for them.
  virtual bool Previous(JournalLine& line, uint64_t passOver = UINT64_MAX) = 0;
};

// The journal at `path`, written on `day` ("YYYYMMDD"), to walk from its end; null
// when it is missing, empty or cannot be read. Shared with the terminal writing it.
std::unique_ptr<CJournalFile> OpenJournalFile(const std::wstring& path, const std::wstring& day);
