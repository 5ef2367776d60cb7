// CFileCtrl: the program's one toolbox for paths, files and folders.
// Stateless; one global instance, g_file. Paths are Windows paths; folders are
// accepted with or without a trailing backslash. Nothing here throws or shows a
// message: failures come back as false, 0, an empty text or -1.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

using StringList = std::vector<std::wstring>;

// Kinds of a path.
enum PathKind { kPathNone = 0, kPathFile = 1, kPathFolder = 2 };

// Results of copy and move operations.
enum CopyResult {
  kCopyFailed = 0,       // the file-system call failed
  kCopyDone = 1,         // done, or nothing needed doing
  kCopyNoSource = 2,     // the source folder does not exist (folder copy)
  kCopySamePath = 3,     // same path, a destination inside the source, or a destination that would not go away
  kCopyTaken = 4,        // something stands at the destination already (CopyFileToFree)
};

// The first file a change could not write or move, and the system's error for it;
// empty when everything went well. Steps of one change record into one fault.
struct FileFault {
  std::wstring m_Path;
  DWORD m_Error = 0;
  bool Failed() const { return !m_Path.empty(); }
  // Records `path` with the calling thread's last error, unless a fault is already recorded.
  void Record(const std::wstring& path);
};

class CFileCtrl {
 public:
  virtual ~CFileCtrl() = default;

  // Existence and kind. Quotes around the path are ignored. Unreadable attributes -> kPathNone.
  int GetPathType(const std::wstring& path) const;
  bool IsFolderExist(const std::wstring& path) const;
  bool IsFileExist(const std::wstring& path) const;
  // An existing file, not read-only, that another program holds open so that it
  // cannot be written (a DLL a running terminal has loaded).
  bool IsFileHeld(const std::wstring& path) const;
  // True for an existing file marked read-only: the program never writes over one.
  bool IsReadOnlyFile(const std::wstring& path) const;

  // Creates the folder and every missing ancestor. True for an empty path or when
  // anything already stands at the path; false when the folder could not be made.
  bool CreateFolder(const std::wstring& path) const;
  // Copies a file, creating the destination's folder. The copy is written beside
  // the destination and then put in its place, so a failed copy leaves the old file
  // whole. A read-only destination is not replaced (0).
  int CopyFileTo(const std::wstring& source, const std::wstring& dest, bool overwrite) const;
  // CopyFileTo for a destination thought free: the copy goes straight into place
  // without looking first (under Wine each look for a missing file reads its whole
  // folder). kCopyTaken, and nothing written, when something stands there; when its
  // folder is missing it goes as CopyFileTo goes.
  int CopyFileToFree(const std::wstring& source, const std::wstring& dest) const;
  // CopyFileToFree from bytes already read (a file of the installation set, read
  // once for a batch of terminals): written with `modified` as its time, as a copy
  // keeps its source's. Not in a dry run, which records copies by their source
  // (kCopyFailed there, nothing written); a missing folder fails with ERROR_PATH_NOT_FOUND.
  int WriteFileToFree(const std::string& bytes, const FILETIME& modified, const std::wstring& dest) const;
  // Copies a folder tree; stops at the first entry that fails and returns its code.
  int CopyFolderTo(const std::wstring& source, const std::wstring& dest, bool overwrite) const;
  // Moves a finished file (written beside) over its target; within an undo scope
  // the old target is renamed aside first, or, when the caller hands over the bytes
  // it read whole from the target (`current`, small), the scope keeps those instead.
  // False with the system's error.
  bool MoveIntoPlace(const std::wstring& finished, const std::wstring& target,
                     const std::string* current = nullptr) const;
  // Moves a finished file (written beside) to `target`, where nothing stands; an
  // undo scope notes it first, so that a program ended after the move has it
  // removed again. False with ERROR_ALREADY_EXISTS when something stands there
  // (the finished file then stays for the caller to delete).
  bool PlaceNewFile(const std::wstring& finished, const std::wstring& target) const;
  // Moves a file; the destination's folder is not created. A read-only destination is not replaced (0).
  int MoveFileTo(const std::wstring& source, const std::wstring& dest, bool overwrite) const;
  // Renames a file in its volume to a path where nothing stands; false when
  // something stands there or the system refuses (the source then stays).
  bool RenameFile(const std::wstring& source, const std::wstring& dest) const;
  // Deletes a file; true when it is gone or never was. Within an undo scope
  // (util/UndoScope.h) it is moved aside until the scope commits.
  bool RemoveFile(const std::wstring& path) const;
  // Empties a folder (read-only entries too; links are removed, never followed) and
  // removes it; the result of removing the folder itself.
  bool RemoveFolderTree(const std::wstring& path) const;
  // Sends a file or folder to the Recycle Bin without asking; true when the shell reports success.
  bool RecycleFile(const std::wstring& path) const;
  // Size in bytes, -1 when no file stands at the path. Works for files held open by others.
  double GetFileSize(const std::wstring& path) const;

