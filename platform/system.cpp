// Linux system services: the data root, program paths, profile (INI) reads, the Windows folder,
// the module file name and the registry.
//
// Program paths
// -------------
// The program speaks in Windows paths of Windows-1252 text. They are mapped to Linux paths here:
// - backslashes and slashes both separate components;
// - "X:\..." (any drive letter) and a leading "\" (the current drive) are relative to the data
//   root; ".." never climbs above the data root;
// - "/..." is a Linux absolute path; anything else is relative to the current folder;
// - a component that does not exist as written is matched without regard to letter case
//   (Windows-1252 letters, accented ones included) against the entries of its folder; when
//   several entries match, the first in byte order is taken; a component that matches nothing
//   is kept as written (a file about to be created keeps the name the program gave it);
// - names reach the system in UTF-8.
//
// The data root is the first folder that exists of $HEXAFALA_DATA, <exe dir>/../share/hexafala
// and <exe dir>/share/hexafala; when none does, <exe dir>/share/hexafala.
//
// A path that exists exactly as written is found with one stat; only otherwise are its folders
// walked and listed (listings are remembered as system.h says).
//
// Profile (INI) files
// -------------------
// Sections ("[name]") and keys ("key=value") are matched without regard to case; blanks around
// names and values are removed; lines whose first non-blank character is ";" are comments; line
// ends are LF, CR LF or CR; a UTF-8 byte order mark at the start is skipped. Only the first
// section of a given name is searched, and in it the first line of the key wins. A key present
// with an empty value reads as "" (not the default). The value stops at a zero byte. Lines longer
// than 64 KiB are cut there.
//
// The registry
// ------------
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
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace plat {

namespace {

constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimBackslashes(std::string_view s) {
  s = Trim(s);
  while (!s.empty() && s.front() == '\\') s.remove_prefix(1);
  while (!s.empty() && s.back() == '\\') s.remove_suffix(1);
  return s;
}

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string StripTrailingSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string JoinPath(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

bool IsFolder(const std::string& linuxPath) {
  struct stat st;
  return !linuxPath.empty() && stat(linuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The executable's Linux path, asked of the system; empty when the system does not say.
std::string ReadExecutablePath() {
  std::string buf(4096, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    if (buf.size() >= (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
}

// The folder part of a Linux path ("." when it has none).
std::string ParentFolder(const std::string& path) {
  std::string p = StripTrailingSlashes(path);
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

// Splits a stream of bytes into lines (ends LF, CR LF or a lone CR), keeping at most
// kMaxProfileLine bytes of each. The line handler returns false to stop.
class LineSplitter {
 public:
  template <class F>
  bool Feed(const char* p, size_t n, F& onLine) {
    size_t i = 0;
    while (i < n) {
      if (afterCr_) {
        afterCr_ = false;
        if (p[i] == '\n') {  // the LF of a CR LF pair
          ++i;
          continue;
        }
      }
      size_t j = i;
      while (j < n && p[j] != '\r' && p[j] != '\n') ++j;
      if (j > i) {
        open_ = true;
        line_.append(p + i, std::min(j - i, kMaxProfileLine - line_.size()));
      }
      if (j == n) break;
      afterCr_ = p[j] == '\r';
      i = j + 1;
      if (!Emit(onLine)) return false;
    }
    return true;
  }
  template <class F>
  bool Finish(F& onLine) {
    if (!open_) return true;
    return Emit(onLine);
  }

 private:
  template <class F>
  bool Emit(F& onLine) {
    std::string_view view(line_);
    if (first_) {
      first_ = false;
      if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    }
    bool more = onLine(view);
    line_.clear();
    open_ = false;
    return more;
  }
  std::string line_;
  bool afterCr_ = false;
  bool open_ = false;
  bool first_ = true;
};

// Reads at most max bytes of a regular file (Linux path).
bool ReadFileLimited(const std::string& linuxPath, size_t max, std::string& out) {
  int fd = open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  out.clear();
  char buf[4096];
  while (out.size() < max) {
    size_t want = std::min(sizeof buf, max - out.size());
    ssize_t n = read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// ---- What the lookups remember (see system.h)

// What tells one state of a file or folder from another.
struct Signature {
  uint64_t dev = 0, ino = 0;
  int64_t size = 0, mtimeNs = 0, ctimeNs = 0;
  bool operator==(const Signature&) const = default;
};

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

Signature SignatureOf(const struct stat& st) {
  return Signature{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                   static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim),
                   Nanoseconds(st.st_ctim)};
}

// Modified long enough ago that any later change of its contents gives it another modification
// time. (The change time also changes then, and is compared too, but it cannot be set back; the
// modification time alone decides, so that a file given an old time stamp is settled at once.)
bool Settled(const Signature& sig) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now) - sig.mtimeNs > kSettledNs;
}

struct FolderListing {
  Signature sig;
  bool settled = false;
  // (name, its Windows-1252 form with letters folded, or "" for a name the program cannot
  // spell), in byte order of the names.
  std::vector<std::pair<std::string, std::string>> entries;

  bool Has(const std::string& name) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), name,
                               [](const auto& e, const std::string& n) { return e.first < n; });
    return it != entries.end() && it->first == name;
  }
  bool FindNoCase(const std::string& name1252, std::string& entry) const {
    std::string folded(name1252);
    for (char& c : folded) c = static_cast<char>(FoldCase1252(static_cast<uint8_t>(c)));
    for (const auto& e : entries) {
      if (!e.second.empty() && e.second == folded) {
        entry = e.first;
        return true;
      }
    }
    return false;
  }
};

struct ProfileSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;  // in file order
};

struct ProfileImage {
  Signature sig;
  bool settled = false;
  std::vector<ProfileSection> sections;  // in file order
};

// A path the walk mapped from listings: what it gave, and the folders outside the data root
// whose listings decided it (where a name was matched without regard to case or not found, and
// the folder of the last component), each checked with a stat before the answer is used again.
struct MappedPath {
  std::string linuxPath;
  bool missing = false;  // a component was not found: nothing is there
  std::vector<std::pair<std::string, Signature>> checks;
};

constexpr size_t kMaxKeptFolders = 256;
constexpr size_t kMaxMappedPaths = 1024;
constexpr size_t kMaxKeptProfiles = 16;

struct Lookups {
  bool exeKnown = false;
  std::string exe;
  bool dataRootKnown = false;
  std::string dataRootEnv, dataRoot;
  bool appDataKnown = false;
  std::string appDataEnv, appData;
  std::map<std::string, FolderListing> folders;
  std::map<std::string, ProfileImage> profiles;
  std::map<std::string, MappedPath> mapped;
  uint64_t profileReads = 0;
  uint64_t writes = 0;
};

Lookups lookups;

std::string ExecutablePath() {
  if (!lookups.exeKnown) {
    lookups.exe = ReadExecutablePath();
    lookups.exeKnown = true;
  }
  return lookups.exe;
}

// The listing of a folder (Linux path), read or remembered; null when it cannot be listed.
// trusted: the folder lies under the data root, so a settled listing is used without a stat.
const FolderListing* Listing(const std::string& folder, bool trusted) {
  auto it = lookups.folders.find(folder);
  struct stat st;
  bool statted = false;
  if (it != lookups.folders.end()) {
    if (it->second.settled && trusted) return &it->second;
    statted = stat(folder.c_str(), &st) == 0;
    if (statted && it->second.settled && SignatureOf(st) == it->second.sig) return &it->second;
    lookups.folders.erase(it);
  } else {
    statted = stat(folder.c_str(), &st) == 0;
  }
  if (!statted || !S_ISDIR(st.st_mode)) return nullptr;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return nullptr;
  FolderListing listing;
  listing.sig = SignatureOf(st);
  listing.settled = Settled(listing.sig);
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string n1252 = Utf8ToCp1252(n);
    if (Cp1252ToUtf8(n1252) != n) {
      n1252.clear();  // a name the program could not spell
    } else {
      for (char& c : n1252) c = static_cast<char>(FoldCase1252(static_cast<uint8_t>(c)));
    }
    listing.entries.emplace_back(std::move(n), std::move(n1252));
  }
  closedir(dir);
  std::sort(listing.entries.begin(), listing.entries.end());
  if (lookups.folders.size() >= kMaxKeptFolders) lookups.folders.clear();
  return &(lookups.folders[folder] = std::move(listing));
}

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

bool IsBareFileName(const std::string& name) {
  return name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Letter case

uint8_t FoldCase1252(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint8_t>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;  // Š
    case 0x8C: return 0x9C;  // Œ
    case 0x8E: return 0x9E;  // Ž
    case 0x9F: return 0xFF;  // Ÿ
    default: return c;
  }
}

bool EqualNoCase1252(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase1252(static_cast<uint8_t>(a[i])) != FoldCase1252(static_cast<uint8_t>(b[i])))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The data root and paths

std::string DataRoot() {
  const char* envValue = std::getenv("HEXAFALA_DATA");
  const std::string env = envValue ? std::string(envValue) : std::string();
  if (lookups.dataRootKnown && lookups.dataRootEnv == env) return lookups.dataRoot;
  std::string root;
  if (!env.empty() && IsFolder(env)) {
    root = StripTrailingSlashes(env);
  } else {
    std::string exe = ExecutablePath();
    std::string exeDir = exe.empty() ? std::string(".") : ParentFolder(exe);
    std::string up = ParentFolder(exeDir);
    std::string beside = JoinPath(up, "share/hexafala");
    root = IsFolder(beside) ? beside : JoinPath(exeDir, "share/hexafala");
  }
  lookups.dataRootKnown = true;
  lookups.dataRootEnv = env;
  lookups.dataRoot = root;
  return root;
}

namespace {

// MapPath, and the stat of what it maps to when st is given (exists tells whether that
// succeeded): a path found as written is stat'ed once for both.
std::string Resolve(const std::string& programPathIn, struct stat* st, bool* exists) {
  if (exists) *exists = false;
  // A zero byte ends the path, as it would end the program's string.
  std::string programPath = programPathIn.substr(0, programPathIn.find('\0'));
  if (programPath.empty()) return std::string();

  enum class Base { Root, Absolute, Relative } base = Base::Relative;
  size_t start = 0;
  unsigned char c0 = static_cast<unsigned char>(programPath[0]);
  bool letter = (c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z');
  if (programPath.size() >= 2 && letter && programPath[1] == ':') {
    base = Base::Root;
    start = 2;
  } else if (c0 == '\\') {
    base = Base::Root;
    start = 1;
  } else if (c0 == '/') {
    base = Base::Absolute;
    start = 1;
  }

  // Components, with "." dropped and ".." applied to what came before.
  std::vector<std::string> parts;
  size_t i = start;
  while (i <= programPath.size()) {
    size_t end = programPath.find_first_of("\\/", i);
    if (end == std::string::npos) end = programPath.size();
    std::string comp = programPath.substr(i, end - i);
    i = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (base == Base::Relative) parts.push_back(comp);
      // At the top of the data root or of the file system, ".." stays where it is.
      continue;
    }
    parts.push_back(comp);
  }

  const std::string root = base == Base::Root ? DataRoot() : std::string();
  const std::string top = base == Base::Root ? root : base == Base::Absolute ? "/" : "";

  // A path mapped before (not a relative one: the current folder may change), still valid when
  // the folders that decided it are unchanged.
  std::string memoKey;
  if (base != Base::Relative && !parts.empty()) {
    memoKey = top;
    for (const std::string& part : parts) memoKey += '\0' + part;
    auto it = lookups.mapped.find(memoKey);
    if (it != lookups.mapped.end()) {
      bool valid = true;
      for (const auto& [folder, sig] : it->second.checks) {
        struct stat fs;
        if (stat(folder.c_str(), &fs) != 0 || !(SignatureOf(fs) == sig)) {
          valid = false;
          break;
        }
      }
      if (valid) {
        if (st && !it->second.missing) {
          bool ok = stat(it->second.linuxPath.c_str(), st) == 0;
          if (exists) *exists = ok;
        }
        return it->second.linuxPath;
      }
      lookups.mapped.erase(it);
    }
  }

  // The path as written: when it exists, every component exists as written and is what the
  // walk below would choose.
  if (!parts.empty()) {
    std::string direct = top;
    for (const std::string& part : parts) direct = JoinPath(direct, Cp1252ToUtf8(part));
    struct stat own;
    struct stat& found = st ? *st : own;
    if (stat(direct.c_str(), &found) == 0) {
      if (exists) *exists = true;
      return direct;
    }
  }

  // Folders under the data root are the installation's: their listings are trusted for the run.
  const std::string dataRoot = base == Base::Root ? root : DataRoot();
  auto underRoot = [&](const std::string& folder) {
    return base == Base::Root ||
           (!dataRoot.empty() && folder.size() >= dataRoot.size() &&
            folder.compare(0, dataRoot.size(), dataRoot) == 0 &&
            (folder.size() == dataRoot.size() || folder[dataRoot.size()] == '/'));
  };

  std::string out = top;
  std::string lookIn = out.empty() ? std::string(".") : out;
  bool folderExists = true;
  MappedPath memo;
  bool memoable = !memoKey.empty();
  for (size_t n = 0; n < parts.size(); ++n) {
    const std::string& part = parts[n];
    std::string chosen = Cp1252ToUtf8(part);
    if (part != ".." && folderExists) {
      const bool trusted = underRoot(lookIn);
      const FolderListing* listing = Listing(lookIn, trusted);
      std::string entry;
      // Whether this folder's listing must be unchanged for the answer to hold: it matched a
      // name without regard to case or lacked it, or it holds the last component (a folder
      // further down that is still there shows that a name found as written still is).
      bool decided = n + 1 == parts.size();
      if (listing) {
        if (listing->Has(chosen)) {
          // as written
        } else if (listing->FindNoCase(part, entry)) {
          chosen = entry;
          decided = true;
        } else {
          folderExists = false;
          decided = true;
        }
        if (!listing->settled) memoable = false;
        if (decided && !trusted) memo.checks.emplace_back(lookIn, listing->sig);
      } else {
        // A folder that cannot be listed may still be searched by name.
        memoable = false;
        struct stat probe;
        if (lstat(JoinPath(lookIn, chosen).c_str(), &probe) != 0) folderExists = false;
      }
    }
    out = JoinPath(out, chosen);
    lookIn = JoinPath(lookIn, chosen);
  }
  if (out.empty()) out = ".";
  if (memoable) {
    if (lookups.mapped.size() >= kMaxMappedPaths) lookups.mapped.clear();
    memo.linuxPath = out;
    memo.missing = !folderExists;
    lookups.mapped[memoKey] = std::move(memo);
  }
  if (st) {
    bool ok = stat(out.c_str(), st) == 0;
    if (exists) *exists = ok;
  }
  return out;
}

}  // namespace

std::string MapPath(const std::string& programPath) {
  return Resolve(programPath, nullptr, nullptr);
}

std::string ProgramPath(const std::string& linuxPath) { return Utf8ToCp1252(linuxPath); }

bool GetFileStamp(const std::string& programPath, FileStamp& stamp) {
  struct stat st;
  bool exists = false;
  Resolve(programPath, &st, &exists);
  if (!exists || !S_ISREG(st.st_mode)) return false;
  Signature sig = SignatureOf(st);
  stamp = FileStamp{sig.dev, sig.ino, sig.size, sig.mtimeNs, sig.ctimeNs, Settled(sig)};
  return true;
}

bool FileExists(const std::string& programPath) {
  struct stat st;
  bool exists = false;
  Resolve(programPath, &st, &exists);
  return exists && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& programPath) { return IsFolder(MapPath(programPath)); }

std::string WindowsFolder() { return "C:\\WINDOWS"; }

std::string ModuleFileName() { return ProgramPath(ExecutablePath()); }

// ---------------------------------------------------------------------------------------------
// Profile reads

namespace {

// Reads and parses a profile (Linux path), or finds it parsed and unchanged since; st is what
// a stat of the path just gave. Null when the file cannot be read.
const ProfileImage* Profile(const std::string& linuxPath, const struct stat& st) {
  auto it = lookups.profiles.find(linuxPath);
  if (it != lookups.profiles.end()) {
    if (it->second.settled && it->second.sig == SignatureOf(st)) return &it->second;
    lookups.profiles.erase(it);
  }
  int fd = open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat own;
  if (fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || own.st_size > kMaxKeptProfile) {
    close(fd);
    return nullptr;
  }
  ProfileImage image;
  image.sig = SignatureOf(own);
  image.settled = Settled(image.sig);
  ++lookups.profileReads;

  ProfileSection* current = nullptr;
  auto onLine = [&](std::string_view line) -> bool {
    std::string_view t = Trim(line);
    if (t.empty() || t[0] == ';') return true;
    if (t[0] == '[') {
      std::string_view name = t.substr(1);
      size_t close = name.find(']');
      if (close != std::string_view::npos) name = name.substr(0, close);
      image.sections.push_back(ProfileSection{std::string(Trim(name)), {}});
      current = &image.sections.back();
      return true;
    }
    if (!current) return true;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return true;
    std::string_view v = Trim(t.substr(eq + 1));
    v = v.substr(0, v.find('\0'));
    current->keys.emplace_back(std::string(Trim(t.substr(0, eq))), std::string(v));
    return true;
  };
  LineSplitter splitter;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    splitter.Feed(buf, static_cast<size_t>(n), onLine);
  }
  splitter.Finish(onLine);
  close(fd);
  if (lookups.profiles.size() >= kMaxKeptProfiles) lookups.profiles.clear();
  return &(lookups.profiles[linuxPath] = std::move(image));
}

// The profile read of a file too large to keep: line by line, up to the key.
bool ReadProfileStreaming(const std::string& path, const std::string& section,
                          const std::string& key, std::string& value) {
  bool inSection = false;
  bool found = false;
  auto onLine = [&](std::string_view line) -> bool {
    std::string_view t = Trim(line);
    if (t.empty() || t[0] == ';') return true;
    if (t[0] == '[') {
      if (inSection) return false;  // the first section of that name has ended
      std::string_view name = t.substr(1);
      size_t close = name.find(']');
      if (close != std::string_view::npos) name = name.substr(0, close);
      inSection = EqualNoCase1252(Trim(name), section);
      return true;
    }
    if (!inSection) return true;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return true;
    if (!EqualNoCase1252(Trim(t.substr(0, eq)), key)) return true;
    std::string_view v = Trim(t.substr(eq + 1));
    v = v.substr(0, v.find('\0'));
    value.assign(v);
    found = true;
    return false;
  };

  File f;
  if (f.Open(path, File::ForRead)) {
    LineSplitter splitter;
    char buf[4096];
    bool more = true;
    size_t n;
    while (more && (n = f.Read(buf, sizeof buf)) > 0) more = splitter.Feed(buf, n, onLine);
    if (more) splitter.Finish(onLine);
  }
  return found;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file,
                                    size_t bufferSize) {
  std::string path = IsBareFileName(file) ? WindowsFolder() + "\\" + file : file;

  bool found = false;
  std::string value;
  if (!section.empty() && !key.empty()) {
    struct stat st;
    bool exists = false;
    std::string linuxPath = Resolve(path, &st, &exists);
    if (exists && S_ISREG(st.st_mode)) {
      const ProfileImage* image =
          st.st_size <= kMaxKeptProfile ? Profile(linuxPath, st) : nullptr;
      if (image) {
        // Only the first section of that name is searched; in it the first line of the key wins.
        for (const ProfileSection& s : image->sections) {
          if (!EqualNoCase1252(s.name, section)) continue;
          for (const auto& [k, v] : s.keys) {
            if (EqualNoCase1252(k, key)) {
              value = v;
              found = true;
              break;
            }
          }
          break;
        }
      } else {
        found = ReadProfileStreaming(path, section, key, value);
      }
    }
  }

  if (!found) {
    value = def.substr(0, def.find('\0'));
    while (!value.empty() && IsBlank(value.back())) value.pop_back();
  }
  size_t room = bufferSize == 0 ? 0 : bufferSize - 1;
  if (value.size() > room) value.resize(room);
  return value;
}

// ---------------------------------------------------------------------------------------------
// The registry

namespace {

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

// ---------------------------------------------------------------------------------------------
// What the lookups remember

void InitFileLookups() {
  const uint64_t writes = lookups.writes;  // a count over the whole run
  lookups = Lookups();
  lookups.writes = writes;
}

uint64_t FileWriteCount() { return lookups.writes; }

uint64_t ProfileReadCount() { return lookups.profileReads; }

void NoteFileWritten(const std::string& linuxPath) {
  // Writes are rare (a saved consultation, the reader's temporary file): everything remembered
  // goes, so no other spelling of the same file or folder (a link, a relative path) stays stale.
  (void)linuxPath;
  ++lookups.writes;
  lookups.folders.clear();
  lookups.profiles.clear();
  lookups.mapped.clear();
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
