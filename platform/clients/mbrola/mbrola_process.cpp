// The MBROLA child process (see mbrola_process.h).
//
// The child is started with -e, so that a diphone its database lacks is replaced by silence
// (with a warning) instead of ending it. Its WAVE header comes only with its first flush, so a
// flush and an end mark are written at start.
//
// The end mark: after the flush "#" that ends an utterance, the line "zfim 1" and another flush
// are written. The child has written (and flushed) all the audio of the utterance before it
// reads the mark, and only then looks up the diphone into it, which its database lacks: the
// warning "X-zfim unknown" on its error output tells that every sample of the utterance is
// already in the audio pipe. What the mark's own flush makes (a few milliseconds of silence:
// the end of the last phoneme and the mark) may come after the utterance or before the next
// one; either way it is silence.
//
// Without -e, or with a comment after the numbers of a line, or at some phonemes of a damaged
// database, the child ends; a write or read then fails and the caller starts it again.
#include "platform/clients/mbrola/mbrola_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/clients/mbrola/mbrola_header.h"
#include "platform/core/bounded_wait.h"
#include "platform/core/platform.h"

extern char** environ;

namespace plat {

namespace {

constexpr const char* kMarkName = "zfim";
constexpr const char* kMarkLines = "#\nzfim 1\n#\n";
constexpr size_t kHeaderSize = 44;
constexpr int kStartMs = 2000;  // for the child's first answer (it loads the database)
constexpr int kStallMs = 1000;  // a child that owes audio and gives nothing this long is hung
constexpr size_t kReadCap = 1 << 22;  // bytes taken from a pipe in one go

struct MbrolaProcessState {
  pid_t pid = 0;
  int in = -1;   // the child's standard input (our writing end)
  int out = -1;  // its standard output (our reading end)
  int err = -1;  // its error output
  std::string program;   // the mbrola found on PATH
  std::string database;  // the Linux path of the database, kept for restarts
  uint32_t rate = 0;          // from the running child's header
  uint32_t voiceRate = 0;     // the rate of the database's first child; later ones must agree
  uint8_t header[kHeaderSize] = {};
  size_t headerHave = 0;
  bool dead = false;
  std::vector<uint8_t> audio;  // read from the child; audio[head..] not yet handed out
  size_t head = 0;
  size_t boundary = SIZE_MAX;  // in audio: the end of the flushed utterance, once its mark came
  std::deque<bool> marks;      // end marks written and not yet answered: true for an utterance's
  bool busy = false;
  uint64_t owedMs = 0;         // the durations written since the last end
  uint64_t receivedBytes = 0;  // audio received since the last end
  std::string errText;         // an unfinished warning line
  std::vector<pid_t> zombies;  // killed children not yet reaped
  MbrolaCounters counts;
};

MbrolaProcessState state;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void ReapZombies() {
  std::erase_if(state.zombies, [](pid_t pid) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno != EINTR);
  });
}

// Kills the child (a stopped one too) and leaves it to be reaped; the pipes are closed.
void Release() {
  if (state.pid > 0) {
    ::kill(state.pid, SIGKILL);
    state.zombies.push_back(state.pid);
    state.pid = 0;
  }
  CloseFd(state.in);
  CloseFd(state.out);
  CloseFd(state.err);
  ReapZombies();
  state.rate = 0;
  state.headerHave = 0;
  state.dead = false;
  state.audio.clear();
  state.head = 0;
  state.boundary = SIZE_MAX;
  state.marks.clear();
  state.busy = false;
  state.owedMs = 0;
  state.receivedBytes = 0;
  state.errText.clear();
}

void MarkHung() {
  ++state.counts.hung;
  if (state.pid > 0) {
    ::kill(state.pid, SIGKILL);
    state.zombies.push_back(state.pid);
    state.pid = 0;
  }
  state.dead = true;
}

