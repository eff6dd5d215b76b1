// An application on the accessibility bus under a name of one's choosing, made with the window's
// own module, for the window test: "atspi_named_app orca" stands for a screen reader on the bus;
// "atspi_named_app NAME --look" waits until the module has looked for a screen reader and
// prints "screen reader: 1" or "screen reader: 0", and ends. Prints "serving" once the bridge is
// up; without --look it then stays until it is ended by a signal.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/clients/atspi/atspi_window.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool look = argc > 2 && std::strcmp(argv[2], "--look") == 0;
  plat::atspi::WindowOpened(argv[1], argv[1]);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (plat::atspi::CurrentStatus().link == plat::atspi::Link::Starting &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (plat::atspi::CurrentStatus().link != plat::atspi::Link::Serving) {
    std::printf("not serving\n");
    return 1;
  }
  std::printf("serving\n");
  if (look) {
    while (plat::atspi::ScreenReaderRunning() < 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::printf("screen reader: %d\n", plat::atspi::ScreenReaderRunning());
    std::fflush(stdout);
    std::_Exit(0);  // the module's threads stay on the bus to the end
  }
  std::fflush(stdout);
  for (;;) pause();
}
