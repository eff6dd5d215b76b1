// The calls of clients/atspi/atspi_window.h as the programs have them: each forwards to the
// module hexafala_atspi.so, which WindowOpened loads when the desktop can have it (a session or
// accessibility bus is named or there, and NO_AT_BRIDGE is not 1). Until then, and without the
// module, every call does nothing.
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/clients/atspi/atspi_window.h"
#include "platform/modules/modules.h"

namespace plat::atspi {

namespace {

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
  return run && *run && stat((std::string(run) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

AtspiLibrary* Ops() { return static_cast<AtspiLibrary*>(modules::IfLoaded(modules::Module::Atspi)); }

}  // namespace

void WindowOpened(const std::string& program, const std::string& title) {
  if (!Ops() && !BusWanted()) return;
  if (auto ops = static_cast<AtspiLibrary*>(modules::Load(modules::Module::Atspi)))
    ops->WindowOpened(program, title);
}

void ScreenChanged(const uint8_t* cells, int caretCol, int caretRow) {
  if (AtspiLibrary* ops = Ops()) ops->ScreenChanged(cells, caretCol, caretRow);
}

void WindowPlaced(int x, int y, int cellWidth, int cellHeight) {
  if (AtspiLibrary* ops = Ops()) ops->WindowPlaced(x, y, cellWidth, cellHeight);
}

void FocusChanged(bool focused) {
  if (AtspiLibrary* ops = Ops()) ops->FocusChanged(focused);
}

void KeyChanged(const KeyInfo& key) {
  if (AtspiLibrary* ops = Ops()) ops->KeyChanged(key);
}

void MessageShown(const std::string& caption, const std::string& text) {
  if (AtspiLibrary* ops = Ops()) ops->MessageShown(caption, text);
}

void MessageClosed() {
  if (AtspiLibrary* ops = Ops()) ops->MessageClosed();
}

void WindowClosed() {
  if (AtspiLibrary* ops = Ops()) ops->WindowClosed();
}

Status CurrentStatus() {
  AtspiLibrary* ops = Ops();
  return ops ? ops->CurrentStatus() : Status{};
}

namespace {
std::atomic<int> g_assumed{-2};
}

int ScreenReaderRunning() {
  int assumed = g_assumed.load();
  if (assumed != -2) return assumed;
  Status st = CurrentStatus();
  if (st.link == Link::Off || st.link == Link::Failed) return 0;
  if (!st.looked) return -1;
  return st.screenReader ? 1 : 0;
}

void AssumeScreenReaderForTests(int running) { g_assumed = running; }

}  // namespace plat::atspi
