#include "install/SettingsEdits.h"

#include "terminal/Config.h"
#include "terminal/TerminalLayout.h"
#include "util/FileCtrl.h"
#include "util/StepClock.h"
#include "util/Text.h"
#include "util/TextCodec.h"

namespace {

const size_t kPatchThreshold = 200;  // smaller files are not the layout we know
const struct {
  size_t offset;
  char value;
} kExpertFlags[] = {{8, 0}, {12, 0}, {20, 1}, {36, 1}, {44, 0}};

// Keeps the file as it was before the program first changed it; an older backup
// stays, and a file just as the program makes it afresh is its own, not the user's.
bool BackUpOnce(const std::wstring& file, const std::wstring& backup, const std::string& asMadeAfresh,
                FileFault& fault) {
  if (g_file.GetPathType(backup) != kPathNone) return true;
  std::string bytes;
  if (g_file.ReadBinaryFile(file, bytes, asMadeAfresh.size() + 1) && bytes == asMadeAfresh) return true;
  if (g_file.CopyFileTo(file, backup, false) == kCopyDone) return true;
  fault.Record(backup);
  return false;
}

void EnableMt5(const std::wstring& config, FileFault& fault) {
  std::wstring ini = config + L"common.ini";
  CIniFile::Values keys = {{L"Enabled", L"1"}, {L"Account", L"0"}, {L"Profile", L"0"},
                           {L"Chart", L"0"},   {L"Api", L"0"},     {L"AllowDllImport", L"1"}};
  std::wstring afresh;
  for (const auto& key : keys) afresh = SetIniValue(afresh, L"Experts", key.first, key.second);
  std::string afreshBytes;
  // As the settings writer makes a file that is not there: ANSI, no mark.
  EncodeExactly(afresh, EncodingByName(L""), afreshBytes);
  if (g_file.IsFileExist(ini) && !BackUpOnce(ini, config + L"common.kvd", afreshBytes, fault)) return;
  if (!CIniFile(ini).Write(L"Experts", keys)) fault.Record(ini);
}

void EnableMt4(const std::wstring& config, FileFault& fault) {
  std::wstring ini = config + L"experts.ini";
  if (g_file.WriteNewBinaryFile(ini, NewExpertsIni())) return;
  if (GetLastError() != ERROR_FILE_EXISTS) {
    fault.Record(ini);
    return;
  }
  // The terminal's own settings: kept once, then switched on in place.
  if (!BackUpOnce(ini, config + L"experts.kvd", NewExpertsIni(), fault)) return;
  std::string bytes;
  if (!g_file.ReadBinaryFile(ini, bytes)) {
    fault.Record(ini);
    return;
  }
  if (bytes.size() <= kPatchThreshold) return;
  std::string patched = bytes;
  for (const auto& flag : kExpertFlags) patched[flag.offset] = flag.value;
  if (patched != bytes && !g_file.WriteBinaryFile(ini, patched, &bytes)) fault.Record(ini);
}

}  // namespace

std::string NewExpertsIni() {
  std::string bytes(4388, '\0');
  bytes[0] = static_cast<char>(0x90);
  for (size_t offset : {1, 4, 20, 28, 36}) bytes[offset] = 1;
  return bytes;
}

void EnableExperts(const std::wstring& folder, FileFault& fault, int kind) {
  CStepTime clock(kStepSettings);
  std::wstring base = WithSlash(folder);
  std::wstring config = g_file.GetParentFolder(base) + L"config\\";
  if (!g_file.IsFolderExist(config)) config = base + L"config\\";
  if (!g_file.IsFolderExist(config)) return;
  if (kind == 0) kind = GetTerminalKind(base);
  if (kind == 5) EnableMt5(config, fault);
  else EnableMt4(config, fault);
}
