// The terminal list store: searching and merging into the list, adding and
// removing rows by hand, and remembering the list in the settings file.
// All of it runs on the main window's thread, on the list it is given.
#pragma once
#include <string>

#include "terminal/TerminalTable.h"
#include "util/FileCtrl.h"

// Searches the machine and adds the terminals not yet listed; refreshes every
// row's account; saves.
void RefreshTerminalList(CTerminalTable& list);
// Removes every row whose installation folder no longer exists.
void PruneMissingRows(CTerminalTable& list);
// The row that lists the terminal in `folder` (in any spelling), or -1.
int FindTerminalRow(const CTerminalTable& list, const std::wstring& folder);
// Two folder texts name the same folder (case and surrounding slashes aside).
bool SameFolder(const std::wstring& a, const std::wstring& b);
// A folder as SameFolder compares it: a key for lookups.
std::wstring FolderKey(const std::wstring& folder);
// Adds an unticked row for the terminal in `folder`, with its account; its index.
int AddTerminalRow(CTerminalTable& list, const std::wstring& folder);
// Sends a terminal's folder and its data folder (when it has one) to the Recycle
// Bin; false when either stays. A drive root never goes, whatever the row says.
bool RecycleTerminalFolders(const std::wstring& folder);
// Why the list's terminals may not be worked on now: a search or a job of this
// window, or another program of ours holding the job lock.
enum ListBusy { kListFree, kListSearching, kListInJob, kListOtherProgram };
ListBusy BusyState(const CTerminalTable& list);
// Writes "PATH" (providers, receivers, "EA" rows, the rest) and "COLW"; the
// settings file and the reason when it could not be written.
FileFault SaveTerminalList(CTerminalTable& list);
// Fills the list from "PATH" and adds running terminals not listed. False when
// nothing is stored (the caller starts the first search then).
bool LoadTerminalList(CTerminalTable& list);

// The account of a terminal: from its running window, else from its journals.
std::wstring AccountOfTerminal(const std::wstring& installDir);

// One "PATH" record as read: the loader's view of the stored format.
struct StoredTerminal {
  bool checked = false;
  std::wstring role;  // the stored code: "1", "2" or a text
  std::wstring folder;
  std::wstring account;
  std::wstring name;
  std::wstring memo;
};
// Splits a "PATH" value into records; records without a folder are dropped.
std::vector<StoredTerminal> ParseTerminalList(const std::wstring& value);
// The stored list to write: `ours` (this list's records) merged with `theirs` (the
// stored list now) against `base` (the stored list as this list last saw it).
// Rows added on either side stay, a row removed on one side while the other left
// it alone goes, and each field comes from the side that changed it (ours on a tie).
std::vector<StoredTerminal> MergeStoredLists(const std::vector<StoredTerminal>& ours,
                                             const std::vector<StoredTerminal>& base,
                                             const std::vector<StoredTerminal>& theirs);