// Moves whatever audio is ready into the kept buffer, the header first. A child that sends far
// more than the durations written can make (twice as much, and two seconds more) is killed.
void ReadOutput() {
  if (state.out < 0 || state.dead) return;
  uint8_t buffer[65536];
  size_t taken = 0;
  while (taken < kReadCap) {
    ssize_t n = read(state.out, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // nothing more for now
    if (n == 0) {
      state.dead = true;
      return;
    }
    taken += static_cast<size_t>(n);
    const uint8_t* p = buffer;
    size_t left = static_cast<size_t>(n);
    if (state.headerHave < kHeaderSize) {
      size_t h = std::min(left, kHeaderSize - state.headerHave);
      std::memcpy(state.header + state.headerHave, p, h);
      state.headerHave += h;
      p += h;
      left -= h;
      if (state.headerHave == kHeaderSize) {
        // The program writes the plain 44-byte header; anything else is not its stream.
        MbrolaHeader read;
        bool whole = ReadMbrolaHeader(state.header, kHeaderSize, read) ==
                         MbrolaHeaderResult::Complete &&
                     read.dataOffset == kHeaderSize;
        uint32_t rate = read.rate;
        if (!whole || (state.voiceRate != 0 && rate != state.voiceRate)) {
          MarkHung();
          return;
        }
        state.rate = rate;
        if (state.voiceRate == 0) state.voiceRate = rate;
      }
    }
    state.audio.insert(state.audio.end(), p, p + left);
    state.receivedBytes += left;
    if (state.rate != 0 &&
        state.receivedBytes / 2 > 2 * state.owedMs * state.rate / 1000 + 2 * state.rate) {
      MarkHung();
      return;
    }
  }
}

// Reads away the child's warnings: those about missing diphones are counted, and an answer to
// an end mark closes the utterance at the audio received by then (all of it, see above).
void ReadErrors() {
  if (state.err < 0) return;
  char buffer[4096];
  size_t taken = 0;
  while (taken < kReadCap) {
    ssize_t n = read(state.err, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    taken += static_cast<size_t>(n);
    state.errText.append(buffer, static_cast<size_t>(n));
  }
  const std::string answer = std::string("-") + kMarkName + " unknown";
  size_t start = 0, end;
  while ((end = state.errText.find('\n', start)) != std::string::npos) {
    std::string_view line(state.errText.data() + start, end - start);
    start = end + 1;
    if (line.find(answer) != std::string_view::npos) {
      if (state.marks.empty()) continue;
      bool utterance = state.marks.front();
      state.marks.pop_front();
      if (utterance) {
        ReadOutput();  // every sample before the mark is in the pipe
        if (state.boundary == SIZE_MAX) state.boundary = state.audio.size() & ~size_t{1};
      }
    } else if (line.find(kMarkName) == std::string_view::npos &&
               line.find("unknown") != std::string_view::npos) {
      ++state.counts.unknownDiphones;
    }
  }
  state.errText.erase(0, start);
  if (state.errText.size() > 4096) state.errText.clear();  // no line end in sight: not a warning
}

void Pump() {
  ReadErrors();
  ReadOutput();
}

// Audio that may be handed out now, in bytes.
size_t Handable() {
  size_t limit = std::min(state.boundary, state.audio.size());
  return limit > state.head ? limit - state.head : 0;
}

bool HasSomething() {
  return Handable() >= 2 || state.boundary != SIZE_MAX || state.dead || state.pid <= 0;
}

// Writes all of text, reading the child's output meanwhile so that it never stalls on it.
// Waits for room in its input through WaitBounded.
bool WriteAll(const std::string& text) {
  if (state.in < 0 || state.dead) return false;
  size_t done = 0;
  auto attempt = [&]() {
    for (;;) {
      if (state.dead) return true;
      ssize_t n = write(state.in, text.data() + done, text.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        if (done == text.size()) return true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      state.dead = true;  // EPIPE: the child has gone
      return true;
    }
    Pump();  // the child's input is full: it is busy, or waiting for its output to be read
    return state.dead;
  };
  if (attempt()) return !state.dead;
  WaitEnd end = WaitBounded(attempt, kStallMs, {state.out, state.err});
  if (end == WaitEnd::TimedOut) MarkHung();
  return end == WaitEnd::Ready && !state.dead;
}

// The program's path: a name with a slash as it is, else the first executable on PATH.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos
                                                                    : colon - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}

// Starts a child for state.database and writes the flush and mark it answers first.
bool Spawn() {
  Release();
  signal(SIGPIPE, SIG_IGN);
  state.program = FindProgram("mbrola");
  if (state.program.empty()) return false;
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
  std::vector<std::string> args = {"mbrola", "-e", state.database, "-", "-.wav"};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  sigset_t none;
  sigemptyset(&none);
  const pid_t parent = getpid();
  // Only async-signal-safe calls between fork and exec.
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGUSR1, SIG_DFL);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Killed with the thread that started it, even when stopped or when we die by a signal.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    execve(state.program.c_str(), argv.data(), environ);
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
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
  state.marks.push_back(false);
  if (!WriteAll(kMarkLines)) {
    Release();
    return false;
  }
  return true;
}

}  // namespace

