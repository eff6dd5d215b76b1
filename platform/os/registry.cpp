// The registry.
//
// HKEY_CURRENT_USER "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders", value
// "AppData", is REG_SZ: $XDG_CONFIG_HOME (when it is an absolute path), else $HOME/.config, as a
// program path. Every other value comes from the registry override file, when there is one: the
// file named by $HEXAFALA_REGISTRY, else <AppData>/hexafala/registry.ini. Its format:
//
//   ; a comment line (a line starting with "#" is one too)
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Mbrola]
//   @=sz:C:\mbrola\br1            the key's default value (the empty value name)
//   Path=sz:C:\mbrola             REG_SZ
//   Home=expand_sz:%HOME%\mbrola  REG_EXPAND_SZ (kept as written, nothing is expanded)
//   Count=dword:123               REG_DWORD: decimal, or hexadecimal after 0x; 0 to 4294967295
//   Blob=binary:01 02 ff          REG_BINARY: hexadecimal bytes separated by blanks or commas
//
// - A section names a root and a key path: HKEY_LOCAL_MACHINE (or HKLM) or HKEY_CURRENT_USER
//   (or HKCU), a backslash and the path. Key paths and value names are matched without regard
//   to case; backslashes at either end of a key path are ignored.
// - A value line is: name "=" type ":" data. Blanks around the name, the type and the data are
//   removed. The name "@" stands for the key's default value. Types: sz, expand_sz, dword,
//   binary, in any case.
// - The file is UTF-8 (LF or CR LF line ends); text values reach the program in Windows-1252,
//   characters without a Windows-1252 form becoming "?". Text values are stored with their
//   terminating zero, as the registry keeps them.
// - A key's section may appear more than once; sections are searched in order and the first
//   well-formed line of a value wins. Malformed lines, unknown roots and unknown types are
//   ignored. Only the first MiB of the file is read.
#include <pwd.h>
#include <unistd.h>

#include "platform/core/platform.h"
#include "platform/os/os_parts.h"

namespace plat {

using namespace os;

namespace {

constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

bool ParseDword(std::string_view s, uint32_t& out) {
  uint64_t v = 0;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFull) return false;
  }
  out = static_cast<uint32_t>(v);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseBinary(std::string_view s, std::vector<uint8_t>& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    if (IsBlank(s[i]) || s[i] == ',') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && !IsBlank(s[j]) && s[j] != ',') ++j;
    std::string_view token = s.substr(i, j - i);
    if (token.size() > 2) return false;
    int v = 0;
    for (char c : token) {
      int d = HexDigit(c);
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out.push_back(static_cast<uint8_t>(v));
    i = j;
  }
  return true;
}

bool ParseTypedValue(std::string_view typeName, std::string_view text, uint32_t& type,
                     std::vector<uint8_t>& data) {
  if (EqualNoCase1252(typeName, "sz") || EqualNoCase1252(typeName, "expand_sz")) {
    std::string s = Utf8ToCp1252(std::string(text));
    data.assign(s.begin(), s.end());
    data.push_back(0);
    type = EqualNoCase1252(typeName, "sz") ? REG_SZ : REG_EXPAND_SZ;
    return true;
  }
  if (EqualNoCase1252(typeName, "dword")) {
    uint32_t v;
    if (!ParseDword(text, v)) return false;
    data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
    type = REG_DWORD;
    return true;
  }
  if (EqualNoCase1252(typeName, "binary")) {
    std::vector<uint8_t> bytes;
    if (!ParseBinary(text, bytes)) return false;
    data = std::move(bytes);
    type = REG_BINARY;
    return true;
  }
  return false;
}

uintptr_t RootFromName(std::string_view name) {
  if (EqualNoCase1252(name, "HKEY_LOCAL_MACHINE") || EqualNoCase1252(name, "HKLM"))
    return HKEY_LOCAL_MACHINE;
  if (EqualNoCase1252(name, "HKEY_CURRENT_USER") || EqualNoCase1252(name, "HKCU"))
    return HKEY_CURRENT_USER;
  return 0;
}

