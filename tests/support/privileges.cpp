#include "tests/support/privileges.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace plat {

int RunUnprivileged(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
          setuid(kUnprivilegedId) != 0 || geteuid() == 0)
        _exit(254);
    }
    int code = 255;
    try {
      code = body();
    } catch (...) {
      code = 255;
    }
    std::fflush(nullptr);
    _exit(code & 0xFF);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status)) return -1;
  int code = WEXITSTATUS(status);
  return code == 254 ? -1 : code;
}

bool GiveToUnprivilegedUser(const std::string& linuxPath) {
  if (geteuid() != 0) return true;
  return lchown(linuxPath.c_str(), kUnprivilegedId, kUnprivilegedId) == 0;
}

}  // namespace plat
