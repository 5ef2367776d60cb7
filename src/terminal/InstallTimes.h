// When the copier was last installed into each terminal, so that the journals'
// lines from before it are not taken for the copier's health. Kept in the program's
// data folder beside the stored list ("installs.txt"), one "time<TAB>folder" a line.
#pragma once
#include <string>

// The local time now as the journals write it: "YYYYMMDD HH:MM:SS.mmm".
std::wstring JournalTimeNow();
// Records that the copier was installed into `folder` now. False when the record
// could not be written (nothing else is lost).
bool RecordInstallTime(const std::wstring& folder);
// When the copier was last installed into `folder`; empty when never recorded.
std::wstring InstallTimeOf(const std::wstring& folder);
