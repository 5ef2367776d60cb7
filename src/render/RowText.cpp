/*
 * Maps a row's stored state to the words its cells show: role and status values become UI texts,
 * and the journals' health verdict becomes a message plus a suggested action. MemoText uses
 * m_MemoKind to choose between a health verdict, a refused journal and the stored memo text.
 * RowDetails joins these into the parts the command line prints, and StampFaultText explains a
 * stamp file that could not be placed.
 */
#include "render/RowText.h"

#include <windows.h>

#include "app/Lang.h"
#include "terminal/TerminalTable.h"
#include "util/Text.h"

// kRoleOther shows the caller's text, and a value outside the switch falls back to it as well.
std::wstring RoleWord(TerminalRole role, const std::wstring& text) {
  switch (role) {
    case kRoleNone: return std::wstring();
    case kRoleProvider: return g_lang.GetText(kTextProvider);
    case kRoleReceiver: return g_lang.GetText(kTextReceiver);
    case kRoleBoth: return g_lang.GetText(kTextProvider) + L"+" + g_lang.GetText(kTextReceiver);
    case kRolePlainEa: return L"EA";
    case kRoleOther: return text;
  }
  return text;
}

// Only kStatusReported shows the text stored with the row; the fixed statuses ignore it, and
// paused and abnormal add "..." to their word.
std::wstring StatusText(RowStatus status, const std::wstring& text) {
  switch (status) {
    case kStatusNone: return std::wstring();
    case kStatusReported: return text;
    case kStatusOnline: return g_lang.GetText(kTextOnline);
    case kStatusPaused: return g_lang.GetText(kTextPaused) + L"...";
    case kStatusMarketClosed: return g_lang.GetText(kTextMarketClosed);
    case kStatusProcessing: return g_lang.GetText(kTextProcessing);
    case kStatusRestarting: return g_lang.GetText(kTextRestarting);
    case kStatusExited: return g_lang.GetText(kTextExited);
    case kStatusAbnormal: return g_lang.GetText(kTextAbnormal) + L"...";
    case kStatusLowEa: return g_lang.GetText(kTextLowEa);
    case kStatusLowProgram: return g_lang.GetText(kTextLowProgram);
    case kStatusInstalled: return g_lang.GetText(kTextCompleted);
    case kStatusInstallFailed: return g_lang.GetText(kTextInstallFailed);
    case kStatusUninstalled: return g_lang.GetText(kTextUninstallDone);
    case kStatusUninstallFailed: return g_lang.GetText(kTextUninstallFailed);
    case kStatusNothingToUninstall: return g_lang.GetText(kTextNothingToUninstall);
    case kStatusCloseFirst: return g_lang.GetText(kTextCloseTerminalFirst);
    case kStatusUpdating: return g_lang.GetText(kTextUpdating);
    case kStatusUpdated: return g_lang.GetText(kTextUpdated);
    case kStatusUpdateFailed: return g_lang.GetText(kTextUpdateFailed);
  }
  return text;
}

std::wstring HealthText(const TerminalHealth& health) {
  switch (health.m_State) {
    case kHealthRunning: return g_lang.GetText(kTextHealthRunning);
    case kHealthNotLoaded: return g_lang.GetText(kTextHealthNotLoaded);
    case kHealthDllRefused: return g_lang.GetText(kTextHealthDllRefused);
    case kHealthDllCannotLoad:
      // The load error's number is written in decimal into the message.
      return FillPlaceholders(g_lang.GetText(kTextHealthDllCannotLoad), Format(L"%d", health.m_Error));
    case kHealthTradingOff: return g_lang.GetText(kTextHealthTradingOff);
    default: return g_lang.GetText(kTextHealthNotChecked);
  }
}

// kHealthRunning and unnamed states have no action. For a DLL that cannot load,
// ERROR_BAD_EXE_FORMAT points to the other bitness and any other error to installing the runtime.
std::wstring HealthAction(const TerminalHealth& health) {
  switch (health.m_State) {
    case kHealthNotChecked: return g_lang.GetText(kTextActionRunTerminal);
    case kHealthNotLoaded: return g_lang.GetText(kTextActionReloadEa);
    case kHealthDllRefused: return g_lang.GetText(kTextActionAllowDll);
    case kHealthDllCannotLoad:
      return g_lang.GetText(health.m_Error == ERROR_BAD_EXE_FORMAT ? kTextActionOtherBitness : kTextActionInstallRuntime);
    case kHealthTradingOff: return g_lang.GetText(kTextActionEnableTrading);
    default: return std::wstring();
  }
}

// The journal's name and its fault's code fill the message, and the filled text passes through
// SafeText.
std::wstring JournalRefusedText(const std::wstring& journal, JournalFault fault) {
  return SafeText(FillPlaceholders(g_lang.GetText(kTextJournalRefused), journal, JournalFaultCode(fault)));
}

// Health and refused-journal memos are built from the row's fields at each call, so they follow
// the language of the moment; any other kind shows m_Memo as stored.
std::wstring MemoText(const CRowState& state) {
  if (state.m_MemoKind == kMemoHealth) return HealthText(state.m_Health);
  if (state.m_MemoKind == kMemoJournalRefused) return JournalRefusedText(state.m_Memo, state.m_JournalFault);
  return state.m_Memo;
}

// Each part that renders empty is dropped, so a row with no account gives one part fewer.
std::vector<std::wstring> RowDetails(const CRowState& state) {
  std::vector<std::wstring> parts;
  auto add = [&parts](const std::wstring& text) {
    if (!text.empty()) parts.push_back(text);
  };
  add(state.m_InstallDir);
  add(state.m_Account);
  add(StatusText(state.m_Status, state.m_StatusText));
  // The memo is split on '#', the line break OneLine writes, so a memo "a#b" gives two parts.
  for (const auto& line : Split(MemoText(state), L'#')) add(line);
  if (state.m_MemoKind == kMemoHealth) add(HealthAction(state.m_Health));
  return parts;
}

// Only the folder faults name the folder: a file in the way shows it in brackets, and a folder
// that cannot be created has its path appended directly.
std::wstring StampFaultText(const StampResult& result) {
  switch (result.m_Fault) {
    case kStampDone: return std::wstring();
    case kStampSetIncomplete: return g_lang.GetText(kTextSetFilesNotFound);
    case kStampFolderIsFile: return g_lang.GetText(kTextCannotAccess) + L"[" + result.m_Folder + L"]";
    case kStampCannotCreate: return g_lang.GetText(kTextCannotCreateFolder) + result.m_Folder;
    case kStampCopyFailed: return g_lang.GetText(kTextStampInstallFailed);
    case kStampMissing: return g_lang.GetText(kTextStampNotFound);
  }
  return std::wstring();
}
