/*
 * These tests cover the small parsers and helpers. CBraceRecord reads key-value text in its loose
 * brace form, and the date-time helpers format texts and count seconds and days. Other tests cover
 * the scrambling round trip, MD5 digests of data and files, and PumpMessages. Most cases pin edge
 * inputs, such as unbalanced records, invalid dates and bad hex, to the empty or fixed result the
 * code gives in place of a crash.
 */
#include <gtest/gtest.h>

#include <regex>

#include "TestFolder.h"
#include "util/BraceRecord.h"
#include "util/Checksum.h"
#include "util/DateTime.h"
#include "util/Encrypt.h"
#include "util/MessagePump.h"

TEST(BraceRecord, ProgramsOwnForm) {
  CBraceRecord r;
  r.SetRecord(L"{id:'7',status:'Online',memo:''}");
  EXPECT_EQ(r.GetRecordText(L"status"), L"Online");
  EXPECT_EQ(r.GetRecordText(L"memo"), L"");
  // A missing key gives empty text and 0 as a number, while GetRecordValue gives the text NULL for
  // it.
  EXPECT_EQ(r.GetRecordText(L"single"), L"");
  EXPECT_EQ(r.GetRecordInt(L"single"), 0);
  EXPECT_EQ(r.GetRecordValue(L"single"), L"NULL");
  // Key lookup ignores case, so ID finds id, and its quoted '7' converts to 7.
  EXPECT_EQ(r.GetRecordInt(L"ID"), 7);
}

TEST(BraceRecord, WiderForms) {
  CBraceRecord r;
  // Double-quoted keys and values work as well as single quotes, and a quoted value keeps its
  // commas.
  r.SetRecord(L"{\"single\":1,\"signal\":\"5123,8812\"}");
  EXPECT_EQ(r.GetRecordText(L"SIGNAL"), L"5123,8812");
  EXPECT_EQ(r.GetRecordInt(L"single"), 1);

  r.SetRecord(L"single:1,signal:5123");  // no braces
  EXPECT_EQ(r.GetRecordText(L"signal"), L"5123");
  EXPECT_EQ(r.GetRecordInt(L"single"), 1);

  // Spaces around colons and commas are skipped and brackets and braces nest. A dotted key such as
  // sub.a.b walks into nested records. A null value reads as empty text, and an escaped quote
  // stays in the text with its backslash.
  r.SetRecord(L"[{ 'acc' : 8812 , \"name\" :\"A, B\", list:[1,2,[3]], sub:{a:{b:1}}, n: null, esc:'it\\'s'}]");
  EXPECT_EQ(r.GetRecordInt(L"acc"), 8812);
  EXPECT_EQ(r.GetRecordText(L"name"), L"A, B");
  EXPECT_EQ(r.GetRecordText(L"list"), L"[1,2,[3]]");
  EXPECT_EQ(r.GetRecordText(L"sub"), L"{a:{b:1}}");
  EXPECT_EQ(r.GetRecordText(L"sub.a.b"), L"1");
  EXPECT_EQ(r.GetRecordText(L"n"), L"");
  EXPECT_EQ(r.GetRecordText(L"esc"), L"it\\'s");

  // A key inside another key's name is not taken for it.
  r.SetRecord(L"{pid:5,id:6}");
  // Lookup matches whole key names, so id does not match the tail of pid.
  EXPECT_EQ(r.GetRecordInt(L"id"), 6);
  r.SetRecord(L"{eq:\"{x:1}\"}");
  // Braces inside a quoted value are text, not a nested record.
  EXPECT_EQ(r.GetRecordText(L"eq"), L"{x:1}");
  // An escaped backslash before a quote escapes nothing: the quote closes the value.
  r.SetRecord(L"{path:'C:\\\\',next:'2'}");
  EXPECT_EQ(r.GetRecordText(L"path"), L"C:\\\\");
  EXPECT_EQ(r.GetRecordInt(L"next"), 2);
}

