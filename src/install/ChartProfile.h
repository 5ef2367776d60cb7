// The terminal's current chart profile: a chart that carries the copier EA,
// the EA's inputs kept across reinstalls, and the copier's charts taken off again.
// Works on the profile's text files only; never on a running terminal.
#pragma once
#include <string>

#include "util/FileCtrl.h"
#include "util/TextDocument.h"

// What writing the EA chart into a terminal came to.
enum InjectResult {
  kInjectNoProfile = 0,  // no profile folder to write into
  kInjectDone = 1,       // the EA chart stands first (or nothing was asked)
  kInjectFailed = 2,     // a file could not be written; what was changed in that profile is undone
};
struct InjectOutcome {
  InjectResult m_Result = kInjectNoProfile;
  FileFault m_Fault;
};

// Writes a chart with the EA into the current profile of the terminal's data
// folder, then of its installation folder; an existing EA chart is brought to
// front instead. Nothing happens without a role (1 or 2) and an EA name. `kind`
// (4 or 5) is the terminal's when the caller knows it; 0 decides from the folder.
InjectOutcome InjectChart(int role, const std::wstring& terminalFolder, const std::wstring& eaName, int kind = 0);
// One profile: the injection for the profile of `folder` (a data or installation folder).
InjectOutcome InjectChartInto(int role, const std::wstring& folder, const std::wstring& eaName, int kind = 0);
// Keeps the copier charts' inputs in chartm.kvd (provider) and charts.kvd (receiver).
FileFault SaveInputs(const std::wstring& profile);
// Removes the charts this program wrote (keeping the first one that runs `eaName`
// and, when `eaName` is empty, the profile's last chart) and renames the EA of
// other charts that hold copier inputs to "Removed...". Nothing is removed when
// the inputs could not be saved first; a chart that cannot be read whole is left alone.
FileFault ClearCopierCharts(const std::wstring& profile, const std::wstring& eaName);
// A chart of the profile runs `eaName`: it is brought to front. Whether one was found;
// `fault` tells when it could not be brought to front.
bool FindEaChart(const std::wstring& profile, const std::wstring& eaName, FileFault& fault);
// Makes the chart window 1 of its profile and moves its line to the end of
// order.wnd; on failure every file is as it was.
FileFault BringChartToFront(const std::wstring& chartFile);
// Charts larger than this are no charts a terminal wrote; they are never read or changed.
const size_t kMaxChartBytes = 64u << 20;
// Loads a chart for editing: false when it cannot be read whole, is too large or is binary.
bool LoadChart(const std::wstring& path, CTextDocument& chart);
// Chart file n of a profile ("chart01.chr" ... "chart99.chr", "chart100.chr").
std::wstring ChartFile(const std::wstring& profile, int number);
// The chart's own symbol and period name (from its <chart>-level lines; the
// period lines of indicators inside it do not count). Empty when it has none.
std::wstring ChartSymbol(const std::wstring& chart);
std::wstring ChartPeriodName(const std::wstring& chart);
// The text looks like the inputs of the provider / receiver EA (4 of 7 marker groups).
bool LooksLikeProviderInputs(const std::wstring& text);
bool LooksLikeReceiverInputs(const std::wstring& text);
// The <inputs> block of the chart's own <expert> block, tags included; empty when none.
std::wstring ExpertInputs(const std::wstring& chart);
