// The calls of clients/atspi/atspi_window.h as the programs have them: each forwards to the
// module hexafala_atspi.so. The first WindowOpened loads it, when the desktop can have it (a
// session or accessibility bus is named or there, and NO_AT_BRIDGE is not 1), on a thread of its
// own: loading its libraries takes a couple of milliseconds, which the window does not wait
// for. What the window tells meanwhile (the screen, its place, the focus, a message box) is
// kept here and handed over once the module is up. Without the module every call does nothing.
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/clients/atspi/atspi_window.h"
#include "platform/core/accessible_text.h"
#include "platform/modules/modules.h"

namespace plat::atspi {

namespace {

// What the window told before the module was up.
struct Pending {
  std::string program, title;
  bool haveScreen = false;
  uint8_t cells[a11y::kRows * a11y::kCols] = {};
  int caretCol = -1, caretRow = 0;
  bool havePlace = false;
  int x = 0, y = 0, cellWidth = 0, cellHeight = 0;
  bool focused = false;
  bool messageUp = false;
  std::string caption, message;
  bool closed = false;
};

// The calls' state: never destroyed (the loading thread may end after main).
struct AtspiCalls {
  std::mutex lock;
  std::atomic<AtspiLibrary*> ops{nullptr};
  bool started = false;
  std::atomic<bool> loading{false};
  Pending pending;
  std::atomic<int> assumed{-2};  // for tests (AssumeScreenReaderForTests)
};

AtspiCalls& C() {
  static AtspiCalls* c = new AtspiCalls;
  return *c;
}

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Whether there is a bus to look for assistive technology on. Without one the module is not
// loaded at all (the bus library would otherwise try to start a session bus of its own).
bool BusWanted() {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::strcmp(off, "1") == 0) return false;
  if (Set("AT_SPI_BUS_ADDRESS") || Set("DBUS_SESSION_BUS_ADDRESS")) return true;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  struct stat st{};
  return run && *run && stat((std::string(run) + "/bus").c_str(), &st) == 0 &&
         S_ISSOCK(st.st_mode);
}

// Loads the module and hands it what was told so far (the loading thread).
void LoadModule() {
  AtspiCalls& c = C();
  auto ops = static_cast<AtspiLibrary*>(modules::Load(modules::Module::Atspi));
  std::lock_guard<std::mutex> g(c.lock);
  if (ops) {
    const Pending& p = c.pending;
    ops->WindowOpened(p.program, p.title);
    if (p.havePlace) ops->WindowPlaced(p.x, p.y, p.cellWidth, p.cellHeight);
    if (p.haveScreen) ops->ScreenChanged(p.cells, p.caretCol, p.caretRow);
    if (p.focused) ops->FocusChanged(true);
    if (p.messageUp) ops->MessageShown(p.caption, p.message);
    if (p.closed) ops->WindowClosed();
    c.ops = ops;
  }
  c.loading = false;
}

// Runs call on the module when it is up; otherwise, while it is being loaded, keep(pending).
template <typename Call, typename Keep>
void Tell(Call call, Keep keep) {
  AtspiCalls& c = C();
  if (AtspiLibrary* ops = c.ops.load()) return call(*ops);
  if (!c.loading) return;
  std::lock_guard<std::mutex> g(c.lock);
  if (AtspiLibrary* ops = c.ops.load()) return call(*ops);
  keep(c.pending);
}

}  // namespace

void WindowOpened(const std::string& program, const std::string& title) {
  AtspiCalls& c = C();
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (!c.started) {
      if (!BusWanted()) return;
      c.started = true;
      c.loading = true;
      c.pending.program = program;
      c.pending.title = title;
      std::thread(LoadModule).detach();
      return;
    }
  }
  Tell([&](AtspiLibrary& l) { l.WindowOpened(program, title); },
       [&](Pending& p) {
         p.title = title;
         p.closed = false;
       });
}

void ScreenChanged(const uint8_t* cells, int caretCol, int caretRow) {
  Tell([&](AtspiLibrary& l) { l.ScreenChanged(cells, caretCol, caretRow); },
       [&](Pending& p) {
         p.haveScreen = true;
         std::memcpy(p.cells, cells, sizeof p.cells);
         p.caretCol = caretCol;
         p.caretRow = caretRow;
       });
}

void WindowPlaced(int x, int y, int cellWidth, int cellHeight) {
  Tell([&](AtspiLibrary& l) { l.WindowPlaced(x, y, cellWidth, cellHeight); },
       [&](Pending& p) {
         p.havePlace = true;
         p.x = x;
         p.y = y;
         p.cellWidth = cellWidth;
         p.cellHeight = cellHeight;
       });
}

void FocusChanged(bool focused) {
  Tell([&](AtspiLibrary& l) { l.FocusChanged(focused); },
       [&](Pending& p) { p.focused = focused; });
}

// Keys pressed before the module is up are not kept: nothing could have heard them yet.
void KeyChanged(const KeyInfo& key) {
  Tell([&](AtspiLibrary& l) { l.KeyChanged(key); }, [](Pending&) {});
}

void MessageShown(const std::string& caption, const std::string& text) {
  Tell([&](AtspiLibrary& l) { l.MessageShown(caption, text); },
       [&](Pending& p) {
         p.messageUp = true;
         p.caption = caption;
         p.message = text;
       });
}

void MessageClosed() {
  Tell([](AtspiLibrary& l) { l.MessageClosed(); }, [](Pending& p) { p.messageUp = false; });
}

void WindowClosed() {
  Tell([](AtspiLibrary& l) { l.WindowClosed(); }, [](Pending& p) { p.closed = true; });
}

Status CurrentStatus() {
  AtspiCalls& c = C();
  if (AtspiLibrary* ops = c.ops.load()) return ops->CurrentStatus();
  Status st;
  if (c.loading) st.link = Link::Starting;
  return st;
}

int ScreenReaderRunning() {
  int assumed = C().assumed.load();
  if (assumed != -2) return assumed;
  Status st = CurrentStatus();
  if (st.link == Link::Off || st.link == Link::Failed) return 0;
  if (!st.looked) return -1;
  return st.screenReader ? 1 : 0;
}

void AssumeScreenReaderForTests(int running) { C().assumed = running; }

}  // namespace plat::atspi
