// Ending the program by signal (SIGTERM, SIGINT, SIGHUP) in the front ends that do not handle
// signals themselves (the window and the headless one; the terminal's own handlers do the same
// for the terminal). The first signal asks the program to close, as closing its window would: a
// watcher thread posts WM_CLOSE, which every wait of the program takes as input, and the program
// ends through its own close (threads stopped, children ended, a save finished). A second signal
// ends it at once, in the signal's own way; so does the watcher when the program has not ended
// within a grace (shorter while a modal message box holds the program's thread).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/core/bounded_wait.h"
#include "platform/core/core_parts.h"

namespace plat {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How long the program has to close after the first signal, and while a modal message box
// keeps the request from being read.
constexpr int kCloseGraceMs = 2000;
constexpr int kModalGraceMs = 500;

struct StopModule {
  int pipe[2] = {-1, -1};
  volatile sig_atomic_t signal = 0;  // the first signal that asked the program to end
  std::atomic<int> modal{0};          // message boxes open
  bool installed = false;
  pid_t watcherProcess = 0;  // the process whose watcher thread runs (not a forked copy)
};

StopModule& M() {
  static StopModule* m = new StopModule;  // reached from a signal handler: never destroyed
  return *m;
}

void OnStopSignal(int sig) {
  int saved = errno;
  StopModule& m = M();
  // A second request, or a forked copy of the program (it has no watcher thread to close it).
  if (m.signal != 0 || getpid() != m.watcherProcess) {
    // A second request: the signal's own way, at once.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
    return;
  }
  m.signal = sig;
  RequestStop();
  char c = 's';
  [[maybe_unused]] ssize_t n = write(m.pipe[1], &c, 1);
  errno = saved;
}

void Watch() {
  StopModule& m = M();
  char c;
  while (read(m.pipe[0], &c, 1) < 0 && errno == EINTR) {
  }
  Message close;
  close.message = WM_CLOSE;
  PostMessage(close);
  for (int waited = 0; waited < kCloseGraceMs; waited += 10) {
    if (waited >= kModalGraceMs && m.modal.load() > 0) break;
    usleep(10000);
  }
  // The program did not end in time: the signal's own way.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(m.signal, &dfl, nullptr);
  kill(getpid(), m.signal);
}

}  // namespace

void InstallStopSignals() {
  StopModule& m = M();
  if (m.installed) return;
  if (pipe2(m.pipe, O_CLOEXEC) != 0) return;
  try {
    std::thread(Watch).detach();
  } catch (const std::system_error&) {
    return;
  }
  m.installed = true;
  m.watcherProcess = getpid();
  for (int sig : kStopSignals) {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
  }
}

void ModalBoxOpen(bool open) { M().modal += open ? 1 : -1; }

}  // namespace plat
