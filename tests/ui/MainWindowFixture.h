// The real main window on a demo machine laid out on the prefix's own D: drive,
// with its settings file and data folders in a temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "DemoMachine.h"
#include "ScriptedPrompt.h"
#include "TestFolder.h"
#include "app/AppInfo.h"
#include "resource.h"
#include "ui/DlgInstMulti.h"

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The profile of the edition `code` in `language` from here on, with the test's folders kept.
  void UseEdition(const wchar_t* code, int language = 1);
  void UseMainEdition() { UseEdition(kMainEditionCode); }
  // Opens the main window as the program at `appPath` would, and waits until its
  // start-up (and a first search, when one runs) is over.
  CDlgInstMulti& Open(const std::wstring& appPath = std::wstring());
  // Closes the window without saving (as the test's end would).
  void Discard();
  // Processes the window's messages until `done` holds (bounded); whether it held.
  template <typename Done>
  bool PumpUntil(Done done, DWORD ms = 20000);
  // Runs a command as a click would.
  void Click(int id);

  // The folders of the list, in row order.
  std::vector<std::wstring> Folders();
  std::wstring Cell(int row, TerminalColumn column);
  int RowOf(const std::wstring& folder);
  // The folder text a demo terminal shows in the list.
  static std::wstring Shown(const DemoTerminal& t);
  std::wstring ConfigPath() const { return dir / L"data\\tcinst.cfg"; }
  // A key of the edition's section of the settings file.
  std::wstring Stored(const std::wstring& key) const;
  void Store(const std::wstring& key, const std::wstring& value) const;

  CTestFolder dir;
  DemoMachine machine;
  CScriptedPrompt prompt;
  std::unique_ptr<CDlgInstMulti> window;

 private:
  CAppInfo m_Saved;
};

template <typename Done>
bool MainWindow::PumpUntil(Done done, DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (window && window->Handle()) window->ProcessMessage(msg);
      else {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(10);
  }
}
