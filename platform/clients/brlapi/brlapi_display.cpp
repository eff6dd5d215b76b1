// The braille display through the braille daemon's client library.
//
// The calls into the library are made on the program's thread, but for those that wait for the
// daemon's answer (connecting, entering and leaving the terminal): those run where they can be
// given up after a deadline (RunBounded), so that a daemon that never answers, or a stopped one,
// holds up neither the start nor the end. A daemon given up so is not asked anything again in the
// run while that call still waits (it may hold the library's lock); a call that ends late closes
// what it opened itself. A small watcher
// thread only waits for the connection's socket to become readable and then posts a wake-up
// message, so that a front end sleeping in its event wait returns; the program's thread then
// reads the keys in Poll (called by PeekMessage) and posts them as key messages.
#include "platform/clients/brlapi/brlapi_display.h"

#include <brlapi.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/bounded_wait.h"
#include "platform/modules/module_entry.h"
#include "platform/core/platform.h"

namespace plat::brl {

namespace {

// The longest a connection may take to be made (a key ends the wait once kConnectKeyGraceMs
// have passed), and the longest the daemon may take to let the terminal go.
constexpr int kConnectMs = 2000;
constexpr int kConnectKeyGraceMs = 1000;
constexpr int kLeaveMs = 1000;

struct Display {
  bool wanted = false;     // Open succeeded once: a lost connection is made again
  // A call given up that has not yet returned: the library is not used until it has.
  std::shared_ptr<std::atomic<bool>> stillWaiting;
  bool connected = false;
  uint32_t keyMessage = 0;
  int fd = -1;
  int cells = 0;
  std::string driver;
  std::chrono::steady_clock::time_point lastAttempt{};
  std::vector<unsigned char> buffer;  // exactly the display's size

  // The watcher.
  std::thread watcher;
  int stopPipe[2] = {-1, -1};
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> pending{false};  // the socket has data the program has not read yet
  bool stopping = false;
  uint64_t waits = 0;  // guarded by mutex

