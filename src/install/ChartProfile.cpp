#include "install/ChartProfile.h"

#include <vector>

#include "install/InstallSet.h"
#include "terminal/DataFolders.h"
#include "terminal/TerminalLayout.h"
#include "util/DateTime.h"
#include "util/Text.h"

namespace {

const int kMaxCharts = 99;
// Every chart this program writes carries an id that starts so; the terminal's own
// ids are 18-digit time stamps that never do.
const wchar_t kChartIdPrefix[] = L"12345678";

const struct {
  const wchar_t* value;
  const wchar_t* name;
} kPeriods[] = {{L"43200", L"Monthly"}, {L"10080", L"Weekly"}, {L"1440", L"Daily"}, {L"240", L"H4"}, {L"60", L"H1"},
                {L"30", L"M30"},        {L"15", L"M15"},       {L"5", L"M5"},        {L"1", L"M1"}};

const std::vector<std::vector<const wchar_t*>> kProviderMarkers = {
    {L"喊单设置", L"SignalOptions"},          {L"只发送这些货币", L"SendTheseCurrencies"},
    {L"只发送注释包含_的订单", L"SendTheOrderCommentContain"}, {L"转发跟单系统跟的单", L"SendTheOrderCopiedByCopier"},
    {L"挂单成交后再发送", L"SendPendingOrder"}, {L"发送平仓信号", L"SendCloseSignal"},
    {L"发送所有旧单", L"SendAllOldOrders"}};
const std::vector<std::vector<const wchar_t*>> kReceiverMarkers = {
    {L"喊单账号", L"服务器ID", L"SignalAccounts"}, {L"反向跟单", L"Reverse"}, {L"跟单设置", L"CopyOptions"},
    {L"跟单注释", L"SlaveOrderComment"},         {L"只跟这些货币", L"CopyTheseCurrencies"},
    {L"余额比例下单", L"OnProportionOfBalance"}, {L"净值小于该值时不跟", L"StopCopyWhenEquityLessThan"}};

bool LooksLike(const std::wstring& text, const std::vector<std::vector<const wchar_t*>>& groups) {
  int found = 0;
  for (const auto& group : groups)
    for (const wchar_t* marker : group)
      if (Contains(text, marker)) {
        ++found;
        break;
      }
  return found >= 4;
}

struct Line {
  size_t start, end;  // the line's text, without its line end
};

std::vector<Line> Lines(const std::wstring& text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    size_t stop = end == std::wstring::npos ? text.size() : end;
    size_t trimmed = stop > start && text[stop - 1] == L'\r' ? stop - 1 : stop;
    lines.push_back({start, trimmed});
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return lines;
}

// Where the chart's own <expert> block lies: from its "<expert>" line to the end of
// its "</expert>" line. Blocks nested in <indicator> or <window> do not count.
bool FindChartExpert(const std::wstring& text, size_t& begin, size_t& end) {
  int depth = 0;
  bool inExpert = false;
  for (const auto& line : Lines(text)) {
    std::wstring t = Trim(text.substr(line.start, line.end - line.start));
    if (t.size() > 2 && t[0] == L'<' && t.back() == L'>') {
      bool closing = t[1] == L'/';
      if (inExpert && closing && t == L"</expert>" && depth == 2) {
        end = line.end;
        return true;
      }
      if (!closing && t == L"<expert>" && depth == 1 && !inExpert) {
        inExpert = true;
        begin = line.start;
      }
      depth += closing ? -1 : 1;
      if (depth < 0) return false;
    }
  }
  return false;
}

// The value of a "key=" line at the <chart> level; empty when there is none.
std::wstring ChartLevelValue(const std::wstring& text, const std::wstring& key) {
  int depth = 0;
  for (const auto& line : Lines(text)) {
    std::wstring t = Trim(text.substr(line.start, line.end - line.start));
    if (t.size() > 2 && t[0] == L'<' && t.back() == L'>') {
      depth += t[1] == L'/' ? -1 : 1;
      continue;
    }
    if (depth == 1 && StartsWith(t, key + L"=")) return Trim(t.substr(key.size() + 1));
  }
  return std::wstring();
}

// The chart's own EA block names `eaName` (exactly, on its "name=" line).
bool ChartRunsEa(const std::wstring& text, const std::wstring& eaName) {
  size_t begin, end;
  if (eaName.empty() || !FindChartExpert(text, begin, end)) return false;
  std::wstring block = text.substr(begin, end - begin);
  for (const auto& line : Lines(block)) {
    std::wstring t = Trim(block.substr(line.start, line.end - line.start));
    if (StartsWith(t, L"name=")) return t.substr(5) == eaName;
  }
  return false;
}

bool RunsAnyCopierEa(const std::wstring& text, const std::wstring& eaName) {
  if (ChartRunsEa(text, eaName)) return true;
  for (const auto& name : KnownCopierEaNames())
    if (ChartRunsEa(text, name)) return true;
  return false;
}

bool WrittenByThisProgram(const std::wstring& text, const std::wstring& eaName) {
  bool colourMark = Contains(text, L"barup_color=-1") || Contains(text, L"barup_color=4294967295");
  return colourMark && (StartsWith(ChartLevelValue(text, L"id"), kChartIdPrefix) || RunsAnyCopierEa(text, eaName));
}

std::wstring ReadText(const std::wstring& path) { return g_file.ReadTextFile(path); }

std::wstring NormaliseBooleans(std::wstring text) {
  return ReplaceAll(ReplaceAll(text, L"=true", L"=1"), L"=false", L"=0");
}

// Inputs saved for the role, from chartm.kvd / charts.kvd, else chartuni.kvd.
std::wstring SavedInputs(const std::wstring& profile, int role) {
  std::wstring own = profile + (role == kRoleProvider ? L"chartm.kvd" : L"charts.kvd");
  bool universal = !g_file.IsFileExist(own);
  std::wstring inputs = ExpertInputs(ReadText(universal ? profile + L"chartuni.kvd" : own));
  if (inputs.empty()) {
    // The saved file holds the block alone, without a chart around it.
    std::wstring text = ReadText(universal ? profile + L"chartuni.kvd" : own);
    size_t open = text.find(L"<inputs>"), close = text.find(L"</inputs>");
    if (open != std::wstring::npos && close != std::wstring::npos && close > open)
      inputs = text.substr(open, close + 9 - open);
  }
  if (universal && (Contains(inputs, L"喊单") || Contains(inputs, L"跟单"))) inputs = NormaliseBooleans(inputs);
  return inputs;
}

std::wstring ChooseSymbol(const std::wstring& profile) {
  std::wstring order = ReadText(profile + L"order.wnd");
  std::wstring chosen;
  bool first = true;
  for (int n = 1; n < 50; ++n) {
    std::wstring path = ChartFile(profile, n);
    if (!g_file.IsFileExist(path)) continue;
    std::wstring symbol = ChartSymbol(ReadText(path));
    if (symbol.empty()) continue;
    if (first) chosen = symbol;
    first = false;
    if (order.empty() || !Contains(order, symbol + L",Weekly")) chosen = symbol;
  }
  return chosen.empty() ? L"EURUSD" : chosen;
}

void ShiftCharts(const std::wstring& profile) {
  if (!g_file.IsFileExist(ChartFile(profile, 1))) return;
  // From the top down, so no chart is written over before it moved.
  for (int n = kMaxCharts + 1; n >= 1; --n) {
    std::wstring from = ChartFile(profile, n);
    if (g_file.IsFileExist(from)) g_file.MoveFileTo(from, ChartFile(profile, n + 1), true);
  }
}

std::wstring ChartText(bool mt5, const std::wstring& id, const std::wstring& inputs) {
  std::wstring text = L"<chart>\r\nid=" + id +
                      L"\r\nsymbol={symbol}\r\nperiod={period}\r\ngraph=0\r\nscale=2\r\ngrid=1\r\nshift=1\r\nwindow_type=3\r\n";
  if (mt5) text += L"window_left=0\r\nwindow_top=0\r\nwindow_right=10000\r\nwindow_bottom=10000\r\n";
  text += L"background_color=-1\r\nforeground_color=16777215\r\nbarup_color=-1\r\nbardown_color=-1\r\n"
          L"bullcandle_color=-1\r\nbearcandle_color=-1\r\nchartline_color=-1\r\nvolumes_color=-1\r\ngrid_color=-1\r\n"
          L"askline_color=-1\r\nstops_color=-1\r\n<expert>\r\nname={eaname}\r\npath=Experts\\{eaname}\r\n";
  text += mt5 ? L"expertmode=5\r\n" : L"flags=343\r\n";
  if (!inputs.empty()) text += inputs + L"\r\n";
  return text + L"</expert>\r\n</chart>";
}

}  // namespace