TEST(BraceRecord, UnbalancedInputNeverCrashes) {
  CBraceRecord r;
  // Each record is cut off or malformed; the loop checks only that every read returns.
  const wchar_t* records[] = {L"{a:'open", L"{a:\"x", L"{a:[1,2", L"{a:{b:1", L"{a:", L"a", L"", L"{", L"}",
                              L"{'a", L"{,a:}", L"{a:'x\\'}", L"[[[", L"{\"a\" :\"\"}"};
  for (const wchar_t* text : records) {
    r.SetRecord(text);
    r.GetRecordText(L"a");
    r.GetRecordInt(L"a");
    r.GetRecordText(L"a.b");
  }
  r.SetRecord(L"{a:'open");
  // An unclosed quote or bracket gives the rest of the text, with the quote or bracket kept.
  EXPECT_EQ(r.GetRecordText(L"a"), L"'open");
  r.SetRecord(L"{a:[1,2");
  EXPECT_EQ(r.GetRecordText(L"a"), L"[1,2");
  r.SetRecord(L"{\"a\" :\"\"}");
  EXPECT_EQ(r.GetRecordText(L"a"), L"");
}

TEST(DateTime, NowTextForm) {
  std::wregex form(L"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
  EXPECT_TRUE(std::regex_match(NowText(), form)) << NowText();
  // The fields run year, month, day of week, day, hour, minute, second and millisecond, so this is
  // 2024-05-01 09:30:05, and single digits get a leading zero.
  SYSTEMTIME t = {2024, 5, 0, 1, 9, 30, 5, 0};
  EXPECT_EQ(DateTimeText(t), L"2024-05-01 09:30:05");
}

TEST(DateTime, SecondsBetween) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    // This is the number of seconds from a to b, negative when b is earlier. 11111 is the result
    // for text that does not parse: a year before 1950, 29 February of a non-leap year, hour 24 or
    // trailing text. Empty or blank text gives 0.
    long long seconds;
  } cases[] = {
      {L"2024-05-01 09:30:05", L"2024-05-01 09:35:06", 301},
      {L"2024-05-01 09:35:06", L"2024-05-01 09:30:05", -301},
      {L" 2024-02-28 23:59:59 ", L"2024-03-01 00:00:00", 86401},  // leap day
      {L"2024/05/01 09:30", L"2024.05.01", -34200},
      {L"11111", L"2024-05-01 09:30:05", 11111},
      {L"2024-05-01 09:30:05", L"garbage", 11111},
      {L"1949-12-31 23:59:59", L"2024-05-01 09:30:05", 11111},
      {L"2023-02-29 00:00:00", L"2024-05-01 00:00:00", 11111},
      {L"2024-05-01 24:00:00", L"2024-05-01 00:00:00", 11111},
      {L"2024-05-01 09:30:05x", L"2024-05-01 00:00:00", 11111},
      {L"", L"2024-05-01 09:30:05", 0},
      {L"2024-05-01 09:30:05", L"   ", 0},
      {L"\xFF12\xFF10\xFF12\xFF14-05-01", L"2024-05-01", 11111},  // full-width digits are no number
      {L"2024-\x0665-01", L"2024-05-01", 11111},                  // nor are other scripts' digits
  };
  // Worked cases: 2024-02-28 23:59:59 to 2024-03-01 00:00:00 is 1 + 86400 for 29 February, giving
  // 86401. In 2024/05/01 09:30 to 2024.05.01, slashes and dots separate like dashes and a missing
  // time is midnight, so the result is -(9×3600 + 30×60) = -34200.
  for (const auto& c : cases) EXPECT_EQ(SecondsBetween(c.a, c.b), c.seconds) << c.a << L" / " << c.b;
}

// The journals are named by day: the day before, across months, years and leap days.
TEST(DateTime, DayBefore) {
  const wchar_t* cases[][2] = {{L"20261213", L"20261212"}, {L"20260301", L"20260228"}, {L"20240301", L"20240229"},
                               {L"20260101", L"20251231"}, {L"20261301", L""},         {L"2026121", L""},
                               {L"2026121x", L""},         {L"", L""}};
  // Input must be exactly eight digits forming a real date. 20240301 gives 20240229 because 2024
  // is a leap year, and month 13, seven digits or a letter give empty text.
  for (const auto& c : cases) EXPECT_EQ(DayBefore(c[0]), c[1]) << c[0];
}

