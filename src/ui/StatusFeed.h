// CStatusFeed: the reports of the running copier EAs (window message 2712, the
// text in a global atom or, for long texts, in a "regdat" registry value) shown
// in the cells of the terminal list, and the "Online Accounts" line that sums
// them up. Main-program mode only.
#pragma once
#include <windows.h>

#include <deque>
#include <map>
#include <string>

#include "ui/TerminalListView.h"

// The message the EAs post to the main window: wParam is a global atom holding the report.
const UINT kReportMessage = 2712;

// Takes a report's atom: when its text begins as a report does (a date, or
// "regdat" for a long report in the registry), reads the report and deletes the
// atom; any other atom (another program's) is left alone and false returned.
bool TakeReportAtom(WPARAM atom, std::wstring& report);

class CStatusFeed {
 public:
  // The list the reports go to, the "Online Accounts" line, and the copier version
  // of the installation set (against which "eamismatch" reports are judged).
  void Attach(CTerminalListView* list, HWND onlineLine, const std::wstring& copierVersion);

  // Reads and deletes the report's atom, resolves "regdat", and handles the text.
  void OnReportMessage(WPARAM atom);
  // One report text; malformed reports, unknown keys and unknown types change nothing.
  void HandleReport(const std::wstring& text);

  // Shows the note reports called for (signal accounts no listed provider sends),
  // one box a call, at most one per terminal in ten minutes; nothing while another
  // of the program's boxes is open. Notes held back are counted in the log. The
  // window calls it from its timer, never from inside a report.
  void ShowNotes();
  bool HasNotes() const { return !m_Notes.empty(); }

  // Refreshes the "Online Accounts" line, at most every 500 ms unless the pacing was reset.
  void RefreshOnlineLine();
  void ResetPacing() { m_LastLine = 0; }
  // The colour the line's text is painted in: red while the profit sum is negative.
  COLORREF LineColor() const { return m_LineColor; }

 private:
  void HandleAcinfo(const std::wstring& time, const std::wstring& payload);
  void HandleSignal(int row, const std::wstring& data);
  void SetWarning(int row, RowStatus status, const std::wstring& memo);

  CTerminalListView* m_List = nullptr;
  HWND m_Line = nullptr;
  std::wstring m_CopierVersion;
  ULONGLONG m_LastLine = 0;
  // Notes waiting to be shown, by terminal folder (lower case), and what was last said of each.
  std::deque<std::pair<std::wstring, std::wstring>> m_Notes;
  std::map<std::wstring, std::wstring> m_Said;
  std::map<std::wstring, ULONGLONG> m_NoteTimes;  // when each terminal's last note was queued
  static const ULONGLONG kNoteSpacingMs = 10 * 60 * 1000;
  int m_NotesHeld = 0;  // notes not shown since the log last counted them
  ULONGLONG m_NotesHeldLogged = 0;
  bool m_bShowingNotes = false;
  COLORREF m_LineColor = RGB(0, 0, 255);
};

// The cells of an "acinfo" report's figures: orders "3/0" as "3"; lots "0.10/0.00"
// as "0.10" and "1.50" as "1.5"; the profit with its share of the equity it grew
// from, 100 of 1100 as "100 (10.0%)".
std::wstring OrdersCell(const std::wstring& orders);
std::wstring LotsCell(const std::wstring& lots);
std::wstring ProfitCell(const std::wstring& profit, const std::wstring& equity);
// The figures the "Online Accounts" line sums, read from the report's fields.
CRowFigures FiguresOfReport(const std::wstring& orders, const std::wstring& lots, const std::wstring& equity,
                            const std::wstring& profit);