bool WriteProfileText(const std::wstring& path, const std::wstring& text) {
  return g_file.WriteTextFile(path, text, true, L"unicode");
}

std::wstring ChartFile(const std::wstring& profile, int number) {
  return WithSlash(profile) + Format(L"chart%02d.chr", number);
}

std::wstring ChartSymbol(const std::wstring& chart) { return ChartLevelValue(chart, L"symbol"); }

std::wstring ChartPeriodName(const std::wstring& chart) {
  std::wstring value = ChartLevelValue(chart, L"period");
  for (const auto& period : kPeriods)
    if (value == period.value) return period.name;
  return std::wstring();
}

bool LooksLikeProviderInputs(const std::wstring& text) { return LooksLike(text, kProviderMarkers); }
bool LooksLikeReceiverInputs(const std::wstring& text) { return LooksLike(text, kReceiverMarkers); }

std::wstring ExpertInputs(const std::wstring& chart) {
  size_t begin, end;
  if (!FindChartExpert(chart, begin, end)) return std::wstring();
  std::wstring block = chart.substr(begin, end - begin);
  size_t open = block.find(L"<inputs>"), close = block.find(L"</inputs>");
  if (open == std::wstring::npos || close == std::wstring::npos || close < open) return std::wstring();
  return block.substr(open, close + 9 - open);
}

