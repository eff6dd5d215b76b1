// Whole-process start-up time: from starting the program until the first sample of its opening
// prompt reaches the audio device (marked by the audio callback), over repeated runs. Headless by default; with --window the
// real window is used (needs a display and an audio device, e.g. Xvfb and SDL's dummy driver).
// Start Xvfb with -noreset: by default it rebuilds itself each time its last client leaves,
// which a desktop never does, and every run would then wait for that.
//   bench_startup [--window] [--runs=N]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/exe_dir.h"
#include <vector>

namespace {

// Milliseconds until the program reports its first sound; negative when it never does.
double OneRun(const std::string& exe, bool window, const std::string& script) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    setenv("HEXAFALA_MARK_FIRST_SOUND", "1", 1);
    std::string fe = window ? "--frontend=window" : "--frontend=headless";
    std::string sc = "--script=" + script;
    if (window) {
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
  waitpid(pid, &status, 0);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  bool window = false;
  int runs = 30;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--window")) window = true;
    else if (!std::strncmp(argv[i], "--runs=", 7)) runs = std::atoi(argv[i] + 7);
  }
  std::string exe = ExecutableFolder() + "/hexafala";
  std::string script = "/tmp/hexafala-startup-script.txt";
  FILE* f = std::fopen(script.c_str(), "w");
  if (f) {
    std::fputs("key Esc\n", f);
    std::fclose(f);
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double ms = OneRun(exe, window, script);
    if (ms < 0) {
      std::fprintf(stderr, "run %d: no sound was reported\n", i);
      return 1;
    }
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * times.size()))]; };
  std::printf("start-up to first sample (%s, %d runs): p50 %.1f ms, p95 %.1f ms, max %.1f ms\n",
              window ? "window" : "headless", runs, at(0.5), at(0.95), times.back());
  // Targets: the window's first word within 100 ms, the headless run's within 30 ms (p95).
  const double target = window ? 100 : 30;
  std::printf("target p95 <= %.0f ms: %s\n", target, at(0.95) <= target ? "met" : "NOT met");
  return 0;
}
