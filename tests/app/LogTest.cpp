/*
 * Tests CLogger against a temporary data folder: each line is timestamped and appended, and input
 * that is empty or only line breaks writes nothing. A missing data folder sends the line to the
 * prompt instead. The log name, the periodic size reset, the conditional switch, scrambling and
 * UTF-8 handling follow the settings. The fixture points the global AppInfo at the test folder and
 * restores the saved copy afterwards.
 */
#include <gtest/gtest.h>

#include <regex>

#include "ScriptedPrompt.h"
#include "TestFolder.h"
#include "app/AppInfo.h"
#include "app/Log.h"
#include "util/Encrypt.h"
#include "util/FileCtrl.h"

namespace {

// A logger of its own whose data folder is a temporary folder.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Saved = AppInfo;
    // The folder keeps its trailing backslash. With type 2 the log is m_LogName inside it, while
    // type 0 names the log after the program.
    AppInfo.m_DataDir = dir / L"data\\";
    AppInfo.m_DataDirType = 2;
    log.m_LogName = L"installer.log";
  }
  void TearDown() override { AppInfo = m_Saved; }

  std::wstring LogText() { return g_file.ReadTextFile(log.m_LogPath); }

  CTestFolder dir;
  CLogger log;
  CScriptedPrompt prompt;

 private:
  CAppInfo m_Saved;
};

}  // namespace

TEST_F(LogTest, LinesAreTimeStampedAndAppended) {
  // A line already ending in CRLF gets no second break, while "second" gains one, and both get the
  // same timestamp prefix.
  log.Write(L"------#C:\\MT4 receiver installed @2024-05-01 09:30:05------\r\n");
  log.Write(L"second");
  EXPECT_EQ(log.m_LogPath, dir / L"data\\installer.log");
  std::wregex form(
      L"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ------#C:\\\\MT4 receiver installed @2024-05-01 09:30:05------\r\n"
      L"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d second\r\n");
  EXPECT_TRUE(std::regex_match(LogText(), form)) << LogText();
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(LogTest, LineBreaksAloneWriteNothing) {
  log.Write(L"\r\n\r\n");
  log.Write(L"");
  EXPECT_FALSE(g_file.IsFileExist(dir / L"data\\installer.log"));
}

TEST_F(LogTest, NoDataFolderShowsTheLine) {
  AppInfo.m_DataDir.clear();
  log.Write(L"uninstalled");
  ASSERT_EQ(prompt.shown.size(), 1u);
  // The prompt text is a fixed marker followed by the timestamped line, and no log path is set.
  EXPECT_EQ(prompt.shown[0].text.substr(0, 6), L"WLOG::");
  EXPECT_NE(prompt.shown[0].text.find(L" uninstalled"), std::wstring::npos);
  EXPECT_EQ(log.m_LogPath, L"");
}

TEST_F(LogTest, ProgramFolderLogIsNamedAfterTheProgram) {
  AppInfo.m_DataDirType = 0;
  log.Write(L"x");
  EXPECT_EQ(log.m_LogPath, dir / L"data\\test_app.log");
  EXPECT_TRUE(g_file.IsFileExist(log.m_LogPath));
}

TEST_F(LogTest, LargeLogStartsAfreshAtTheFiveMinuteCheck) {
  std::wstring path = dir / L"data\\installer.log";
  // The leading UTF-8 mark makes the logger treat the file as its own current-format log and
  // append to it rather than move to a side file.
  WriteBytes(path, "\xEF\xBB\xBF" + std::string(3000000, 'x'));  // a log of this version
  log.m_LastSizeCheck = GetTickCount64();  // checked just now: the file only grows
  log.Write(L"kept");
  EXPECT_GT(g_file.GetFileSize(path), 3000000.0);
  // Moving the last check just past kSizeCheckMs makes the next write examine the size and start
  // the file over.
  log.m_LastSizeCheck = GetTickCount64() - CLogger::kSizeCheckMs - 1;
  log.Write(L"fresh");
  std::wstring text = LogText();
  // The text read back is only the new line: a 19-character timestamp, a space, "fresh" and CRLF
  // make 27.
  EXPECT_EQ(text.size(), 27u) << text;
  EXPECT_NE(text.find(L" fresh\r\n"), std::wstring::npos);
  EXPECT_GE(log.m_LastSizeCheck, GetTickCount64() - 10000);
}

TEST_F(LogTest, ConditionalWriteFollowsTheSwitch) {
  log.m_bLogEnabled = false;
  log.WriteConditional(L"step");
  EXPECT_FALSE(g_file.IsFileExist(dir / L"data\\installer.log"));
  log.m_bLogEnabled = true;
  log.WriteConditional(L"step");
  EXPECT_NE(LogText().find(L" step"), std::wstring::npos);
}

TEST_F(LogTest, ScrambledLines) {
  log.m_bLogScrambled = true;
  log.Write(L"安装完成");
  std::wstring line = LogText();
  ASSERT_GE(line.size(), 2u);
  // The scrambled text is followed by a plain CRLF, which is cut off before Unscramble. The last
  // five characters are a space and the four Chinese ones.
  std::wstring plain = Unscramble(line.substr(0, line.size() - 2));
  EXPECT_EQ(plain.substr(plain.size() - 5), L" 安装完成");
}

// The log is UTF-8 with its mark, so a Chinese folder reads back whole under any
// code page; a log an earlier version left in the ANSI code page stays as it was,
// and the log goes on in a file beside it.
TEST_F(LogTest, ChineseFoldersReadBackWholeInAnyCodePage) {
  log.Write(L"------#D:\\交易软件\\MT4 跟单 receiver installed------");
  std::string bytes = ReadBytes(dir / L"data\\installer.log");
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(LogText().find(L"D:\\交易软件\\MT4 跟单 receiver installed"), std::wstring::npos) << LogText();
  log.Write(L"second");
  EXPECT_EQ(ReadBytes(dir / L"data\\installer.log").find("\xEF\xBB\xBF", 3), std::string::npos) << "one mark";

  // A fresh logger finds a file with no UTF-8 mark, writes to installer-utf8.log beside it and
  // leaves the old bytes untouched.
  CLogger next;
  next.m_LogName = L"installer.log";
  ASSERT_TRUE(WriteBytes(dir / L"data\\installer.log", "2024-05-01 09:30:05 an older line\r\n"));
  next.Write(L"交易软件");
  EXPECT_EQ(next.m_LogPath, dir / L"data\\installer-utf8.log");
  EXPECT_EQ(ReadBytes(dir / L"data\\installer.log"), "2024-05-01 09:30:05 an older line\r\n");
  EXPECT_NE(g_file.ReadTextFile(next.m_LogPath).find(L" 交易软件\r\n"), std::wstring::npos);
}
