#include "terminal/RowState.h"

#include "app/Lang.h"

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

std::wstring RoleCode(TerminalRole role, const std::wstring& text) {
  if (role == kRoleProvider) return L"1";
  if (role == kRoleReceiver) return L"2";
  return RoleWord(role, text);
}

TerminalRole RoleFromCode(const std::wstring& code, std::wstring& text) {
  text.clear();
  if (code.empty()) return kRoleNone;
  if (code == L"1" || code == g_lang.GetText(kTextProvider)) return kRoleProvider;
  if (code == L"2" || code == g_lang.GetText(kTextReceiver)) return kRoleReceiver;
  if (code == L"EA") return kRolePlainEa;
  text = code;
  return kRoleOther;
}

TerminalRole RoleFromReport(const std::wstring& code, std::wstring& text) {
  text.clear();
  if (code == L"1") return kRoleProvider;
  if (code == L"2") return kRoleReceiver;
  if (code == L"3") return kRoleBoth;
  if (code == L"EA") return kRolePlainEa;
  text = code;
  return code.empty() ? kRoleNone : kRoleOther;
}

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