void SaveInputs(const std::wstring& profile) {
  for (int n = 1; n <= kMaxCharts; ++n) {
    std::wstring path = ChartFile(profile, n);
    if (!g_file.IsFileExist(path)) continue;
    std::wstring inputs = ExpertInputs(ReadText(path));
    if (inputs.empty()) continue;
    if (LooksLikeProviderInputs(inputs)) WriteProfileText(WithSlash(profile) + L"chartm.kvd", inputs);
    else if (LooksLikeReceiverInputs(inputs)) WriteProfileText(WithSlash(profile) + L"charts.kvd", inputs);
  }
}

void ClearCopierCharts(const std::wstring& profile, const std::wstring& eaName) {
  SaveInputs(profile);
  int charts = 0;
  for (int n = 1; n <= kMaxCharts; ++n) charts += g_file.IsFileExist(ChartFile(profile, n)) ? 1 : 0;
  bool leftOne = false;
  for (int n = 1; n <= kMaxCharts; ++n) {
    std::wstring path = ChartFile(profile, n);
    if (!g_file.IsFileExist(path)) continue;
    std::wstring text = ReadText(path);
    if (!leftOne && ChartRunsEa(text, eaName)) {
      leftOne = true;
      continue;
    }
    if (WrittenByThisProgram(text, eaName)) {
      if ((!eaName.empty() || charts > 1) && g_file.RemoveFile(path)) --charts;
      continue;
    }
    size_t begin, end;
    if ((LooksLikeProviderInputs(text) || LooksLikeReceiverInputs(text)) && FindChartExpert(text, begin, end)) {
      size_t name = text.find(L"name=", begin);
      if (name != std::wstring::npos && name < end && text.compare(name, 12, L"name=Removed") != 0) {
        text.insert(name + 5, L"Removed");
        WriteProfileText(path, text);
      }
    }
  }
}

