// The deadline-and-key wait (see bounded_wait.h).
#include "platform/core/bounded_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/core_parts.h"
#include "platform/frontends/headless/headless.h"

namespace plat {

namespace {

// Longest sleep between two looks at the queue: a key ends a wait within this.
constexpr int kSliceMs = 10;

// The wake pipe and the stop flag: reached from signal handlers, so plain and never freed.
struct WaitModule {
  std::once_flag pipeMade;
  int wakeRead = -1, wakeWrite = -1;
  volatile sig_atomic_t stop = 0;
};

WaitModule& W() {
  static WaitModule* m = new WaitModule;  // never destroyed: signals may come while exiting
  return *m;
}

void MakePipe() {
  std::call_once(W().pipeMade, [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      W().wakeRead = fds[0];
      W().wakeWrite = fds[1];
    }
  });
}

void DrainPipe() {
  char buffer[64];
  while (W().wakeRead >= 0 && read(W().wakeRead, buffer, sizeof buffer) > 0) {
  }
}

uint64_t SteadyUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

bool IsInput(uint32_t message) {
  switch (message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_CHAR: case WM_CLOSE: case WM_QUIT:
    case WM_SILENCE: case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool InputWaiting() {
  std::lock_guard<std::mutex> lock(core().mutex);
  for (const Message& m : core().queue)
    if (IsInput(m.message)) return true;
  return false;
}

bool StopRequested() { return W().stop != 0; }

void RequestStop() {
  W().stop = 1;
  WakeBoundedWait();
}

void WakeBoundedWait() {
  int fd = W().wakeWrite;
  if (fd >= 0) {
    char c = 'w';
    ssize_t ignored = write(fd, &c, 1);
    (void)ignored;
  }
}

WaitEnd WaitBounded(const std::function<bool()>& ready, int deadlineMs,
                    std::initializer_list<int> fds, int keyGraceMs) {
  MakePipe();
  const uint64_t start = SteadyUs();
  uint64_t followedMs = 0;  // real time already handed to the virtual clock
  std::vector<pollfd> polled;
  polled.push_back({W().wakeRead, POLLIN, 0});
  for (int fd : fds)
    if (fd >= 0) polled.push_back({fd, POLLIN, 0});
  for (;;) {
    DrainPipe();
    if (ready && ready()) return WaitEnd::Ready;
    if (StopRequested()) return WaitEnd::Stopped;
    if (Frontend* f = CurrentFrontend()) f->PollEvents();
    uint64_t waited = (SteadyUs() - start) / 1000;  // whole milliseconds
    if (headless::Active() && waited > followedMs) {
      headless::Advance(static_cast<uint32_t>(waited - followedMs));
      followedMs = waited;
    }
    if (waited >= static_cast<uint64_t>(std::max(keyGraceMs, 0)) && InputWaiting())
      return WaitEnd::Key;
    if (deadlineMs >= 0 && waited >= static_cast<uint64_t>(deadlineMs)) return WaitEnd::TimedOut;
    int slice = kSliceMs;
    if (deadlineMs >= 0) slice = std::min<int>(slice, static_cast<int>(deadlineMs - waited));
    if (keyGraceMs > 0 && waited < static_cast<uint64_t>(keyGraceMs))
      slice = std::min<int>(slice, static_cast<int>(keyGraceMs - waited));
    slice = std::max(slice, 1);
    for (pollfd& p : polled) p.revents = 0;
    poll(polled.data(), polled.size(), slice);
    // An end of file that ready() does not take as its end would wake every slice: from then on
    // only the slices and the wake pipe wake the wait.
    std::erase_if(polled, [&](const pollfd& p) {
      return p.fd != W().wakeRead && (p.revents & (POLLERR | POLLNVAL | POLLHUP)) &&
             !(p.revents & POLLIN);
    });
  }
}

bool RunBounded(std::function<void()> work, int deadlineMs, int keyGraceMs, WaitEnd* end) {
  struct Job {
    std::function<void()> work;
    std::atomic<bool> done{false};
  };
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  MakePipe();
  try {
    std::thread([job] {
      job->work();
      job->done = true;
      WakeBoundedWait();
    }).detach();
  } catch (const std::system_error&) {
    if (end) *end = WaitEnd::TimedOut;
    return false;  // no thread to be had: as if it never answered
  }
  WaitEnd e = WaitBounded([&] { return job->done.load(); }, deadlineMs, {}, keyGraceMs);
  if (end) *end = e;
  return e == WaitEnd::Ready;
}

}  // namespace plat
