// Copying one folder of the installation set into a terminal.
#pragma once
#include <map>
#include <string>

#include "util/FileCtrl.h"
#include "util/ReadCache.h"

// The installation set's folders by role, its listings by folder and mask, and its
// files' sizes and times.
struct CSourceCache {
  std::map<int, std::wstring> folders;  // by role
  std::map<std::wstring, StringList> lists;
  std::map<std::wstring, FileStamp> stamps;
  // A set file's bytes and time, read once for the batch; none for a file too
  // large to hold or that could not be read whole (it is copied by its path).
  struct Bytes {
    bool m_bRead = false;
    std::string m_Bytes;
    FILETIME m_Modified = {};
  };
  std::map<std::wstring, Bytes> bytes;
};

// What one install of one terminal carries from copy to copy.

struct CInstallContext {
  int m_Kind = 0;               // MetaTrader 4 or 5 (0 until known): files of the other kind are not copied
  std::wstring m_ExpertsMask;   // the role's EA files
  std::wstring m_LibrariesMask; // the helper DLL files
  bool m_bTrace = false;        // log every folder and DLL copy
  StringList m_Eas, m_Indicators, m_Templates;  // names of the files handled
  bool m_bHeld = false;         // a running terminal holds a DLL that could not be set aside
  bool m_bRestart = false;      // a held DLL was set aside: the terminal loads the new one at its next start
  StringList m_Failed;          // other files that could not be put in place
  FileFault m_Fault;            // the first of them, with the system's reason
  // What was learnt of the installation set, kept for a whole batch (the set does
  // not change meanwhile); none: each copy looks afresh.
  CSourceCache* m_Source = nullptr;
  // The tree last copied into, and whether it spells its folders as an MQL tree
  // does: a terminal's layout is looked at once, not for every folder copied.
  std::wstring m_TargetRoot;
  bool m_bMqlTree = false;
  // A file of the set was found missing in this terminal: the next ones are copied
  // without looking first.
  bool m_bFresh = false;
  // The terminal had no copier before this install: a template or indicator of the
  // set's name that stands there, different, is the user's own. It is kept beside
  // as "<name>.user" (UsersFileAside) and put back at uninstall.
  bool m_bKeepUsersFiles = false;
  StringList m_KeptUsersFiles;  // the names kept so
};

// Where a user's own file of the set's name is kept while the copier's stands in its place.
std::wstring UsersFileAside(const std::wstring& path);

// The folder that holds the terminal's chart templates, for the folder that
// receives the EA files: MQL5\Profiles\Templates for MT5, the data folder's
// "templates" beside MQL4, the terminal's own for the old layout.
std::wstring TemplatesFolder(const std::wstring& mqlRoot);

// Deletes the DLLs set aside by earlier installs in a tree's libraries folders
// (those a terminal still holds stay for a later run).
void ClearSetAsideDlls(const std::wstring& mqlRoot);

// The file belongs to the other terminal kind (.ex4 or *4.dll into MT5, .ex5 or *5.dll into MT4).
bool SkipForKind(int kind, const std::wstring& path);

// Copies the files of `folder` ("experts", "libraries", "indicators", "templates")
// from `sourceRoot` into `targetRoot`, skipping files of the other kind and files
// already there with the same MD5 digest; where a DLL of ours is replaced, the DLLs
// set aside beside it by an earlier install are deleted. Returns how many files it
// handled.
int CopyFolder(CInstallContext& context, const std::wstring& sourceRoot, const std::wstring& targetRoot,
               const std::wstring& folder);