bool FindEaChart(const std::wstring& profile, const std::wstring& eaName) {
  for (int n = 1; n <= kMaxCharts; ++n) {
    std::wstring path = ChartFile(profile, n);
    if (!g_file.IsFileExist(path)) continue;
    std::wstring text = ReadText(path);
    if (!ChartRunsEa(text, eaName)) continue;
    if ((Contains(text, L"喊单") || Contains(text, L"跟单")) && (Contains(text, L"=true") || Contains(text, L"=false")))
      WriteProfileText(path, NormaliseBooleans(text));
    BringChartToFront(path);
    return true;
  }
  return false;
}

void BringChartToFront(const std::wstring& chartFile) {
  std::wstring profile = g_file.GetParentFolder(chartFile);
  std::wstring chart = ReadText(chartFile), orderPath = profile + L"order.wnd";
  std::wstring order = ReadText(orderPath);
  std::wstring line = ChartSymbol(chart) + L"," + ChartPeriodName(chart);
  size_t at = order.find(line + L"\r\n");
  if (!ChartSymbol(chart).empty() && !ChartPeriodName(chart).empty() && at != std::wstring::npos) {
    order.erase(at, line.size() + 2);
    WriteProfileText(orderPath, order + line + L"\r\n");
  }
  std::wstring first = ChartFile(profile, 1), parked = profile + L"chart0001.chr";
  if (!EqualsNoCase(g_file.GetFileName(chartFile), L"chart01.chr")) {
    g_file.MoveFileTo(first, parked, true);
    g_file.MoveFileTo(chartFile, first, true);
    g_file.MoveFileTo(parked, chartFile, true);
  }
  InstallStampFile();
}

void InjectChartInto(int role, const std::wstring& folder, const std::wstring& eaName) {
  if (folder.empty()) return;
  std::wstring base = WithSlash(folder);
  bool mt5 = IsMT5Terminal(base);
  std::wstring profile = GetProfilePath(base);
  if (profile.empty()) return;
  profile = WithSlash(profile);
  ClearCopierCharts(profile, eaName);
  if (!g_file.IsFolderExist(profile)) return;
  if (FindEaChart(profile, eaName)) return;
  std::wstring symbol = ChooseSymbol(profile);
  ShiftCharts(profile);
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::wstring id = kChartIdPrefix + Format(L"%02d%02d%02d%02d%02d", now.wYear % 100, now.wMonth, now.wDay, now.wHour,
                                            now.wMinute);
  std::wstring inputs = (role == kRoleProvider || role == kRoleReceiver) ? SavedInputs(profile, role) : L"";
  std::wstring text = ReplaceAll(ReplaceAll(ReplaceAll(ChartText(mt5, id, inputs), L"{symbol}", symbol), L"{period}",
                                            L"10080"),
                                 L"{eaname}", eaName);
  WriteProfileText(ChartFile(profile, 1), text);
  std::wstring order = ReadText(profile + L"order.wnd");
  if (g_file.IsFileExist(profile + L"order.wnd") && Contains(order, L","))
    WriteProfileText(profile + L"order.wnd", order + symbol + L",Weekly\r\n");
}

void InjectChart(int role, const std::wstring& terminalFolder, const std::wstring& eaName) {
  if (role < 1 || eaName.empty()) return;
  std::wstring install = WithSlash(terminalFolder);
  InjectChartInto(role, FindDataFolder(install), eaName);
  InjectChartInto(role, g_file.GetParentFolder(FindTerminalExe(install)), eaName);
}
