/*
 * Checks the file and folder listing of g_file against a small tree of six one-byte files that
 * SetUp writes in three levels of a CTestFolder. The mask strings are lists that may be split by
 * commas, semicolons or a full-width comma, and masks that overlap still list a file once. Results
 * come back as full paths. Names() sorts just the file names, so the tests do not depend on
 * listing order, except where they check that a folder's own files come before its sub-folders.
 * ListFolders, FindFileInFolder and GetFixedDrives are checked on the same tree or on the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestFolder.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

// Sorting the bare names makes the comparison independent of the order in which ListFiles finds
// the files.
StringList Names(const StringList& paths) {
  StringList names;
  for (const auto& p : paths) names.push_back(g_file.GetFileName(p));
  std::sort(names.begin(), names.end());
  return names;
}

class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* f : {L"a.ex4", L"b.ex5", L"c.dll", L"sub\\d.ex4", L"sub\\deeper\\e.ex5", L"other\\f.txt"})
      WriteBytes(dir / f, "x");
  }
  CTestFolder dir;
};

}  // namespace

TEST_F(FileList, MasksListEachFileOnce) {
  StringList files;
  g_file.ListFiles(dir.Path(), files, false, L"*.ex4,*.ex5");
  EXPECT_EQ(Names(files), (StringList{L"a.ex4", L"b.ex5"}));
  // a.ex4 matches both masks but is listed once.
  g_file.ListFiles(dir.Path(), files, false, L"*.ex4;*.*");
  EXPECT_EQ(Names(files), (StringList{L"a.ex4", L"b.ex5", L"c.dll"}));
  // Masks match regardless of case, so *.DLL finds c.dll.
  g_file.ListFiles(dir.Path(), files, false, L"*.DLL\uFF0C;;*.ex5");  // full-width comma, empty pieces
  EXPECT_EQ(Names(files), (StringList{L"b.ex5", L"c.dll"}));
  g_file.ListFiles(dir.Path(), files, false);
  EXPECT_EQ(files.size(), 3u);  // files only, no folders
}

TEST_F(FileList, RecursiveListingVisitsSubFoldersAfterTheFolderItself) {
  StringList files;
  g_file.ListFiles(dir.Path(), files, true, L"*.ex4;*.ex5");
  EXPECT_EQ(Names(files), (StringList{L"a.ex4", L"b.ex5", L"d.ex4", L"e.ex5"}));
  // With recursion, the top folder's own matches come first, then its sub-folders' matches, and
  // the deepest file comes last.
  EXPECT_EQ(g_file.GetParentFolder(files[0]), dir.Path());
  EXPECT_EQ(g_file.GetParentFolder(files[1]), dir.Path());
  EXPECT_EQ(files[3], dir / L"sub\\deeper\\e.ex5");
  // A match-all mask also finds the sub-folders, whose names have no dot.
  g_file.ListFiles(dir.Path(), files, true, L"*.*");
  EXPECT_EQ(files.size(), 6u);
  // A bare "*" in the list matches every file of the tree, including f.txt under other.
  g_file.ListFiles(dir.Path(), files, true, L"*.ex5;*");
  EXPECT_EQ(Names(files), (StringList{L"a.ex4", L"b.ex5", L"c.dll", L"d.ex4", L"e.ex5", L"f.txt"}));
}

TEST_F(FileList, WildcardInTheFolderTextBecomesTheMask) {
  StringList files;
  // Without a mask argument, a wildcard in the last part of the path is used as the mask and the
  // part before it as the folder.
  g_file.ListFiles(dir / L"sub\\*.ex4", files, false);
  EXPECT_EQ(files, (StringList{dir / L"sub\\d.ex4"}));
  g_file.ListFiles(dir / L"?.dll", files, false);
  EXPECT_EQ(files, (StringList{dir / L"c.dll"}));
}

TEST_F(FileList, MissingFolderGivesAnEmptyList) {
  // The list is emptied before it is filled, so the stale entry does not survive even when nothing
  // is found.
  StringList files{L"stale"};
  g_file.ListFiles(dir / L"missing", files, true);
  EXPECT_TRUE(files.empty());
  g_file.ListFiles(L"", files, true);
  EXPECT_TRUE(files.empty());
}

TEST_F(FileList, Folders) {
  StringList folders;
  g_file.ListFolders(dir.Path(), folders, false);
  EXPECT_EQ(Names(folders), (StringList{L"other", L"sub"}));
  g_file.ListFolders(dir.Path(), folders, true);
  EXPECT_EQ(Names(folders), (StringList{L"deeper", L"other", L"sub"}));
}

TEST_F(FileList, FindFileInFolder) {
  // The search goes down into sub-folders, matches regardless of case, and returns the found path
  // in lower case. A mask that is only wildcards finds nothing.
  EXPECT_EQ(g_file.FindFileInFolder(dir.Path(), L"*E.EX5"), ToLower(dir / L"sub\\deeper\\e.ex5"));
  EXPECT_EQ(g_file.FindFileInFolder(dir.Path(), L"**"), L"");
  EXPECT_EQ(g_file.FindFileInFolder(dir.Path(), L"nothing.here"), L"");
}

TEST(FileDrives, FixedDrivesIncludeC) {
  // The drives come back as bare letters without colons.
  std::wstring drives = g_file.GetFixedDrives();
  EXPECT_NE(drives.find(L'C'), std::wstring::npos) << drives;
  EXPECT_EQ(drives.find(L':'), std::wstring::npos);
}
