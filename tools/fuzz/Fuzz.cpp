// Seeded random input for every parser and text reader of the program. Each
// parser gets mutated versions of real inputs (and now and then a very long one);
// a parser that has a writer also gets a round trip of a random value. Prints,
// per parser, the inputs tried, crashes, inputs that took over 2 s and wrong
// round trips; exits 1 when any of them is not zero.
//
//   fuzz.exe [inputs per parser, default 100000] [seed]
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "terminal/Config.h"
#include "terminal/JournalHealth.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalStore.h"
#include "install/ChartProfile.h"
#include "util/BraceRecord.h"
#include "util/DateTime.h"
#include "util/Encrypt.h"
#include "util/FileCtrl.h"
#include "util/PeImage.h"
#include "util/System.h"
#include "util/Text.h"
#include "util/TextDocument.h"
#include "Version.h"

namespace {

using Rng = std::mt19937_64;

// What a parser run reports of one input: false for a wrong round trip.
using Target = std::function<bool(Rng&)>;

// Tick count at which the current input began, or 0 between inputs; the watchdog thread reads it
// to time each input, so it must be set before every call and cleared after.
std::atomic<ULONGLONG> g_inputStart{0};
std::atomic<bool> g_slow{false};
const char* g_current = "";

// Returns a number below n, or 0 when n is 0. An empty text then still yields position 0 for
// Pick(rng, size + 1), which is a valid place to insert.
size_t Pick(Rng& rng, size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; }

// Characters that matter to the formats, and a few that trouble decoders.
const wchar_t kSpecial[] = L"{}[]'\":,\\=<>/|*.;#-_ \t\r\n0123456789abcXYZ喊单跟设置绿仿ÿ\xFEFF\xFFFD\xD800\xDC00\x00FF";

// The length runs from 0 to maxLength inclusive. About three characters in four come from
// kSpecial; the rest are any UTF-16 unit, lone surrogates included.
std::wstring RandomText(Rng& rng, size_t maxLength) {
  std::wstring text(Pick(rng, maxLength + 1), L' ');
  for (auto& c : text) c = Pick(rng, 4) ? kSpecial[Pick(rng, wcslen(kSpecial))] : static_cast<wchar_t>(Pick(rng, 0x10000));
  return text;
}

// A mutation of one of the seeds: characters changed, put in, taken out,
// pieces repeated; now and then blown up to a very long text.
std::wstring Mutate(Rng& rng, const std::vector<std::wstring>& seeds) {
  // The seed list must not be empty: Pick returns 0 for an empty list and seeds[0] would not
  // exist.
  std::wstring text = seeds[Pick(rng, seeds.size())];
  // Makes 1 to 8 edits. Each edit chooses a position from 0 to size, so inserting at the very end
  // is possible.
  for (size_t n = 1 + Pick(rng, 8); n > 0; --n) {
    size_t at = Pick(rng, text.size() + 1);
    switch (Pick(rng, 5)) {
      // A replacement needs an existing character, so the end position is skipped here and in the
      // default case.
      case 0: if (at < text.size()) text[at] = kSpecial[Pick(rng, wcslen(kSpecial))]; break;
      case 1: text.insert(at, RandomText(rng, 8)); break;
      // erase cuts the count at the end of the text, so erasing 7 characters at the last position
      // removes only what is left.
      case 2: text.erase(at, Pick(rng, 8)); break;
      // Copies up to 32 characters from a random start back into the text. substr shortens the
      // copy at the end, so a start equal to size copies nothing.
      case 3: text.insert(at, text.substr(Pick(rng, text.size() + 1), Pick(rng, 32))); break;
      default: if (at < text.size()) text[at] = static_cast<wchar_t>(Pick(rng, 0x10000)); break;
    }
  }
  // About one input in 2000 gets 200000 to 499999 copies of one special character added, to probe
  // long inputs and slow paths.
  if (Pick(rng, 2000) == 0) text += std::wstring(200000 + Pick(rng, 300000), kSpecial[Pick(rng, wcslen(kSpecial))]);
  return text;
}

// Turns each UTF-16 unit into one char, so a character above 0xFF keeps only its low byte.
std::string Bytes(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// An empty string is returned unchanged. Otherwise 1 to 8 edits follow: overwrite a byte with a
// random value, insert 1 to 4 copies of one line-break, byte-order-mark or zero byte, or erase up
// to 4 bytes.
std::string MutateBytes(Rng& rng, std::string bytes) {
  for (size_t n = 1 + Pick(rng, 8); n > 0 && !bytes.empty(); --n) {
    size_t at = Pick(rng, bytes.size());
    switch (Pick(rng, 3)) {
      case 0: bytes[at] = static_cast<char>(rng()); break;
      case 1: bytes.insert(at, 1 + Pick(rng, 4), "\r\n\xFF\xFE\x00\x0D\x0A"[Pick(rng, 7)]); break;
      default: bytes.erase(at, Pick(rng, 4)); break;
    }
  }
  return bytes;
}

// A name without the characters a format uses around it.
std::wstring PlainName(Rng& rng, size_t maxLength) {
  // Leaves out braces, quotes, commas, stars, pipes, backslashes, '=' and line breaks, so a value
  // built from these characters never ends its own field. Names are 1 to maxLength long and never
  // empty.
  static const wchar_t kPlain[] = L"abcdefXYZ0123456789_.跟单绿仿ÿ";
  std::wstring name(1 + Pick(rng, maxLength), L'a');
  for (auto& c : name) c = kPlain[Pick(rng, wcslen(kPlain))];
  return name;
}

// The seeds include nested lists and records, a comma inside a quoted value, an escaped backslash,
// a quoted brace and fields with no surrounding braces.
const std::vector<std::wstring> kBraceSeeds = {
    L"{id:'7',status:'Online',memo:''}", L"[{ 'acc' : 8812 , \"name\" :\"A, B\", list:[1,2,[3]], sub:{a:{b:1}}}]",
    L"{path:'C:\\\\',next:'2'}", L"{a:\"{x:1}\"}", L"single:1,signal:5123"};
// The same chart is given with CRLF, LF and CR-only line breaks.
const std::vector<std::wstring> kChartSeeds = {
    L"<chart>\r\nid=131482047811234567\r\nsymbol=EURUSD\r\nperiod=60\r\n<window>\r\n<indicator>\r\nperiod=14\r\n</indicator>\r\n"
    L"</window>\r\n<expert>\r\nname=TavrelSignalProvider\r\n<inputs>\r\nSignalOptions=1\r\n喊单设置=true\r\n</inputs>\r\n"
    L"</expert>\r\n</chart>\r\n",
    L"<chart>\nsymbol=GBPUSD\nperiod=43200\n</chart>", L"<chart>\rsymbol=XAUUSD\rperiod=1\r</chart>"};
// The INI seeds include a blank line, a missing final newline, a comment line and a key with no
// '='.
const std::vector<std::wstring> kIniSeeds = {L"[Common]\r\nLogin=1\r\n[Experts]\r\nEnabled=0\r\n\r\n[Email]\r\nEnable=0",
                                             L"[PELORIN]\nPATH=1*1*C:\\MT4*123*n*|0*2*D:\\x***|\nW=800\n", L"; c\n[a]\nk\n"};

// Each target is a name and a lambda that makes one input from the shared generator. Fixed inputs
// are read once here and captured by value: the version block, the journal folder and the DLL
// bytes.
std::vector<std::pair<const char*, Target>> Targets(const std::vector<BYTE>& versionBlock) {
  std::vector<std::pair<const char*, Target>> targets;
  targets.emplace_back("brace records", [](Rng& rng) {
    CBraceRecord record;
    record.SetRecord(Mutate(rng, kBraceSeeds));
    // Results are dropped; only crashes and hangs count. The empty key and the dotted path are
    // probed too.
    for (const wchar_t* key : {L"id", L"a", L"sub.a.b", L"status", L""}) record.GetRecordInt(key), record.GetRecordText(key);
    // Round trip: plain keys with quoted values.
    std::vector<std::pair<std::wstring, std::wstring>> fields;
    std::wstring text = L"{";
    for (size_t n = 1 + Pick(rng, 5); n > 0; --n) {
      // Keys are k0x, k1x and so on, so they are unique. Two fields give, for example,
      // {k0x:'ab',k1x:'9_'}.
      fields.emplace_back(L"k" + std::to_wstring(fields.size()) + L"x", PlainName(rng, 12));
      text += (fields.size() > 1 ? L"," : L"") + fields.back().first + L":'" + fields.back().second + L"'";
    }
    record.SetRecord(text + L"}");
    for (const auto& field : fields)
      if (record.GetRecordText(field.first) != field.second) return false;
    return true;
  });
  targets.emplace_back("date-times", [](Rng& rng) {
    SYSTEMTIME t;
    ParseDateTime(Mutate(rng, {L"2024-05-01 09:30:05", L"2024/02/29", L"1999.12.31 23:59"}), t);
    SecondsBetween(Mutate(rng, {L"2024-05-01 09:30:05"}), L"2024-05-01 09:30:05");
    SYSTEMTIME when = {};
    // Days stop at 28 so that every month is valid. Years run from 1950 to 2099.
    when.wYear = static_cast<WORD>(1950 + Pick(rng, 150));
    when.wMonth = static_cast<WORD>(1 + Pick(rng, 12));
    when.wDay = static_cast<WORD>(1 + Pick(rng, 28));
    when.wHour = static_cast<WORD>(Pick(rng, 24));
    when.wMinute = static_cast<WORD>(Pick(rng, 60));
    when.wSecond = static_cast<WORD>(Pick(rng, 60));
    SYSTEMTIME back;
    // The text must parse back to the same fields, and two texts of one time must be 0 seconds
    // apart.
    return ParseDateTime(DateTimeText(when), back) && back.wYear == when.wYear && back.wMonth == when.wMonth &&
           back.wDay == when.wDay && back.wHour == when.wHour && back.wMinute == when.wMinute &&
           back.wSecond == when.wSecond && SecondsBetween(DateTimeText(when), DateTimeText(back)) == 0;
  });
  targets.emplace_back("PATH records", [](Rng& rng) {
    // Only crash probing. The round trip below writes fields as
    // checked*role*folder*account*name*|, for example 1*2*C:\ab\*77*x*|.
    ParseTerminalList(Mutate(rng, {L"1*1*C:\\MT4\\*123*n*|0*2*D:\\x***|", L"11C:\\old*5|", L"|||*"}));
    std::vector<StoredTerminal> written(1 + Pick(rng, 6));
    std::wstring value;
    for (auto& r : written) {
      r.checked = Pick(rng, 2) == 1;
      r.role = std::wstring(1, L"12"[Pick(rng, 2)]);
      r.folder = L"C:\\" + PlainName(rng, 20) + L"\\";
      r.account = PlainName(rng, 8);
      r.name = PlainName(rng, 8);
      value += std::wstring(r.checked ? L"1" : L"0") + L"*" + r.role + L"*" + r.folder + L"*" + r.account + L"*" + r.name +
               L"*|";
    }
    std::vector<StoredTerminal> read = ParseTerminalList(value);
    if (read.size() != written.size()) return false;
    for (size_t i = 0; i < read.size(); ++i)
      if (read[i].checked != written[i].checked || read[i].role != written[i].role ||
          read[i].folder != written[i].folder || read[i].account != written[i].account || read[i].name != written[i].name)
        return false;
    return true;
  });
  targets.emplace_back("chart and profile readers", [](Rng& rng) {
    std::wstring chart = Mutate(rng, kChartSeeds);
    ChartSymbol(chart), ChartPeriodName(chart), ExpertInputs(chart);
    LooksLikeProviderInputs(chart), LooksLikeReceiverInputs(chart), FindAccountInJournal(chart);
    // The line end is 1 or 2 characters cut from "\r\n\n\r" at offset 0 to 2, giving "\r", "\r\n",
    // "\n", "\n\n" or "\n\r".
    std::wstring symbol = PlainName(rng, 10), end = std::wstring(L"\r\n\n\r").substr(Pick(rng, 3), 1 + Pick(rng, 2));
    std::wstring made = L"<chart>" + end + L"id=1" + end + L"symbol=" + symbol + end + L"period=240" + end + L"</chart>";
    std::wstring account = std::to_wstring(rng() % 100000000);
    // A period of 240 must read as H4, and the account must be taken from between the quotes of a
    // login line.
    return ChartSymbol(made) == symbol && ChartPeriodName(made) == L"H4" &&
           FindAccountInJournal(L"0\t12:00:00.123\tTerminal\t'" + account + L"': login datacenter on Broker-Demo") == account;
  });
  targets.emplace_back("text decoding", [](Rng& rng) {
    static const char* kMarks[] = {"", "\xFF\xFE", "\xEF\xBB\xBF"};
    // Prefixes no mark, the UTF-16LE mark or the UTF-8 mark before the bytes are mutated. The mark
    // can therefore be damaged too.
    std::string bytes = MutateBytes(rng, kMarks[Pick(rng, 3)] + Bytes(Mutate(rng, kChartSeeds)));
    size_t mark = 0;
    TextEncoding encoding = DetectEncoding(bytes, CP_ACP, mark);
    // DetectEncoding reports the mark's length in mark, and decoding starts after it.
    DecodeText(bytes.data() + mark, bytes.size() - mark, encoding);
    std::wstring text = RandomText(rng, 64);
    for (const wchar_t* name : {L"unicode", L"utf-8", L""}) {
      std::string encoded;
      // A round trip is checked only when EncodeExactly succeeds, because random text may have
      // characters the chosen encoding cannot hold.
      if (EncodeExactly(text, EncodingByName(name), encoded) &&
          DecodeText(encoded.data(), encoded.size(), EncodingByName(name)) != text)
        return false;
    }
    return true;
  });
  targets.emplace_back("text documents", [](Rng& rng) {
    // 8-bit, UTF-8 or UTF-16 files, their bytes mutated after the mark.
    std::wstring text = Mutate(rng, kChartSeeds);
    size_t kind = Pick(rng, 3);
    // Kind 2 takes the wchar_t bytes as they are (UTF-16LE on Windows); kinds 0 and 1 narrow each
    // character to one byte.
    std::string body = kind == 2 ? std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2) : Bytes(text);
    std::string bytes = (kind == 0 ? "" : kind == 1 ? "\xEF\xBB\xBF" : "\xFF\xFE") + MutateBytes(rng, body);
    CTextDocument doc;
    doc.Parse(L"fuzz", bytes);
    std::string same;
    // Unchanged text renders the very same bytes.
    if (!doc.Render(doc.Text(), same) || same != bytes) return false;
    // One line changed: the rendered file reads back as the new text, line by line.
    std::vector<TextLine> lines = SplitLines(doc.Text());
    const TextLine& line = lines[Pick(rng, lines.size())];
    // Swaps one whole line, from m_Start to m_End, for a fixed key=value line. Everything else in
    // the text stays as it was.
    std::wstring changed = doc.Text().substr(0, line.m_Start) + L"window_type=3" + doc.Text().substr(line.m_End);
    std::string rendered;
    if (!doc.Render(changed, rendered)) return true;  // refused: the file stays as it was
    CTextDocument back;
    back.Parse(L"fuzz", rendered);
    std::vector<TextLine> a = SplitLines(back.Text()), b = SplitLines(changed);
    // Compares line by line so that the check does not depend on which line breaks Render writes.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (back.Text().compare(a[i].m_Start, a[i].m_End - a[i].m_Start, changed, b[i].m_Start, b[i].m_End - b[i].m_Start))
        return false;
    return true;
  });
  targets.emplace_back("INI texts", [](Rng& rng) {
    std::wstring text = Mutate(rng, kIniSeeds);
    GetIniValue(text, L"Experts", L"Enabled");
    // Only text accepted as INI goes on to the write check; other inputs are just probed.
    if (!IsIniText(text)) return true;
    std::wstring section = L"S" + PlainName(rng, 6), key = L"K" + PlainName(rng, 6), value = PlainName(rng, 12);
    // Half the time the key already exists in the seeds, so overwriting an existing value is
    // tested as well as adding a new one.
    if (Pick(rng, 2)) section = L"Experts", key = L"Enabled";
    std::wstring changed = SetIniValue(text, section, key, value);
    return IsIniText(changed) && GetIniValue(changed, section, key) == value;
  });
  targets.emplace_back("unscrambling", [](Rng& rng) {
    // The seeds include the empty string.
    Unscramble(Mutate(rng, {L"042E4B457E90A999D82E274241809D89", L"7D6F495D65", L""}));
    std::wstring text = RandomText(rng, 40);
    std::wstring valid;
    for (wchar_t c : text)
      if (c < 0xD800 || c > 0xDFFF) valid += c;  // lone surrogates have no UTF-8 form
    return Unscramble(Scramble(valid)) == valid;
  });
  targets.emplace_back("version texts", [](Rng& rng) {
    std::wstring a = Mutate(rng, {L"5.0.22.101", L"1.02", L"1.2.3", L" 2.1 ", L"1..2"});
    std::wstring b = Mutate(rng, {L"5.0.22.101", L"1.2", L"1.10", L"2.1"});
    // A comparison must flip its sign when the arguments swap and give 0 for equal inputs. For
    // example, comparing 1.2 with 1.10 must be the negative of comparing 1.10 with 1.2.
    return g_file.CompareVersion(a, b) == -g_file.CompareVersion(b, a) && g_file.CompareVersion(a, a) == 0;
  });
  // A terminal's journal in any encoding, its lines mutated: read back from the end.
  std::wstring logs = g_sys.GetTempFolder() + Format(L"pelorin-fuzz-%lu\\", GetCurrentProcessId());
  // The folder name includes the process ID, so two fuzz runs at once each write their own
  // journal.
  g_file.CreateFolder(logs);
  targets.emplace_back("journals", [logs](Rng& rng) {
    static const std::vector<std::wstring> kSeeds = {
        L"0\t10:01:02.100\tExpert TavrelSignalReceiver EURUSD,H1: loaded successfully\r\n"
        L"3\t10:01:05.199\tCannot load 'C:\\x\\MQL4\\Libraries\\dravo4.dll' [126]\r\n"
        L"0\t10:01:05.214\tTavrelSignalReceiver EURUSD,H1: not initialized\r\n",
        L"0\t10:02:00.000\tautomated trading is disabled because the account has been changed\r\n"
        L"1\t10:01:02.200\tCannot call 'dravo4.dll::Init', DLL is not allowed\n0\t10:03:00.000\t交易 removed"};
    std::wstring text = Mutate(rng, kSeeds);
    size_t kind = Pick(rng, 3);
    std::string bytes = kind == 2 ? "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)
                                  : (kind == 1 ? "\xEF\xBB\xBF" : "") + Bytes(text);
    // Every input writes the same dated file, which matches the day and time passed to
    // ReadTerminalHealth below.
    g_file.WriteBinaryFile(logs + L"20261213.log", MutateBytes(rng, bytes));
    TerminalHealth health = ReadTerminalHealth({logs}, L"TavrelSignalReceiver", L"dravo4.dll", L"20261213 10:00:00", L"20261213");
    // The state is one of the states, and a decided one names its line and time.
    return health.m_State >= kHealthNotChecked && health.m_State <= kHealthTradingOff &&
           (health.m_State == kHealthNotChecked || (!health.m_Time.empty() && !health.m_Line.empty()));
  });
  // The sample set's helper DLL: a PE image whose imports are known.
  std::string dll;
  // The last argument is a size limit of 1 MiB.
  g_file.ReadBinaryFile(g_file.GetAppFolder() + L"跟单系统\\libraries\\dravo4.dll", dll, 1u << 20);
  targets.emplace_back("PE images", [dll](Rng& rng) {
    PeImage image;
    ParsePeImage(MutateBytes(rng, dll), image);
    // The same image object is reused, so a wrong count also shows imports left over from parsing
    // the mutated copy.
    return ParsePeImage(dll, image) && image.m_Imports.size() == 2;
  });
  targets.emplace_back("version resources", [versionBlock](Rng& rng) {
    std::string bytes = MutateBytes(rng, std::string(versionBlock.begin(), versionBlock.end()));
    VersionFromResource(bytes.data(), bytes.size());
    // Unmutated, the Installer.exe block read in wmain must still give this program's version
    // text.
    return VersionFromResource(versionBlock.data(), versionBlock.size()) == PELORIN_VERSION_WTEXT;
  });
  return targets;
}

// Runs on any unhandled structured exception. It names the current target and exits 1 right away,
// so a summary line is printed only for targets that did not crash.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  printf("%s: crash (exception 0x%08lx)\n", g_current, info->ExceptionRecord->ExceptionCode);
  fflush(stdout);
  ExitProcess(1);
}

