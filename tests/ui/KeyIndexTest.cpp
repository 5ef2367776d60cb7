/*
 * Tests that terminal keys hash each folder the same way whatever its case or trailing
 * backslashes, and that the list's key index maps keys to rows. RowOfKey is checked only after
 * RebuildKeyIndex, which also drops rows without a folder.
 */
#include "MainWindowFixture.h"
#include "util/Checksum.h"
#include "util/Text.h"
#include "ui/TerminalListView.h"

TEST(TerminalKey, TheEasHashTheSameBytes) {
  // "c:\mt4\" in lower case, with its terminating zero.
  EXPECT_EQ(TerminalKey(L"C:\\MT4"), g_checksum.GetDataMD5(std::string("c:\\mt4\\\0", 8)));
  // A doubled trailing backslash, an absent one and upper case all give the same key.
  EXPECT_EQ(TerminalKey(L"C:\\MT4\\\\"), TerminalKey(L"c:\\mt4"));
  EXPECT_EQ(KeyFolderText(L"D:\\Broker MT4\\\\"), L"d:\\broker mt4\\");
}

TEST_F(MainWindow, KeyIndexMapsRowsToKeys) {
  Open();
  CTerminalListView& list = window->List();
  list.DeleteAllRows();
  for (int i = 0; i < 105; ++i) {
    TerminalRecord r;
    r.m_InstallDir = Format(L"D:\\Many\\MT4 %03d", i);
    list.AddRow(r);
  }
  list.RebuildKeyIndex();
  EXPECT_EQ(list.KeyIndex().substr(0, 3), L"00#");
  // The rows checked run past 99, so three-digit row numbers are covered.
  for (int row : {0, 7, 99, 100, 104}) EXPECT_EQ(list.RowOfKey(TerminalKey(Format(L"D:\\Many\\MT4 %03d", row))), row);
  EXPECT_EQ(list.RowOfKey(TerminalKey(L"D:\\Elsewhere")), -1);
  EXPECT_EQ(list.RowOfKey(L""), -1);

  // Rows without a usable folder leave the list when the index is rebuilt.
  list.DeleteAllRows();
  for (int i = 0; i < 105; ++i) {
    TerminalRecord r;
    if (i != 3 && i != 4) r.m_InstallDir = Format(L"D:\\Many\\MT4 %03d", i);
    list.AddRow(r);
  }
  list.RebuildKeyIndex();
  EXPECT_EQ(list.RowCount(), 103);
  // With rows 3 and 4 dropped, folder 005 moves up from row 5 to row 3.
  EXPECT_EQ(list.RowOfKey(TerminalKey(L"D:\\Many\\MT4 005")), 3);
}
