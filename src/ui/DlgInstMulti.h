// CDlgInstMulti: the main window (template 153). Start-up runs its checks and
// fills the terminal list; the buttons act on the ticked terminals; Exit saves
// the list and the window size.
#pragma once
#include <map>
#include <string>

#include "install/HealthRows.h"
#include "install/InstallSet.h"
#include "ui/Dialog.h"
#include "ui/Monitor.h"
#include "ui/StatusFeed.h"
#include "ui/TerminalListView.h"
#include "ui/WebBanner.h"

// What the main window learns from the process at start: its own file and its
// command line. Tests give their own.
struct StartupInputs {
  std::wstring appPath;      // the program's full file name
  std::wstring commandLine;  // the whole command line
  static StartupInputs FromProcess();
};

class CDlgInstMulti : public CDialog {
 public:
  static const UINT kTrayMessage = WM_APP + 1000;
  // A health reading has read the terminals' journals (LPARAM: its number).
  static const UINT kHealthReadMessage = WM_APP + 1001;
  static const UINT_PTR kMonitorTimer = 1, kUpdateTimer = 2, kSearchTimer = 3;
  // After a job or a start of terminals, their journals are read again for a while:
  // a terminal says whether the copier runs only once it has started it.
  static const UINT_PTR kHealthTimer = 4;
  static const int kHealthPasses = 12;
  static const UINT kHealthPeriodMs = 5000;

  explicit CDlgInstMulti(const StartupInputs& inputs = StartupInputs::FromProcess());

  CTerminalListView& List() { return m_ListView; }
  CStatusFeed& Feed() { return m_Feed; }
  // The installation set found at start-up (EA names, helper DLL).
  const CInstallSet& InstallSet() const { return m_InstallSet; }
  int Role() const { return m_Role; }
  bool StartDone() const { return m_bStartDone; }
  // The first search is waiting for its timer.
  bool SearchPending() const { return m_bSearchPending; }
  // The copier's update, one second after the window opened, has run.
  bool UpdateDone() const { return m_bUpdateDone; }
  // The terminals' journals are being read for the copier's health.
  bool ReadingHealth() const { return m_Health.Running(); }
  bool Minimized() const { return m_bMinimized; }
  // How many times the controls were laid out (the layout runs on start, maximise and restore).
  int LayoutCount() const { return m_LayoutCount; }

  // Command handlers, as a click runs them.
  void OnRefresh();
  void OnHelp();
  // Contact us: the About box, modal.
  void OnContact();
  void OnExit();
  const CWebBanner& Banner() const { return m_Banner; }

 protected:
  bool PreTranslateMessage(MSG& msg) override;
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code) override;
  bool OnNotify(NMHDR* header, LRESULT& result) override;
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  bool PassPasswordGate();
  void DecideRole();
  bool CheckInstance();
  void WriteInstanceRecord();
  // Tells the running EAs of the online accounts where to report, and which versions run.
  void AnnounceToOnlineEas();
  void ShowLanguageHint();
  void CheckArchive();
  // Closes during start-up, without saving anything.
  void Abort();

  // Captions, button texts and which buttons show (MainLayout.cpp).
  void ApplyCaptions();
  void ApplyWindowSize();
  void LayoutControls();
  // Widens each button to its text (never below the template's width).
  void FitButtonsToText();
  // The smallest window in which every control shows whole, the top row wrapped.
  SIZE MinimumWindowSize() const;
  struct ButtonRows Rows() const;
  int BannerHeight() const;
  // `units` of a 96-DPI screen in pixels of the window's.
  int Scaled(int units) const;
  // The DPI the window is shown at (its monitor's).
  int Dpi() const;
  // WM_DPICHANGED: the window moved to a screen of another scale.
  void OnDpiChanged(int dpi, const RECT& suggested);
  int Unscaled(int pixels) const;
  // A key pressed in the window (F5, Ctrl+A; Delete and Enter in the list); false when not ours.
  bool OnKey(WPARAM key, bool inList);
  void OnSize(UINT type);
  void OnTimer(UINT_PTR id);
  // Reads the health of the rows a job just finished, now and then, for a minute.
  void FollowHealth();
  // The details line says what is known of the selected row (nothing when none is).
  void UpdateDetails();
  // A character typed in the list: the first row whose folder, or its last folder,
  // begins with what was typed within the last second is selected.
  bool OnTypeAhead(WPARAM ch);
  std::wstring m_Typed;
  ULONGLONG m_TypedAt = 0;
  void OnTray(LPARAM mouse);
  void SaveWindowSize();

  StartupInputs m_Inputs;
  CTerminalListView m_ListView;
  CInstallSet m_InstallSet;
  int m_Role = 0;
  bool m_bStdHelper = true;
  bool m_bExtraCaption = false;
  bool m_bStartDone = false;
  bool m_bMinimized = false;
  bool m_bTrayEnabled = false;
  bool m_bSearchPending = false;
  bool m_bUpdateDone = false;
  int m_HealthPasses = 0;  // readings left of the health that follows a job
  CHealthReading m_Health;
  CStatusFeed m_Feed;
  CMonitor m_Monitor;
  CWebBanner m_Banner;
  int m_LayoutCount = 0;
  std::map<int, int> m_BaseWidths;
  int m_Dpi = 0;  // set when the system tells of a change; until then the window's own  // each button's width in the template
  std::wstring m_AppFolder;
};
