#include "ui/DlgInstMulti.h"

#include <shellapi.h>

#include <algorithm>

#include "app/AppInfo.h"
#include "app/ErrorText.h"
#include "app/DesktopShortcut.h"
#include "app/Lang.h"
#include "app/Log.h"
#include "render/RowText.h"
#include "resource.h"
#include "terminal/Config.h"
#include "install/AutoUpdate.h"
#include "install/HealthRows.h"
#include "install/InstallFlow.h"
#include "install/UninstallFlow.h"
#include "terminal/DataFolders.h"
#include "terminal/MTAssist.h"
#include "terminal/TerminalControl.h"
#include "terminal/TerminalDuplicate.h"
#include "terminal/TerminalStore.h"
#include "ui/DlgAbout.h"
#include "ui/DlgLogin.h"
#include "ui/HyperLink.h"
#include "ui/InstallCommands.h"
#include "ui/ListCommands.h"
#include "ui/WindowJobReport.h"
#include "ui/MTData.h"
#include "ui/Monitor.h"
#include "util/DateTime.h"
#include "util/FileCtrl.h"
#include "util/MessagePump.h"
#include "util/Prompt.h"
#include "util/RegCtrl.h"
#include "util/Signature.h"
#include "util/StepClock.h"
#include "util/Text.h"

namespace {

const wchar_t kTraditionalDownload[] = L"https://www.tavrel.example/tw/download.html";

void DuplicateListed(CTerminalTable& list, int row) { DuplicateWithNotice(list, row); }

// The program at `path` is one of this product's editions, and its own version is
// `claimed` (which the caller has found newer than this program's). A name and a
// version any program can carry: a signed program of ours also asks for a valid
// signature of its own signer.
bool IsNewerEditionOfOurs(const std::wstring& path, const std::wstring& claimed) {
  std::wstring product = g_file.GetProductName(g_file.GetAppPath());
  if (product.empty() || g_file.GetProductName(path) != product ||
      g_file.CompareVersion(claimed, g_file.GetFileVersion(path)) != 0)
    return false;
  ProgramSignature own = ReadSignature(g_file.GetAppPath());
  if (own.m_State == kUnsigned) return true;
  ProgramSignature other = ReadSignature(path);
  return own.m_State == kSignatureValid && other.m_State == kSignatureValid && other.m_Signer == own.m_Signer;
}

// The Add button, also run when an install finds nothing listed.
void AddOrDuplicate(CTerminalTable& list) { AddTerminal(list, DuplicateListed); }

}  // namespace

StartupInputs StartupInputs::FromProcess() { return {g_file.GetAppPath(), GetCommandLineW()}; }

CDlgInstMulti::CDlgInstMulti(const StartupInputs& inputs) : CDialog(IDD_MAIN), m_Inputs(inputs) {}

bool CDlgInstMulti::PreTranslateMessage(MSG& msg) {
  if (msg.message == WM_CHAR && m_Wnd && msg.hwnd == m_ListView.Control().Handle()) return OnTypeAhead(msg.wParam);
  if (msg.message != WM_KEYDOWN) return false;
  // Escape never closes the main window.
  if (msg.wParam == VK_ESCAPE) return true;
  if (!m_Wnd || (msg.hwnd != m_Wnd && !IsChild(m_Wnd, msg.hwnd))) return false;
  return OnKey(msg.wParam, msg.hwnd == m_ListView.Control().Handle());
}

bool CDlgInstMulti::OnKey(WPARAM key, bool inList) {
  if (key == VK_F5) return OnCommand(IDC_REFRESH, BN_CLICKED);
  if (key == 'A' && GetKeyState(VK_CONTROL) < 0) return OnCommand(IDC_SELECT_ALL, BN_CLICKED);
  if (!inList) return false;
  if (key == VK_DELETE) return OnCommand(IDC_DELETE, BN_CLICKED);
  if (key != VK_RETURN) return false;
  // Enter on a row does what a double-click does.
  LaunchOrRaiseRow(m_ListView, m_ListView.Control().SelectionMark());
  return true;
}

