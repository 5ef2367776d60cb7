// A terminal's journal file (its own, or its experts'), read from its end a window
// at a time, whatever its size: only the lines that hold one of the phrases every
// copier line holds are found, without decoding or lower-casing the thousands of
// other lines.
#pragma once
#include <memory>
#include <string>

#include "util/TextDocument.h"

// A line of a journal that may concern the copier.
struct JournalLine {
  std::wstring key;   // "YYYYMMDD " and the clock time as the journal wrote it
  std::string bytes;  // what follows the time, as the file holds it (bounded)
  const TextEncoding* encoding = nullptr;
  std::wstring Text() const { return DecodeText(bytes.data(), bytes.size(), *encoding); }
};

// One journal file read from its end: the lines that hold a phrase, found without
// decoding or lower-casing the thousands of other lines.
class CJournalFile {
 public:
  virtual ~CJournalFile();
  // The previous such line; false at the start.
  virtual bool Previous(JournalLine& line) = 0;
};

// The journal at `path`, written on `day` ("YYYYMMDD"), to walk from its end; null
// when it is missing, empty or cannot be read. Shared with the terminal writing it.
std::unique_ptr<CJournalFile> OpenJournalFile(const std::wstring& path, const std::wstring& day);
