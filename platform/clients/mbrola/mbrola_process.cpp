// The MBROLA child process (see mbrola_process.h).
//
// The child is started with posix_spawnp and an argument vector (never a shell), with -e so
// that a diphone its database lacks is replaced by silence instead of ending it. Its WAVE
// header comes only with its first audio, so a lone flush is written at start to get it.
// Without -e, or with a comment after the numbers of a line, the child ends; a write or read
// then fails and the caller starts it again.
#include "platform/clients/mbrola/mbrola_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/platform.h"

extern char** environ;

namespace plat {

namespace {

struct MbrolaProcessState {
  pid_t pid = 0;
  int in = -1;   // the child's standard input (our writing end)
  int out = -1;  // its standard output (our reading end)
  int err = -1;  // its error output
  uint32_t rate = 0;
  bool dead = false;
  std::vector<uint8_t> audio;  // read from the child and not yet handed out (whole bytes)
  std::string errText;         // an unfinished warning line
  MbrolaCounts counts;
};

MbrolaProcessState state;

uint64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads away the child's warnings, counting those about missing diphones.
void DrainErrors() {
  if (state.err < 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(state.err, buffer, sizeof buffer);
    if (n <= 0) break;
    state.errText.append(buffer, static_cast<size_t>(n));
  }
  size_t start = 0, end;
  while ((end = state.errText.find('\n', start)) != std::string::npos) {
    std::string_view line(state.errText.data() + start, end - start);
    if (line.find("unknown") != std::string_view::npos) ++state.counts.unknownDiphones;
    start = end + 1;
  }
  state.errText.erase(0, start);
}

// Moves whatever audio is ready into the kept buffer. False when the child's output has ended.
bool ReadAvailable() {
  if (state.out < 0) return false;
  uint8_t buffer[65536];
  for (;;) {
    ssize_t n = read(state.out, buffer, sizeof buffer);
    if (n > 0) {
      state.audio.insert(state.audio.end(), buffer, buffer + n);
      continue;
    }
    if (n == 0) {
      state.dead = true;
      return false;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

// Waits up to ms for output or warnings from the child; true when something arrived.
bool WaitOutput(int ms) {
  pollfd fds[2] = {{state.out, POLLIN, 0}, {state.err, POLLIN, 0}};
  int r = poll(fds, 2, ms);
  DrainErrors();
  return r > 0 && (fds[0].revents != 0);
}

int PendingBytes(int fd) {
  int n = 0;
  if (fd < 0 || ioctl(fd, FIONREAD, &n) != 0) return 0;
  return n;
}

// The child is asleep (waiting for input, since its output pipe is empty when this is asked).
bool ChildSleeping() {
  if (state.pid <= 0) return false;
  std::string path = "/proc/" + std::to_string(state.pid) + "/stat";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return false;
  buffer[n] = 0;
  const char* paren = std::strrchr(buffer, ')');  // the name may hold blanks
  return paren != nullptr && paren[1] == ' ' && paren[2] == 'S';
}

bool WriteAll(const std::string& text) {
  if (state.in < 0 || state.dead) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(state.in, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The child's input is full: it is busy, or waiting for its output to be read.
      if (!ReadAvailable()) return false;
      pollfd fds[3] = {{state.in, POLLOUT, 0}, {state.out, POLLIN, 0}, {state.err, POLLIN, 0}};
      poll(fds, 3, 100);
      DrainErrors();
      continue;
    }
    state.dead = true;  // EPIPE: the child has gone
    return false;
  }
  return true;
}

void Reap(bool kill) {
  if (state.pid <= 0) return;
  if (kill) ::kill(state.pid, SIGKILL);
  int status = 0;
  // A child that does not end after its input closed is killed after about a second.
  for (int i = 0; i < 100; ++i) {
    if (!kill && ReadAvailable()) state.audio.clear();  // it may be finishing its output
    pid_t r = waitpid(state.pid, &status, WNOHANG);
    if (r == state.pid || (r < 0 && errno != EINTR)) {
      state.pid = 0;
      return;
    }
    usleep(10000);
  }
  ::kill(state.pid, SIGKILL);
  waitpid(state.pid, &status, 0);
  state.pid = 0;
}

void Release(bool kill) {
  CloseFd(state.in);
  Reap(kill);
  CloseFd(state.out);
  CloseFd(state.err);
  state.rate = 0;
  state.dead = false;
  state.audio.clear();
  state.errText.clear();
}

}  // namespace

bool MbrolaStart(const std::string& database) {
  Release(true);
  signal(SIGPIPE, SIG_IGN);
  std::string path = MapPath(database);
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0) return false;
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    close(inPipe[0]), close(inPipe[1]);
    return false;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(inPipe[0]), close(inPipe[1]), close(outPipe[0]), close(outPipe[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // The child starts with the default SIGPIPE action and no blocked signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGUSR1);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> args = {"mbrola", "-e", path, "-", "-.wav"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int r = posix_spawnp(&pid, "mbrola", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (r != 0) {
    close(inPipe[1]), close(outPipe[0]), close(errPipe[0]);
    return false;
  }
  state.pid = pid;
  state.in = inPipe[1];
  state.out = outPipe[0];
  state.err = errPipe[0];
  SetNonBlocking(state.in);
  SetNonBlocking(state.out);
  SetNonBlocking(state.err);

  // The header of the WAVE stream arrives with the first flush.
  if (!WriteAll("#\n")) {
    Release(true);
    return false;
  }
  uint64_t deadline = NowMs() + 2000;
  while (state.audio.size() < 44) {
    if (!ReadAvailable()) break;
    if (state.audio.size() >= 44) break;
    uint64_t now = NowMs();
    if (now >= deadline) break;
    WaitOutput(static_cast<int>(deadline - now));
  }
  if (state.audio.size() < 44 || std::memcmp(state.audio.data(), "RIFF", 4) != 0) {
    Release(true);
    return false;
  }
  const uint8_t* h = state.audio.data();
  state.rate = h[24] | (h[25] << 8) | (h[26] << 16) | (static_cast<uint32_t>(h[27]) << 24);
  uint16_t bits = static_cast<uint16_t>(h[34] | (h[35] << 8));
  state.audio.erase(state.audio.begin(), state.audio.begin() + 44);
  if (state.rate == 0 || bits != 16) {
    Release(true);
    return false;
  }
  return true;
}

bool MbrolaRunning() { return state.pid > 0 && !state.dead; }

uint32_t MbrolaSampleRate() { return state.pid > 0 ? state.rate : 0; }

bool MbrolaWrite(const std::string& line) {
  DrainErrors();
  if (!WriteAll(line + "\n")) return false;
  if (!line.empty() && line[0] != ';') ++state.counts.linesWritten;
  return true;
}

bool MbrolaFlush() {
  DrainErrors();
  return WriteAll("#\n");
}

int MbrolaRead(int16_t* samples, int maxSamples, int waitMs) {
  if (state.pid <= 0) return -1;
  bool alive = ReadAvailable();
  if (state.audio.size() < 2 && alive && waitMs > 0) {
    WaitOutput(waitMs);
    alive = ReadAvailable();
  }
  DrainErrors();
  size_t n = std::min(state.audio.size() / 2, static_cast<size_t>(maxSamples < 0 ? 0 : maxSamples));
  if (n == 0) return alive ? 0 : -1;
  std::memcpy(samples, state.audio.data(), n * 2);
  state.audio.erase(state.audio.begin(), state.audio.begin() + static_cast<long>(n * 2));
  return static_cast<int>(n);
}

bool MbrolaIdle() {
  if (state.pid <= 0) return true;
  if (!ReadAvailable()) return true;  // a dead child has nothing left to say
  DrainErrors();
  return state.audio.size() < 2 && PendingBytes(state.in) == 0 && PendingBytes(state.out) == 0 &&
         ChildSleeping() && PendingBytes(state.out) == 0;
}

bool MbrolaReset() {
  if (state.pid <= 0 || state.dead) return false;
  if (MbrolaIdle()) {  // nothing is under way: there is nothing to drop
    state.audio.clear();
    return !state.dead;
  }
  ::kill(state.pid, SIGUSR1);
  if (!WriteAll("\n#\n")) return false;
  uint64_t deadline = NowMs() + 1000;
  // The child needs a moment to take the signal and the flush; it counts as idle only once
  // both have been read and its output is empty.
  for (;;) {
    if (!ReadAvailable()) return false;
    state.audio.clear();
    if (MbrolaIdle()) break;
    if (NowMs() >= deadline) break;
    WaitOutput(2);
  }
  state.audio.clear();
  return true;
}

void MbrolaClose() { Release(false); }

void MbrolaKill() { Release(true); }

void InitMbrolaProcess() {
  Release(true);
  state = MbrolaProcessState{};
}

int MbrolaProcessId() { return static_cast<int>(state.pid); }

MbrolaCounts& MbrolaCounters() { return state.counts; }

}  // namespace plat
