#include "install/DllLoadCheck.h"

#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "util/FileCtrl.h"
#include "util/PeImage.h"
#include "util/StepClock.h"
#include "util/Text.h"

namespace {

// Bounds for a chain of imports read from files we did not make.
const size_t kMaxFilesRead = 200;

// The system folder of a bitness: the native one, or for 32-bit DLLs on 64-bit
// Windows the 32-bit one (SysWOW64). The program itself is 64-bit.
std::wstring SystemFolder(bool b64) {
  wchar_t folder[MAX_PATH] = L"";
  bool native = b64 == (sizeof(void*) == 8);
  UINT n = native ? GetSystemDirectoryW(folder, MAX_PATH) : b64 ? 0 : GetSystemWow64DirectoryW(folder, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring();
}

std::wstring WindowsFolder() {
  wchar_t folder[MAX_PATH] = L"";
  UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring();
}

std::vector<std::wstring> PathFolders() {
  std::vector<std::wstring> folders;
  DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (n == 0 || n > 32768) return folders;
  std::wstring path(n, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", &path[0], n));
  for (const auto& folder : SplitNonEmpty(path, L';')) folders.push_back(Trim(folder));
  return folders;
}

bool IsApiSet(const std::wstring& lower) { return StartsWith(lower, L"api-ms-win-") || StartsWith(lower, L"ext-ms-"); }

class CLoadCheck {
 public:
  CLoadCheck(const std::wstring& dll, const std::wstring& terminalFolder, bool b64, CDllCheckCache* cache)
      : m_b64(b64), m_System(SystemFolder(b64)), m_Terminal(terminalFolder), m_Cache(cache) {
    for (const std::wstring& folder : {g_file.GetParentFolder(dll), terminalFolder, m_System, WindowsFolder()})
      if (!folder.empty()) m_Folders.push_back(folder);
    for (const auto& folder : PathFolders()) m_Folders.push_back(folder);
  }

  // The first import of `image`, or of what it leads to, that cannot load.
  DllLoadProblem Check(const PeImage& image) {
    for (const auto& name : image.m_Imports) {
      std::wstring lower = ToLower(name);
      if (IsApiSet(lower) || !m_Seen.insert(lower).second) continue;
      DllLoadProblem problem = Find(name);
      if (!problem.Loads()) return problem;
    }
    return DllLoadProblem();
  }

 private:
  // Looks for one DLL along the search path; one of the right bitness is followed
  // into its own imports (the system's own are the system's affair).
  DllLoadProblem Find(const std::wstring& name) {
    bool otherBitness = false;
    for (const auto& folder : m_Folders) {
      std::wstring path = WithSlash(folder) + name;
      if (m_Read >= kMaxFilesRead) return DllLoadProblem();  // a chain this long is not ours to judge
      PeImage own;
      const PeImage* found = nullptr;
      if (m_Cache && !EqualsNoCase(folder, m_Terminal)) {
        found = m_Cache->Read(path);
      } else if (g_file.IsFileExist(path) && ReadPeImage(path, own)) {
        found = &own;
      }
      if (!found) continue;
      ++m_Read;
      if (found->m_b64 != m_b64) {
        otherBitness = true;
        continue;
      }
      if (!m_System.empty() && EqualsNoCase(folder, m_System)) return DllLoadProblem();
      return Check(*found);
    }
    DllLoadProblem problem;
    problem.m_Dll = SafeText(name, MAX_PATH);  // a name from the file: shown, logged and printed
    problem.m_b64 = m_b64;
    problem.m_bWrongBitness = otherBitness;
    return problem;
  }

  bool m_b64;
  std::wstring m_System, m_Terminal;
  CDllCheckCache* m_Cache;
  std::vector<std::wstring> m_Folders;
  std::set<std::wstring> m_Seen;
  size_t m_Read = 0;
};

}  // namespace

CDllCheckCache::CDllCheckCache() = default;
CDllCheckCache::~CDllCheckCache() = default;

const PeImage* CDllCheckCache::Read(const std::wstring& path) {
  auto known = m_Files.find(ToLower(path));
  if (known != m_Files.end()) return known->second.get();
  std::unique_ptr<PeImage> image(new PeImage);
  if (!g_file.IsFileExist(path) || !ReadPeImage(path, *image)) image.reset();
  return (m_Files[ToLower(path)] = std::move(image)).get();
}

DllLoadProblem CheckDllLoads(const std::wstring& dll, const std::wstring& terminalFolder, CDllCheckCache* cache) {
  CStepTime clock(kStepDllCheck);
  PeImage own;
  const PeImage* image = cache ? cache->Read(dll) : ReadPeImage(dll, own) ? &own : nullptr;
  if (!image) return DllLoadProblem();
  return CLoadCheck(dll, terminalFolder, image->m_b64, cache).Check(*image);
}
