/*
 * These tests run the registry helpers against real keys under HKEY_CURRENT_USER. The Registry
 * fixture gives each test its own subkey named after the test. It deletes that tree both before
 * and after the test, so a run that crashed earlier leaves nothing behind. Open hands out a scoped
 * handle for writing raw values that the helpers would not write themselves. Reads of anything
 * missing, too long or of the wrong type come back as empty text or an empty optional.
 */
#include <gtest/gtest.h>

#include "util/RegCtrl.h"
#include "util/ScopedWin.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Test names are plain identifiers, so widening them char by char gives the same name as a
    // wide string.
    m_Key = L"Software\\PelorinTests\\" + std::wstring(name.begin(), name.end());
    RegDeleteTreeW(HKEY_CURRENT_USER, m_Key.c_str());
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_Key.c_str()); }

  CScopedKey Open() {
    HKEY key = nullptr;
    // The result is not checked; a test that needs the key checks IsValid before using it.
    RegOpenKeyExW(HKEY_CURRENT_USER, m_Key.c_str(), 0, KEY_READ | KEY_SET_VALUE, &key);
    return CScopedKey(key);
  }

  std::wstring m_Key;
};

}  // namespace

TEST_F(Registry, WriteCreatesTheKeyAndReadsBack) {
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, m_Key, L"apph"), L"");
  // WriteRegString takes no root and creates the missing App subkey, and the read-back from
  // HKEY_CURRENT_USER shows where the write landed.
  EXPECT_TRUE(g_reg.WriteRegString(m_Key + L"\\App", L"apph", L"交易软件 C:\\MT4"));
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, m_Key + L"\\App", L"apph"), L"交易软件 C:\\MT4");
  EXPECT_TRUE(g_reg.WriteRegString(m_Key, L"empty", L""));
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, m_Key, L"empty"), L"");
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, m_Key, L"missing"), L"");
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, m_Key + L"\\NoKey", L"x"), L"");
}

TEST_F(Registry, LongValuesAndValuesWithoutTerminator) {
  // The limit lies between these sizes: 1023 characters read back whole, while 1024 read back as
  // empty text rather than cut.
  std::wstring fits(1023, L'a'), tooLong(1024, L'b');
  g_reg.WriteRegString(m_Key, L"fits", fits);
  g_reg.WriteRegString(m_Key, L"long", tooLong);
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, m_Key, L"fits"), fits);
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, m_Key, L"long"), L"");
  // Another program may store a string without its zero: read exactly what is there.
  CScopedKey key = Open();
  const wchar_t text[] = L"abcXYZ";
  // Only the bytes of 3 characters are stored, so the value holds abc with no zero after it.
  RegSetValueExW(key.Get(), L"raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 3 * sizeof(wchar_t));
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, m_Key, L"raw"), L"abc");
  DWORD number = 5;
  RegSetValueExW(key.Get(), L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
  // A REG_DWORD value is the wrong type for a string read, so it gives empty text.
  EXPECT_EQ(g_reg.ReadRegString(HKEY_CURRENT_USER, m_Key, L"number"), L"");
}

TEST_F(Registry, NumbersAndValueNames) {
  g_reg.WriteRegString(m_Key, L"first", L"1");
  CScopedKey key = Open();
  ASSERT_TRUE(key.IsValid());
  DWORD number = 2712;
  RegSetValueExW(key.Get(), L"second", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
  EXPECT_EQ(g_reg.ReadRegDword(key.Get(), L"second"), std::optional<DWORD>(2712));
  // A string value is never read as a number, even one that holds digits.
  EXPECT_FALSE(g_reg.ReadRegDword(key.Get(), L"first").has_value());
  EXPECT_FALSE(g_reg.ReadRegDword(key.Get(), L"missing").has_value());
  EXPECT_EQ(g_reg.ListRegValueNames(key.Get()), (std::vector<std::wstring>{L"first", L"second"}));
}