  // Set by the library's exception handler: the connection is lost.
  std::atomic<bool> broken{false};
};

// Never destroyed: a watcher still running when the process ends must not end it with an error.
Display& state() {
  static Display& d = *new Display;
  return d;
}

// The library's default handler ends the program; ours only notes that the connection is lost.
void BRLAPI_STDCALL OnException(int, brlapi_packetType_t, const void*, size_t) {
  state().broken = true;
}

void Watch(int fd, int stopFd) {
  Display& d = state();
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    if (!p[0].revents) continue;
    {
      std::lock_guard<std::mutex> lock(d.mutex);
      d.pending = true;
    }
    d.changed.notify_all();
    PostMessage(WM_NOTIFY);  // wakes whichever loop is waiting; the message has no handler
    std::unique_lock<std::mutex> lock(d.mutex);
    d.changed.wait_for(lock, std::chrono::milliseconds(200),
                       [&] { return !d.pending || d.stopping; });
    if (d.stopping) return;
  }
}

void StopWatcher() {
  Display& d = state();
  if (d.watcher.joinable()) {
    {
      std::lock_guard<std::mutex> lock(d.mutex);
      d.stopping = true;
    }
    d.changed.notify_all();
    char b = 1;
    [[maybe_unused]] ssize_t w = ::write(d.stopPipe[1], &b, 1);
    d.watcher.join();
  }
  for (int& fd : d.stopPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  d.stopping = false;
  d.pending = false;
}

void StartWatcher() {
  Display& d = state();
  if (::pipe(d.stopPipe) != 0) return;  // keys are then read only when the program polls
  d.stopping = false;
  d.watcher = std::thread(Watch, d.fd, d.stopPipe[0]);
}

bool LibraryBusy() {
  Display& d = state();
  return d.stillWaiting && !d.stillWaiting->load();
}

// Runs a call that waits for the daemon. When the daemon does not answer in time, says so once
// and leaves braille off (the connection is not made again); the call goes on alone and, when
// it ends at last, runs lateEnd.
bool Ask(const std::function<void()>& call, const std::function<void()>& lateEnd, int deadlineMs,
         int keyGraceMs) {
  Display& d = state();
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto abandoned = std::make_shared<std::atomic<bool>>(false);
  bool answered = RunBounded(
      [call, lateEnd, done, abandoned] {
        call();
        if (abandoned->load() && lateEnd) lateEnd();
        done->store(true);
      },
      deadlineMs, keyGraceMs);
  if (answered) return true;
  abandoned->store(true);
  d.stillWaiting = done;
  d.wanted = false;
  ReportError("o brltty n\xE3o responde; o programa continua sem braille.");
  return false;
}

void Disconnect() {
  Display& d = state();
  if (!d.connected) return;
  StopWatcher();
  d.connected = false;
  d.fd = -1;
  // Keys do not end this wait: it is short, and the program is leaving the display.
  Ask([] {
        brlapi_leaveTtyMode();
        brlapi_closeConnection();
      }, nullptr, kLeaveMs, kLeaveMs);
}

bool Connect() {
  Display& d = state();
  if (LibraryBusy()) return false;
  d.lastAttempt = std::chrono::steady_clock::now();
  d.broken = false;
  struct Answer {
    int fd = -1;
    char name[80] = {0};
    unsigned int x = 0, y = 0;
  };
  auto a = std::make_shared<Answer>();
  bool answered = Ask(
      [a] {
        int fd = brlapi_openConnection(nullptr, nullptr);
        if (fd < 0) return;
        if (brlapi_getDriverName(a->name, sizeof a->name) < 0 ||
            brlapi_getDisplaySize(&a->x, &a->y) < 0 || a->x * a->y == 0 ||
            brlapi_enterTtyModeWithPath(nullptr, 0, nullptr) < 0 || state().broken) {
          brlapi_closeConnection();
          return;
        }
        a->fd = fd;
      },
      [a] {
        if (a->fd < 0) return;
        brlapi_leaveTtyMode();
        brlapi_closeConnection();
      },
      kConnectMs, kConnectKeyGraceMs);
  if (!answered || a->fd < 0) return false;
  int fd = a->fd;
  char* name = a->name;
  unsigned int x = a->x, y = a->y;
  name[sizeof a->name - 1] = 0;
  d.driver = name;
  d.cells = static_cast<int>(x * y);
  d.buffer.assign(static_cast<size_t>(d.cells), 0);
  d.fd = fd;
  d.connected = true;
  StartWatcher();
  return true;
}

// Turns a key of the daemon into a character or an extended key code; false: no key.
bool TranslateKey(brlapi_keyCode_t code, uint8_t& ch, uint8_t& scan, intptr_t& pan) {
  ch = scan = 0;
  pan = 0;
  brlapi_expandedKeyCode_t k;
  if (brlapi_expandKeyCode(code, &k) < 0) return false;
  if (k.type == BRLAPI_KEY_TYPE_CMD) {
    switch (k.command | k.argument) {
      case BRLAPI_KEY_CMD_LNUP: scan = 72; return true;
      case BRLAPI_KEY_CMD_LNDN: scan = 80; return true;
      // The panning keys move the display's window over the row: no key of the program.
      case BRLAPI_KEY_CMD_FWINLT: pan = kBraillePanLeft; return true;
      case BRLAPI_KEY_CMD_FWINRT: pan = kBraillePanRight; return true;
      default: break;
    }
    return false;
  }
  if (k.type != BRLAPI_KEY_TYPE_SYM) return false;
  uint32_t sym = static_cast<uint32_t>(code & BRLAPI_KEY_CODE_MASK);
  switch (sym) {
    case BRLAPI_KEY_SYM_BACKSPACE: ch = 8; return true;
    case BRLAPI_KEY_SYM_LINEFEED: ch = 13; return true;
    case BRLAPI_KEY_SYM_ESCAPE: ch = 27; return true;
    case BRLAPI_KEY_SYM_HOME: scan = 71; return true;
    case BRLAPI_KEY_SYM_END: scan = 79; return true;
    case BRLAPI_KEY_SYM_UP: scan = 72; return true;
    case BRLAPI_KEY_SYM_DOWN: scan = 80; return true;
    case BRLAPI_KEY_SYM_LEFT: scan = 75; return true;
    case BRLAPI_KEY_SYM_RIGHT: scan = 77; return true;
    default: break;
  }
  // A character: Latin-1 key symbols are their own code; others carry the Unicode flag.
  uint32_t cp;
  if ((sym & 0xFF000000u) == BRLAPI_KEY_SYM_UNICODE)
    cp = sym & 0x00FFFFFFu;
  else if (sym < 0x100)
    cp = sym;
  else
    return false;
  std::string utf8;
  if (cp < 0x80) {
    utf8 = std::string(1, static_cast<char>(cp));
  } else if (cp < 0x800) {
    utf8 = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
  } else if (cp < 0x10000) {
    utf8 = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
            static_cast<char>(0x80 | (cp & 0x3F))};
  } else {
    return false;
  }
  std::string c = Utf8ToCp1252(utf8);
  if (c.size() != 1 || (c[0] == '?' && cp != '?')) return false;
  ch = static_cast<uint8_t>(c[0]);
  // A chord typed with the space bar (a control combination) gives the control character.
  if (code & BRLAPI_KEY_FLG_CONTROL) ch &= 0x1F;
  return ch != 0;
}

}  // namespace

