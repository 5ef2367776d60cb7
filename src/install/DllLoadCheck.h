// Will the helper DLL load in a terminal? The system loader refuses a DLL when a
// DLL it imports is missing on the machine (error 126: a runtime such as the
// C++ runtime was never installed on the server) or is found only in the other
// bitness (error 193). Checked before anything is copied.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "terminal/JobOutcome.h"  // DllLoadProblem

struct PeImage;

// Looks for every DLL that `dll` imports, and what they import in turn, as the
// loader would for a terminal in `terminalFolder`: the DLL's own folder, the
// terminal's folder, the system folder of its bitness, the Windows folder, PATH.
// API-set names are the system's own and always resolve. The first problem found;
// an unreadable helper DLL is no problem here (the copy reports it).
// Within a batch the files found outside the terminals' folders are read once:
// `cache` (null: none) keeps them for the next terminal of the same batch.
class CDllCheckCache;
DllLoadProblem CheckDllLoads(const std::wstring& dll, const std::wstring& terminalFolder,
                             CDllCheckCache* cache = nullptr);

// What one batch has found of the DLLs on the machine: a path of the helper DLL's
// folder, the system folders or PATH, whether it is there and what it imports. The
// terminals' own folders are looked at afresh for each terminal. The folders do not
// change during a batch; a new batch starts with a new cache.
class CDllCheckCache {
 public:
  CDllCheckCache();
  ~CDllCheckCache();
  CDllCheckCache(const CDllCheckCache&) = delete;
  CDllCheckCache& operator=(const CDllCheckCache&) = delete;
  // The file at `path` as read once: null when it is missing or no PE image.
  const PeImage* Read(const std::wstring& path);

 private:
  std::map<std::wstring, std::unique_ptr<PeImage>> m_Files;  // by lower-case path; null: none there
};