bool CDlgInstMulti::OnTypeAhead(WPARAM ch) {
  // A pause of a second starts a new word; a space alone still ticks the row.
  ULONGLONG now = GetTickCount64();
  if (now - m_TypedAt > 1000) m_Typed.clear();
  if (ch < 0x20 || ch == 0x7f || (ch == L' ' && m_Typed.empty())) return false;
  m_TypedAt = now;
  m_Typed += static_cast<wchar_t>(ch);
  int row = m_ListView.RowTypedFor(m_Typed);
  if (row >= 0) {
    m_ListView.Control().Select(row);
    ListView_EnsureVisible(m_ListView.Control().Handle(), row, FALSE);
  }
  return true;
}

void CDlgInstMulti::Abort() { EndDialog(IDCANCEL); }

bool CDlgInstMulti::PassPasswordGate() {
  if (!AppInfo.m_bPasswordGate) return true;
  CDlgLogin login;
  return login.DoModal(m_Wnd) == IDOK && login.Passed();
}

void CDlgInstMulti::DecideRole() {
  const std::wstring& path = m_Inputs.appPath;
  auto has = [&path](std::initializer_list<const wchar_t*> words) {
    for (const wchar_t* word : words)
      if (Contains(path, word)) return true;
    return false;
  };
  if (has({L"安装喊单", L"安裝喊單", L"Provider"})) m_Role = 1;
  if (has({L"安装跟单", L"安裝跟單", L"Receiver"})) m_Role = 2;
  if (has({L"安装交易"})) {
    AppInfo.m_ReceiverCaption = L"安装交易系统";
    g_lang.SetText(kTextReceiver, L"交易");
    m_Role = 2;
  }
  for (const auto& word : SplitNonEmpty(AppInfo.m_ProviderFileWords, L'|'))
    if (Contains(path, word)) m_Role = 1;
  for (const auto& word : SplitNonEmpty(AppInfo.m_ReceiverFileWords, L'|'))
    if (Contains(path, word)) m_Role = 2;
  if (!AppInfo.m_bMainMode) m_Role = 1;
}

bool CDlgInstMulti::CheckInstance() {
  if (!AppInfo.m_bMainMode) return true;
  std::wstring own = g_file.GetFileVersion(m_Inputs.appPath);
  if (own.empty()) {
    ShowMessage(g_lang.GetText(kTextInvalidInfo), m_Wnd);
    return false;
  }
  std::wstring recorded = g_reg.ReadRegString(HKEY_CURRENT_USER, AppInfo.m_AppDir, L"v");
  std::wstring handle = g_reg.ReadRegString(HKEY_CURRENT_USER, AppInfo.m_AppDir, L"h");
  std::wstring folder = g_reg.ReadRegString(HKEY_CURRENT_USER, AppInfo.m_AppDir, L"p");
  bool recordedNewer = !recorded.empty() && g_file.CompareVersion(own, recorded) == 1;
  if (recordedNewer && !folder.empty() && !Contains(ToLower(m_Inputs.appPath), ToLower(folder))) {
    for (const wchar_t* name : {L"Installer.exe", L"安装程序.exe", L"安裝程序.exe"}) {
      std::wstring newer = WithSlash(folder) + name;
      // Only our own program, as new as the record says: anything can write the record.
      if (!IsNewerEditionOfOurs(newer, recorded)) continue;
      // Named in full, so that the user sees what would run; No is the default.
      if (!AskYesNo(kAskRunHigherVersion, g_lang.GetText(kTextAskRunHigherVersion) + L"\n" + newer, L"", m_Wnd)) break;
      g_file.RunProgram(newer, L"", SW_SHOWNORMAL);
      PumpMessagesFor(1000);
      return false;
    }
  }
  HWND running = WindowFromHandleText(handle);
  // A recorded handle may by now belong to another window, our own process's among
  // them (handles are given out again): only a window of another process with our
  // own file name is taken for an earlier copy.
  DWORD owner = 0;
  if (running && IsWindow(running)) GetWindowThreadProcessId(running, &owner);
  bool ours = owner != 0 && owner != GetCurrentProcessId() &&
              EqualsNoCase(g_file.GetFileName(GetWindowExePath(running)), g_file.GetFileName(m_Inputs.appPath));
  if (ours) {
    if (recordedNewer) {
      ShowMessage(g_lang.GetText(kTextHigherVersionRunning), m_Wnd);
      SwitchToThisWindow(running, TRUE);
      return false;
    }
    PostMessageW(running, WM_CLOSE, 0, 0);
  }
  return true;
}