// Polls every 100 ms, so timings are to about a tenth of a second. Over 2 s marks the input slow;
// over 60 s ends the whole run.
DWORD WINAPI Watchdog(void*) {
  for (;;) {
    Sleep(100);
    ULONGLONG start = g_inputStart.load();
    if (!start) continue;
    ULONGLONG took = GetTickCount64() - start;
    if (took > 2000) g_slow = true;
    if (took > 60000) {
      printf("%s: an input has run for a minute; stopping\n", g_current);
      fflush(stdout);
      ExitProcess(1);
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The arguments are the number of inputs per target and the seed. Both are optional and read as
  // decimal.
  long long count = argc > 1 ? wcstoll(argv[1], nullptr, 10) : 100000;
  unsigned long long seed = argc > 2 ? wcstoull(argv[2], nullptr, 10) : 20261212;
  SetUnhandledExceptionFilter(OnCrash);
  // The handle is closed at once; the thread keeps running until the process exits.
  CloseHandle(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));
  std::wstring installer = g_file.GetAppFolder() + L"Installer.exe";
  // The size is 0 when Installer.exe has no version resource or is missing, and that is refused
  // below.
  std::vector<BYTE> block(GetFileVersionInfoSizeW(installer.c_str(), nullptr));
  if (block.empty() || !GetFileVersionInfoW(installer.c_str(), 0, static_cast<DWORD>(block.size()), block.data())) {
    printf("Installer.exe beside this program has no version resource\n");
    return 1;
  }
  printf("seed %llu, %lld inputs per parser\n", seed, count);
  bool clean = true;
  for (auto& target : Targets(block)) {
    // Each target starts from the same seed, so its inputs repeat from run to run whatever the
    // other targets draw.
    Rng rng(seed);
    g_current = target.first;
    long long wrong = 0, slow = 0;
    ULONGLONG began = GetTickCount64();
    for (long long i = 0; i < count; ++i) {
      g_slow = false;
      g_inputStart = GetTickCount64();
      bool right = false;
      try {
        right = target.second(rng);
      } catch (...) {
        printf("%s: input %lld threw\n", target.first, i);
        return 1;
      }
      g_inputStart = 0;
      wrong += right ? 0 : 1;
      slow += g_slow ? 1 : 0;
    }
    // Crashes always print as 0, because any crash has already ended the process.
    printf("%-26s %lld inputs, 0 crashes, %lld hangs over 2 s, %lld wrong round trips (%.1f s)\n", target.first, count, slow,
           wrong, (GetTickCount64() - began) / 1000.0);
    fflush(stdout);
    clean = clean && wrong == 0 && slow == 0;
  }
  return clean ? 0 : 1;
}