  // Path texts.
  std::wstring GetFileName(const std::wstring& path, bool withExt = true) const;
  // Extension of the last component, lower-cased; empty when it has none.
  std::wstring GetFileExt(const std::wstring& path, bool withDot = true) const;
  // Folder part with its trailing separator; empty when there is none.
  std::wstring GetParentFolder(const std::wstring& path) const;
  // Folds doubled separators and turns "/" into "\"; keeps a UNC prefix and "|\\" joints.
  std::wstring NormalizePath(const std::wstring& path) const;

  // Listing: the list is cleared first and filled with full paths in the order
  // the file system gives them. Masks are separated by ";" "," or the full-width comma.
  void ListFiles(const std::wstring& folder, StringList& list, bool recursive, const std::wstring& mask = L"") const;
  void ListFolders(const std::wstring& folder, StringList& list, bool recursive) const;
  // Fixed drive letters joined by "|" (such as C|D); empty when the drives cannot be read.
  std::wstring GetFixedDrives() const;

  // Program and process.
  std::wstring GetLongPath(const std::wstring& path) const;
  std::wstring GetAppPath() const;
  std::wstring GetAppFolder() const;
  // First file below `folder` whose lower-cased path holds `name` (without "*")
  // after its first character; the lower-cased path, or empty.
  std::wstring FindFileInFolder(const std::wstring& folder, const std::wstring& name) const;
  std::wstring FindAppFile(const std::wstring& name) const;
  void ListAppFiles(StringList& list, const std::wstring& mask) const;
  // The arguments after the program's own file name on its command line; empty when none.
  std::wstring GetCommandArgs() const;
  // The same rule on a given command line.
  std::wstring GetCommandArgsOf(const std::wstring& commandLine) const;
  // Starts a program or opens a document through the shell. With empty parameters
  // the file text may carry them (after "*", or after "<program>.exe "). True when
  // the shell started it.
  bool RunProgram(const std::wstring& file, const std::wstring& params, int show) const;
  bool RunCommand(const std::wstring& commandLine) const;
  // Splits a file text that carries its parameters; used by RunProgram.
  void SplitProgramText(const std::wstring& text, std::wstring& program, std::wstring& params) const;
  // The folder picker (through the prompt seam); the folder with a trailing backslash, or empty.
  std::wstring BrowseFolder(HWND owner, const std::wstring& title, const std::wstring& initial) const;

  // Version and time texts.
  // FileVersion of an executable or library; empty without a version resource.
  std::wstring GetFileVersion(const std::wstring& path) const;
  std::wstring GetModuleVersion() const;
  // The ProductName of a program's version resource; empty without one.
  std::wstring GetProductName(const std::wstring& path) const;
  // 0 equal, 1 when b is the newer, -1 when a is.
  int CompareVersion(const std::wstring& a, const std::wstring& b) const;
  // Local time "%d-%d-%d %d:%d:%d": which 1 creation, 2 last access, else last write. Empty when nothing is there.
  std::wstring GetFileTimeText(const std::wstring& path, int which) const;

  // Text files (the mark alone decides the encoding). Empty text when the file is
  // missing, unreadable or larger than `maxBytes`.
  std::wstring ReadTextFile(const std::wstring& path, UINT codePage = CP_ACP, size_t maxBytes = 512u << 20) const;
  // A file read for one short value (origin.txt, lastprofile.ini): at most 64 KB, else empty.
  std::wstring ReadShortTextFile(const std::wstring& path) const;
  // Overwrite on: the file is replaced as a whole (written beside, then moved in),
  // with the encoding's mark. Overwrite off: the text is appended. Encoding names:
  // "unicode" UTF-16LE, any name holding "utf" UTF-8, anything else ANSI.
  // False for an empty path, a read-only file, or when the file cannot be opened or written.
  bool WriteTextFile(const std::wstring& path, const std::wstring& text, bool overwrite,
                     const std::wstring& encoding) const;
  // The first `count` bytes of a file (fewer when it is shorter); false when it cannot be opened.
  bool ReadFileHead(const std::wstring& path, std::string& bytes, size_t count) const;
  // Raw bytes of a whole file; false (bytes empty) when it cannot be read to its end or is larger than `maxBytes`.
  bool ReadBinaryFile(const std::wstring& path, std::string& bytes, size_t maxBytes = 512u << 20) const;
  // Replaces a file's bytes as a whole (written beside, then moved in); false on
  // failure, with the system's error kept, and the old file whole. `current`: the
  // bytes the caller read whole from the file, which an undo scope may keep.
  bool WriteBinaryFile(const std::wstring& path, const std::string& bytes, const std::string* current = nullptr) const;
  // Writes a file where nothing stands (in one step: under Wine a look for a missing
  // file reads its whole folder). False with ERROR_FILE_EXISTS, and nothing written,
  // when something stands there; else false with the system's error.
  bool WriteNewBinaryFile(const std::wstring& path, const std::string& bytes) const;
  // Writes `bytes` beside `path`, flushed to the disk, for moving over it: after a
  // crash the old file must not give way to one whose bytes never reached the disk.
  // The written file's path, or empty (nothing left behind) with the system's error.
  std::wstring WriteBeside(const std::wstring& path, const std::string& bytes) const;
  // Appends text + CR LF in `encoding` (WriteTextFile's names; the ANSI code page by
  // default), creating the file when missing, with the encoding's mark.
  bool AppendLine(const std::wstring& path, const std::wstring& text, const std::wstring& encoding = L"") const;
};

