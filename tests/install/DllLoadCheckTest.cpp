#include <gtest/gtest.h>

#include <string>

#include "TestFolder.h"
#include "install/DllLoadCheck.h"
#include "install/InstallSet.h"
#include "util/FileCtrl.h"
#include "util/PeImage.h"

namespace {

// The set's helper DLL (a real PE image that imports KERNEL32.dll and msvcrt.dll),
// with its bytes edited as a case needs.
class DllLoads : public ::testing::Test {
 protected:
  void SetUp() override {
    CInstallSet set;
    set.ChooseHelperDll();
    ASSERT_TRUE(g_file.ReadBinaryFile(set.m_Dll4Path, shipped));
    ASSERT_NE(shipped.find("msvcrt.dll"), std::string::npos);
    terminal = dir / L"MT4 One\\";
    g_file.CreateFolder(terminal + L"MQL4\\Libraries");
    dll = terminal + L"MQL4\\Libraries\\dravo4.dll";
  }
  // The image with one imported DLL's name replaced by another of the same length.
  static std::string Importing(std::string bytes, const std::string& name) {
    bytes.replace(bytes.find("msvcrt.dll"), name.size(), name);
    return bytes;
  }
  // The image marked as built for 32-bit x86 (its machine field only).
  static std::string As32Bit(std::string bytes) {
    size_t pe = static_cast<unsigned char>(bytes[0x3C]) | static_cast<unsigned char>(bytes[0x3D]) << 8;
    bytes[pe + 4] = '\x4c';
    bytes[pe + 5] = '\x01';
    return bytes;
  }
  CTestFolder dir;
  std::string shipped;
  std::wstring terminal, dll;
};

}  // namespace

TEST_F(DllLoads, TheImportsAreFoundAsTheLoaderFindsThem) {
  PeImage image;
  ASSERT_TRUE(ParsePeImage(shipped, image));
  EXPECT_TRUE(image.m_b64);
  EXPECT_EQ(image.m_Imports, (std::vector<std::wstring>{L"KERNEL32.dll", L"msvcrt.dll"}));

  struct Case {
    const char* what;
    std::string helper;
    std::string besideTerminal;  // rtpelo.dll in the terminal's folder, when any
    const wchar_t* missing;      // the DLL reported, or null when it loads
    bool wrongBitness;
  } cases[] = {
      {"as shipped", shipped, "", nullptr, false},
      {"a runtime that is not on the machine", Importing(shipped, "msvcrx.dll"), "", L"msvcrx.dll", false},
      {"a DLL of ours beside the terminal", Importing(shipped, "rtpelo.dll"), shipped, nullptr, false},
      {"one of the other bitness", Importing(shipped, "rtpelo.dll"), As32Bit(shipped), L"rtpelo.dll", true},
      {"one that needs a missing runtime", Importing(shipped, "rtpelo.dll"), Importing(shipped, "msvcrx.dll"),
       L"msvcrx.dll", false},
      // A name with ESC, BEL, CR and LF in it is reported on one line, cleaned.
      {"a name made of controls", Importing(shipped, std::string("m\x1b\x07\r\nt.dll", 10)), "", L"m    t.dll", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteBytes(dll, c.helper));
    g_file.RemoveFile(terminal + L"rtpelo.dll");
    if (!c.besideTerminal.empty()) {
      ASSERT_TRUE(WriteBytes(terminal + L"rtpelo.dll", c.besideTerminal));
    }
    DllLoadProblem problem = CheckDllLoads(dll, terminal);
    EXPECT_EQ(problem.m_Dll, c.missing ? c.missing : L"");
    EXPECT_EQ(problem.m_bWrongBitness, c.wrongBitness);
    EXPECT_EQ(problem.m_b64, c.missing != nullptr);
  }
}

TEST_F(DllLoads, AMalformedImageIsRefusedWhole) {
  PeImage image;
  std::string pointsAway = shipped;
  pointsAway[0x3C] = '\xff';
  pointsAway[0x3D] = '\xff';
  pointsAway[0x3E] = '\xff';
  for (const std::string& bytes : {std::string(), std::string("MZ"), pointsAway, shipped.substr(0, 0x40),
                                   shipped.substr(0, 0x200), shipped.substr(0, shipped.size() / 2)}) {
    EXPECT_FALSE(ParsePeImage(bytes, image)) << bytes.size();
    EXPECT_TRUE(image.m_Imports.empty());
  }
  // A helper DLL that cannot be read is the copy's to report.
  ASSERT_TRUE(WriteBytes(dll, "not a DLL"));
  EXPECT_TRUE(CheckDllLoads(dll, terminal).Loads());
}

// A batch reads the DLLs outside the terminals once, but each terminal's own folder
// afresh: a terminal that carries the DLL loads it, the next one without does not.
TEST_F(DllLoads, ABatchLooksIntoEachTerminalsOwnFolder) {
  ASSERT_TRUE(WriteBytes(dll, Importing(shipped, "rtpelo.dll")));
  std::wstring other = terminal.substr(0, terminal.size() - 1) + L"2\\";
  ASSERT_TRUE(g_file.CreateFolder(other));
  ASSERT_TRUE(WriteBytes(terminal + L"rtpelo.dll", shipped));
  g_file.RemoveFile(other + L"rtpelo.dll");
  CDllCheckCache batch;
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(CheckDllLoads(dll, terminal, &batch).Loads()) << round;
    EXPECT_EQ(CheckDllLoads(dll, other, &batch).m_Dll, L"rtpelo.dll") << round;
  }
  g_file.RemoveFile(terminal + L"rtpelo.dll");
  EXPECT_EQ(CheckDllLoads(dll, terminal, &batch).m_Dll, L"rtpelo.dll") << "the terminal's folder is looked at afresh";
}
