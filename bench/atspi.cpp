// The window's module on the accessibility bus, measured against a real client: on a private
// session bus with its own accessibility bus and registry (no display is touched), the module
// serves a screen as the window would, and tests/support/atspi_client.py reads it. Prints the
// round trip of a text read, the time from a screen change to its event at the client, and the
// module's start-up cost with the bus and without one (a child run with a bus address where no
// bus listens).
//
// usage: bench_atspi [--rounds=N]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/stats.h"
#include "platform/clients/atspi/atspi_window.h"
#include "platform/core/accessible_text.h"

namespace {

using plat::atspi::Link;

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Opens the module and waits (up to ten seconds) until the bridge is up or has failed: callMs
// is the time the window's thread spends in the call, readyMs the time until then.
plat::atspi::Status OpenAndWait(double& callMs, double& readyMs) {
  double t0 = NowMs();
  plat::atspi::WindowOpened("hexafala-bench", "Bench");  // has the module loaded
  callMs = NowMs() - t0;
  plat::atspi::Status st = plat::atspi::CurrentStatus();
  for (int i = 0; i < 200000 && st.link == Link::Starting; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    st = plat::atspi::CurrentStatus();
  }
  readyMs = NowMs() - t0;
  return st;
}

// A line from fd, waiting up to ms; empty on a deadline or the end.
std::string ReadLine(int fd, int ms) {
  std::string line;
  double until = NowMs() + ms;
  char c;
  while (NowMs() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(until - NowMs()) + 1) <= 0) continue;
    if (read(fd, &c, 1) != 1) return line;
    if (c == '\n') return line;
    line += c;
  }
  return std::string();
}

std::string Run(const char* command) {
  std::string out;
  if (FILE* f = popen(command, "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 500;
  bool noBusChild = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--rounds=", 0) == 0) rounds = std::atoi(a.c_str() + 9);
    if (a == "--no-bus-child") noBusChild = true;
  }
  // Never the user's display or buses.
  unsetenv("DISPLAY");
  unsetenv("AT_SPI_BUS_ADDRESS");
  unsetenv("NO_AT_BRIDGE");
  if (noBusChild) {
    double callMs = 0, readyMs = 0;
    plat::atspi::Status st = OpenAndWait(callMs, readyMs);
    std::printf("%llu %llu %d\n", static_cast<unsigned long long>(callMs * 1000),
                static_cast<unsigned long long>(readyMs * 1000), static_cast<int>(st.link));
    return 0;
  }
  char folder[] = "/tmp/hexafala-bench-atspi-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("XDG_RUNTIME_DIR", folder, 1);
  setenv("HOME", folder, 1);

  // Without a bus: a child, so that each start is the module's first.
  Stats noBusOpen, noBusReady;
  for (int i = 0; i < 5; ++i) {
    std::string cmd = "env DBUS_SESSION_BUS_ADDRESS=unix:path=" + std::string(folder) +
                      "/none /proc/" + std::to_string(getpid()) + "/exe --no-bus-child";
    unsigned long long open = 0, ready = 0;
    int link = 0;
    if (std::sscanf(Run(cmd.c_str()).c_str(), "%llu %llu %d", &open, &ready, &link) == 3 &&
        link == static_cast<int>(Link::Failed)) {
      noBusOpen.Add(open / 1000.0);
      noBusReady.Add(ready / 1000.0);
    }
  }

  // The private session bus and the accessibility bus's launcher (with the registry, which the
  // accessibility bus starts), in a process group of their own.
  std::string bus = Run("dbus-daemon --session --fork --print-address=1 --print-pid=1");
  std::string address = bus.substr(0, bus.find('\n'));
  int busPid = std::atoi(bus.substr(bus.find('\n') + 1).c_str());
  if (address.empty() || busPid <= 0) {
    std::printf("no session bus could be started\n");
    return 1;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  pid_t launcher = fork();
  if (launcher == 0) {
    setpgid(0, 0);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execl("/usr/libexec/at-spi-bus-launcher", "at-spi-bus-launcher", "--launch-immediately",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(launcher, launcher);
  for (int i = 0; i < 100; ++i) {
    if (!Run("dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "
             "org.a11y.Bus.GetAddress 2>/dev/null").empty())
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  double callMs = 0, readyMs = 0;
  plat::atspi::Status st = OpenAndWait(callMs, readyMs);
  if (st.link != Link::Serving) {
    std::printf("the module did not come up on the private bus\n");
  } else {
    uint8_t cells[plat::a11y::kRows * plat::a11y::kCols];
    std::memset(cells, ' ', sizeof cells);
    plat::atspi::WindowPlaced(0, 0, 16, 30);
    plat::atspi::ScreenChanged(cells, 0, 0);
    plat::atspi::FocusChanged(true);

    int toClient[2], fromClient[2];
    if (pipe(toClient) != 0 || pipe(fromClient) != 0) return 1;
    std::string script = std::string(HEXAFALA_SOURCE_DIR) + "/tests/support/atspi_client.py";
    pid_t client = fork();
    if (client == 0) {
      dup2(toClient[0], 0);
      dup2(fromClient[1], 1);
      close(toClient[1]);
      close(fromClient[0]);
      execl("/usr/bin/python3", "python3", script.c_str(), "bench", "hexafala-bench",
            std::to_string(rounds).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toClient[0]);
    close(fromClient[1]);
    Stats toEvent, roundTrip;
    if (ReadLine(fromClient[0], 20000) == "ready") {
      for (int k = 1; k <= rounds / 5; ++k) {
        // One cell changes at a time, somewhere on the screen.
        std::memset(cells, ' ', sizeof cells);
        cells[(k * 37) % sizeof cells] = 'A' + k % 26;
        double t0 = NowMs();
        plat::atspi::ScreenChanged(cells, k % 80, (k / 80) % 25);
        std::string ask = std::to_string(k) + "\n";
        if (write(toClient[1], ask.data(), ask.size()) < 0) break;
        std::string line = ReadLine(fromClient[0], 6000);
        int got = 0;
        double t1 = 0;
        if (std::sscanf(line.c_str(), "event %d %lf", &got, &t1) != 2 || got != k) break;
        toEvent.Add(t1 * 1000 - t0);
      }
      if (write(toClient[1], "done\n", 5) > 0) {
        std::string line = ReadLine(fromClient[0], 60000);
        if (line.rfind("roundtrip ", 0) == 0) {
          const char* p = line.c_str() + 10;
          char* end = nullptr;
          for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
            roundTrip.Add(v);
            p = end;
          }
        }
      }
    }
    kill(client, SIGTERM);
    waitpid(client, nullptr, 0);
    roundTrip.Print("text read round trip");
    toEvent.Print("screen change to event at client");
  }
  Stats open, ready;
  open.Add(callMs);
  ready.Add(readyMs);
  open.Print("start-up: window's call, bus");
  ready.Print("start-up: until bridge up, bus");
  noBusOpen.Print("start-up: window's call, no bus");
  noBusReady.Print("start-up: until given up, no bus");
  kill(-launcher, SIGTERM);
  waitpid(launcher, nullptr, 0);
  kill(busPid, SIGTERM);
  Run((std::string("rm -rf ") + folder).c_str());
  std::fflush(stdout);
  _exit(0);  // the module's threads are still on the buses that are now gone
}
