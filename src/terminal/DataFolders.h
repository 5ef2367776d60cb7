// The terminals' per-user data folders (MetaQuotes\Terminal\<id> under the roaming
// application-data folder), each naming its installation folder in "origin.txt".
#pragma once
#include <string>

#include "util/FileCtrl.h"

// Forgets what the "origin.txt" files said, so the next look reads them again.
void ForgetOriginsSeen();

// The data-folder root, with trailing backslash.
std::wstring GetDataFolderRoot();
// The data folder of an installation, with trailing backslash; empty when none.
std::wstring FindDataFolder(const std::wstring& installDir);
// The installation folders the data folders' "origin.txt" files name, as written
// there (unchecked: the caller decides whether each is a terminal).
StringList OriginInstallFolders();
// Sends to the Recycle Bin every data folder whose "origin.txt" names a folder
// that does not exist. Folders without "origin.txt", or whose "origin.txt" cannot
// be read, are left alone. Returns how many were sent.
int PurgeOrphanDataFolders();

// The FileVersion of a terminal's program; within an operation scope each program
// is read once (a version resource costs milliseconds under Wine).
std::wstring TerminalExeVersion(const std::wstring& exePath);

// While one of these lives, FindDataFolder reads every "origin.txt" once and
// answers from that reading: one list operation (loading, refreshing, installing
// a batch) costs one pass over the data folders, not one per terminal. Each new
// operation reads the disk afresh. Scopes nest; each thread has its own.
class CDataFolderScope {
 public:
  CDataFolderScope();
  ~CDataFolderScope();
  CDataFolderScope(const CDataFolderScope&) = delete;
  CDataFolderScope& operator=(const CDataFolderScope&) = delete;
};
