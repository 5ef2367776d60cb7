// The users' chart profiles under faults: nothing lost, nothing re-encoded, and a
// change that cannot complete is undone and reported.
#include <gtest/gtest.h>

#include <map>

#include "DemoFixture.h"
#include "install/ChartProfile.h"
#include "install/UninstallFlow.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// An MT4 chart as the terminal writes it: 8-bit, CR LF, with a byte that no code
// page maps back to itself everywhere (0xFF under 936).
std::string AnsiChart(const std::string& symbol, const std::string& extra = "") {
  // Every chart shares the same id, period and description. They differ only by symbol and by what
  // extra inserts before window_type. The tests compare whole byte strings, so any re-encoding or
  // line-end change shows up.
  return "<chart>\r\nid=131482047811234567\r\nsymbol=" + symbol + "\r\nperiod=60\r\ndescription=\xFF\xA1\x80 my notes\r\n" +
         extra + "window_type=1\r\n</chart>\r\n";
}

// Replaces the first occurrence only. When from is absent, the bytes come back unchanged, so an
// expectation with nothing to replace equals its input.
std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
  size_t at = bytes.find(from);
  return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
}

class UserFiles : public DemoFixture {
 protected:
  void SetUp() override {
    DemoFixture::SetUp();
    profile = Terminal(4).dataDir + L"profiles\\Default\\";
    ResetProfile();
  }
  // An empty profile folder (read-only marks of an earlier case cleared).
  void ResetProfile() {
    StringList files;
    g_file.ListFiles(profile, files, false);
    for (const auto& file : files) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    g_file.RemoveFolderTree(profile);
    g_file.CreateFolder(profile);
  }
  // Every file of the profile and its bytes.
  std::map<std::wstring, std::string> Snapshot() {
    std::map<std::wstring, std::string> files;
    StringList list;
    g_file.ListFiles(profile, list, false);
    // Keys are lowercased file names, so the same file still compares equal if only the case of
    // its name changes.
    for (const auto& file : list) files[ToLower(g_file.GetFileName(file))] = ReadBytes(file);
    return files;
  }
  // Every inject in this file goes into the MT4 terminal's data folder with the provider EA's
  // name.
  InjectOutcome Inject() { return InjectChartInto(1, Terminal(4).dataDir, L"TavrelSignalProvider"); }
  std::wstring profile;
};

// Holds a file open with the given sharing until it goes.
struct Held {
  // If the open fails, for example on an empty path, handle is INVALID_HANDLE_VALUE and the
  // destructor closes nothing.
  Held(const std::wstring& path, DWORD share)
      : handle(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Held() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  HANDLE handle;
};

}  // namespace

