// The texts a copier EA sends to the program, built as docs/ea-protocol.md writes
// them: the stand-in EA (ea-sim) posts them, and the tests check them against the
// protocol's worked examples.
#pragma once
#include <string>

// The figures of an "acinfo" report, as the EA reads them from its terminal.
struct AcinfoFigures {
  std::wstring chart = L"0";    // the EA's chart window handle, decimal
  std::wstring state = L"0";    // 0 trading, 1 paused, 2 market closed
  std::wstring role = L"2";     // 1 provider, 2 receiver, 3 both
  std::wstring account;
  std::wstring name;            // plain: the report carries it scrambled
  std::wstring orders = L"0/0";
  std::wstring lots = L"0.00/0.00";
  std::wstring equity = L"0";
  std::wstring profit = L"0";
  std::wstring margin = L"0";
  std::wstring historyLots = L"0";
  std::wstring historyNumber = L"0";
  std::wstring historyProfit;   // empty: the report ends after the history number
};

// The figures from their "*"-separated form, in report order after the key:
// chart*state*role*account*name*orders*lots*equity*profit*margin*hlots*hnum[*hprofit].
AcinfoFigures ParseFigures(const std::wstring& fields);

// "@" inside a report's payload is written "#{AT}#".
std::wstring EscapePayload(const std::wstring& payload);
// time@acinfo@key*chart*state*role*account*scrambled name*...
std::wstring AcinfoReport(const std::wstring& time, const std::wstring& key, const AcinfoFigures& figures);
// time@type@key:data, for every type but "acinfo"; `data` as it goes (already scrambled where the type wants it).
std::wstring KeyedReport(const std::wstring& time, const std::wstring& type, const std::wstring& key,
                         const std::wstring& data);
// A "status" report: the record {id:'..',status:'..',memo:'..'} scrambled.
std::wstring StatusReport(const std::wstring& time, const std::wstring& key, const std::wstring& id,
                          const std::wstring& status, const std::wstring& memo);
// A "signal" report: the record {single:N,signal:'..'} scrambled.
std::wstring SignalReport(const std::wstring& time, const std::wstring& key, int single, const std::wstring& signals);

// One step of an ea-sim script as a report text at `time` for the terminal `key`
// ("acinfo FIELDS", "status ID|STATUS|MEMO", "signal SINGLE|LIST", "logout",
// "eamismatch VERSION", "mineaver", "loweaver" (these three with "--" as data),
// "minappver VERSION",
// "lowappver VERSION", "raw TEXT"); empty for a step that is no report.
std::wstring ReportOfStep(const std::wstring& step, const std::wstring& time, const std::wstring& key);
