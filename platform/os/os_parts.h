// What the rooms of the system services share (paths.cpp, profile.cpp, registry.cpp and
// file_lookups.cpp): small text and path helpers, the line splitter of profile and override
// files, and what the lookups remember (see system.h). Internal to platform/os/.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/utf8.h"
#include "platform/os/system.h"

namespace plat::os {

bool IsBlank(char c);
std::string_view Trim(std::string_view s);
std::string_view TrimBackslashes(std::string_view s);
std::string Getenv(const char* name);
std::string StripTrailingSlashes(std::string p);
std::string JoinPath(const std::string& base, const std::string& name);
bool IsFolder(const std::string& linuxPath);
// The folder part of a Linux path ("." when it has none).
std::string ParentFolder(const std::string& path);
// Reads at most max bytes of a regular file (Linux path).
bool ReadFileLimited(const std::string& linuxPath, size_t max, std::string& out);
// A name without a folder or a drive.
bool IsBareFileName(const std::string& name);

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

// What tells one state of a file or folder from another.
struct Signature {
  uint64_t dev = 0, ino = 0;
  int64_t size = 0, mtimeNs = 0, ctimeNs = 0;
  bool operator==(const Signature&) const = default;
};

int64_t Nanoseconds(const timespec& t);
Signature SignatureOf(const struct stat& st);
// Modified long enough ago that any later change of its contents gives it another modification
// time (see file_lookups.cpp).
bool Settled(const Signature& sig);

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

struct FileLookups {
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

// The one store of what the lookups remember (reset by InitFileLookups).
FileLookups& FileLookupsState();

// The executable's Linux path, asked of the system once; empty when the system does not say.
std::string ExecutablePath();
// The listing of a folder (Linux path), read or remembered; null when it cannot be listed.
// trusted: the folder lies under the data root, so a settled listing is used without a stat.
const FolderListing* Listing(const std::string& folder, bool trusted);
// MapPath, and the stat of what it maps to when st is given (exists tells whether that
// succeeded): a path found as written is stat'ed once for both.
std::string Resolve(const std::string& programPath, struct stat* st, bool* exists);

}  // namespace plat::os
