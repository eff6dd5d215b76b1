// Reading what a started program writes, without waiting on a clock.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

namespace testing_support {

// Runs start() with this process's standard output going to a pipe, and returns what was written
// to the pipe until every copy of it was closed: a program started meanwhile inherits it as its
// standard output, so this returns when that program has ended (at once if it never started).
template <class F>
std::string CaptureChildOutput(F&& start) {
  int fds[2];
  if (pipe(fds) != 0) return "(no pipe)";
  int saved = dup(1);
  dup2(fds[1], 1);
  close(fds[1]);
  start();
  dup2(saved, 1);
  close(saved);
  std::string out;
  char buf[512];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  return out;
}

}  // namespace testing_support
