/*
 * These tests check how system folders are found. Each getter tries a list of sources in turn
 * through FirstFolder, which returns the first non-empty one with a backslash at the end. When
 * every source fails, it shows the given message text once and returns empty. EnvironmentFolder
 * and ShellFolderValue are two such sources. CScopedEnv and direct registry writes let the tests
 * set those inputs and put them back afterwards.
 */
#include <gtest/gtest.h>

#include "ScriptedPrompt.h"
#include "TestFolder.h"
#include "util/FileCtrl.h"
#include "util/RegCtrl.h"
#include "util/System.h"

namespace {

// Sets an environment variable for the test's lifetime.
class CScopedEnv {
 public:
  // The buffer of 32768 characters holds any environment value. An empty value, or one reported as
  // needing more room, counts as absent, and the destructor then deletes the variable.
  CScopedEnv(const wchar_t* name, const wchar_t* value) : m_Name(name) {
    wchar_t old[32768];
    DWORD n = GetEnvironmentVariableW(name, old, 32768);
    m_bHad = n > 0 && n < 32768;
    if (m_bHad) m_Old = old;
    SetEnvironmentVariableW(name, value);
  }
  // Passing nullptr to SetEnvironmentVariableW deletes the variable, so one that did not exist
  // before is removed again.
  ~CScopedEnv() { SetEnvironmentVariableW(m_Name.c_str(), m_bHad ? m_Old.c_str() : nullptr); }

 private:
  std::wstring m_Name, m_Old;
  bool m_bHad;
};

const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace

TEST(SystemFolders, RealFoldersExistAndEndWithBackslash) {
  CScriptedPrompt prompt;
  for (const std::wstring& folder : {g_sys.GetTempFolder(), g_sys.GetDocumentsFolder(), g_sys.GetAppDataFolder(),
                                     g_sys.GetLocalAppDataFolder(), g_sys.GetUserDesktopFolder(),
                                     g_sys.GetCommonDesktopFolder()}) {
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\') << folder;
    EXPECT_TRUE(g_file.IsFolderExist(folder)) << folder;
  }
  // No source failed, so the scripted prompt saw no message.
  EXPECT_TRUE(prompt.shown.empty());
}

TEST(SystemFolders, FirstNonEmptySourceWins) {
  CScriptedPrompt prompt;
  auto empty = [] { return std::wstring(); };
  // The empty first source is skipped and C:\b wins, returned with a backslash added.
  EXPECT_EQ(g_sys.FirstFolder({empty, [] { return std::wstring(L"C:\\b"); }, [] { return std::wstring(L"C:\\c"); }},
                              L"CODE!"),
            L"C:\\b\\");
  EXPECT_EQ(g_sys.FirstFolder({[] { return std::wstring(L"C:\\a\\"); }}, L"CODE!"), L"C:\\a\\");
  EXPECT_TRUE(prompt.shown.empty());
  // When every source is empty, the message text is shown once and the result is empty.
  EXPECT_EQ(g_sys.FirstFolder({empty, empty}, L"INVTMPPATH!"), L"");
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{L"INVTMPPATH!"}));
  EXPECT_EQ(g_sys.FirstFolder({empty}, L""), L"");  // no message for the desktop getters
  EXPECT_EQ(prompt.shown.size(), 1u);
}

TEST(SystemFolders, TempFallsBackFromTmpToTemp) {
  CTestFolder dir;
  CScriptedPrompt prompt;
  // TMP is removed and TEMP points at the test folder, so the second source fails and the third
  // wins.
  CScopedEnv tmp(L"TMP", nullptr);
  CScopedEnv temp(L"TEMP", dir.Path().c_str());
  auto unavailable = [] { return std::wstring(); };
  EXPECT_EQ(g_sys.FirstFolder({unavailable, [] { return g_sys.EnvironmentFolder(L"TMP"); },
                               [] { return g_sys.EnvironmentFolder(L"TEMP"); }},
                              L"INVTMPPATH!"),
            dir.Path());
  // A second CScopedEnv on TEMP removes it as well. Destructors run in reverse order, so TEMP goes
  // back to the test folder and then to its original value.
  CScopedEnv noTemp(L"TEMP", nullptr);
  EXPECT_EQ(g_sys.FirstFolder({unavailable, [] { return g_sys.EnvironmentFolder(L"TMP"); },
                               [] { return g_sys.EnvironmentFolder(L"TEMP"); }},
                              L"INVTMPPATH!"),
            L"");
  // Only the second call failed, so exactly one message was shown.
  EXPECT_EQ(prompt.Texts(), (std::vector<std::wstring>{L"INVTMPPATH!"}));
}

TEST(SystemFolders, EnvironmentValueTooLongCountsAsMissing) {
  // At 303 characters the value is too long to count, so it reads as missing.
  std::wstring longValue = L"C:\\" + std::wstring(300, L'x');
  CScopedEnv env(L"PELORIN_LONG", longValue.c_str());
  EXPECT_EQ(g_sys.EnvironmentFolder(L"PELORIN_LONG"), L"");
  CScopedEnv shortEnv(L"PELORIN_SHORT", L"C:\\short");
  EXPECT_EQ(g_sys.EnvironmentFolder(L"PELORIN_SHORT"), L"C:\\short");
}

TEST(SystemFolders, ShellFolderValues) {
  CTestFolder dir;
  std::wstring made = dir / L"made\\by\\lookup";
  // These values go into the current user's real Shell Folders key and are deleted at the end.
  g_reg.WriteRegString(kShellFolders, L"PelorinShort", L"C:");
  g_reg.WriteRegString(kShellFolders, L"PelorinMissing", made);
  g_reg.WriteRegString(kShellFolders, L"PelorinBad", L"Q:\\no\\such\\drive");
  EXPECT_EQ(g_sys.ShellFolderValue(L"PelorinShort"), L"");  // 3 characters or fewer: missing
  EXPECT_EQ(g_sys.ShellFolderValue(L"PelorinMissing"), made);
  EXPECT_TRUE(g_file.IsFolderExist(made));  // made when it did not exist
  // A folder that cannot be made reads as missing.
  EXPECT_EQ(g_sys.ShellFolderValue(L"PelorinBad"), L"");
  EXPECT_EQ(g_sys.ShellFolderValue(L"PelorinNone"), L"");
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  // Only the values this test wrote are deleted; the key itself is left in place.
  for (const wchar_t* name : {L"PelorinShort", L"PelorinMissing", L"PelorinBad"}) RegDeleteValueW(key, name);
  RegCloseKey(key);
}
