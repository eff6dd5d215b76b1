// Program paths and the data root.
//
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
#include <sys/stat.h>

#include <cstdlib>

#include "platform/core/platform.h"
#include "platform/os/os_parts.h"

namespace plat {

using namespace os;

std::string DataRoot() {
  FileLookups& lookups = FileLookupsState();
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

namespace os {

namespace {

enum class Base { Root, Absolute, Relative };

// What a program path is relative to, and its components with "." dropped and ".." applied to
// what came before.
Base SplitProgramPath(const std::string& programPath, std::vector<std::string>& parts) {
  Base base = Base::Relative;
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
  return base;
}

// Fills st (when asked for) with the state of the Linux path, and *exists with whether it has one.
void StatInto(const std::string& linuxPath, struct stat* st, bool* exists) {
  if (!st) return;
  bool ok = stat(linuxPath.c_str(), st) == 0;
  if (exists) *exists = ok;
}

// A path mapped before, still valid when the folders that decided it are unchanged; a stale
// one is forgotten.
bool Remembered(FileLookups& lookups, const std::string& memoKey, struct stat* st, bool* exists,
                std::string& out) {
  auto it = lookups.mapped.find(memoKey);
  if (it == lookups.mapped.end()) return false;
  for (const auto& [folder, sig] : it->second.checks) {
    struct stat fs;
    if (stat(folder.c_str(), &fs) != 0 || !(SignatureOf(fs) == sig)) {
      lookups.mapped.erase(it);
      return false;
    }
  }
  if (!it->second.missing) StatInto(it->second.linuxPath, st, exists);
  out = it->second.linuxPath;
  return true;
}

// The path as written, when it exists: then every component exists as written and is what the
// walk over the folders would choose.
bool ExistsAsWritten(const std::string& top, const std::vector<std::string>& parts,
                     struct stat* st, bool* exists, std::string& out) {
  if (parts.empty()) return false;
  std::string direct = top;
  for (const std::string& part : parts) direct = JoinPath(direct, Cp1252ToUtf8(part));
  struct stat own;
  struct stat& found = st ? *st : own;
  if (stat(direct.c_str(), &found) != 0) return false;
  if (exists) *exists = true;
  out = direct;
  return true;
}

// Whether folder is the data root or inside it.
bool UnderFolder(const std::string& folder, const std::string& dataRoot) {
  return !dataRoot.empty() && folder.size() >= dataRoot.size() &&
         folder.compare(0, dataRoot.size(), dataRoot) == 0 &&
         (folder.size() == dataRoot.size() || folder[dataRoot.size()] == '/');
}

// The walk over the folders from top, one component at a time.
struct Walk {
  std::string out;
  std::string lookIn;
  bool folderExists = true;
  MappedPath memo;
  bool memoable = false;
};

// Chooses the entry of walk.lookIn for component n of parts: as written when it is there,
// otherwise the first that matches without regard to case, otherwise as written (and nothing
// further down exists).
std::string ChooseEntry(Walk& walk, const std::vector<std::string>& parts, size_t n,
                        bool trusted) {
  const std::string& part = parts[n];
  std::string chosen = Cp1252ToUtf8(part);
  const FolderListing* listing = Listing(walk.lookIn, trusted);
  if (!listing) {
    // A folder that cannot be listed may still be searched by name.
    walk.memoable = false;
    struct stat probe;
    if (lstat(JoinPath(walk.lookIn, chosen).c_str(), &probe) != 0) walk.folderExists = false;
    return chosen;
  }
  // Whether this folder's listing must be unchanged for the answer to hold: it matched a name
  // without regard to case or lacked it, or it holds the last component (a folder further down
  // that is still there shows that a name found as written still is).
  bool decided = n + 1 == parts.size();
  std::string entry;
  if (listing->Has(chosen)) {
    // as written
  } else if (listing->FindNoCase(part, entry)) {
    chosen = entry;
    decided = true;
  } else {
    walk.folderExists = false;
    decided = true;
  }
  if (!listing->settled) walk.memoable = false;
  if (decided && !trusted) walk.memo.checks.emplace_back(walk.lookIn, listing->sig);
  return chosen;
}

}  // namespace

std::string Resolve(const std::string& programPathIn, struct stat* st, bool* exists) {
  FileLookups& lookups = FileLookupsState();
  if (exists) *exists = false;
  // A zero byte ends the path, as it would end the program's string.
  std::string programPath = programPathIn.substr(0, programPathIn.find('\0'));
  if (programPath.empty()) return std::string();

  std::vector<std::string> parts;
  const Base base = SplitProgramPath(programPath, parts);
  const std::string root = base == Base::Root ? DataRoot() : std::string();
  const std::string top = base == Base::Root ? root : base == Base::Absolute ? "/" : "";

  // A path mapped before (not a relative one: the current folder may change).
  std::string memoKey;
  std::string out;
  if (base != Base::Relative && !parts.empty()) {
    memoKey = top;
    for (const std::string& part : parts) memoKey += '\0' + part;
    if (Remembered(lookups, memoKey, st, exists, out)) return out;
  }
  if (ExistsAsWritten(top, parts, st, exists, out)) return out;

  // Folders under the data root are the installation's: their listings are trusted for the run.
  const std::string dataRoot = base == Base::Root ? root : DataRoot();
  Walk walk;
  walk.out = top;
  walk.lookIn = top.empty() ? std::string(".") : top;
  walk.memoable = !memoKey.empty();
  for (size_t n = 0; n < parts.size(); ++n) {
    std::string chosen = Cp1252ToUtf8(parts[n]);
    if (parts[n] != ".." && walk.folderExists) {
      const bool trusted = base == Base::Root || UnderFolder(walk.lookIn, dataRoot);
      chosen = ChooseEntry(walk, parts, n, trusted);
    }
    walk.out = JoinPath(walk.out, chosen);
    walk.lookIn = JoinPath(walk.lookIn, chosen);
  }
  if (walk.out.empty()) walk.out.push_back('.');
  if (walk.memoable) {
    if (lookups.mapped.size() >= kMaxMappedPaths) lookups.mapped.clear();
    walk.memo.linuxPath = walk.out;
    walk.memo.missing = !walk.folderExists;
    lookups.mapped[memoKey] = std::move(walk.memo);
  }
  StatInto(walk.out, st, exists);
  return walk.out;
}

}  // namespace os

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

}  // namespace plat
