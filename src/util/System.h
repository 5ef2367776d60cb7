// CSystem: the user's well-known folders, each with its fallbacks. Stateless;
// one global instance, g_sys. Every folder returned ends with a backslash.
#pragma once
#include <functional>
#include <string>
#include <vector>

using FolderSource = std::function<std::wstring()>;

class CSystem {
 public:
  virtual ~CSystem() = default;
  // Each getter tries its sources in order; when all fail it shows its code
  // message ("INVTMPPATH!" ...) where it has one and returns empty.
  std::wstring GetTempFolder() const;
  std::wstring GetDocumentsFolder() const;
  std::wstring GetAppDataFolder() const;
  std::wstring GetLocalAppDataFolder() const;
  std::wstring GetCommonDesktopFolder() const;
  std::wstring GetUserDesktopFolder() const;

  // The rule the getters share: first non-empty source, with a trailing
  // backslash; when all are empty, `message` is shown (unless empty) and the result is empty.
  std::wstring FirstFolder(const std::vector<FolderSource>& sources, const std::wstring& message) const;

  // Sources. Each gives empty when it has nothing usable.
  std::wstring SpecialFolder(int csidl) const;
  // An environment variable of fewer than 260 characters.
  std::wstring EnvironmentFolder(const std::wstring& name) const;
  // A value of the user's shell-folder key: more than 3 characters, and a folder
  // that exists or can be made.
  std::wstring ShellFolderValue(const std::wstring& name) const;
  // The system's temporary path.
  std::wstring SystemTempPath() const;
};

extern CSystem g_sys;

// The program runs under Wine (on Linux or macOS), not on Windows.
bool RunsUnderWine();

// Ends this program at once, as a kill would, when the environment variable
// PELORIN_END_AT names `point`: how the tests stop a job exactly between two steps
// that must complete or be undone together. Does nothing otherwise.
void EndHereIfAsked(const wchar_t* point);