TEST(Scrambling, RoundTripAndKnownForm) {
  for (const wchar_t* text : {L"", L"a", L"Software\\Tavrel\\", L"跟单系统 – ok", L"{apph:'x',appver:'5.0.22.101'}"})
    EXPECT_EQ(Unscramble(Scramble(text)), text);
  // The form the EAs must produce (docs/scrambling.md gives the same example).
  EXPECT_EQ(Scramble(L"Software\\Tavrel\\"), L"042E4B457E90A999D82E274241809D89");
  // Decoding takes lower-case hex as well as the upper case that Scramble writes.
  EXPECT_EQ(Unscramble(L"042e4b457e90a999d82e274241809d89"), L"Software\\Tavrel\\");
}

// Odd length, non-hex digits, spaces or plain text all give empty text rather than partial output.
TEST(Scrambling, BadInputGivesEmptyText) {
  for (const wchar_t* text : {L"ABC", L"ZZ", L"0G", L"https://plain.example", L"12 4"})
    EXPECT_EQ(Unscramble(text), L"") << text;
  // Hex digits that decode to bytes that are not UTF-8.
  EXPECT_EQ(Unscramble(Scramble(L"a").substr(0, 0) + L"AF"), L"");
}

TEST(Checksum, Rfc1321Suite) {
  struct Case {
    const char* input;
    const wchar_t* digest;
  } cases[] = {
      {"", L"d41d8cd98f00b204e9800998ecf8427e"},
      {"a", L"0cc175b9c0f1b6a831c399e269772661"},
      {"abc", L"900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", L"c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", L"d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       L"57edf4a22be3c955ac49da2e2107b67a"},
  };
  // GetDataMD5 returns the digest as 32 lower-case hex characters.
  for (const auto& c : cases) EXPECT_EQ(g_checksum.GetDataMD5(std::string(c.input)), c.digest) << c.input;
}

TEST(Checksum, FileDigestMatchesDataAcrossBlockSizes) {
  CTestFolder dir;
  // With MD5 padding, 55 bytes still fit one 64-byte block while 56 need a second; 64 is one full
  // block, and the megabyte sizes, one of them 77 bytes past, cover long inputs.
  for (size_t size : {size_t(0), size_t(55), size_t(56), size_t(64), size_t(1 << 20), size_t((1 << 20) + 77)}) {
    std::string bytes(size, '\0');
    // The patterned fill makes the bytes differ, so a misplaced or repeated block would change the
    // digest.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + 7);
    WriteBytes(dir / L"f.bin", bytes);
    EXPECT_EQ(g_checksum.GetFileMD5(dir / L"f.bin"), g_checksum.GetDataMD5(bytes)) << size;
  }
  EXPECT_EQ(g_checksum.GetFileMD5(dir / L"missing.bin"), L"");
  // Fed in pieces that cross block edges, the digest is the same.
  CMd5 md5;
  md5.Update("message ", 8);
  md5.Update("digest", 6);
  uint8_t digest[16];
  md5.Final(digest);
  // The first and last bytes match the digest of message digest in the table above.
  EXPECT_EQ(digest[0], 0xf9);
  EXPECT_EQ(digest[15], 0xd0);
}

namespace {
int g_dispatched = 0;
LRESULT CALLBACK CountingProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only WM_APP is counted, so messages the window gets on creation add nothing to the tally.
  if (msg == WM_APP) ++g_dispatched;
  return DefWindowProcW(wnd, msg, wParam, lParam);
}
}  // namespace

TEST(MessagePump, DispatchesWaitingMessagesAndKeepsQuit) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PelorinPumpTest";
  RegisterClassW(&wc);
  // A message-only window under HWND_MESSAGE receives posted messages without ever being shown.
  HWND wnd = CreateWindowW(L"PelorinPumpTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(wnd, nullptr);
  g_dispatched = 0;
  // PumpMessages returns true only when it meets a quit message, as the two calls show.
  EXPECT_FALSE(PumpMessages());  // nothing waiting: returns at once
  for (int i = 0; i < 3; ++i) PostMessageW(wnd, WM_APP, 0, 0);
  // The 7 is the exit code the quit carries, checked below as wParam.
  PostQuitMessage(7);
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(g_dispatched, 3);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // the quit is still there for the outer loop
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  DestroyWindow(wnd);
}
