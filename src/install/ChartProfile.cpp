#include "install/ChartProfile.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "install/InstallSet.h"
#include "terminal/DataFolders.h"
#include "terminal/TerminalLayout.h"
#include "util/DateTime.h"
#include "util/StepClock.h"
#include "util/System.h"
#include "util/Text.h"
#include "util/UndoScope.h"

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

// Where the chart's own <expert> block lies: from its "<expert>" line to the end of
// its "</expert>" line. Blocks nested in <indicator> or <window> do not count.
bool FindChartExpert(const std::wstring& text, size_t& begin, size_t& end) {
  int depth = 0;
  bool inExpert = false;
  for (const auto& line : SplitLines(text)) {
    std::wstring t = Trim(text.substr(line.m_Start, line.m_End - line.m_Start));
    if (t.size() > 2 && t[0] == L'<' && t.back() == L'>') {
      bool closing = t[1] == L'/';
      if (inExpert && closing && t == L"</expert>" && depth == 2) {
        end = line.m_End;
        return true;
      }
      if (!closing && t == L"<expert>" && depth == 1 && !inExpert) {
        inExpert = true;
        begin = line.m_Start;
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
  for (const auto& line : SplitLines(text)) {
    std::wstring t = Trim(text.substr(line.m_Start, line.m_End - line.m_Start));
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
  for (const auto& line : SplitLines(block)) {
    std::wstring t = Trim(block.substr(line.m_Start, line.m_End - line.m_Start));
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

std::wstring ReadChartText(const std::wstring& path) { return g_file.ReadTextFile(path, CP_ACP, kMaxChartBytes); }

std::wstring NormaliseBooleans(const std::wstring& text) {
  return ReplaceAll(ReplaceAll(text, L"=true", L"=1"), L"=false", L"=0");
}

// Chinese inputs take their booleans as 1 and 0, whichever chart or file they come
// from: kept and written so the first time, a repeat install finds nothing to change.
std::wstring CanonicalInputs(const std::wstring& inputs) {
  return Contains(inputs, L"喊单") || Contains(inputs, L"跟单") ? NormaliseBooleans(inputs) : inputs;
}

bool IsMt5Profile(const std::wstring& profile) { return Contains(ToLower(profile), L"\\mql5\\profiles\\"); }

// The profile's files whose names start with "chart", from one listing of the
// folder: every such name in lower case, and the chart files by number (only the
// names the terminal gives, "chart01.chr" or "chart100.chr", count).
void ListCharts(const std::wstring& profile, std::map<int, std::wstring>& charts, std::set<std::wstring>& names) {
  StringList files;
  g_file.ListFiles(profile, files, false, L"chart*");
  for (const auto& file : files) {
    std::wstring name = ToLower(g_file.GetFileName(file));
    names.insert(name);
    if (name.size() < 11 || name.size() > 13 || !EndsWith(name, L".chr")) continue;
    std::wstring digits = name.substr(5, name.size() - 9);
    if (digits.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    int number = static_cast<int>(ToInt(digits));
    if (number >= 1 && Format(L"%02d", number) == digits) charts[number] = file;
  }
}

// One profile's charts, listed once; each chart is read at most once while the
// steps of an injection or a removal look at it. The steps report what they remove
// or rewrite, so the listing stays true without reading the folder again.
class CProfileCharts {
 public:
  explicit CProfileCharts(const std::wstring& profile) : m_Profile(WithSlash(profile)) {
    ListCharts(m_Profile, m_Files, m_Names);
  }
  const std::wstring& Profile() const { return m_Profile; }
  // A file of that name ("chart…") stands in the profile; a look for a missing file
  // would read the folder again (under Wine).
  bool Has(const std::wstring& name) const { return m_Names.count(ToLower(name)) > 0; }
  void Added(const std::wstring& name) { m_Names.insert(ToLower(name)); }
  const std::map<int, std::wstring>& Files() const { return m_Files; }
  // The chart read whole; null when it cannot be (too large, held open, binary):
  // such a chart is never changed.
  const CTextDocument* Document(int number) {
    auto kept = m_Documents.find(number);
    if (kept != m_Documents.end()) return kept->second.get();
    auto file = m_Files.find(number);
    auto doc = std::make_unique<CTextDocument>();
    if (file == m_Files.end() || !LoadChart(file->second, *doc)) doc.reset();
    // A chart far larger than a terminal writes is read again when asked for rather than kept.
    if (doc && doc->Text().size() > kKeptChartChars) {
      m_Large = std::move(doc);
      return m_Large.get();
    }
    return (m_Documents[number] = std::move(doc)).get();
  }
  // The chart's own text, or empty when it cannot be read whole.
  std::wstring Text(int number) {
    const CTextDocument* doc = Document(number);
    return doc ? doc->Text() : std::wstring();
  }
  void Removed(int number) {
    m_Files.erase(number);
    m_Documents.erase(number);
  }
  void Rewritten(int number) { m_Documents.erase(number); }

 private:
  static const size_t kKeptChartChars = 4u << 20;
  std::wstring m_Profile;
  std::map<int, std::wstring> m_Files;
  std::set<std::wstring> m_Names;
  std::map<int, std::unique_ptr<CTextDocument>> m_Documents;
  std::unique_ptr<CTextDocument> m_Large;
};

// The encoding of the files the program creates in a profile: that of its first
// chart, else the terminal's own (MT4 writes 8-bit charts, MT5 UTF-16).
TextEncoding ProfileEncoding(CProfileCharts& charts) {
  const auto& files = charts.Files();
  if (files.empty()) return EncodingByName(IsMt5Profile(charts.Profile()) ? L"unicode" : L"");
  if (const CTextDocument* first = charts.Document(files.begin()->first)) return first->Encoding();
  std::string head;
  size_t mark = 0;
  g_file.ReadFileHead(files.begin()->second, head, 3);
  return DetectEncoding(head, CP_ACP, mark);
}

// Writes a file the program creates in a profile. Text the 8-bit encoding cannot
// hold is written as UTF-16 rather than lose characters.
bool WriteProfileFile(const std::wstring& path, const std::wstring& text, const TextEncoding& encoding) {
  TextEncoding chosen = encoding;
  std::string body;
  if (!EncodeExactly(text, chosen, body)) {
    chosen = EncodingByName(L"unicode");
    EncodeExactly(text, chosen, body);
  }
  return g_file.WriteBinaryFile(path, chosen.MarkBytes() + body);
}

// A rename that records the file in the way (or the source) in `fault` when it fails.
bool Move(const std::wstring& from, const std::wstring& to, FileFault& fault) {
  if (g_file.RenameFile(from, to)) return true;
  if (g_file.GetPathType(to) != kPathNone) SetLastError(ERROR_ALREADY_EXISTS);
  fault.Record(g_file.GetPathType(to) == kPathNone ? from : to);
  return false;
}

// Inputs saved for the role, from chartm.kvd / charts.kvd, else chartuni.kvd.
std::wstring SavedInputs(const CProfileCharts& charts, int role) {
  std::wstring own = role == kRoleProvider ? L"chartm.kvd" : L"charts.kvd";
  bool universal = !charts.Has(own);
  std::wstring name = universal ? L"chartuni.kvd" : own;
  std::wstring text = charts.Has(name) ? ReadChartText(charts.Profile() + name) : std::wstring();
  std::wstring inputs = ExpertInputs(text);
  if (inputs.empty()) {
    // The saved file holds the block alone, without a chart around it.
    size_t open = text.find(L"<inputs>"), close = text.find(L"</inputs>");
    if (open != std::wstring::npos && close != std::wstring::npos && close > open)
      inputs = text.substr(open, close + 9 - open);
  }
  return CanonicalInputs(inputs);
}

std::wstring ChooseSymbol(CProfileCharts& charts, const std::wstring& order) {
  std::wstring chosen;
  bool first = true;
  for (const auto& chart : charts.Files()) {
    if (chart.first >= 50) break;
    std::wstring symbol = ChartSymbol(charts.Text(chart.first));
    if (symbol.empty()) continue;
    if (first) chosen = symbol;
    first = false;
    if (order.empty() || !Contains(order, symbol + L",Weekly")) chosen = symbol;
  }
  return chosen.empty() ? L"EURUSD" : chosen;
}

// Frees chart01.chr by moving the run of charts that starts there one number up,
// from the top down. Charts after a gap stay where they are, so no chart is ever
// moved over another. The caller's undo scope puts them back on failure.
bool ShiftCharts(CProfileCharts& profileCharts, FileFault& fault) {
  const std::wstring& profile = profileCharts.Profile();
  std::map<int, std::wstring> charts = profileCharts.Files();
  if (!charts.count(1)) {
    // Something other than a chart file (a folder) holds the name: the new chart cannot go there.
    if (g_file.GetPathType(ChartFile(profile, 1)) == kPathNone) return true;
    SetLastError(ERROR_ALREADY_EXISTS);
    fault.Record(ChartFile(profile, 1));
    return false;
  }
  int top = 1;
  while (charts.count(top + 1)) ++top;
  for (int n = top; n >= 1; --n)
    if (!Move(charts[n], ChartFile(profile, n + 1), fault)) return false;
  return true;
}

// The text with `line` appended on a line of its own.
std::wstring AppendTextLine(const std::wstring& text, const std::wstring& line) {
  // A file whose last line has no line end keeps that form: the new line goes after
  // a line end, and ends without one.
  bool open = !text.empty() && text.back() != L'\n' && text.back() != L'\r';
  return open ? text + L"\r\n" + line : text + line + L"\r\n";
}

// The text with the line that reads `line` moved to its end; unchanged without one.
std::wstring MoveLineToEnd(const std::wstring& text, const std::wstring& line) {
  for (const auto& l : SplitLines(text)) {
    if (Trim(text.substr(l.m_Start, l.m_End - l.m_Start)) != line) continue;
    std::wstring rest = text.substr(0, l.m_Start) + text.substr(l.m_Next);
    return AppendTextLine(rest, line);
  }
  return text;
}

// The text without the last line that reads `line`; unchanged without one.
std::wstring WithoutLastLine(const std::wstring& text, const std::wstring& line) {
  std::vector<TextLine> lines = SplitLines(text);
  for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
    if (Trim(text.substr(l->m_Start, l->m_End - l->m_Start)) != line) continue;
    // The last line without a line end of its own goes with the line end before it,
    // as AppendTextLine put them there.
    size_t from = l->m_Start;
    if (l->m_End == text.size() && l + 1 != lines.rend()) from = (l + 1)->m_End;
    return text.substr(0, from) + text.substr(l->m_Next);
  }
  return text;
}

// Takes out of the window order one line for each removed chart, the one its
// install appended last, so the order names no window that is gone; the user's
// lines stay as they are.
void RemoveOrderLines(const std::wstring& orderPath, const StringList& lines, FileFault& fault) {
  if (lines.empty()) return;
  CTextDocument order;
  if (!LoadChart(orderPath, order)) return;
  std::wstring text = order.Text();
  for (const auto& line : lines) text = WithoutLastLine(text, line);
  if (text != order.Text() && !order.Save(text)) fault.Record(orderPath);
}

// Moves the chart to chart 1 and chart 1 to the chart's old name; the caller's
// undo scope puts them back on failure.
bool SwapIntoFirst(const std::wstring& chart, const std::wstring& profile, FileFault& fault) {
  std::wstring first = ChartFile(profile, 1);
  if (g_file.GetPathType(first) == kPathNone) return Move(chart, first, fault);
  std::wstring parked = profile + L"chart0001.chr";
  for (int n = 1; g_file.GetPathType(parked) != kPathNone && n < 100; ++n) parked = profile + Format(L"chart0001_%d.chr", n);
  if (!Move(first, parked, fault)) return false;
  EndHereIfAsked(L"chart-swap");
  return Move(chart, first, fault) && Move(parked, chart, fault);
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

bool LoadChart(const std::wstring& path, CTextDocument& chart) {
  return chart.Load(path, kMaxChartBytes) && !chart.IsBinary();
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

namespace {

FileFault SaveInputsOf(CProfileCharts& charts) {
  const std::wstring& base = charts.Profile();
  std::wstring provider, receiver;
  for (const auto& chart : charts.Files()) {
    if (chart.first > kMaxCharts) break;
    std::wstring inputs = CanonicalInputs(ExpertInputs(charts.Text(chart.first)));
    if (inputs.empty()) continue;
    if (LooksLikeProviderInputs(inputs)) provider = inputs;
    else if (LooksLikeReceiverInputs(inputs)) receiver = inputs;
  }
  FileFault fault;
  if (provider.empty() && receiver.empty()) return fault;
  TextEncoding encoding = ProfileEncoding(charts);
  for (const auto& kept : {std::make_pair(std::wstring(L"chartm.kvd"), provider),
                           std::make_pair(std::wstring(L"charts.kvd"), receiver)}) {
    std::wstring path = base + kept.first;
    if (kept.second.empty() || (charts.Has(kept.first) && ReadChartText(path) == kept.second)) continue;
    if (WriteProfileFile(path, kept.second, encoding)) charts.Added(kept.first);
    else fault.Record(path);
  }
  return fault;
}

FileFault ClearCopierChartsOf(CProfileCharts& charts, const std::wstring& eaName) {
  // The user's EA settings are kept before any chart that holds them goes.
  FileFault fault = SaveInputsOf(charts);
  if (fault.Failed()) return fault;
  std::map<int, std::wstring> files = charts.Files();
  int count = 0;
  for (const auto& chart : files) count += chart.first <= kMaxCharts ? 1 : 0;
  bool leftOne = false;
  StringList orderLines;  // the window order's line of each chart removed
  for (const auto& chart : files) {
    if (chart.first > kMaxCharts) break;
    const CTextDocument* doc = charts.Document(chart.first);
    if (!doc) continue;  // never changed when not read whole
    const std::wstring& text = doc->Text();
    if (!leftOne && ChartRunsEa(text, eaName)) {
      leftOne = true;
      continue;
    }
    if (WrittenByThisProgram(text, eaName)) {
      if (eaName.empty() && count <= 1) continue;
      std::wstring orderLine = ChartSymbol(text) + L"," + ChartPeriodName(text);
      if (!g_file.RemoveFile(chart.second)) {
        fault.Record(chart.second);
        continue;
      }
      --count;
      charts.Removed(chart.first);
      orderLines.push_back(orderLine);
      continue;
    }
    size_t begin, end;
    if ((LooksLikeProviderInputs(text) || LooksLikeReceiverInputs(text)) && FindChartExpert(text, begin, end)) {
      size_t name = text.find(L"name=", begin);
      if (name == std::wstring::npos || name >= end || text.compare(name, 12, L"name=Removed") == 0) continue;
      std::wstring changed = text;
      changed.insert(name + 5, L"Removed");
      if (!doc->Save(changed)) fault.Record(chart.second);
      charts.Rewritten(chart.first);
    }
  }
  if (!fault.Failed()) RemoveOrderLines(charts.Profile() + L"order.wnd", orderLines, fault);
  return fault;
}

bool FindEaChartIn(CProfileCharts& charts, const std::wstring& eaName, FileFault& fault) {
  for (const auto& chart : charts.Files()) {
    if (chart.first > kMaxCharts) break;
    const CTextDocument* doc = charts.Document(chart.first);
    if (!doc || !ChartRunsEa(doc->Text(), eaName)) continue;
    const std::wstring& text = doc->Text();
    if ((Contains(text, L"喊单") || Contains(text, L"跟单")) && (Contains(text, L"=true") || Contains(text, L"=false")) &&
        !doc->Save(NormaliseBooleans(text))) {
      fault.Record(chart.second);
      return true;
    }
    FileFault front = BringChartToFront(chart.second);
    if (front.Failed()) fault = front;
    return true;
  }
  return false;
}

}  // namespace

FileFault SaveInputs(const std::wstring& profile) {
  CProfileCharts charts(profile);
  return SaveInputsOf(charts);
}

FileFault ClearCopierCharts(const std::wstring& profile, const std::wstring& eaName) {
  CProfileCharts charts(profile);
  return ClearCopierChartsOf(charts, eaName);
}

bool FindEaChart(const std::wstring& profile, const std::wstring& eaName, FileFault& fault) {
  CProfileCharts charts(profile);
  return FindEaChartIn(charts, eaName, fault);
}

FileFault BringChartToFront(const std::wstring& chartFile) {
  FileFault fault;
  std::wstring profile = g_file.GetParentFolder(chartFile), orderPath = profile + L"order.wnd";
  std::wstring chart = ReadChartText(chartFile);
  CUndoScope undo;
  if (!EqualsNoCase(g_file.GetFileName(chartFile), L"chart01.chr") && !SwapIntoFirst(chartFile, profile, fault))
    return fault;
  EndHereIfAsked(L"chart-order");
  std::wstring symbol = ChartSymbol(chart), period = ChartPeriodName(chart);
  CTextDocument order;
  if (!symbol.empty() && !period.empty() && LoadChart(orderPath, order) &&
      !order.Save(MoveLineToEnd(order.Text(), symbol + L"," + period))) {
    fault.Record(orderPath);
    return fault;
  }
  undo.Commit();
  InstallStampFile();
  return fault;
}

namespace {

// The steps of one profile's injection; on failure the caller undoes them.
InjectResult WriteEaChart(int role, const std::wstring& profile, bool mt5, const std::wstring& eaName, FileFault& fault) {
  CProfileCharts charts(profile);
  fault = ClearCopierChartsOf(charts, eaName);
  if (fault.Failed()) return kInjectFailed;
  if (FindEaChartIn(charts, eaName, fault)) return fault.Failed() ? kInjectFailed : kInjectDone;
  std::wstring orderPath = profile + L"order.wnd";
  CTextDocument order;
  bool orderLoaded = LoadChart(orderPath, order);
  std::wstring symbol = ChooseSymbol(charts, order.Text());
  TextEncoding encoding = ProfileEncoding(charts);
  if (!ShiftCharts(charts, fault)) return kInjectFailed;
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::wstring id = kChartIdPrefix + Format(L"%02d%02d%02d%02d%02d", now.wYear % 100, now.wMonth, now.wDay, now.wHour,
                                            now.wMinute);
  std::wstring inputs = (role == kRoleProvider || role == kRoleReceiver) ? SavedInputs(charts, role) : L"";
  std::wstring text = ReplaceAll(ReplaceAll(ReplaceAll(ChartText(mt5, id, inputs), L"{symbol}", symbol), L"{period}",
                                            L"10080"),
                                 L"{eaname}", eaName);
  std::wstring first = ChartFile(profile, 1);
  if (!WriteProfileFile(first, text, encoding)) {
    fault.Record(first);
    return kInjectFailed;
  }
  if (orderLoaded && Contains(order.Text(), L",") &&
      !order.Save(AppendTextLine(order.Text(), symbol + L",Weekly"))) {
    fault.Record(orderPath);
    return kInjectFailed;
  }
  return kInjectDone;
}

}  // namespace

InjectOutcome InjectChartInto(int role, const std::wstring& folder, const std::wstring& eaName, int kind) {
  InjectOutcome outcome;
  if (folder.empty()) return outcome;
  std::wstring base = WithSlash(folder);
  if (kind == 0) kind = GetTerminalKind(base);
  std::wstring profile = GetProfilePath(base, kind);
  // Nothing is looked up in a profile folder that is not there (for an installation
  // folder it would lie beside every other terminal, in a folder that only grows).
  if (profile.empty() || !g_file.IsFolderExist(profile)) return outcome;
  profile = WithSlash(profile);
  // The profile changes as a whole or not at all.
  CUndoScope undo;
  FileFault& fault = outcome.m_Fault;
  outcome.m_Result = WriteEaChart(role, profile, kind == 5, eaName, fault);
  if (outcome.m_Result != kInjectFailed) undo.Commit();
  return outcome;
}

InjectOutcome InjectChart(int role, const std::wstring& terminalFolder, const std::wstring& eaName, int kind) {
  CStepTime clock(kStepCharts);
  InjectOutcome outcome;
  outcome.m_Result = kInjectDone;
  if (role < 1 || eaName.empty()) return outcome;
  std::wstring install = WithSlash(terminalFolder);
  if (kind == 0) kind = GetTerminalKind(install);
  InjectOutcome data = InjectChartInto(role, FindDataFolder(install), eaName, kind);
  if (data.m_Result == kInjectFailed) return data;
  InjectOutcome own = InjectChartInto(role, g_file.GetParentFolder(LocateTerminalExe(install)), eaName, kind);
  if (own.m_Result == kInjectFailed) return own;
  if (data.m_Result == kInjectNoProfile && own.m_Result == kInjectNoProfile) outcome.m_Result = kInjectNoProfile;
  return outcome;
}
