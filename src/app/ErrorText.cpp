/*
 * Turns a Win32 error code into a short reason: codes with an interface text come from g_lang in
 * the current language, any other as FormatMessageW words it, and a bare "Error n" when the system
 * has no words.
 */
#include "app/ErrorText.h"

#include "app/Lang.h"
#include "util/Text.h"

namespace {

// Interface texts of the common reasons.
UiText ReasonText(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kTextDiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return kTextAccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return kTextFileInUse;
    case ERROR_FILE_TOO_LARGE:
    case ERROR_READ_FAULT:
      return kTextNotReadWhole;
    case ERROR_NO_UNICODE_TRANSLATION:
      return kTextEncodingCannotHold;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return kTextNameInTheWay;
    case ERROR_BAD_FORMAT:
      return kTextNotIni;
    // ErrorReason relies on kTextNone converting to false, which sends the code on to the system
    // lookup.
    default:
      return kTextNone;
  }
}

}  // namespace

std::wstring ErrorReason(DWORD error) {
  if (UiText index = ReasonText(error)) return g_lang.GetText(index);
  wchar_t* text = nullptr;
  // Language 0 lets the system choose; with FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates
  // the text, hence the LocalFree below.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // System messages end in a line break, which Trim removes.
  std::wstring reason = n && text ? Trim(std::wstring(text, n)) : std::wstring();
  if (text) LocalFree(text);
  // Example: a code the system cannot word, such as 12345, gives "Error 12345".
  return reason.empty() ? Format(L"Error %lu", error) : reason;
}