bool MbrolaStart(const std::string& database) {
  Release();
  state.database = MapPath(database);
  state.voiceRate = 0;
  if (!Spawn()) return false;
  WaitEnd end = WaitBounded(
      [] {
        Pump();
        return state.dead || (state.marks.empty() && state.rate != 0);
      },
      kStartMs, {state.out, state.err});
  if (end == WaitEnd::TimedOut || state.dead || (end == WaitEnd::Ready && state.rate == 0)) {
    Release();
    return false;
  }
  return true;
}

bool MbrolaRunning() { return state.pid > 0 && !state.dead; }

uint32_t MbrolaSampleRate() { return state.pid > 0 ? state.rate : 0; }

bool MbrolaWrite(const std::string& line) {
  Pump();
  if (!WriteAll(line + "\n")) return false;
  state.busy = true;
  if (!line.empty() && line[0] != ';' && line[0] != '#') {
    ++state.counts.linesWritten;
    size_t blank = line.find_first_of(" \t");
    if (blank != std::string::npos) {
      long ms = std::strtol(line.c_str() + blank, nullptr, 10);
      if (ms > 0) state.owedMs += static_cast<uint64_t>(ms);
    }
  }
  return true;
}

bool MbrolaFlush() {
  Pump();
  state.busy = true;
  state.marks.push_back(true);
  return WriteAll(kMarkLines);
}

int MbrolaRead(int16_t* samples, int maxSamples) {
  if (state.pid <= 0 && Handable() < 2) return kMbrolaDead;
  Pump();
  size_t n = std::min(Handable() / 2, static_cast<size_t>(maxSamples < 0 ? 0 : maxSamples));
  if (n > 0) {
    std::memcpy(samples, state.audio.data() + state.head, n * 2);
    state.head += n * 2;
    return static_cast<int>(n);
  }
  if (state.boundary != SIZE_MAX && state.head >= state.boundary) {
    // The utterance is over; what came after its mark stays for the next one.
    state.audio.erase(state.audio.begin(), state.audio.begin() + static_cast<long>(state.head));
    state.receivedBytes = state.audio.size();
    state.head = 0;
    state.boundary = SIZE_MAX;
    state.busy = false;
    state.owedMs = 0;
    return kMbrolaEnd;
  }
  if (state.head > (1u << 20)) {  // keep the buffer from growing in a long utterance
    state.audio.erase(state.audio.begin(), state.audio.begin() + static_cast<long>(state.head));
    if (state.boundary != SIZE_MAX) state.boundary -= state.head;
    state.head = 0;
  }
  return state.dead || state.pid <= 0 ? kMbrolaDead : 0;
}

MbrolaWaitEnd MbrolaWait() {
  Pump();
  if (HasSomething() || !state.busy) return MbrolaWaitEnd::Ready;
  WaitEnd end = WaitBounded(
      [] {
        Pump();
        return HasSomething();
      },
      kStallMs, {state.out, state.err});
  switch (end) {
    case WaitEnd::Ready: return MbrolaWaitEnd::Ready;
    case WaitEnd::Key: return MbrolaWaitEnd::Key;
    case WaitEnd::Stopped: return MbrolaWaitEnd::Stopped;
    case WaitEnd::TimedOut: break;
  }
  MarkHung();
  return MbrolaWaitEnd::Hung;
}

bool MbrolaBusy() { return state.busy; }

bool MbrolaReset() {
  if (state.pid > 0 && !state.dead && !state.busy) {
    // Nothing under way; silence after the last end may wait in the pipe and is dropped.
    Pump();
    state.audio.clear();
    state.head = 0;
    state.receivedBytes = 0;
    return !state.dead;
  }
  if (state.database.empty()) return false;
  return Spawn();
}

void MbrolaClose() {
  if (state.pid <= 0) return Release();
  CloseFd(state.in);  // the child ends at the end of its input
  pid_t pid = state.pid;
  WaitBounded(
      [pid] {
        Pump();
        state.audio.clear();
        state.head = 0;
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
          state.pid = 0;
          return true;
        }
        return false;
      },
      kStallMs, {state.out, state.err});
  Release();
}

void MbrolaKill() { Release(); }

void InitMbrolaProcess() {
  Release();
  std::vector<pid_t> zombies = std::move(state.zombies);
  state = MbrolaProcessState{};
  state.zombies = std::move(zombies);
}

int MbrolaProcessId() { return static_cast<int>(state.pid); }

MbrolaCounters& MbrolaCountersState() { return state.counts; }

}  // namespace plat
