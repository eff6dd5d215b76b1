// The shell's "open" operation (see shell.h).
#include "platform/os/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/frontend.h"
#include "platform/core/platform.h"

namespace plat {

namespace {

ShellSetup shell;

// Stops watching the program started last.
void ForgetStartedProgram() {
  if (shell.watchFd >= 0) close(shell.watchFd);
  shell.watchFd = -1;
  shell.pretending = false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

// "http://...", "mailto:..." or "www...." (any case).
bool IsWebLink(const std::string& s) {
  std::string l = Lower(s);
  if (l.rfind("www.", 0) == 0 || l.rfind("mailto:", 0) == 0) return true;
  size_t p = l.find("://");
  if (p == std::string::npos || p == 0) return false;
  for (size_t i = 0; i < p; ++i) {
    if (!IsAsciiLetter(l[i])) return false;
  }
  return true;
}

namespace {

bool IsAbsoluteProgramPath(const std::string& s) {
  if (s.empty()) return false;
  if (s[0] == '\\' || s[0] == '/') return true;
  return s.size() >= 2 && IsAsciiLetter(s[0]) && s[1] == ':';
}

bool HasFolderPart(const std::string& s) {
  return s.find_first_of("\\/") != std::string::npos || IsAbsoluteProgramPath(s);
}

enum class Kind { Missing, Folder, Program, Document, Unreadable };

Kind Examine(const std::string& linuxPath) {
  struct stat st;
  if (linuxPath.empty() || stat(linuxPath.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISREG(st.st_mode) && access(linuxPath.c_str(), X_OK) == 0) return Kind::Program;
  if (access(linuxPath.c_str(), R_OK) != 0) return Kind::Unreadable;
  return Kind::Document;
}

bool IsLinuxFolder(const std::string& linuxPath) {
  struct stat st;
  return !linuxPath.empty() && stat(linuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string LinuxCurrentFolder() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return ".";
  return buf;
}

int Start(const ShellLaunch& launch) {
  ForgetStartedProgram();
  ShellStarter starter = shell.starter;
  if (!starter && CurrentFrontend()) starter = CurrentFrontend()->ProgramStarter();
  return starter ? starter(launch) : StartProcess(launch);
}

int OpenWithOpener(const std::string& what, const std::string& folder) {
  std::string opener = shell.opener.empty() ? std::string("xdg-open") : shell.opener;
  std::string program = opener.find('/') == std::string::npos ? FindOnPath(opener) : opener;
  if (program.empty() || access(program.c_str(), X_OK) != 0) return SE_ERR_NOASSOC;
  ShellLaunch launch;
  launch.program = program;
  launch.args = {program, what};
  launch.folder = folder;
  launch.document = true;
  return Start(launch);
}

int ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return SE_ERR_PNF;
    case EACCES:
    case EPERM: return SE_ERR_ACCESSDENIED;
    case ENOEXEC:
    case ELIBBAD: return SE_ERR_BADFORMAT;
    default: return SE_ERR_OOM;
  }
}

}  // namespace

ShellSetup& ShellSetupState() { return shell; }

void InitShell() {
  ForgetStartedProgram();
  shell = ShellSetup{};
}

bool StartedProgramRunning() {
  if (shell.pretending) return static_cast<int32_t>(TickCount() - shell.pretendEndMs) < 0;
  if (shell.watchFd < 0) return false;
  pollfd p{shell.watchFd, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return true;
  ForgetStartedProgram();
  return false;
}

void PretendProgramRuns(uint32_t ms) {
  ForgetStartedProgram();
  shell.pretending = true;
  shell.pretendEndMs = TickCount() + ms;
}

void SetShellStarter(ShellStarter starter) { shell.starter = starter; }

void SetDesktopOpener(const std::string& opener) { shell.opener = opener; }

std::string CurrentFolder() { return ProgramPath(LinuxCurrentFolder()); }

std::string FindOnPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::string();
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t i = 0;
  while (i <= path.size()) {
    size_t end = path.find(':', i);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(i, end - i);
    i = end + 1;
    if (dir.empty()) continue;  // an empty entry (the current folder) is not searched
    std::string candidate = dir + "/" + name;
    if (Examine(candidate) == Kind::Program) return candidate;
  }
  return std::string();
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false, quoted = false;
  for (size_t i = 0; i < parameters.size(); ++i) {
    char c = parameters[i];
    if (c == '\\' && i + 1 < parameters.size() && parameters[i + 1] == '"') {
      current += '"';
      inArgument = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (IsBlank(c) && !quoted) {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(current);
  return args;
}

std::string QuoteParameter(const std::string& argument) {
  std::string escaped;
  bool needsQuotes = argument.empty();
  for (char c : argument) {
    if (c == '"') {
      escaped += "\\\"";
    } else {
      escaped += c;
    }
    if (IsBlank(c)) needsQuotes = true;
  }
  if (!needsQuotes) return escaped;
  // A closing quote must not follow a backslash: trailing backslashes go after it.
  size_t keep = escaped.size();
  while (keep > 0 && escaped[keep - 1] == '\\') --keep;
  return "\"" + escaped.substr(0, keep) + "\"" + escaped.substr(keep);
}

int ShellOpen(const std::string& fileIn, const std::string& parameters,
              const std::string& folderIn) {
  std::string file = Trim(fileIn.substr(0, fileIn.find('\0')));
  std::string folderText = folderIn.substr(0, folderIn.find('\0'));
  std::string folder = folderText.empty() ? LinuxCurrentFolder() : MapPath(folderText);
  if (!IsLinuxFolder(folder)) return SE_ERR_PNF;
  if (file.empty()) return SE_ERR_FNF;

  if (IsWebLink(file)) {
    std::string link = Lower(file).rfind("www.", 0) == 0 ? "http://" + file : file;
    return OpenWithOpener(Cp1252ToUtf8(link), folder);
  }

  // Where the file may be: in the working folder, as written, then on $PATH for a bare name.
  std::vector<std::string> candidates;
  if (IsAbsoluteProgramPath(file)) {
    candidates.push_back(MapPath(file));
  } else {
    candidates.push_back(MapPath(ProgramPath(folder) + "/" + file));
    candidates.push_back(MapPath(file));
  }
  std::string found;
  Kind kind = Kind::Missing;
  for (const std::string& c : candidates) {
    kind = Examine(c);
    if (kind != Kind::Missing) {
      found = c;
      break;
    }
  }
  if (kind == Kind::Missing && !HasFolderPart(file)) {
    found = FindOnPath(Cp1252ToUtf8(file));
    if (!found.empty()) kind = Kind::Program;
  }
  // The program starts in the working folder: a path relative to the current one is made whole.
  if (!found.empty() && found[0] != '/') found = LinuxCurrentFolder() + "/" + found;

  switch (kind) {
    case Kind::Program: {
      ShellLaunch launch;
      launch.program = found;
      launch.args.push_back(found);
      for (const std::string& a : SplitParameters(parameters)) {
        launch.args.push_back(Cp1252ToUtf8(a));
      }
      launch.folder = folder;
      return Start(launch);
    }
    case Kind::Folder:
    case Kind::Document:
      return OpenWithOpener(found, folder);
    case Kind::Unreadable:
      return SE_ERR_ACCESSDENIED;
    case Kind::Missing:
      break;
  }
  // Not found: is it the file or its folder that is missing?
  std::string mapped = candidates.front();
  size_t slash = mapped.find_last_of('/');
  if (HasFolderPart(file) && slash != std::string::npos && slash > 0 &&
      !IsLinuxFolder(mapped.substr(0, slash))) {
    return SE_ERR_PNF;
  }
  return SE_ERR_FNF;
}

int StartProcess(const ShellLaunch& launch) {
  if (launch.program.empty() || launch.args.empty()) return SE_ERR_FNF;
  // Everything the child needs is made before the fork: after it, only calls that are safe in a
  // child of a threaded process are made.
  std::vector<char*> argv;
  for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const char* program = launch.program.c_str();
  const char* folder = launch.folder.empty() ? nullptr : launch.folder.c_str();

  int report[2], pids[2];
  if (pipe2(report, O_CLOEXEC) != 0) return SE_ERR_OOM;
  if (pipe2(pids, O_CLOEXEC) != 0) {
    close(report[0]);
    close(report[1]);
    return SE_ERR_OOM;
  }
  int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  sigset_t none;
  sigemptyset(&none);

  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    close(pids[0]);
    close(pids[1]);
    if (devNull >= 0) close(devNull);
    return SE_ERR_OOM;
  }
  if (child == 0) {
    // The middle process: a new session, then the program's own process, whose parent becomes
    // the system's (so that no finished child is left behind here).
    setsid();
    pid_t grandchild = fork();
    if (grandchild != 0) {
      // The program's process number, so that this program can tell when it ends.
      if (grandchild > 0) {
        ssize_t ignored = write(pids[1], &grandchild, sizeof grandchild);
        (void)ignored;
      }
      _exit(grandchild < 0 ? 1 : 0);
    }
    int err = 0;
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    if (devNull >= 0) dup2(devNull, 0);
    // The program gets standard input, output and error, and none of this program's files.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (folder && chdir(folder) != 0) {
      err = errno == ENOENT ? ENOTDIR : errno;
    } else {
      execv(program, argv.data());
      err = errno;
    }
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  close(pids[1]);
  if (devNull >= 0) close(devNull);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  pid_t started = 0;
  ssize_t got;
  do {
    got = read(pids[0], &started, sizeof started);
  } while (got < 0 && errno == EINTR);
  close(pids[0]);
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return SE_ERR_OOM;  // the second fork failed
  if (n == static_cast<ssize_t>(sizeof err)) return ErrorFromErrno(err);
  if (!launch.document && got == static_cast<ssize_t>(sizeof started) && started > 0) {
    // Watched through a process descriptor: it is not this process's child. A program that has
    // already ended (and been collected) gives none, and counts as ended.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, started, 0));
    if (fd >= 0) {
      ForgetStartedProgram();
      shell.watchFd = fd;
    }
  }
  return kShellOpened;
}

}  // namespace plat
