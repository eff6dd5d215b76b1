#include "tests/support/fake_braille_display.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace {

constexpr int kApiBasePort = 4101;

// Tries a TCP socket on the loopback port: binding it (true when the port is free) or
// connecting to it (true when something listens there).
bool TryLoopbackPort(int port, bool connect) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const sockaddr* addr = reinterpret_cast<sockaddr*>(&a);
  bool ok = (connect ? ::connect(s, addr, sizeof a) : ::bind(s, addr, sizeof a)) == 0;
  ::close(s);
  return ok;
}

bool PortFree(int port) { return TryLoopbackPort(port, false); }
bool PortListening(int port) { return TryLoopbackPort(port, true); }

bool Exited(int pid) {
  int status;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

FakeBrailleDisplay::FakeBrailleDisplay(int cells, int apiNumber) {
  char tmpl[] = "/tmp/hexafala-brl-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    why_ = "no private folder";
    return;
  }
  folder_ = tmpl;
  if (apiNumber > 0) {
    apiNumber_ = apiNumber;
  } else {
    // A private port: one that nothing else holds now.
    int n = 3000 + static_cast<int>(::getpid() % 20000);
    for (int tries = 0; tries < 200 && !PortFree(kApiBasePort + n); ++tries) n = 3000 + (n + 7) % 20000;
    apiNumber_ = n;
  }
  std::string sock = folder_ + "/display.sock";
  std::string host = "host=127.0.0.1:" + std::to_string(apiNumber_) + ",auth=none";
  std::string pidFile = folder_ + "/brltty.pid";
  std::string log = folder_ + "/brltty.log";
  std::string device = "server:" + sock;
  pid_ = ::fork();
  if (pid_ < 0) {
    why_ = "fork failed";
    return;
  }
  if (pid_ == 0) {
    ::setpgid(0, 0);
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    ::execlp("brltty", "brltty", "-n", "-e", "-q", "-t", "pt", "-f", "/dev/null", "-b", "vr", "-d",
             device.c_str(), "-x", "no", "-s", "no", "-A", host.c_str(), "-P", pidFile.c_str(),
             "-W", folder_.c_str(), "-U", folder_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The driver's socket appears once the daemon runs; connect as the display and give the size.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Exited(pid_)) {
      pid_ = -1;
      why_ = "brltty did not start: " + ReadAll(log);
      return;
    }
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, sock.c_str(), sizeof a.sun_path - 1);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      socket_ = s;
      break;
    }
    ::close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (socket_ < 0) {
    why_ = "brltty's display socket never appeared: " + ReadAll(log);
    return;
  }
  reader_ = std::thread([this] { ReadLoop(); });
  Send("cells " + std::to_string(cells));
  // Ready once the driver has shown its first row (it has taken the size) and the API listens.
  while (std::chrono::steady_clock::now() < deadline) {
    bool shown;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shown = !rows_.empty();
    }
    if (shown && PortListening(kApiBasePort + apiNumber_)) {
      started_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  why_ = "brltty's API never listened: " + ReadAll(log);
}

FakeBrailleDisplay::~FakeBrailleDisplay() {
  Stop();
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

void FakeBrailleDisplay::Pause(bool paused) {
  if (pid_ > 0) ::kill(pid_, paused ? SIGSTOP : SIGCONT);
}

void FakeBrailleDisplay::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGCONT);  // a stopped daemon takes no SIGTERM
    // The daemon heeds SIGTERM once a display is connected (it is, since the constructor).
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool gone = false;
    while (!(gone = Exited(pid_)) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!gone) {
      ::kill(pid_, SIGKILL);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

void FakeBrailleDisplay::Send(const std::string& line) {
  if (socket_ < 0) return;
  std::string l = line + "\n";
  [[maybe_unused]] ssize_t n = ::send(socket_, l.data(), l.size(), MSG_NOSIGNAL);
}

void FakeBrailleDisplay::ReadLoop() {
  std::string pending;
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(socket_, buf, sizeof buf, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    pending.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (line.rfind("Braille \"", 0) != 0) continue;
      std::string cells = line.substr(9);
      cells = cells.substr(0, cells.find('"'));
      Row r{std::chrono::steady_clock::now(), Dots(cells)};
      {
        std::lock_guard<std::mutex> lock(mutex_);
        rows_.push_back(std::move(r));
      }
      changed_.notify_all();
    }
  }
}

int FakeBrailleDisplay::WaitForRow(const std::function<bool(const std::vector<uint8_t>&)>& match,
                                   int timeoutMs, size_t from) {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t looked = from;
  int found = -1;
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (; looked < rows_.size(); ++looked)
      if (match(rows_[looked].dots)) {
        found = static_cast<int>(looked);
        return true;
      }
    return false;
  });
  return found;
}

std::vector<FakeBrailleDisplay::Row> FakeBrailleDisplay::Rows() {
  std::lock_guard<std::mutex> lock(mutex_);
  return rows_;
}

std::vector<uint8_t> FakeBrailleDisplay::Dots(const std::string& cells) {
  std::vector<uint8_t> out;
  uint8_t cur = 0;
  for (char c : cells) {
    if (c == '|') {
      out.push_back(cur);
      cur = 0;
    } else if (c >= '1' && c <= '8') {
      cur |= static_cast<uint8_t>(1u << (c - '1'));
    }
  }
  out.push_back(cur);
  return out;
}

std::string FakeBrailleDisplay::Describe(const std::vector<uint8_t>& dots) {
  std::string s;
  for (size_t i = 0; i < dots.size(); ++i) {
    if (i) s += '|';
    if (!dots[i]) s += '0';
    for (int d = 0; d < 8; ++d)
      if (dots[i] & (1u << d)) s += static_cast<char>('1' + d);
  }
  return s;
}

bool StartsWith(const std::vector<uint8_t>& row, const std::vector<uint8_t>& prefix) {
  return row.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), row.begin());
}

}  // namespace testing_support