// Each case puts something in the way of the chart shift: chart03 held without delete sharing, or
// a folder occupying a chart's name. The inject must fail, name a fault path, and leave the
// profile byte for byte as it was.
TEST_F(UserFiles, AShiftThatCannotCompleteLeavesEveryChartAsItWas) {
  struct Case {
    const wchar_t* name;
    void (*block)(const std::wstring& profile);
  } cases[] = {
      {L"chart03 held without delete sharing", nullptr},
      {L"a folder named chart05.chr", [](const std::wstring& p) { g_file.CreateFolder(p + L"chart05.chr"); }},
      {L"a folder named chart01.chr", [](const std::wstring& p) {
         // chart01 itself is swapped for a folder of the same name, so the very first slot is
         // blocked.
         g_file.RemoveFile(p + L"chart01.chr");
         g_file.CreateFolder(p + L"chart01.chr");
       }},
  };
  for (const auto& c : cases) {
    ResetProfile();
    // Four charts, chart01 to chart04, which the inject moves up one slot each, as
    // AReadOnlyChartMovesWhole shows.
    for (int n = 1; n <= 4; ++n) WriteBytes(ChartFile(profile, n), AnsiChart("SYM" + std::to_string(n)));
    WriteBytes(profile + L"order.wnd", "SYM1,H1\r\n");
    if (c.block) c.block(profile);
    std::map<std::wstring, std::string> before = Snapshot();
    InjectOutcome outcome;
    {
      // Without a block, chart03 is held without delete sharing, and that hold is the fault. With
      // a block, it is held with full sharing so that only the block stands in the way.
      Held held(ChartFile(profile, 3), c.block ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                               : FILE_SHARE_READ | FILE_SHARE_WRITE);
      // The handle closes at the end of this block, before Snapshot reads chart03.
      outcome = Inject();
    }
    EXPECT_EQ(outcome.m_Result, kInjectFailed) << c.name;
    EXPECT_FALSE(outcome.m_Fault.m_Path.empty()) << c.name;
    // The whole-byte comparison fails on any partial shift, leftover extra file or re-encoded
    // chart.
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
}

TEST_F(UserFiles, AReadOnlyChartMovesWhole) {
  for (int n = 1; n <= 3; ++n) WriteBytes(ChartFile(profile, n), AnsiChart("SYM" + std::to_string(n)));
  // chart02 is read-only. It must still move to chart03 with its bytes intact, and the mark is
  // then cleared on chart03, where the file now sits.
  SetFileAttributesW(ChartFile(profile, 2).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Inject().m_Result, kInjectDone);
  EXPECT_EQ(ReadBytes(ChartFile(profile, 3)), AnsiChart("SYM2"));
  EXPECT_EQ(ReadBytes(ChartFile(profile, 4)), AnsiChart("SYM3"));
  SetFileAttributesW(ChartFile(profile, 3).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(UserFiles, MoreThanAHundredChartsLoseNone) {
  // Charts 1 to 101, a gap at 102, then chart103. The shift moves 1..101 up one slot into the gap
  // and stops there. For example, S101 goes to chart102 and S1 to chart02, while chart103 stays
  // and no chart104 appears.
  for (int n = 1; n <= 101; ++n) WriteBytes(ChartFile(profile, n), AnsiChart("S" + std::to_string(n)));
  WriteBytes(ChartFile(profile, 103), AnsiChart("S103"));
  EXPECT_EQ(Inject().m_Result, kInjectDone);
  EXPECT_EQ(ReadBytes(ChartFile(profile, 102)), AnsiChart("S101"));
  EXPECT_EQ(ReadBytes(ChartFile(profile, 101)), AnsiChart("S100"));
  EXPECT_EQ(ReadBytes(ChartFile(profile, 2)), AnsiChart("S1"));
  EXPECT_EQ(ReadBytes(ChartFile(profile, 103)), AnsiChart("S103"));  // after the gap: untouched
  EXPECT_FALSE(g_file.IsFileExist(ChartFile(profile, 104)));
}

TEST_F(UserFiles, BringingToFrontIsUndoneWhenItCannotComplete) {
  // The EA chart sits at chart03 and is second in order.wnd. Bringing it to front swaps it with
  // chart01 and moves its entry last. Each case blocks one step of that. The inject must fail, and
  // every file except chartm.kvd must keep its bytes.
  std::string ea = AnsiChart("XAUUSD", "<expert>\r\nname=TavrelSignalProvider\r\nflags=343\r\n</expert>\r\n");
  struct Case {
    const wchar_t* name;
    const wchar_t* held;  // held without delete sharing
    const wchar_t* readOnly;
  } cases[] = {
      {L"chart01 held", L"chart01.chr", nullptr},
      {L"the EA chart held", L"chart03.chr", nullptr},
      {L"order.wnd read-only", nullptr, L"order.wnd"},
  };
  for (const auto& c : cases) {
    ResetProfile();
    WriteBytes(ChartFile(profile, 1), AnsiChart("EURUSD"));
    WriteBytes(ChartFile(profile, 2), AnsiChart("GBPUSD"));
    WriteBytes(ChartFile(profile, 3), ea);
    WriteBytes(profile + L"order.wnd", "EURUSD,H1\r\nXAUUSD,H1\r\nGBPUSD,H1\r\n");
    if (c.readOnly) SetFileAttributesW((profile + c.readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
    std::map<std::wstring, std::string> before = Snapshot();
    InjectOutcome outcome;
    {
      // With no held file the path is empty, so CreateFileW fails and nothing is held.
      Held held(c.held ? profile + c.held : std::wstring(), FILE_SHARE_READ | FILE_SHARE_WRITE);
      outcome = Inject();
    }
    EXPECT_EQ(outcome.m_Result, kInjectFailed) << c.name;
    std::map<std::wstring, std::string> after = Snapshot();
    after.erase(L"chartm.kvd");  // the inputs kept are the program's own file
    EXPECT_EQ(after, before) << c.name;
    // Cleared so that the next case's ResetProfile and the final inject meet a writable order.wnd.
    if (c.readOnly) SetFileAttributesW((profile + c.readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // Nothing in the way: the swap completes and the EA chart's window goes last.
  EXPECT_EQ(Inject().m_Result, kInjectDone);
  // After the swap, chart01 holds the EA chart and chart03 the former first chart. XAUUSD moves
  // from second to last in order.wnd.
  EXPECT_EQ(ReadBytes(ChartFile(profile, 1)), ea);
  EXPECT_EQ(ReadBytes(ChartFile(profile, 3)), AnsiChart("EURUSD"));
  EXPECT_EQ(ReadBytes(profile + L"order.wnd"), "EURUSD,H1\r\nGBPUSD,H1\r\nXAUUSD,H1\r\n");
}

// Each encoding and line end is run through RemoveCopierFiles with empty lists. The expected bytes
// are the input with window_type=1 or 2 changed to 3, and nothing else.
TEST_F(UserFiles, EditsChangeOnlyTheLinesMeant) {
  // The uninstall's window fix on charts in every encoding and line end.
  UninstallLists nothing;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"ansi crlf", AnsiChart("EURUSD")},
      {"ansi lf", "<chart>\nsymbol=EURUSD\ndescription=\xFF\x80\xA1\nwindow_type=1\n</chart>"},
      {"ansi cr", "<chart>\rsymbol=EURUSD\rwindow_type=2\r</chart>\r"},
      {"utf-8 mark", "\xEF\xBB\xBF<chart>\nsymbol=EURUSD\ndescription=\xE7\xBB\xBF\xE8\x89\xB2\nwindow_type=1\n</chart>\n"},
      {"utf-16 first char 0xFF", "\xFF\xFE" + Utf16Bytes(L"绿\r\nsymbol=EURUSD\r\nwindow_type=1\r\n</chart>")},
  };
  for (const auto& c : cases) {
    ResetProfile();
    WriteBytes(ChartFile(profile, 2), c.bytes);
    RemoveCopierFiles(Terminal(4).dataDir + L"MQL4\\", nothing);
    // A first byte of 0xFF marks the UTF-16 case, where window_type is replaced in its UTF-16
    // form. The 8-bit cases replace both 1 and 2; Replaced leaves any value that is absent.
    bool wide = c.bytes[0] == '\xFF';
    std::string expected = wide ? Replaced(c.bytes, Utf16Bytes(L"window_type=1"), Utf16Bytes(L"window_type=3"))
                                : Replaced(Replaced(c.bytes, "window_type=1", "window_type=3"), "window_type=2",
                                           "window_type=3");
    EXPECT_EQ(ReadBytes(ChartFile(profile, 2)), expected) << c.name;
  }
  // Copier inputs under another EA: only the name line changes.
  ResetProfile();
  // Here the EA is not the copier's but carries inputs with the copier's names. ClearCopierCharts
  // only renames the EA line to RemovedOtherEA and leaves the inputs as they are.
  std::string other = AnsiChart("EURUSD", "<expert>\nname=OtherEA\n<inputs>\nSignalAccounts=1\nReverse=0\nCopyOptions=2\n"
                                          "SlaveOrderComment=x\n</inputs>\n</expert>\n");
  WriteBytes(ChartFile(profile, 1), AnsiChart("GBPUSD"));
  WriteBytes(ChartFile(profile, 2), other);
  EXPECT_FALSE(ClearCopierCharts(profile, L"").Failed());
  EXPECT_EQ(ReadBytes(ChartFile(profile, 2)), Replaced(other, "name=OtherEA", "name=RemovedOtherEA"));
}

// A chart that cannot be read whole must keep its bytes. The first case is a chart held with no
// sharing; the second is a chart one byte past kMaxChartBytes.
TEST_F(UserFiles, ChartsThatCannotBeReadWholeAreNeverWritten) {
  UninstallLists nothing;
  std::string chart = AnsiChart("EURUSD");
  // Held without read sharing.
  WriteBytes(ChartFile(profile, 2), chart);
  {
    // Share mode 0 refuses every other open, so the uninstall cannot read chart02 while this
    // handle lives.
    Held held(ChartFile(profile, 2), 0);
    ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
    RemoveCopierFiles(Terminal(4).dataDir + L"MQL4\\", nothing);
  }
  EXPECT_EQ(ReadBytes(ChartFile(profile, 2)), chart);
  // Larger than any chart a terminal writes: left as it is, size and all.
  std::wstring huge = ChartFile(profile, 2);
  WriteBytes(huge, chart);
  HANDLE file = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(kMaxChartBytes) + 1;
  // Moving the file pointer to kMaxChartBytes + 1 and calling SetEndOfFile extends the file to
  // that size, with the written chart as its head.
  ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
  CloseHandle(file);
  RemoveCopierFiles(Terminal(4).dataDir + L"MQL4\\", nothing);
  // GetFileSize returns a double, so the expected size is compared as a double too.
  EXPECT_EQ(g_file.GetFileSize(huge), static_cast<double>(size.QuadPart));
  std::string head;
  // Only the first chart.size() bytes are read back, enough to show the chart was not rewritten.
  g_file.ReadFileHead(huge, head, chart.size());
  EXPECT_EQ(head, chart);
}

// order.wnd gets an EURUSD,Weekly line in the file's own form: CR LF after CR LF, LF after LF, and
// UTF-16 after a FF FE mark.
TEST_F(UserFiles, OrderWindowIsAppendedInItsOwnEncoding) {
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"ansi crlf", "EURUSD,H1\r\n", "EURUSD,H1\r\nEURUSD,Weekly\r\n"},
      // Without a last line end, the new line goes after one and keeps the form: uninstall restores every byte.
      {"ansi lf, no last line end", "EURUSD,H1\nGBP\xFF,H4", "EURUSD,H1\nGBP\xFF,H4\nEURUSD,Weekly"},
      {"utf-16 starting with 仿", "\xFF\xFE" + Utf16Bytes(L"仿,H1\r\n"), "\xFF\xFE" + Utf16Bytes(L"仿,H1\r\nEURUSD,Weekly\r\n")},
  };
  for (const auto& c : cases) {
    ResetProfile();
    WriteBytes(profile + L"order.wnd", c.before);
    EXPECT_EQ(Inject().m_Result, kInjectDone) << c.name;
    EXPECT_EQ(ReadBytes(profile + L"order.wnd"), c.after) << c.name;
  }
}

// New files follow the profile's existing chart. An 8-bit CR LF chart gives an 8-bit CR LF chart
// and chartm.kvd. A UTF-16 chart gives a chart01 that starts with the FF FE mark.
TEST_F(UserFiles, NewFilesTakeTheEncodingOfTheProfilesCharts) {
  // An 8-bit profile gets an 8-bit chart and 8-bit saved inputs.
  std::string provider = AnsiChart("EURUSD", "<expert>\r\nname=Old\r\n<inputs>\r\nSignalOptions=1\r\nSendTheseCurrencies=A\r\n"
                                             "SendPendingOrder=1\r\nSendCloseSignal=1\r\n</inputs>\r\n</expert>\r\n");
  WriteBytes(ChartFile(profile, 1), provider);
  EXPECT_EQ(Inject().m_Result, kInjectDone);
  EXPECT_EQ(ReadBytes(ChartFile(profile, 1)).substr(0, 9), "<chart>\r\n");
  EXPECT_EQ(ReadBytes(profile + L"chartm.kvd").substr(0, 10), "<inputs>\r\n");
  // A UTF-16 profile gets UTF-16 files.
  ResetProfile();
  WriteBytes(ChartFile(profile, 1), "\xFF\xFE" + Utf16Bytes(L"<chart>\r\nsymbol=EURUSD\r\n</chart>"));
  EXPECT_EQ(Inject().m_Result, kInjectDone);
  EXPECT_EQ(ReadBytes(ChartFile(profile, 1)).substr(0, 2), "\xFF\xFE");
}
