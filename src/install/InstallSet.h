// The installation set shipped beside the program: where each role's files are,
// which EA serves which role and kind, which helper DLL is used, the stamp file,
// and the names that identify copier files inside a terminal.
#pragma once
#include <string>

#include "util/FileCtrl.h"

#include "terminal/TerminalRecord.h"  // the roles

// File names of copier DLLs and stamps, and of EAs of earlier releases ("*"-separated).
extern const wchar_t kCopierDllNames[];
extern const wchar_t kOldProviderEaNames[];
extern const wchar_t kOldReceiverEaNames[];
extern const wchar_t kFurtherEaNames[];
// Every EA name above, without its extension: charts that carry one carry the copier.
StringList KnownCopierEaNames();

class CInstallSet {
 public:
  // Where the set lies: the program's own folder.
  std::wstring m_AppFolder = g_file.GetAppFolder();
  // The language whose role-folder names the set uses; -1 for the current one. The
  // command line speaks the language asked for but finds the set as the window does.
  int m_SourceLanguage = -1;

  // The role's source folder with a trailing backslash: the role's subfolder (UI text
  // 56 or 57) when it exists, else the program's folder.
  std::wstring SourceFolder(int role) const;
  // The role's EA masks, ";"-separated: the edition's own, else the default list.
  std::wstring EaMasks(int role) const;
  // Finds the role's MT4 and MT5 EAs in the source's "experts" folder (largest file wins).
  void DiscoverEAs(int role);
  // The EA name (file name without extension) of a role and terminal kind; empty when none.
  std::wstring EaName(int role, int kind) const;
  // Chooses the helper DLL among the files beside the program.
  void ChooseHelperDll();
  // The helper DLL for a terminal kind (file name), empty when the copier has none.
  std::wstring DllName(int kind) const { return kind == 5 ? m_Dll5Name : m_Dll4Name; }

  std::wstring m_Provider4, m_Provider5, m_Receiver4, m_Receiver5;
  std::wstring m_Dll4Name, m_Dll4Path, m_Dll5Name, m_Dll5Path;
  std::wstring m_DllName, m_DllPath;  // the current choice
  bool m_bPlainDll = true;            // false for the "w" variants
  std::wstring m_LibStampName;
  std::wstring m_DllVersion;
};

// Copies the stamp file of the set in `appFolder` (the program's folder by default)
// into the product's folders under the user's temporary and Documents folders.
// Says why it could not (and the folder concerned); kStampDone when done.
enum StampFault {
  kStampDone,
  kStampSetIncomplete,  // a helper DLL ships without its stamp file
  kStampFolderIsFile,   // a file stands where the product's folder belongs
  kStampCannotCreate,   // the product's folder cannot be made
  kStampCopyFailed,
  kStampMissing,        // neither the set nor the product's folder holds it
};
struct StampResult {
  StampFault m_Fault = kStampDone;
  std::wstring m_Folder;
};
StampResult InstallStampFile(const std::wstring& appFolder = g_file.GetAppFolder());
