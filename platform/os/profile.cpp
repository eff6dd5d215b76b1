// Profile (INI) reads.
//
// Sections ("[name]") and keys ("key=value") are matched without regard to case; blanks around
// names and values are removed; lines whose first non-blank character is ";" are comments; line
// ends are LF, CR LF or CR; a UTF-8 byte order mark at the start is skipped. Only the first
// section of a given name is searched, and in it the first line of the key wins. A key present
// with an empty value reads as "" (not the default). The value stops at a zero byte. Lines longer
// than 64 KiB are cut there. A file that is valid UTF-8 is read as UTF-8 (and its text kept in
// Windows-1252, as every text inside the program); any other is Windows-1252, as files written
// for the older versions of the program are. A file too large to keep is decided line by line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/platform.h"
#include "platform/core/utf8.h"
#include "platform/os/files.h"
#include "platform/os/os_parts.h"

namespace plat {

using namespace os;

namespace {

// Reads and parses a profile (Linux path), or finds it parsed and unchanged since; st is what
// a stat of the path just gave. Null when the file cannot be read.
const ProfileImage* Profile(const std::string& linuxPath, const struct stat& st) {
  FileLookups& lookups = FileLookupsState();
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
  std::string whole;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || whole.size() + static_cast<size_t>(n) > kMaxKeptProfile) break;
    whole.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (whole.compare(0, 3, "\xEF\xBB\xBF") == 0) whole.erase(0, 3);
  if (IsValidUtf8(whole)) whole = Utf8ToCp1252(whole);
  LineSplitter splitter;
  splitter.Feed(whole.data(), whole.size(), onLine);
  splitter.Finish(onLine);
  if (lookups.profiles.size() >= kMaxKeptProfiles) lookups.profiles.clear();
  return &(lookups.profiles[linuxPath] = std::move(image));
}

// The profile read of a file too large to keep: line by line, up to the key.
bool ReadProfileStreaming(const std::string& path, const std::string& section,
                          const std::string& key, std::string& value) {
  bool inSection = false;
  bool found = false;
  std::string converted;
  auto onLine = [&](std::string_view line) -> bool {
    if (IsValidUtf8(line)) {
      converted = Utf8ToCp1252(std::string(line));
      line = converted;
    }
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

}  // namespace plat