void CDlgInstMulti::WriteInstanceRecord() {
  const std::wstring& key = AppInfo.m_AppDir;
  g_reg.WriteRegString(key, L"v", g_file.GetFileVersion(m_Inputs.appPath));
  g_reg.WriteRegString(key, L"p", m_AppFolder);
  g_reg.WriteRegString(key, L"h", WindowHandleText(m_Wnd));
  // The copier's version is its helper DLL's.
  g_reg.WriteRegString(key, L"vea", m_InstallSet.m_DllVersion);
  g_reg.WriteRegString(key, L"vem", kMinEaVersion);
}

void CDlgInstMulti::AnnounceToOnlineEas() {
  std::wstring record = Format(L"{apph:'%ls',appver:'%ls',eaver:'%ls',mineaver:'%ls'}", WindowHandleText(m_Wnd).c_str(),
                               g_file.GetModuleVersion().c_str(), m_InstallSet.m_DllVersion.c_str(), kMinEaVersion);
  // A second at most, however many heartbeats the registry holds (anyone can write them).
  ULONGLONG end = GetTickCount64() + 1000;
  for (const auto& account : SplitNonEmpty(g_mtData.GetOnlineAccounts(), L',')) {
    ULONGLONG now = GetTickCount64();
    g_mtData.PostToAccount(account, L"apprun", record, now < end ? static_cast<DWORD>(std::min<ULONGLONG>(200, end - now)) : 0);
  }
}

void CDlgInstMulti::ShowLanguageHint() {
  LANGID language = GetUserDefaultLangID();
  if (AppInfo.m_EditionCode != L"trykvd" || g_lang.GetIndex() != kLangSimplified) return;
  if (language != 1028 && language != 3076) return;
  ShowMessage(kTextTraditionalHint, m_Wnd);
  OpenInShell(kTraditionalDownload);
}

void CDlgInstMulti::CheckArchive() {
  // Compared in long form: the temporary folder may come in its 8.3 short form.
  if (!AppInfo.m_TempDir.empty() &&
      Contains(ToLower(g_file.GetLongPath(m_AppFolder)), ToLower(g_file.GetLongPath(AppInfo.m_TempDir)))) {
    ShowMessage(g_lang.GetText(kTextDecompressFirst), m_Wnd);
    return;
  }
  if (AppInfo.m_bMainMode) EnsureDesktopShortcut();
}

