/*
 * Converts a row's terminal role to the text the stored list keeps and back, and reads the role
 * code an EA reports. Stored codes also accept the current language's role words, while reports
 * accept only fixed codes.
 */
#include "terminal/RowState.h"

#include "app/Lang.h"

std::wstring RoleCode(TerminalRole role, const std::wstring& text) {
  switch (role) {
    case kRoleNone: return std::wstring();
    case kRoleProvider: return L"1";
    case kRoleReceiver: return L"2";
    case kRoleBoth: return g_lang.RoleName(kNameProvider) + L"+" + g_lang.RoleName(kNameReceiver);
    case kRolePlainEa: return L"EA";
    case kRoleOther: return text;
  }
  // Reached only for a value outside the enumeration, which then returns its text as kRoleOther
  // does.
  return text;
}

TerminalRole RoleFromCode(const std::wstring& code, std::wstring& text) {
  text.clear();
  if (code.empty()) return kRoleNone;
  if (code == L"1" || code == g_lang.RoleName(kNameProvider)) return kRoleProvider;
  if (code == L"2" || code == g_lang.RoleName(kNameReceiver)) return kRoleReceiver;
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
  // An empty report means no role; any other code keeps its text, so "X" gives kRoleOther with
  // text "X".
  return code.empty() ? kRoleNone : kRoleOther;
}
