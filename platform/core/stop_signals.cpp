// Ending the program by signal (SIGTERM, SIGINT, SIGHUP) in the front ends that do not handle
// signals themselves (the window and the headless one; the terminal's own handlers do the same
// for the terminal). The first signal asks the program to close, as closing its window would: a
// watcher thread posts WM_CLOSE, which every wait of the program takes as input, and the program
// ends through its own close (threads stopped, children ended, a save finished). A second signal
// ends it at once, in the signal's own way. While a modal message box holds the program's thread
// (nothing reads the queue then), the watcher ends the process itself after a short grace.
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
// How long a modal message box may keep a request to end from being read.
constexpr int kModalGraceMs = 500;

struct StopModule {
  int pipe[2] = {-1, -1};
  volatile sig_atomic_t signal = 0;  // the first signal that asked the program to end
  std::atomic<int> modal{0};          // message boxes open
  bool installed = false;
};

StopModule& M() {
  static StopModule* m = new StopModule;  // reached from a signal handler: never destroyed
  return *m;
}

void OnStopSignal(int sig) {
  int saved = errno;
  StopModule& m = M();
  if (m.signal != 0) {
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
  // A modal box keeps the program's thread: the request cannot be read there.
  for (int waited = 0; waited < kModalGraceMs; waited += 10) {
    if (m.modal.load() == 0) return;
    usleep(10000);
  }
  if (m.modal.load() > 0) _exit(128 + m.signal);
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