// $XDG_CONFIG_HOME when absolute, else $HOME/.config (HOME from the user database when unset).
std::string FindAppDataFolder(const std::string& xdg, const std::string& homeEnv) {
  if (!xdg.empty() && xdg[0] == '/') return StripTrailingSlashes(xdg);
  std::string home = homeEnv;
  if (home.empty()) {
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
        result->pw_dir)
      home = result->pw_dir;
  }
  if (home.empty()) return std::string();
  return JoinPath(StripTrailingSlashes(home), ".config");
}

}  // namespace

std::string AppDataFolder() {
  FileLookups& lookups = FileLookupsState();
  std::string xdg = Getenv("XDG_CONFIG_HOME");
  std::string homeEnv = Getenv("HOME");
  std::string env = xdg + '\0' + homeEnv;
  if (lookups.appDataKnown && lookups.appDataEnv == env) return lookups.appData;
  lookups.appDataKnown = true;
  lookups.appDataEnv = env;
  lookups.appData = FindAppDataFolder(xdg, homeEnv);
  return lookups.appData;
}


std::string RegistryOverrideFile() {
  std::string env = Getenv("HEXAFALA_REGISTRY");
  if (!env.empty()) return env;
  std::string appData = AppDataFolder();
  if (appData.empty()) return std::string();
  return JoinPath(appData, "hexafala/registry.ini");
}

bool RegistryLookupInText(std::string_view text, uintptr_t root, const std::string& key,
                          const std::string& valueName, uint32_t& type,
                          std::vector<uint8_t>& data) {
  std::string_view wantKey = TrimBackslashes(key);
  bool inKey = false;
  bool found = false;
  auto onLine = [&](std::string_view line) -> bool {
    std::string_view t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') return true;
    if (t[0] == '[') {
      size_t close = t.rfind(']');
      inKey = false;
      if (close == std::string_view::npos) return true;
      std::string_view inner = Trim(t.substr(1, close - 1));
      size_t slash = inner.find('\\');
      std::string_view rootName = Trim(inner.substr(0, slash));
      std::string_view path =
          slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1);
      uintptr_t r = RootFromName(rootName);
      inKey = r != 0 && r == root && EqualNoCase1252(TrimBackslashes(path), wantKey);
      return true;
    }
    if (!inKey) return true;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return true;
    std::string_view name = Trim(t.substr(0, eq));
    if (name == "@") name = std::string_view();
    if (!EqualNoCase1252(name, valueName)) return true;
    std::string_view rest = t.substr(eq + 1);
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return true;
    uint32_t ty = 0;
    std::vector<uint8_t> bytes;
    if (!ParseTypedValue(Trim(rest.substr(0, colon)), Trim(rest.substr(colon + 1)), ty, bytes))
      return true;
    type = ty;
    data = std::move(bytes);
    found = true;
    return false;
  };
  LineSplitter splitter;
  if (splitter.Feed(text.data(), text.size(), onLine)) splitter.Finish(onLine);
  return found;
}

bool RegQueryValue(uintptr_t root, const std::string& key, const std::string& valueName,
                   uint32_t& type, std::vector<uint8_t>& data) {
  if (root == HKEY_CURRENT_USER && EqualNoCase1252(TrimBackslashes(key), kShellFoldersKey) &&
      EqualNoCase1252(valueName, "AppData")) {
    std::string appData = AppDataFolder();
    if (!appData.empty()) {
      std::string s = ProgramPath(appData);
      data.assign(s.begin(), s.end());
      data.push_back(0);
      type = REG_SZ;
      return true;
    }
  }
  std::string file = RegistryOverrideFile();
  std::string text;
  if (file.empty() || !ReadFileLimited(file, kMaxRegistryFile, text)) return false;
  return RegistryLookupInText(text, root, key, valueName, type, data);
}

}  // namespace plat
