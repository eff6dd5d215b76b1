// Where the program's own and the user's files go on Linux (see user_files.h).
#include "platform/os/user_files.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/platform.h"
#include "platform/core/report.h"
#include "platform/os/system.h"

extern char** environ;

namespace plat {

namespace {

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
  std::string home = Getenv("HOME");
  if (!home.empty() && home[0] == '/') return home;
  struct passwd pw;
  struct passwd* result = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
      result->pw_dir && result->pw_dir[0] == '/')
    return result->pw_dir;
  return std::string();
}

bool IsFolder(const std::string& linuxPath) {
  struct stat st;
  return !linuxPath.empty() && stat(linuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A real folder (not a link) of our own that no one else may enter.
bool IsPrivateFolder(const std::string& linuxPath) {
  struct stat st;
  return lstat(linuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string Absolute(const std::string& linuxPath) {
  if (!linuxPath.empty() && linuxPath[0] == '/') return linuxPath;
  std::vector<char> buf(PATH_MAX + 1);
  if (!getcwd(buf.data(), buf.size())) return linuxPath;
  std::string rel = linuxPath;
  while (rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
  return rel == "." ? std::string(buf.data()) : Join(buf.data(), rel);
}

std::string RealPath(const std::string& linuxPath) {
  char* real = realpath(linuxPath.c_str(), nullptr);
  if (!real) return std::string();
  std::string r = real;
  std::free(real);
  return r;
}

// Where a path really leads: its real path when it exists (links followed), else the real path
// of the deepest folder above it that exists followed by the rest as written; empty when not
// even "/" resolves.
std::string RealTarget(const std::string& linuxPath) {
  std::string p = Absolute(linuxPath);
  std::string rest;
  for (;;) {
    std::string real = RealPath(p);
    if (!real.empty()) return rest.empty() ? real : Join(real, rest);
    if (p == "/" || p.empty()) return std::string();
    size_t slash = p.find_last_of('/');
    rest = rest.empty() ? p.substr(slash + 1) : p.substr(slash + 1) + "/" + rest;
    p = slash == 0 ? "/" : p.substr(0, slash);
  }
}

bool Inside(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  if (folder == "/") return true;
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

}  // namespace

std::FILE* CreateForWriting(const std::string& linuxPath, std::string* why) {
  int fd;
  do {
    fd = open(linuxPath.c_str(),
              O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (why) *why = SystemErrorText(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (why) *why = "n\xE3o \xE9 um arquivo comum";
    close(fd);
    return nullptr;
  }
  // Emptied only now that it is known to be a regular file (never a device or a pipe).
  int fl = fcntl(fd, F_GETFL);
  if (ftruncate(fd, 0) != 0 || fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
    if (why) *why = SystemErrorText(errno);
    close(fd);
    return nullptr;
  }
  NoteFileWritten(linuxPath);
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    if (why) *why = SystemErrorText(errno);
    close(fd);
  }
  return f;
}

bool ReadWholeFile(const std::string& linuxPath, size_t max, std::string& out, std::string& why) {
  out.clear();
  int fd;
  do {
    fd = open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why = SystemErrorText(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (!ok || !S_ISREG(st.st_mode)) {
    why = ok && S_ISDIR(st.st_mode) ? "\xE9 uma pasta" : "n\xE3o \xE9 um arquivo comum";
    close(fd);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = SystemErrorText(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > max) {
      why = "passa de " + std::to_string(max >> 20) + " MiB";
      ok = false;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (!ok) out.clear();
  return ok;
}

bool PathExists(const std::string& programPath) {
  std::string p = MapPath(programPath);
  struct stat st;
  return !p.empty() && lstat(p.c_str(), &st) == 0;
}

std::string PrivateFolder() {
  std::string runtime = Getenv("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime[0] == '/') {
    while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
    if (IsPrivateFolder(runtime)) return ProgramPath(runtime);
  }
  std::string cache = Getenv("XDG_CACHE_HOME");
  if (cache.empty() || cache[0] != '/') {
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    cache = Join(home, ".cache");
  }
  if (mkdir(cache.c_str(), 0700) == 0)  // the cache folder itself may be missing on a fresh account
    NoteFileWritten(cache);
  std::string own = Join(cache, "hexafala");
  if (mkdir(own.c_str(), 0700) == 0) NoteFileWritten(own);
  else if (errno != EEXIST) return std::string();
  return IsPrivateFolder(own) ? ProgramPath(own) : std::string();
}

bool RemoveLeftoverFile(const std::string& programPath) {
  std::string p = MapPath(programPath);
  struct stat st;
  if (p.empty() || lstat(p.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
  if (unlink(p.c_str()) != 0) return false;
  NoteFileWritten(p);
  return true;
}

std::string DocumentsFolder() {
  std::string answer;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char arg0[] = "xdg-user-dir";
    char arg1[] = "DOCUMENTS";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid;
    int rc = posix_spawnp(&pid, arg0, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc == 0) {
      char buf[4096];
      ssize_t n;
      while (answer.size() < 65536 && ((n = read(fds[0], buf, sizeof buf)) > 0 ||
                                       (n < 0 && errno == EINTR))) {
        if (n > 0) answer.append(buf, static_cast<size_t>(n));
      }
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer.clear();
    }
    close(fds[0]);
  }
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  if (!answer.empty() && answer[0] == '/' && IsFolder(answer)) return answer;
  return HomeFolder();
}

std::string UserFilePath(const std::string& typedIn) {
  std::string typed = typedIn.substr(0, typedIn.find('\0'));
  if (typed.empty()) return std::string();
  unsigned char c0 = static_cast<unsigned char>(typed[0]);
  bool letter = (c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z');
  std::string path;  // a program path; "/..." is a Linux path to MapPath
  if (typed.find_first_of("\\/:") == std::string::npos) {
    std::string folder = access(".", W_OK) == 0 ? Absolute(".") : DocumentsFolder();
    if (folder.empty()) return std::string();
    path = ProgramPath(Join(folder, "")) + typed;
  } else if ((typed.size() >= 2 && letter && typed[1] == ':') || c0 == '\\') {
    std::string rest = c0 == '\\' ? typed : typed.substr(2);
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    path = ProgramPath(home) + "/" + rest;
  } else {
    path = typed;
  }
  // Never a file of the program's own data, however the name reaches it (".." or a link).
  const std::string dataRoot = RealPath(DataRoot());
  if (!dataRoot.empty() && Inside(RealTarget(MapPath(path)), dataRoot)) return std::string();
  return path;
}

std::string FullPath(const std::string& programPath) {
  return ProgramPath(Absolute(MapPath(programPath)));
}

}  // namespace plat
