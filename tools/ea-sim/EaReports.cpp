/*
 * Builds the report texts a copier EA sends. ParseFigures turns a "*"-separated list into
 * AcinfoFigures. The builders join the key with figures or a record, escape "@" in the payload
 * through EscapePayload, and put the time and type in front. Status and signal records are
 * scrambled whole, while acinfo scrambles only the name. ReportOfStep picks a builder by a step's
 * first word, and no state is kept between calls.
 */
#include "EaReports.h"

#include <vector>

#include "util/Encrypt.h"
#include "util/Text.h"

namespace {

// The step's word and the rest of it.
void SplitStep(const std::wstring& step, std::wstring& word, std::wstring& rest) {
  // Without a blank the whole step is the word and rest is empty, so "logout" gives word "logout"
  // and rest "".
  size_t blank = step.find(L' ');
  word = step.substr(0, blank);
  rest = blank == std::wstring::npos ? L"" : step.substr(blank + 1);
}

// Inner quotes get a backslash: it's becomes 'it\'s'.
std::wstring Quoted(const std::wstring& text) { return L"'" + ReplaceAll(text, L"'", L"\\'") + L"'"; }

}  // namespace

AcinfoFigures ParseFigures(const std::wstring& fields) {
  std::vector<std::wstring> f = Split(fields, L'*');
  // Padding to 12 assigns every field through historyNumber, empty where missing, so "0*0*2"
  // leaves account through historyNumber empty rather than at their defaults.
  f.resize(std::max<size_t>(f.size(), 12));
  AcinfoFigures figures;
  std::wstring* const parts[] = {&figures.chart,  &figures.state,  &figures.role,   &figures.account,
                                 &figures.name,   &figures.orders, &figures.lots,   &figures.equity,
                                 &figures.profit, &figures.margin, &figures.historyLots, &figures.historyNumber,
                                 &figures.historyProfit};
  // A 13th field fills historyProfit; any further fields are dropped.
  for (size_t i = 0; i < f.size() && i < 13; ++i) *parts[i] = f[i];
  return figures;
}

std::wstring EscapePayload(const std::wstring& payload) { return ReplaceAll(payload, L"@", L"#{AT}#"); }

std::wstring AcinfoReport(const std::wstring& time, const std::wstring& key, const AcinfoFigures& f) {
  std::wstring payload = key + L"*" + f.chart + L"*" + f.state + L"*" + f.role + L"*" + f.account + L"*" +
                         Scramble(f.name) + L"*" + f.orders + L"*" + f.lots + L"*" + f.equity + L"*" + f.profit +
                         L"*" + f.margin + L"*" + f.historyLots + L"*" + f.historyNumber;
  // Left empty, the report ends after the history number, with no trailing "*".
  if (!f.historyProfit.empty()) payload += L"*" + f.historyProfit;
  return time + L"@acinfo@" + EscapePayload(payload);
}

std::wstring KeyedReport(const std::wstring& time, const std::wstring& type, const std::wstring& key,
                         const std::wstring& data) {
  return time + L"@" + type + L"@" + EscapePayload(key + L":" + data);
}

std::wstring StatusReport(const std::wstring& time, const std::wstring& key, const std::wstring& id,
                          const std::wstring& status, const std::wstring& memo) {
  std::wstring record = L"{id:" + Quoted(id) + L",status:" + Quoted(status) + L",memo:" + Quoted(memo) + L"}";
  return KeyedReport(time, L"status", key, Scramble(record));
}

std::wstring SignalReport(const std::wstring& time, const std::wstring& key, int single, const std::wstring& signals) {
  std::wstring record = Format(L"{single:%d,signal:", single) + Quoted(signals) + L"}";
  return KeyedReport(time, L"signal", key, Scramble(record));
}

std::wstring ReportOfStep(const std::wstring& step, const std::wstring& time, const std::wstring& key) {
  std::wstring word, rest;
  SplitStep(step, word, rest);
  if (word == L"acinfo") return AcinfoReport(time, key, ParseFigures(rest));
  if (word == L"status") {
    std::vector<std::wstring> parts = Split(rest, L'|');
    // Padding makes "status 5" give id "5" with empty status and memo.
    parts.resize(std::max<size_t>(parts.size(), 3));
    return StatusReport(time, key, parts[0], parts[1], parts[2]);
  }
  if (word == L"signal") {
    size_t bar = rest.find(L'|');
    if (bar == std::wstring::npos) return KeyedReport(time, L"signal", key, Scramble(rest));  // a plain list
    // "1|900001" gives single 1 and the list "900001".
    return SignalReport(time, key, static_cast<int>(ToInt(rest.substr(0, bar))), rest.substr(bar + 1));
  }
  // Their data is not read, but a payload needs two characters after the key's separator.
  for (const wchar_t* type : {L"logout", L"mineaver", L"loweaver"})
    if (word == type) return KeyedReport(time, word, key, rest.size() >= 2 ? rest : L"--");
  for (const wchar_t* type : {L"eamismatch", L"minappver", L"lowappver"})
    if (word == type) return KeyedReport(time, word, key, rest);
  // The text goes out as given, with no time or escaping.
  if (word == L"raw") return rest;
  return std::wstring();
}