extern CFileCtrl g_file;

// While one lives on a thread, the program works in one terminal: the files below
// its folders (the terminal's folder and data folder) are the terminal's. Before
// one of them is replaced, removed or renamed it is checked to be the file itself,
// not a link leading elsewhere (the change is refused with kErrorLinkRefused), and
// an undo scope's journal names these folders as the only ones its steps may touch.
class CTerminalFilesScope {
 public:
  explicit CTerminalFilesScope(const std::vector<std::wstring>& folders);
  ~CTerminalFilesScope();
  CTerminalFilesScope(const CTerminalFilesScope&) = delete;
  CTerminalFilesScope& operator=(const CTerminalFilesScope&) = delete;
  // The folders of every scope open on this thread (StrictFullPath form), outermost first.
  static std::vector<std::wstring> Folders();
  // `path` lies in one of them.
  static bool Covers(const std::wstring& path);

 private:
  std::vector<std::wstring> m_Folders;
  CTerminalFilesScope* m_Outer;
};

// The error of a change refused because the file is a link that leads elsewhere.
const DWORD kErrorLinkRefused = ERROR_CANT_RESOLVE_FILENAME;
// The path names the file (or folder) itself: no reparse point (a symbolic link, a
// junction) and, under Wine, which follows a Unix symbolic link without a word, a
// final path that is the path (its drive aside). True when nothing stands there;
// false, with kErrorLinkRefused, for a link.
bool IsPlainFile(const std::wstring& path);

// The FileVersion text of a version resource block (the first translation that has
// one, cleaned as GetFileVersion says); empty when the block holds none. Every
// length in the block is checked against its size.
std::wstring VersionFromResource(const void* block, size_t size);
// The text of `key` ("ProductName", ...) in a version resource block, the same way; empty when none.
std::wstring VersionStringFromResource(const void* block, size_t size, const std::wstring& key);
// Adds the extended-length prefix to a long absolute path so the file calls accept it.
std::wstring ApiPath(const std::wstring& path);
// True when the last component is a reserved device name (CON, NUL, COM1, LPT1...,
// with or without an extension): opening such a path opens the device, which may
// block for good, so the program treats it as nothing at all.
bool IsDeviceName(const std::wstring& path);
// The drive (or network share) of the path is not there now: its folders are not
// gone, only out of reach.
bool IsOnMissingDrive(const std::wstring& path);
// The first of `files` whose lower-cased path holds `name` (without "*") after its
// first character, lower-cased; empty when none does.
std::wstring FindNameInList(const StringList& files, const std::wstring& name);
// True for the "." and ".." entries of a folder listing.
inline bool IsDots(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}
// A path that came from outside (a journal, a list) in the one form it is compared
// in: a drive path ("C:\\...") or a UNC path ("\\\\server\\share\\..."), "/" read as "\\",
// without a trailing separator. Empty when it is anything else: relative, with a
// "." or ".." part, an empty part, a "\\\\?\\" or "\\\\.\\" prefix, a stream (":" after
// the drive), or a reserved device name.
std::wstring StrictFullPath(const std::wstring& path);
// `path` is `folder` or lies below it; both in StrictFullPath's form, compared
// without regard to letter case.
bool IsPathWithin(const std::wstring& path, const std::wstring& folder);
// Joins a folder (with or without trailing backslash) and a name.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
// The folder text with exactly one trailing backslash (empty stays empty).
std::wstring WithSlash(const std::wstring& folder);
