// CBraceRecord: a tolerant reader of the brace records the copier EAs send, such
// as {id:'7',status:"Online",signal:[5123,8812]}. Keys bare or quoted, values
// quoted, bare, bracketed or braced. One current record at a time.
#pragma once
#include <string>

class CBraceRecord {
 public:
  // Makes `text` the current record (line feeds removed, braces supplied).
  void SetRecord(const std::wstring& text);
  // The value of `key` (any case); empty when the key is missing or its value is null.
  std::wstring GetRecordText(const std::wstring& key) const;
  // The value read as a decimal integer; 0 when missing or not a number.
  long GetRecordInt(const std::wstring& key) const;
  // The raw lookup: "NULL" when the key is missing.
  std::wstring GetRecordValue(const std::wstring& key) const;

 private:
  size_t FindValueStart(const std::wstring& key, size_t from) const;
  std::wstring ReadValue(size_t start) const;

  std::wstring m_Record;
  std::wstring m_Lower;
};