BOOL CDlgInstMulti::OnInitDialog() {
  if (!PassPasswordGate()) {
    Abort();
    return TRUE;
  }
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TRAY));
  SendMessageW(m_Wnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(m_Wnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  AppInfo.m_CmdArg = Trim(g_file.GetCommandArgsOf(m_Inputs.commandLine));
  m_Role = 0;
  m_AppFolder = g_file.GetParentFolder(m_Inputs.appPath);
  // The program's folder, with its installation set, is never taken for a terminal.
  AppInfo.m_ProgramDir = m_AppFolder;
  m_ListView.Attach(m_Wnd, Item(IDC_TERMINAL_LIST), Item(IDC_SEARCHING));
  DecideRole();
  if (m_AppFolder.size() <= 3) {
    ShowMessage(g_lang.GetText(kTextNotOnDiskRoot), m_Wnd);
    Abort();
    return TRUE;
  }
  m_InstallSet.m_AppFolder = m_AppFolder;
  m_InstallSet.ChooseHelperDll();
  m_bStdHelper = m_InstallSet.m_bPlainDll;
  if (!CheckInstance()) {
    Abort();
    return TRUE;
  }
  if (!AppInfo.m_ReceiverWord.empty()) g_lang.SetText(kTextReceiver, AppInfo.m_ReceiverWord);
  if (!AppInfo.m_InstallReceiverWord.empty()) g_lang.SetText(kTextInstallReceiver, AppInfo.m_InstallReceiverWord);
  if (!AppInfo.m_SignalReceiverWord.empty()) g_lang.SetText(kTextSignalReceiver, AppInfo.m_SignalReceiverWord);
  g_log.m_LogName = L"installer.log";
  g_log.m_OwnerWnd = m_Wnd;  // its message boxes belong to the main window
  g_config.SetPath(AppInfo.m_DataDir + L"tcinst.cfg");
  std::wstring failure = StampFaultText(InstallStampFile(m_AppFolder));
  if (!failure.empty()) {
    ShowMessage(failure, m_Wnd);
    Abort();
    return TRUE;
  }
  RemoveOlderInstalls(m_AppFolder);

  {
    CStepTime clock(kStepWindow);
    ApplyCaptions();
    ApplyWindowSize();
    m_ListView.CreateColumns(g_config.Read(L"COLW"), Scaled(30));
    m_ListView.RestoreUserSized(g_config.Read(L"COLU"));
  }
  if (!LoadTerminalList(m_ListView)) {
    m_bSearchPending = true;
    SetTimer(m_Wnd, kSearchTimer, 100, nullptr);
  }
  {
    CStepTime clock(kStepWindow);
    LayoutControls();
    if (AppInfo.m_bShowBanner) m_Banner.Show(Item(IDC_BANNER), AppInfo.m_BannerUrl);
  }
  m_bStartDone = true;
  ShowLanguageHint();
  CheckArchive();
  // Both roles' EAs are found (the receiver's last), whatever the window's role.
  m_InstallSet.DiscoverEAs(kRoleProvider);
  m_InstallSet.DiscoverEAs(kRoleReceiver);
  m_Health.Start(m_ListView, m_InstallSet, false, m_Wnd, kHealthReadMessage);
  m_ListView.RebuildKeyIndex();
  m_Feed.Attach(&m_ListView, Item(IDC_STATUS_LINE), m_InstallSet.m_DllVersion);
  WriteInstanceRecord();
  AnnounceToOnlineEas();
  if (AppInfo.m_CmdArg == L"clear") PurgeOrphanDataFolders();
  SetTimer(m_Wnd, kMonitorTimer, 1000, nullptr);
  SetTimer(m_Wnd, kUpdateTimer, 1000, nullptr);
  return TRUE;
}

void CDlgInstMulti::OnRefresh() {
  if (RefuseWhileBusy(m_ListView)) return;
  PruneMissingRows(m_ListView);
  RefreshWithNotice(m_ListView);
  m_Health.Start(m_ListView, m_InstallSet, false, m_Wnd, kHealthReadMessage);
}

void CDlgInstMulti::OnHelp() {
  // An edition without the maker's help has nothing to open here.
  if (AppInfo.m_bNoHelp) return;
  OpenAddress(AppInfo.m_HelpUrl);
}

void CDlgInstMulti::OnContact() {
  if (AppInfo.m_bNoHelp) {
    // Such an edition's contacts are its own page.
    if (!AppInfo.m_PartnerUrl.empty()) OpenAddress(AppInfo.m_PartnerUrl);
    return;
  }
  CDlgAbout about;
  about.DoModal(m_Wnd);
}

void CDlgInstMulti::OnExit() {
  // A list that could not be remembered (a full disk, a read-only file) is said so.
  FileFault saved = SaveTerminalList(m_ListView);
  if (saved.Failed()) ShowMessage(g_lang.GetText(kTextListNotSaved) + L"\n" + saved.m_Path + L"\n" + ErrorReason(saved.m_Error), m_Wnd);
  SaveWindowSize();
  m_Banner.Close();
  if (m_bTrayEnabled) {
    NOTIFYICONDATAW tray = {};
    tray.cbSize = sizeof(tray);
    tray.hWnd = m_Wnd;
    tray.uID = IDI_TRAY;
    Shell_NotifyIconW(NIM_DELETE, &tray);
  }
  EndDialog(IDCANCEL);
}

void CDlgInstMulti::SaveWindowSize() {
  if (IsZoomed(m_Wnd)) {
    g_config.Write(L"W", L"-1");
    g_config.Write(L"H", L"-1");
    return;
  }
  if (IsIconic(m_Wnd)) return;  // a minimised window keeps the last size it had
  RECT rect;
  GetWindowRect(m_Wnd, &rect);
  // In units of a 96-DPI screen (see ApplyWindowSize).
  g_config.Write(L"W", Format(L"%d", Unscaled(rect.right - rect.left)));
  g_config.Write(L"H", Format(L"%d", Unscaled(rect.bottom - rect.top)));
}

bool CDlgInstMulti::OnCommand(int id, int code) {
  switch (id) {
    case IDCANCEL:
    case IDM_TRAY_EXIT:
      OnExit();
      return true;
    case IDM_TRAY_SHOW:
      ShowWindow(m_Wnd, SW_SHOWNORMAL);
      return true;
    case IDC_REFRESH:
      OnRefresh();
      return true;
    case IDC_BATCH_CANCEL:
      CancelBatch();
      return true;
    case IDC_HELP_BUTTON:
      OnHelp();
      return true;
    case IDC_CONTACT:
      OnContact();
      return true;
    case IDC_ADD:
      AddOrDuplicate(m_ListView);
      return true;
    case IDC_DUPLICATE:
      DuplicateSelectedTerminal(m_ListView);
      return true;
    case IDC_DELETE:
      RemoveTerminals(m_ListView);
      return true;
    case IDC_SELECT_ALL:
      m_ListView.SelectAll();
      return true;
    case IDC_INVERSE:
      m_ListView.Inverse();
      return true;
    case IDC_LAUNCH:
      LaunchTerminals(m_ListView);
      FollowHealth();
      return true;
    case IDC_OPEN_FOLDER:
      OpenTerminalFolder(m_ListView);
      return true;
    case IDC_HIDE:
    case IDC_SHOW:
      ShowTerminals(m_ListView, id == IDC_HIDE);
      return true;
    case IDC_CLOSE_TERMINALS:
      CloseTerminals(m_ListView);
      return true;
    case IDC_INSTALL_PROVIDER:
    case IDC_INSTALL_RECEIVER:
      OnInstall(m_ListView, m_InstallSet, id == IDC_INSTALL_PROVIDER ? kRoleProvider : kRoleReceiver, AddOrDuplicate);
      FollowHealth();
      return true;
    case IDC_UNINSTALL:
      OnUninstall(m_ListView, m_InstallSet);
      return true;
  }
  return false;
}

bool CDlgInstMulti::OnNotify(NMHDR* header, LRESULT& result) {
  // The list passes on its header's notifications: a column the user sizes stays so.
  if (header->hwndFrom && header->hwndFrom == ListView_GetHeader(m_ListView.Control().Handle())) {
    if (header->code == HDN_ENDTRACKW || header->code == HDN_ENDTRACKA || header->code == HDN_DIVIDERDBLCLICKW ||
        header->code == HDN_DIVIDERDBLCLICKA)
      m_ListView.UserSizedColumn(reinterpret_cast<NMHEADERW*>(header)->iItem);
    return false;
  }
  if (header->idFrom != IDC_TERMINAL_LIST) return false;
  if (header->code == NM_CUSTOMDRAW) {
    result = m_ListView.OnCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    return true;
  }
  if (header->code == NM_SETFOCUS) {
    // Tabbing into the list shows where the keys will act: the first row has the
    // focus cue when no row had it (nothing is selected for it).
    HWND listWnd = m_ListView.Control().Handle();
    if (ListView_GetNextItem(listWnd, -1, LVNI_FOCUSED) < 0 && m_ListView.RowCount() > 0)
      ListView_SetItemState(listWnd, 0, LVIS_FOCUSED, LVIS_FOCUSED);
    return false;
  }
  if (header->code == LVN_COLUMNCLICK) {
    if (m_ListView.SortBy(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem)) UpdateDetails();
    return true;
  }
  if (header->code == LVN_ITEMCHANGED) {
    const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    if ((change->uNewState ^ change->uOldState) & LVIS_SELECTED) UpdateDetails();
    return false;
  }
  if (header->code == LVN_GETINFOTIPW) {
    auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
    if (tip->pszText && tip->cchTextMax > 0) lstrcpynW(tip->pszText, m_ListView.InfoTip(tip->iItem).c_str(), tip->cchTextMax);
    return true;
  }
  if (header->code == NM_CLICK) {
    auto* item = reinterpret_cast<NMITEMACTIVATE*>(header);
    m_ListView.OnClick(item->iItem, item->iSubItem);
    return true;
  }
  if (header->code == NM_DBLCLK) {
    LaunchOrRaiseRow(m_ListView, m_ListView.Control().SelectionMark());
    return true;
  }
  return false;
}

void CDlgInstMulti::UpdateDetails() {
  std::wstring text = m_ListView.DetailsLine(m_ListView.SelectedRow());
  wchar_t shown[4096] = L"";
  GetDlgItemTextW(m_Wnd, IDC_DETAILS, shown, ARRAYSIZE(shown));
  // Set only when it changed: a text the user is selecting to copy stays selected.
  if (text != shown) SetDlgItemTextW(m_Wnd, IDC_DETAILS, text.c_str());
}

void CDlgInstMulti::OnTimer(UINT_PTR id) {
  switch (id) {
    case kMonitorTimer:
      // The selected row's facts change as jobs, readings and reports go on.
      UpdateDetails();
      // The monitor of the running EAs works in main-program mode only.
      if (!AppInfo.m_bMainMode) return;
      if (m_Monitor.Pass(m_ListView, GetTickCount64())) {
        // Rows that fell silent leave the line's sums at once, and their journals say why.
        m_Feed.ResetPacing();
        m_Feed.RefreshOnlineLine();
        if (!m_ListView.IsBusy() && !m_ListView.InJob())
          m_Health.Start(m_ListView, m_InstallSet, true, m_Wnd, kHealthReadMessage);
      }
      m_Feed.ShowNotes();
      // The figures' columns follow their texts as reports arrive.
      m_ListView.FitIfChanged();
      return;
    case kUpdateTimer:
      // The first search fills the list first; the update waits for it.
      if (m_bSearchPending || m_ListView.IsBusy()) return;
      KillTimer(m_Wnd, kUpdateTimer);
      OnStartupUpdate(m_ListView, m_InstallSet);
      m_bUpdateDone = true;
      FollowHealth();
      return;
    case kHealthTimer:
      // A job of the window's own (or a search) first; its rows are read after it.
      if (m_ListView.IsBusy() || m_ListView.InJob()) return;
      m_Health.Start(m_ListView, m_InstallSet, true, m_Wnd, kHealthReadMessage);
      if (--m_HealthPasses <= 0) KillTimer(m_Wnd, kHealthTimer);
      return;
    case kSearchTimer:
      KillTimer(m_Wnd, kSearchTimer);
      m_bSearchPending = false;
      RefreshTerminalList(m_ListView);
      return;
  }
}

void CDlgInstMulti::FollowHealth() {
  m_HealthPasses = kHealthPasses;
  SetTimer(m_Wnd, kHealthTimer, kHealthPeriodMs, nullptr);
}

void CDlgInstMulti::OnTray(LPARAM mouse) {
  if (mouse == WM_LBUTTONDBLCLK) {
    ShowWindow(m_Wnd, IsWindowVisible(m_Wnd) ? SW_HIDE : SW_SHOW);
    SetForegroundWindow(m_Wnd);
    SwitchToThisWindow(m_Wnd, TRUE);
  } else if (mouse == WM_RBUTTONDOWN) {
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU));
    if (!menu) return;
    HMENU popup = GetSubMenu(menu, 0);
    ModifyMenuW(popup, IDM_TRAY_SHOW, MF_BYCOMMAND | MF_STRING, IDM_TRAY_SHOW, g_lang.GetText(kTextShow).c_str());
    ModifyMenuW(popup, IDM_TRAY_EXIT, MF_BYCOMMAND | MF_STRING, IDM_TRAY_EXIT, g_lang.GetText(kTextLoginExit).c_str());
    POINT at;
    GetCursorPos(&at);
    SetForegroundWindow(m_Wnd);
    TrackPopupMenu(popup, TPM_RIGHTALIGN, at.x, at.y, 0, m_Wnd, nullptr);
    DestroyMenu(menu);
  }
}

