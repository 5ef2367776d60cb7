#include "install/SettingsEdits.h"

#include "terminal/Config.h"
#include "terminal/TerminalLayout.h"
#include "util/FileCtrl.h"
#include "util/Text.h"

namespace {

const size_t kPatchThreshold = 200;  // smaller files are not the layout we know
const struct {
  size_t offset;
  char value;
} kExpertFlags[] = {{8, 0}, {12, 0}, {20, 1}, {36, 1}, {44, 0}};

void EnableMt5(const std::wstring& config) {
  CIniFile ini(config + L"common.ini");
  const wchar_t* keys[][2] = {{L"Enabled", L"1"}, {L"Account", L"0"}, {L"Profile", L"0"},
                              {L"Chart", L"0"},   {L"Api", L"0"},     {L"AllowDllImport", L"1"}};
  for (const auto& key : keys) ini.Write(L"Experts", key[0], key[1]);
}

void EnableMt4(const std::wstring& config) {
  std::wstring ini = config + L"experts.ini", backup = config + L"experts.kvd";
  if (!g_file.IsFileExist(ini)) {
    g_file.WriteBinaryFile(ini, NewExpertsIni());
    return;
  }
  if (!g_file.IsFileExist(backup)) g_file.CopyFileTo(ini, backup, false);
  std::string bytes;
  if (!g_file.ReadBinaryFile(ini, bytes) || bytes.size() <= kPatchThreshold) return;
  for (const auto& flag : kExpertFlags) bytes[flag.offset] = flag.value;
  g_file.WriteBinaryFile(ini, bytes);
}

}  // namespace

std::string NewExpertsIni() {
  std::string bytes(4388, '\0');
  bytes[0] = static_cast<char>(0x90);
  for (size_t offset : {1, 4, 20, 28, 36}) bytes[offset] = 1;
  return bytes;
}

void EnableExperts(const std::wstring& folder) {
  std::wstring base = WithSlash(folder);
  std::wstring config = g_file.GetParentFolder(base) + L"config\\";
  if (!g_file.IsFolderExist(config)) config = base + L"config\\";
  if (!g_file.IsFolderExist(config)) return;
  if (IsMT5Terminal(base)) EnableMt5(config);
  else EnableMt4(config);
}