bool Open(uint32_t keyMessage) {
  Display& d = state();
  if (d.connected) return true;
  if (IsHeadless() && !std::getenv("BRLAPI_HOST")) return false;
  // A daemon that goes away must not end the program with a broken pipe.
  std::signal(SIGPIPE, SIG_IGN);
  brlapi_setExceptionHandler(OnException);
  d.keyMessage = keyMessage;
  if (!Connect()) return false;
  d.wanted = true;
  return true;
}

bool Connected() { return state().connected; }
int CellCount() { return state().connected ? state().cells : 0; }
std::string DisplayName() { return state().connected ? state().driver : std::string(); }

bool WriteDots(const uint8_t* dots, int count) {
  Display& d = state();
  if (!d.connected) {
    if (!d.wanted) return false;
    if (std::chrono::steady_clock::now() - d.lastAttempt < std::chrono::seconds(1)) return false;
    if (!Connect()) return false;
  }
  std::fill(d.buffer.begin(), d.buffer.end(), 0);
  for (int i = 0; i < count && i < d.cells; ++i) d.buffer[i] = dots[i];
  if (brlapi_writeDots(d.buffer.data()) < 0 || d.broken) {
    Disconnect();
    return false;
  }
  return true;
}

void Poll() {
  Display& d = state();
  if (!d.pending.load(std::memory_order_acquire) || !d.connected) return;
  brlapi_keyCode_t code;
  int r;
  while ((r = brlapi_readKey(0, &code)) > 0) {
    uint8_t ch, scan;
    intptr_t pan;
    if (TranslateKey(code, ch, scan, pan)) PostMessage(d.keyMessage, ch, pan ? pan : scan);
  }
  if (r < 0 || d.broken) {
    Disconnect();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.pending = false;
  }
  d.changed.notify_all();
}

bool WaitInput(int ms) {
  Display& d = state();
  if (!d.connected || !d.watcher.joinable()) return false;
  std::unique_lock<std::mutex> lock(d.mutex);
  ++d.waits;
  return d.changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return d.pending.load(); });
}

uint64_t InputWaits() {
  Display& d = state();
  std::lock_guard<std::mutex> lock(d.mutex);
  return d.waits;
}

void Close() {
  Display& d = state();
  Disconnect();
  d.wanted = false;
  d.cells = 0;
  d.driver.clear();
  d.buffer.clear();
}

namespace {

// The object this module hands over.
class BrailleModule final : public BrailleLibrary {
 public:
  bool Open(uint32_t keyMessage) override { return BrailleWanted() && brl::Open(keyMessage); }
  bool Connected() override { return brl::Connected(); }
  int CellCount() override { return brl::CellCount(); }
  std::string DisplayName() override { return brl::DisplayName(); }
  bool WriteDots(const uint8_t* dots, int count) override { return brl::WriteDots(dots, count); }
  void Poll() override { brl::Poll(); }
  bool WaitInput(int ms) override { return brl::WaitInput(ms); }
  uint64_t InputWaits() override { return brl::InputWaits(); }
  void Close() override { brl::Close(); }
};

}  // namespace

}  // namespace plat::brl

HEXAFALA_MODULE_ENTRY(plat::BrailleLibrary, plat::brl::BrailleModule)