bool CDlgInstMulti::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
  switch (msg) {
    case WM_CLOSE:  // the close box saves like Exit
      OnExit();
      return true;
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam));
      return true;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return true;
    case WM_GETMINMAXINFO:
      // Not smaller than the controls need (known once the texts are set).
      if (m_bStartDone) {
        SIZE least = MinimumWindowSize();
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {least.cx, least.cy};
      }
      return true;
    case WM_TIMER:
      OnTimer(wParam);
      return true;
    case kTrayMessage:
      OnTray(lParam);
      return true;
    case kHealthReadMessage:
      // Only a reading of ours: a stray or stale message has nothing to show.
      if (m_Health.Show(m_ListView, lParam)) UpdateDetails();
      return true;
    case kReportMessage: {
      // Reports reach the list in the main-program edition only; the default
      // edition takes their atoms all the same, so that none is left behind.
      if (AppInfo.m_bMainMode && AppInfo.m_bMainExtras) {
        m_Feed.OnReportMessage(wParam);
        return true;
      }
      std::wstring ignored;
      TakeReportAtom(wParam, ignored);
      return true;
    }
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) != Item(IDC_STATUS_LINE)) return false;
      SetTextColor(reinterpret_cast<HDC>(wParam), m_Feed.LineColor());
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      result = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
      return true;
  }
  return false;
}
