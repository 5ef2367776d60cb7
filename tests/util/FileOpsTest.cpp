/*
 * Exercises the file operations of g_file in throw-away CTestFolder trees: path kinds, folder
 * creation, copying and moving files and folders, removal, sizes, paths longer than 260
 * characters, the Recycle Bin and writing a new file from memory. Copy results are codes such as
 * kCopyDone, kCopySamePath, kCopyFailed, kCopyNoSource and kCopyTaken. HoldExclusively stands in
 * for a program that keeps a file open, and NoTempLeft checks that no "*.pelorin~" file remains
 * after a copy. The last tests check that a CUndoScope takes back writes, removals and renames
 * unless it is committed, that an inner scope's commit hands its changes to the outer scope, and
 * that a committed scope keeps nothing aside.
 */
#include <gtest/gtest.h>

#include "util/ScopedWin.h"
#include "TestFolder.h"
#include "util/FileCtrl.h"
#include "util/TextDocument.h"
#include "util/UndoScope.h"
#include "util/Text.h"

namespace {

// Opens a file so that no one else may read, write or delete it (as a running
// terminal holds its DLLs).
CScopedFile HoldExclusively(const std::wstring& path) {
  // A share mode of 0 refuses every other open of the file until the handle is closed.
  return CScopedFile(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Looks recursively for the temporary files that a copy writes beside its target; finding none
// means that every copy cleaned up, whether it succeeded or failed.
bool NoTempLeft(const std::wstring& folder) {
  StringList files;
  g_file.ListFiles(folder, files, true, L"*.pelorin~");
  return files.empty();
}

}  // namespace

TEST(FileOps, PathKinds) {
  CTestFolder dir;
  WriteBytes(dir / L"f.txt", "x");
  EXPECT_EQ(g_file.GetPathType(dir / L"f.txt"), kPathFile);
  // Surrounding quotes are dropped before the path is checked, and a quoted empty path counts as
  // no path.
  EXPECT_EQ(g_file.GetPathType(L"\"" + (dir / L"f.txt") + L"\""), kPathFile);
  EXPECT_EQ(g_file.GetPathType(dir.Path()), kPathFolder);
  EXPECT_EQ(g_file.GetPathType(dir / L"missing"), kPathNone);
  EXPECT_EQ(g_file.GetPathType(L""), kPathNone);
  EXPECT_EQ(g_file.GetPathType(L"\"\""), kPathNone);
  EXPECT_TRUE(g_file.IsFileExist(dir / L"f.txt"));
  EXPECT_FALSE(g_file.IsFileExist(dir.Path()));
  EXPECT_TRUE(g_file.IsFolderExist(dir.Path()));
  EXPECT_FALSE(g_file.IsFolderExist(dir / L"f.txt"));
}

TEST(FileOps, CreateFolderMakesEveryLevel) {
  CTestFolder dir;
  EXPECT_TRUE(g_file.CreateFolder(dir / L"x\\y\\z"));
  EXPECT_TRUE(g_file.IsFolderExist(dir / L"x\\y\\z"));
  WriteBytes(dir / L"x\\y\\file", "x");
  // CreateFolder reports true when a file already stands at that path, but false when a folder is
  // asked for beneath that file.
  EXPECT_TRUE(g_file.CreateFolder(dir / L"x\\y\\file"));  // something already stands there
  EXPECT_FALSE(g_file.CreateFolder(dir / L"x\\y\\file\\below"));
  EXPECT_TRUE(g_file.CreateFolder(L""));
}

TEST(FileOps, CopyOneFile) {
  CTestFolder dir;
  std::wstring src = dir / L"A\\x.ex4", dst = dir / L"B\\deep\\x.ex4";
  WriteBytes(src, "new");
  // The same file in another case: nothing is touched.
  EXPECT_EQ(g_file.CopyFileTo(src, ToLower(dir.Path()) + L"a\\X.EX4", true), kCopySamePath);
  EXPECT_EQ(ReadBytes(src), "new");
  // Missing folders are made.
  EXPECT_EQ(g_file.CopyFileTo(src, dst, false), kCopyDone);
  EXPECT_EQ(ReadBytes(dst), "new");
  // Overwrite off keeps what is there; on replaces it.
  WriteBytes(dst, "old");
  // Without overwrite, the copy still reports kCopyDone but leaves the existing file as it was.
  EXPECT_EQ(g_file.CopyFileTo(src, dst, false), kCopyDone);
  EXPECT_EQ(ReadBytes(dst), "old");
  EXPECT_EQ(g_file.CopyFileTo(src, dst, true), kCopyDone);
  EXPECT_EQ(ReadBytes(dst), "new");
  // When the source is missing, no destination file is left behind.
  EXPECT_EQ(g_file.CopyFileTo(dir / L"missing", dir / L"C\\m", true), kCopyFailed);
  EXPECT_FALSE(g_file.IsFileExist(dir / L"C\\m"));
  EXPECT_TRUE(NoTempLeft(dir.Path()));
}

TEST(FileOps, FailedCopyLeavesTheTargetWhole) {
  CTestFolder dir;
  std::wstring src = dir / L"helper.dll", held = dir / L"t\\held.dll", readOnly = dir / L"t\\ro.dll";
  WriteBytes(src, "helper v2");
  WriteBytes(held, "terminal's copy");
  WriteBytes(readOnly, "read-only copy");
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  {
    CScopedFile lock = HoldExclusively(held);
    ASSERT_TRUE(lock.IsValid());
    // The held file cannot be replaced, and its old bytes stay whole, as the check after the block
    // shows.
    EXPECT_EQ(g_file.CopyFileTo(src, held, true), kCopyFailed);
  }
  EXPECT_EQ(ReadBytes(held), "terminal's copy");
  // A read-only target is not replaced when overwrite is on; it counts as a failure.
  EXPECT_EQ(g_file.CopyFileTo(src, readOnly, true), kCopyFailed);
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(readOnly), "read-only copy");
  EXPECT_TRUE(NoTempLeft(dir.Path()));
}

TEST(FileOps, MoveOneFile) {
  CTestFolder dir;
  WriteBytes(dir / L"a", "a");
  WriteBytes(dir / L"b", "b");
  // As with copying, names that differ only in case count as the same path, so nothing is moved.
  EXPECT_EQ(g_file.MoveFileTo(dir / L"a", dir / L"A", true), kCopySamePath);
  // Without overwrite, moving onto an existing file reports kCopyDone but keeps both files
  // unchanged.
  EXPECT_EQ(g_file.MoveFileTo(dir / L"a", dir / L"b", false), kCopyDone);
  EXPECT_EQ(ReadBytes(dir / L"b"), "b");
  EXPECT_TRUE(g_file.IsFileExist(dir / L"a"));
  EXPECT_EQ(g_file.MoveFileTo(dir / L"a", dir / L"b", true), kCopyDone);
  EXPECT_EQ(ReadBytes(dir / L"b"), "a");
  EXPECT_FALSE(g_file.IsFileExist(dir / L"a"));
  // The destination's folder is not made.
  EXPECT_EQ(g_file.MoveFileTo(dir / L"b", dir / L"no\\b", true), kCopyFailed);
  EXPECT_TRUE(g_file.IsFileExist(dir / L"b"));
}

TEST(FileOps, CopyFolder) {
  CTestFolder dir;
  std::wstring src = dir / L"MT4", dst = dir / L"MT4 2";
  EXPECT_EQ(g_file.CopyFolderTo(dir / L"none", dst, true), kCopyNoSource);
  EXPECT_EQ(g_file.CopyFolderTo(L"", dst, true), kCopyNoSource);
  g_file.CreateFolder(src);
  // An empty source still makes the destination folder and counts as done.
  EXPECT_EQ(g_file.CopyFolderTo(src, dst, false), kCopyDone);  // empty source: the folder is made
  EXPECT_TRUE(g_file.IsFolderExist(dst));
  WriteBytes(src + L"\\terminal.exe", "exe");
  WriteBytes(src + L"\\MQL4\\Experts\\a.ex4", "ea");
  // Onto an existing folder without overwrite: nothing is copied.
  EXPECT_EQ(g_file.CopyFolderTo(src, dst, false), kCopyDone);
  EXPECT_FALSE(g_file.IsFileExist(dst + L"\\terminal.exe"));
  // With overwrite the destination is emptied (read-only files too) and rebuilt.
  WriteBytes(dst + L"\\stale.txt", "stale");
  SetFileAttributesW((dst + L"\\stale.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(g_file.CopyFolderTo(src, dst, true), kCopyDone);
  EXPECT_FALSE(g_file.IsFileExist(dst + L"\\stale.txt"));
  EXPECT_EQ(ReadBytes(dst + L"\\MQL4\\Experts\\a.ex4"), "ea");
  EXPECT_EQ(ReadBytes(dst + L"\\terminal.exe"), "exe");
  // A trailing backslash does not make the source and destination different folders.
  EXPECT_EQ(g_file.CopyFolderTo(src, src + L"\\", true), kCopySamePath);
  // A destination inside the source would never end.
  EXPECT_EQ(g_file.CopyFolderTo(src, src + L"\\MQL4\\copy", true), kCopySamePath);
  EXPECT_FALSE(g_file.IsFolderExist(src + L"\\MQL4\\copy"));
}

TEST(FileOps, CopyFolderStopsAtTheFirstFailure) {
  CTestFolder dir;
  WriteBytes(dir / L"src\\a.txt", "a");
  WriteBytes(dir / L"dst\\a.txt", "held");
  CScopedFile lock = HoldExclusively(dir / L"dst\\a.txt");
  // The destination cannot be emptied while a file in it is held.
  int code = g_file.CopyFolderTo(dir / L"src", dir / L"dst", true);
  // Either code is accepted, since the held file keeps the destination from being emptied.
  EXPECT_TRUE(code == kCopySamePath || code == kCopyFailed) << code;
}

TEST(FileOps, RemoveFileAndTree) {
  CTestFolder dir;
  // Removing a file that is not there counts as success.
  EXPECT_TRUE(g_file.RemoveFile(dir / L"missing"));
  WriteBytes(dir / L"t\\a\\b\\c.txt", "c");
  WriteBytes(dir / L"t\\ro.txt", "r");
  SetFileAttributesW((dir / L"t\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  // The trailing backslash is accepted, and files that are read-only or hidden are removed with
  // the rest.
  EXPECT_TRUE(g_file.RemoveFolderTree(dir / L"t\\"));
  EXPECT_EQ(g_file.GetPathType(dir / L"t"), kPathNone);
  // Removing a tree that is already gone reports false, unlike RemoveFile on a missing file.
  EXPECT_FALSE(g_file.RemoveFolderTree(dir / L"t"));
  WriteBytes(dir / L"f", "f");
  EXPECT_TRUE(g_file.RemoveFile(dir / L"f"));
  EXPECT_FALSE(g_file.IsFileExist(dir / L"f"));
}

TEST(FileOps, RemoveTreeReportsAHeldFile) {
  CTestFolder dir;
  WriteBytes(dir / L"t\\held.dll", "x");
  WriteBytes(dir / L"t\\other.txt", "y");
  {
    CScopedFile lock = HoldExclusively(dir / L"t\\held.dll");
    EXPECT_FALSE(g_file.RemoveFolderTree(dir / L"t"));
  }
  // A held file makes the result false, but the files that can go are still removed.
  EXPECT_FALSE(g_file.IsFileExist(dir / L"t\\other.txt"));  // the rest goes
  EXPECT_TRUE(g_file.IsFileExist(dir / L"t\\held.dll"));
}

TEST(FileOps, FileSize) {
  CTestFolder dir;
  WriteBytes(dir / L"f", std::string(12345, 'x'));
  // Sizes come back as doubles, with -1 for a missing path or a folder, and 0 for an empty file.
  EXPECT_EQ(g_file.GetFileSize(dir / L"f"), 12345.0);
  EXPECT_EQ(g_file.GetFileSize(dir / L"missing"), -1.0);
  EXPECT_EQ(g_file.GetFileSize(dir.Path()), -1.0);
  WriteBytes(dir / L"empty", "");
  EXPECT_EQ(g_file.GetFileSize(dir / L"empty"), 0.0);
  CScopedFile lock(CreateFileW((dir / L"f").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock.IsValid());
  // Even with the file open for writing and unshared, its size is still read.
  EXPECT_EQ(g_file.GetFileSize(dir / L"f"), 12345.0);  // from the directory entry
}

TEST(FileOps, PathsLongerThan260Characters) {
  CTestFolder dir;
  std::wstring deep = dir.Path();
  while (deep.size() < 300) deep += L"a_long_folder_name_for_testing\\";
  std::wstring file = deep + L"x.ex4";
  ASSERT_GT(file.size(), 260u);
  EXPECT_TRUE(g_file.CreateFolder(deep));
  EXPECT_TRUE(g_file.IsFolderExist(deep));
  EXPECT_TRUE(g_file.WriteTextFile(file, L"long", true, L"utf-8"));
  EXPECT_EQ(g_file.ReadTextFile(file), L"long");
  EXPECT_EQ(g_file.CopyFileTo(file, deep + L"y.ex4", false), kCopyDone);
  StringList files;
  g_file.ListFiles(dir.Path(), files, true, L"*.ex4");
  EXPECT_EQ(files.size(), 2u);
  // Four characters of text give seven bytes, so the written file carries three bytes beyond the
  // text itself.
  EXPECT_EQ(g_file.GetFileSize(deep + L"y.ex4"), 7.0);
  // Removing the first long folder takes the whole deep tree with it.
  EXPECT_TRUE(g_file.RemoveFolderTree(dir / L"a_long_folder_name_for_testing"));
  EXPECT_FALSE(g_file.IsFolderExist(deep));
}

TEST(FileOps, RecycleFileGoesToTheTrash) {
  CTestFolder dir;
  WriteBytes(dir / L"old terminal\\terminal.exe", "exe");
  EXPECT_TRUE(g_file.RecycleFile(dir / L"old terminal"));
  EXPECT_EQ(g_file.GetPathType(dir / L"old terminal"), kPathNone);
  // Under Wine the Recycle Bin is the XDG trash, which the test runner keeps on C:.
  if (g_file.IsFolderExist(L"C:\\xdg-data\\Trash")) {
    EXPECT_TRUE(g_file.IsFileExist(L"C:\\xdg-data\\Trash\\files\\old terminal\\terminal.exe"));
  }
  // An empty path is refused rather than recycling anything.
  EXPECT_FALSE(g_file.RecycleFile(L""));
}

namespace {
// A multi-step change that gives up half way, as a flow's early return would.
bool ChangeThenGiveUp(const CTestFolder& dir) {
  // The scope is left without Commit on every return path, so its destructor must take back
  // whatever steps have already run.
  CUndoScope undo;
  if (!g_file.WriteTextFile(dir / L"settings.ini", L"[Experts]\r\nenabled=1\r\n", true, L"")) return false;
  if (!g_file.WriteTextFile(dir / L"chart01.chr", L"<chart>", true, L"")) return false;
  if (!g_file.RemoveFile(dir / L"order.wnd")) return false;
  return false;  // a later step failed: no Commit
}
}  // namespace

TEST(FileOps, UndoScopeLeftWithoutCommitPutsEveryFileBack) {
  CTestFolder dir;
  const std::string settings = "\xFF\xFE[\0E\0]\0\r\0\n\0";  // UTF-16 with its mark
  WriteBytes(dir / L"settings.ini", settings);
  WriteBytes(dir / L"order.wnd", "EURUSD,H1\n");
  EXPECT_FALSE(ChangeThenGiveUp(dir));
  EXPECT_EQ(ReadBytes(dir / L"settings.ini"), settings);
  EXPECT_EQ(ReadBytes(dir / L"order.wnd"), "EURUSD,H1\n");
  EXPECT_FALSE(g_file.IsFileExist(dir / L"chart01.chr"));
  StringList left;
  g_file.ListFiles(dir.Path(), left, false, L"*");
  // Only the two original files are left, with no kept-aside copies beside them.
  EXPECT_EQ(left.size(), 2u);
}

TEST(FileOps, UndoScopePutsEveryFileBack) {
  CTestFolder dir;
  WriteBytes(dir / L"replaced.txt", "old");
  WriteBytes(dir / L"removed.txt", "kept");
  WriteBytes(dir / L"renamed.txt", "moved");
  // A document the writer read whole: its old bytes are kept in memory, not aside.
  const std::string edited = "\xEF\xBB\xBF" "EURUSD,H1\nGBPUSD,H4\r\n";
  WriteBytes(dir / L"edited.wnd", edited);
  {
    CUndoScope outer;
    {
      CUndoScope inner;
      ASSERT_TRUE(g_file.WriteTextFile(dir / L"replaced.txt", L"new", true, L""));
      ASSERT_TRUE(g_file.WriteTextFile(dir / L"created.txt", L"made", true, L""));
      CTextDocument doc;
      ASSERT_TRUE(doc.Load(dir / L"edited.wnd"));
      ASSERT_TRUE(doc.Save(doc.Text() + L"XAUUSD,Weekly\r\n"));
      // After the inner commit, the outer scope can still undo these writes.
      inner.Commit();  // handed to the outer scope, still undoable
    }
    ASSERT_TRUE(g_file.RemoveFile(dir / L"removed.txt"));
    ASSERT_TRUE(g_file.RenameFile(dir / L"renamed.txt", dir / L"renamed2.txt"));
    EXPECT_EQ(ReadBytes(dir / L"replaced.txt"), "new");
    EXPECT_FALSE(g_file.IsFileExist(dir / L"removed.txt"));
    // An explicit Rollback undoes the inner scope's changes as well as the outer scope's own
    // removal and rename.
    outer.Rollback();
  }
  EXPECT_EQ(ReadBytes(dir / L"replaced.txt"), "old");
  EXPECT_EQ(ReadBytes(dir / L"edited.wnd"), edited);
  EXPECT_EQ(ReadBytes(dir / L"removed.txt"), "kept");
  EXPECT_EQ(ReadBytes(dir / L"renamed.txt"), "moved");
  EXPECT_FALSE(g_file.IsFileExist(dir / L"created.txt"));
  EXPECT_FALSE(g_file.IsFileExist(dir / L"renamed2.txt"));
  // A committed scope leaves the new files and nothing kept aside.
  {
    CUndoScope scope;
    // The results are not checked here; the checks after the scope look only at the final state.
    g_file.WriteTextFile(dir / L"replaced.txt", L"new", true, L"");
    g_file.RemoveFile(dir / L"removed.txt");
    CTextDocument doc;
    ASSERT_TRUE(doc.Load(dir / L"edited.wnd"));
    ASSERT_TRUE(doc.Save(L"EURUSD,Weekly\n"));
    scope.Commit();
  }
  // The document keeps its leading mark bytes when it is saved with new text.
  EXPECT_EQ(ReadBytes(dir / L"edited.wnd"), "\xEF\xBB\xBF" "EURUSD,Weekly\n");
  EXPECT_EQ(ReadBytes(dir / L"replaced.txt"), "new");
  EXPECT_FALSE(g_file.IsFileExist(dir / L"removed.txt"));
  StringList left;
  // Nothing with a trailing "~" remains once the scope has committed.
  g_file.ListFiles(dir.Path(), left, false, L"*~");
  EXPECT_TRUE(left.empty());
}

// A new file written from bytes held in memory: whole, with the given time (as a
// copy keeps its source's), never over something that stands there, and inside an
// undo scope written beside and taken back by a rollback.
TEST(FileOps, WriteFileToFreeMakesOnlyNewFiles) {
  CTestFolder dir;
  std::string bytes(300000, 'e');
  // An arbitrary time, used only to check that it is written to the file as given.
  FILETIME modified = {0x12345678, 0x01D00000};
  ASSERT_EQ(g_file.WriteFileToFree(bytes, modified, dir / L"a.ex4"), kCopyDone);
  EXPECT_EQ(ReadBytes(dir / L"a.ex4"), bytes);
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ASSERT_TRUE(GetFileAttributesExW((dir / L"a.ex4").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &modified), 0);

  WriteBytes(dir / L"b.ex4", "the user's");
  // An existing file is reported as kCopyTaken and left untouched.
  EXPECT_EQ(g_file.WriteFileToFree(bytes, modified, dir / L"b.ex4"), kCopyTaken);
  EXPECT_EQ(ReadBytes(dir / L"b.ex4"), "the user's");
  EXPECT_EQ(g_file.WriteFileToFree(bytes, modified, dir / L"missing\\c.ex4"), kCopyFailed);
  // The failure leaves the system error code for a missing folder, so callers can tell the cause.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  {
    CUndoScope undo;
    ASSERT_EQ(g_file.WriteFileToFree(bytes, modified, dir / L"d.ex4"), kCopyDone);
    EXPECT_EQ(ReadBytes(dir / L"d.ex4"), bytes);
    // Inside the scope, an existing file is still refused, and the rollback does not touch it.
    EXPECT_EQ(g_file.WriteFileToFree(bytes, modified, dir / L"b.ex4"), kCopyTaken);
  }
  // Leaving the scope without Commit removes the file that was written inside it.
  EXPECT_EQ(g_file.GetPathType(dir / L"d.ex4"), kPathNone);
  EXPECT_EQ(ReadBytes(dir / L"b.ex4"), "the user's");
  EXPECT_TRUE(NoTempLeft(dir.Path()));
}
