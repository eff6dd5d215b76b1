// Whole-process start-up time: from starting the program until the first sample of its opening
// prompt reaches the audio device (marked by the audio callback), over repeated runs. Headless by
// default; with --window the real window is used (needs a display and an audio device, e.g. Xvfb
// and SDL's dummy driver); with --terminal the terminal front end, in an 80 x 25 pseudo-terminal
// made here.
// Start Xvfb with -noreset: by default it rebuilds itself each time its last client leaves,
// which a desktop never does, and every run would then wait for that.
//   bench_startup [--window|--terminal] [--runs=N] [--program=PATH]
// --program measures another hexafala than the one built beside the benchmark (an installed one).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os/files.h"
#include <vector>

namespace {

constexpr double kGiveUpMs = 10000;

// Milliseconds until the program reports its first sound; negative when it never does.
double OneRun(const std::string& exe, bool window, bool terminal, const std::string& script) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  int master = -1;
  std::string slave;
  if (terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    slave = ptsname(master);
  }
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    if (terminal) {
      setsid();
      int tty = open(slave.c_str(), O_RDWR);
      winsize ws{};
      ws.ws_col = 80;
      ws.ws_row = 25;
      ioctl(tty, TIOCSWINSZ, &ws);
      dup2(tty, 0);
      dup2(tty, 1);
      close(master);
    } else {
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
    }
    setenv("HEXAFALA_MARK_FIRST_SOUND", "1", 1);
    std::string fe = terminal ? "--frontend=terminal"
                     : window ? "--frontend=window"
                              : "--frontend=headless";
    std::string sc = "--script=" + script;
    if (window || terminal) {
      execl(exe.c_str(), exe.c_str(), fe.c_str(), (char*)nullptr);
    } else {
      execl(exe.c_str(), exe.c_str(), fe.c_str(), sc.c_str(), (char*)nullptr);
    }
    _exit(127);
  }
  close(pipefd[1]);
  std::string seen;
  char buf[256];
  double ms = -1;
  while (true) {
    // The terminal's output is read and dropped, so that the program never waits to write it.
    // A program that has not sounded after 10 s never will (no sound device, or it waits for a
    // key after saying so): the run fails instead of waiting for ever.
    double waited =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    int left = static_cast<int>(kGiveUpMs - waited);
    pollfd p[2] = {{pipefd[0], POLLIN, 0}, {master, POLLIN, 0}};
    if (left <= 0 || poll(p, master >= 0 ? 2 : 1, left) <= 0) break;
    if (master >= 0 && (p[1].revents & POLLIN)) {
      char screen[4096];
      if (read(master, screen, sizeof screen) <= 0) break;
    }
    if (!(p[0].revents & (POLLIN | POLLHUP))) continue;
    ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, n);
    if (seen.find("first-sound") != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      break;
    }
  }
  kill(pid, SIGTERM);
  close(pipefd[0]);
  int status;
  if (master >= 0) {
    // Ends the program as a closed terminal would, draining what it writes meanwhile.
    close(master);
  }
  waitpid(pid, &status, 0);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  bool window = false, terminal = false;
  int runs = 30;
  std::string exe = plat::ExecutableFolder() + "/hexafala";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--window")) window = true;
    else if (!std::strcmp(argv[i], "--terminal")) terminal = true;
    else if (!std::strncmp(argv[i], "--runs=", 7)) runs = std::atoi(argv[i] + 7);
    else if (!std::strncmp(argv[i], "--program=", 10)) exe = argv[i] + 10;
  }
  std::string script = "/tmp/hexafala-startup-script.txt";
  FILE* f = std::fopen(script.c_str(), "w");
  if (f) {
    std::fputs("key Esc\n", f);
    std::fclose(f);
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double ms = OneRun(exe, window, terminal, script);
    if (ms < 0) {
      std::fprintf(stderr,
                   "run %d: no sound was reported within %.0f s (without a sound card, set "
                   "SDL_AUDIODRIVER=dummy)\n",
                   i, kGiveUpMs / 1000);
      return 1;
    }
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * times.size()))]; };
  std::printf("start-up to first sample (%s, %d runs): p50 %.1f ms, p95 %.1f ms, max %.1f ms\n",
              terminal ? "terminal" : window ? "window" : "headless", runs, at(0.5), at(0.95),
              times.back());
  // Targets: the window's first word within 100 ms, the headless run's within 30 ms (p95).
  const double target = window ? 100 : 30;
  if (!terminal) {
    std::printf("target p95 <= %.0f ms: %s\n", target, at(0.95) <= target ? "met" : "NOT met");
  }
  return 0;
}
