// What the system services remember between lookups (see system.h): the one store, the
// executable's path, folder listings, and what a write drops. Also the small helpers the other
// rooms of platform/os/ share (os_parts.h).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/core/platform.h"
#include "platform/os/files.h"
#include "platform/os/os_parts.h"

namespace plat {

namespace os {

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

// The folder part of a Linux path ("." when it has none).
std::string ParentFolder(const std::string& path) {
  std::string p = StripTrailingSlashes(path);
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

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

bool IsBareFileName(const std::string& name) {
  return name.find_first_of("\\/:") == std::string::npos;
}

FileLookups& FileLookupsState() {
  static FileLookups lookups;
  return lookups;
}

std::string ExecutablePath() {
  FileLookups& lookups = FileLookupsState();
  if (!lookups.exeKnown) {
    lookups.exe = ExecutableFile();
    lookups.exeKnown = true;
  }
  return lookups.exe;
}

const FolderListing* Listing(const std::string& folder, bool trusted) {
  FileLookups& lookups = FileLookupsState();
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

}  // namespace os

using namespace os;

std::string ExecutableFile() {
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

std::string ExecutableFolder() {
  std::string file = ExecutableFile();
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return std::string();
  return file.substr(0, slash);
}

void InitFileLookups() {
  FileLookups& lookups = FileLookupsState();
  const uint64_t writes = lookups.writes;  // a count over the whole run
  lookups = FileLookups();
  lookups.writes = writes;
}

uint64_t FileWriteCount() { return FileLookupsState().writes; }

uint64_t ProfileReadCount() { return FileLookupsState().profileReads; }

void NoteFileWritten(const std::string& linuxPath) {
  FileLookups& lookups = FileLookupsState();
  // Writes are rare (a saved consultation, the reader's temporary file): everything remembered
  // goes, so no other spelling of the same file or folder (a link, a relative path) stays stale.
  (void)linuxPath;
  ++lookups.writes;
  lookups.folders.clear();
  lookups.profiles.clear();
  lookups.mapped.clear();
}

}  // namespace plat
