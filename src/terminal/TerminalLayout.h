// The layout rules of a MetaTrader installation: whether a folder is one, its
// kind, executable, data folder, MQL folder, chart profile and launch arguments.
// Stateless; every rule reads the disk afresh. Paths compare case-insensitively.
#pragma once
#include <string>

// The program's own folder or a folder below it, where its installation set lies:
// never a terminal, whatever it holds.
bool IsProgramFolder(const std::wstring& path);
// A folder of an installation set of the copier anywhere (another release kept
// beside this one): the set's stamp file lies beside it or one level up, and it
// has no terminal program. Its role folders hold "experts" and "templates" as an
// old portable terminal does, but are never one.
bool IsInSetFolder(const std::wstring& path);
// A name an installation set gives its role folders, in any language.
bool IsSetRoleFolderName(const std::wstring& name);
// The stamp files that mark an installation set's folder.
extern const wchar_t* const kSetStampFiles[2];
// The folder (or an executable or old-layout expert folder inside it) is a terminal
// installation: it holds a terminal file or MQL folder and a sign of use (config, profiles...).
// A data folder (a folder of its own with origin.txt, or named as the system names
// them) is none, nor is the installation set's.
bool IsTerminalFolder(std::wstring path);
// The path without the old layout's trailing "\experts", "\experts\libraries" or
// "\experts\indicators"; other paths as given.
std::wstring WithoutExpertFolders(const std::wstring& path);
// A folder as the user or a script names it, made the one form the list keeps:
// absolute (from the current folder), "/" as "\", "\\?\" folded, surrounding blanks
// and quotes, a trailing program name and old-layout expert folders dropped, UNC
// kept, no trailing backslash except a drive root's. Empty when it names nothing.
std::wstring TerminalFolderOf(const std::wstring& given);
// MetaTrader 5: "MQL5" in the path, an MQL5 folder, or a 5.x executable.
bool IsMT5Terminal(std::wstring path);
// 5 or 4.
int GetTerminalKind(const std::wstring& path);
// The executable that starts the terminal, lower case; folder + "terminal.exe" when none exists.
std::wstring FindTerminalExe(std::wstring pathOrExe);
// FindTerminalExe with the path's letters as given and the file's as listed: the
// form to hand to the file system, which (under Wine) scans every folder along a
// path whose case differs from the disk.
std::wstring LocateTerminalExe(const std::wstring& pathOrExe);
// The MQL4 folder of `folder`, else its MQL5 folder, else the folder itself (old
// layout), each with a trailing backslash; empty when the folder does not exist.
std::wstring GetMqlRoot(const std::wstring& folder);
// The MQL4 (else MQL5) folder inside the installation's data folder; empty when none.
std::wstring FindDataMqlFolder(const std::wstring& installDir);
// The folder of the current chart profile (no trailing backslash); empty for an
// empty argument. `kind` (4 or 5) is the terminal's when the caller knows it; 0
// decides from the folder.
std::wstring GetProfilePath(const std::wstring& folder, int kind = 0);
// The program's own command-line arguments that are passed on to terminals: all
// but the word "clear", which is the program's own.
std::wstring TerminalArgsOf(const std::wstring& commandArgs);
// Arguments to start the terminal with: the program's own arguments when it has
// any, else "/portable" or " /portable" for a portable terminal, else empty.
std::wstring GetLaunchArgs(std::wstring pathOrExe);
// The file would be written into a terminal of the other kind (an .ex4 into MQL5...).
bool IsKindMismatch(const std::wstring& targetFile);
