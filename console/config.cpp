// The family configuration file (see config.h): lookup and reads with the folder shorthands expanded.
#include "console/config.h"
#include "console/screen_reader.h"

#include <algorithm>

#include "console/registry.h"
#include "platform/core/platform.h"

namespace con {

namespace {

Config state;

constexpr size_t kValueBuffer = 255;
constexpr const char* kAppDataPath =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\AppData";

// Reads a value and expands its shorthands; the "@\" step only when withBase is set. folder is
// FindConfigFolder(), worked out once for the whole lookup.
std::string ReadExpanded(const std::string& section, const std::string& key, bool withBase,
                         const std::string& folder) {
  std::string value =
      plat::GetPrivateProfileString(section, key, "", folder + "\\Arauto.ini", kValueBuffer);
  if (value.empty() && state.legacyLookup)
    value = plat::GetPrivateProfileString(section, key, "", "Arauto.ini", kValueBuffer);

  std::string programFolder = ProgramFolder();
  for (int pass = 0; pass < kMaxExpansions; ++pass) {
    if (value == "@") return programFolder;
    size_t at = value.find("@@\\");
    if (at != std::string::npos) {
      value.replace(at, 2, folder);
      continue;
    }
    if (!withBase) break;
    at = value.find("@\\");
    if (at == std::string::npos) break;
    std::string baseFolder = ReadExpanded("ARAUTO", "PGMARAUTO", false, folder);
    if (baseFolder.empty() || baseFolder[0] == '@' ||
        baseFolder.find("@\\") != std::string::npos)
      baseFolder = programFolder;
    value.replace(at, 1, baseFolder);
  }
  return value;
}

}  // namespace

Config& ConfigState() { return state; }

void InitConfig() {
  state = Config();
  InitScreenReaderShare();  // its choice is read from this file
}

std::string ProgramFolder() {
  std::string module = plat::ModuleFileName();
  size_t p = module.find_last_of("\\/");
  return p == std::string::npos ? std::string() : module.substr(0, p);
}

namespace {

std::string UserConfigFolder() {
  std::string appData;
  if (!con::ReadRegistryString(plat::HKEY_CURRENT_USER, kAppDataPath, appData)) appData.clear();
  return appData + "\\Arauto";
}

}  // namespace

std::string UserConfigFile() { return UserConfigFolder() + "\\Arauto.ini"; }

std::string ShippedConfigFile() { return plat::WindowsFolder() + "\\Arauto.ini"; }

std::string FindConfigFolder() {
  std::string candidate = UserConfigFolder();
  if (plat::FileExists(candidate + "\\Arauto.ini")) return candidate;
  std::string windows = plat::WindowsFolder();
  if (plat::FileExists(windows + "\\Arauto.ini")) return windows;
  return candidate;
}

std::string ReadConfigString(const std::string& section, const std::string& key) {
  return ReadExpanded(section, key, true, FindConfigFolder());
}

std::string ReadConfigStringAtReset(const std::string& section, const std::string& key) {
  const bool legacy = state.legacyLookup;
  state.legacyLookup = true;
  std::string value = ReadConfigString(section, key);
  state.legacyLookup = legacy;
  return value;
}

std::string ReadConfigDirect(const std::string& section, const std::string& key,
                             const std::string& def, size_t bufferSize) {
  // A key the user's file lacks (an empty file, one that cannot be read, or an older copy) is
  // taken from the shipped file, so that a user's file never hides the voice's folders.
  static const std::string kMissing = "\x01\x02missing\x03";
  const std::string file = FindConfigFolder() + "\\Arauto.ini";
  const size_t room = std::max(bufferSize, kMissing.size() + 1);
  std::string value = plat::GetPrivateProfileString(section, key, kMissing, file, room);
  if (value == kMissing)
    value = plat::GetPrivateProfileString(section, key, kMissing, "Arauto.ini", room);
  if (value == kMissing) return plat::GetPrivateProfileString(section, key, def, file, bufferSize);
  if (value.size() > (bufferSize == 0 ? 0 : bufferSize - 1)) value.resize(bufferSize ? bufferSize - 1 : 0);
  return value;
}

}  // namespace con
