// The terminal front end: the console in a text terminal (the Linux console, a terminal over
// SSH, a desktop terminal), where the user's own screen reader and braille display read it.
//
// The screen is drawn with escape sequences, only what changed (terminal_screen.cpp); keys are
// read in raw mode and decoded (terminal_keys.cpp) into the same window messages as every front
// end's (keys.cpp); sound goes to the same SDL audio device as the window's, without any video
// (from the SDL module, modules.h; without it the program goes on silent).
//
// The terminal is always given back as it was: at the end, on a signal that ends the program,
// on a crash that can be caught, while the program is stopped (Ctrl+Z) and while a program it
// starts (the reader) runs on the same terminal. Signal handlers only restore the terminal or
// write one byte to a pipe that the event loop reads; everything else happens on the program's
// thread.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <type_traits>

#include "platform/core/keys.h"
#include "platform/frontends/sdl/sdl_frontend.h"
#include "platform/core/report.h"
#include "platform/frontends/terminal/terminal_keys.h"
#include "platform/frontends/terminal/terminal_screen.h"

extern char** environ;

namespace plat {

namespace {

class TerminalFrontend;

// What the terminal is sent on taking it and on giving it back. CAN first ends any sequence
// that a signal may have interrupted.
constexpr char kEnter[] = "\x1B[?1049h\x1B[?25h";
constexpr char kLeave[] = "\x18\x1B[0m\x1B[?1049l\x1B[?25h";

// Signals handled, and what each one does (see OnSignal).
constexpr int kSignals[] = {SIGWINCH, SIGCHLD, SIGCONT, SIGTSTP, SIGINT, SIGTERM, SIGHUP,
                            SIGQUIT,  SIGSEGV, SIGBUS,  SIGFPE,  SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// How long the rest of an escape sequence is waited for before a lone Esc is the Esc key.
constexpr int kEscWaitMs = 80;
// While the program is busy, the screen is brought up to date at most this often.
constexpr uint64_t kBusyUpdateUs = 40000;
// A seeded run hands a held key to a program that polls for one after this many polls, as a
// scripted headless run does.
constexpr int kPollsBeforeDelivery = 200;

// The module's state, reached from the signal handlers: trivially destructible, so that it is
// still there while the process ends.
struct TerminalModule {
  TerminalFrontend* active = nullptr;
  int in = 0, out = 1;
  int wakeRead = -1, wakeWrite = -1;
  termios saved{};     // the terminal as it was found
  termios raw{};       // the terminal as the program uses it
  volatile sig_atomic_t taken = 0;         // the terminal is in the program's modes
  volatile sig_atomic_t childRunning = 0;  // a program started here has the terminal
  volatile sig_atomic_t closeAsked = 0;    // a signal asked the program to end
  struct sigaction old[kSignalCount] = {};
  bool handlersInstalled = false, exitHookInstalled = false;
};
static_assert(std::is_trivially_destructible_v<TerminalModule>);
TerminalModule& Module() {
  static TerminalModule m;
  return m;
}

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void Poke(char c) {
  int fd = Module().wakeWrite;
  if (fd >= 0) {
    ssize_t ignored = write(fd, &c, 1);
    (void)ignored;
  }
}

// Gives the terminal back. Safe in a signal handler.
void LeaveTerminal() {
  TerminalModule& m = Module();
  if (!m.taken) return;
  m.taken = 0;
  WriteAll(m.out, kLeave, sizeof kLeave - 1);
  tcsetattr(m.in, TCSANOW, &m.saved);
}

void EnterTerminal() {
  TerminalModule& m = Module();
  if (m.taken) return;
  tcsetattr(m.in, TCSANOW, &m.raw);
  WriteAll(m.out, kEnter, sizeof kEnter - 1);
  m.taken = 1;
}

int SignalIndex(int sig) {
  for (int i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == sig) return i;
  return -1;
}

void OnSignal(int sig);

void Install(int sig) {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | (sig == SIGCHLD ? SA_NOCLDSTOP : 0);
  sigaction(sig, &sa, nullptr);
}

void OnSignal(int sig) {
  int savedErrno = errno;
  TerminalModule& m = Module();
  switch (sig) {
    case SIGWINCH: Poke('W'); break;
    case SIGCHLD: Poke('C'); break;
    case SIGCONT: Poke('R'); break;
    case SIGTSTP: {
      // Stopped (Ctrl+Z): the terminal goes back to the shell until the program is continued.
      // While another program has the terminal, that program gives it back itself.
      if (!m.childRunning) LeaveTerminal();
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      sigaction(SIGTSTP, &dfl, nullptr);
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGTSTP);
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
      raise(SIGTSTP);
      // Continued.
      Install(SIGTSTP);
      Poke('R');
      break;
    }
    case SIGINT: case SIGTERM: case SIGHUP: case SIGQUIT:
      // The first request closes the program as closing its window would; a second one ends it.
      if (!m.closeAsked) {
        m.closeAsked = 1;
        Poke('Q');
        break;
      }
      [[fallthrough]];
    default: {
      // A crash (or a second request to end): the terminal back, then the signal's own way.
      LeaveTerminal();
      int i = SignalIndex(sig);
      if (i >= 0) sigaction(sig, &m.old[i], nullptr);
      raise(sig);
      break;
    }
  }
  errno = savedErrno;
}

TerminalEncoding EncodingFromLocale() { return LocaleEncoding(); }

std::string Encode(const std::string& cp1252, TerminalEncoding e) {
  std::string out;
  for (unsigned char c : cp1252) out += c == '\n' ? std::string("\r\n") : TerminalGlyph(c, e);
  return out;
}

int ProgramStarterOnTerminal(const ShellLaunch& launch);

class TerminalFrontend : public Frontend, public WindowDevice {
 public:
  explicit TerminalFrontend(const Options& options) : options_(options) {
    Module().active = this;
  }

  ~TerminalFrontend() override {
    if (Module().active == this) Flush();
    sound_.reset();
    if (Module().active == this) {
      LeaveTerminal();
      Module().active = nullptr;
    }
    if (trace_) std::fclose(trace_);
  }

  bool Start(std::string& error) {
    TerminalModule& m = Module();
    if (!isatty(m.in) || !isatty(m.out)) {
      error = "o console no terminal precisa da entrada e da sa\xED""da padr\xE3o num terminal";
      return false;
    }
    if (tcgetattr(m.in, &m.saved) != 0) {
      error = "n\xE3o foi poss\xEDvel ler o terminal: " + SystemErrorText(errno);
      return false;
    }
    m.raw = m.saved;
    m.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON);
    m.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // Ctrl+C and Ctrl+\ are keys of the program; Ctrl+Z still stops it.
    m.raw.c_cc[VINTR] = _POSIX_VDISABLE;
    m.raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    m.raw.c_cc[VMIN] = 1;
    m.raw.c_cc[VTIME] = 0;
    // Keys are taken as UTF-8 unless the locale says Latin-1: a terminal with no locale set
    // (over SSH, say) still most often sends UTF-8.
    decoder_.utf8 = EncodingFromLocale() != TerminalEncoding::Latin1;
    screen_.encoding = EncodingFromLocale();
    if (m.saved.c_cc[VERASE] == 0x08) decoder_.eraseByte = 0x08;
    if (m.wakeRead < 0) {
      int fds[2];
      if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = "sem canal para os eventos do terminal: " + SystemErrorText(errno);
        return false;
      }
      m.wakeRead = fds[0];
      m.wakeWrite = fds[1];
    }
    if (const char* t = std::getenv("HEXAFALA_TERMINAL_TRACE"); t && *t)
      trace_ = std::fopen(t, "ae");
    startUs_ = MonotonicMicros();
    sound_ = Sdl().MakePlayback(*this);
    if (!m.handlersInstalled) {
      for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], nullptr, &m.old[i]);
      m.handlersInstalled = true;
    }
    for (int sig : kSignals) Install(sig);
    if (!m.exitHookInstalled) {
      m.exitHookInstalled = true;
      std::atexit([] { LeaveTerminal(); });
    }
    ReadSize();
    EnterTerminal();
    return true;
  }

  // ---- Events and time.

  void PollEvents() override {
    Service();
    if (!Module().childRunning && !inputClosed_) {
      pollfd p{Module().in, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) ReadInput();
    }
    CheckEscWait();
    if (MonotonicMicros() - lastUpdateUs_ >= kBusyUpdateUs) Flush();
  }

  void Wait(int timeoutMs) override {
    uint64_t start = MonotonicMicros();
    for (;;) {
      Service();
      CheckEscWait();
      ReleaseIfWaiting();
      Flush();
      if (!QueueEmpty()) return;
      int left = -1;
      if (timeoutMs >= 0) {
        uint64_t elapsedMs = (MonotonicMicros() - start) / 1000;
        if (elapsedMs >= static_cast<uint64_t>(timeoutMs)) return;
        left = timeoutMs - static_cast<int>(elapsedMs);
      }
      if (TerminalKeysPending(decoder_)) {
        int esc = static_cast<int>((escDeadlineUs_ > MonotonicMicros() ? escDeadlineUs_ - MonotonicMicros() : 0) /
                                   1000) + 1;
        left = left < 0 ? esc : std::min(left, esc);
      }
      if (Module().childRunning) left = left < 0 ? 200 : std::min(left, 200);
      // Held keys wait for the sound to end, which the device does not announce.
      if (!held_.empty()) left = left < 0 ? 5 : std::min(left, 5);
      pollfd p[2] = {{Module().wakeRead, POLLIN, 0}, {Module().in, POLLIN, 0}};
      int n = Module().childRunning || inputClosed_ ? 1 : 2;
      if (poll(p, n, left) > 0 && n == 2 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)))
        ReadInput();
    }
  }

  void Wake() override { Poke('w'); }

  uint32_t TickCount() override { return static_cast<uint32_t>((MonotonicMicros() - startUs_) / 1000); }

  void Sleep(uint32_t ms) override {
    Flush();
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }

  LocalTime Now() override {
    return SystemLocalTime();
  }

  // A seeded run takes keys as a scripted headless run does, so that the same keys give the
  // same run whenever they are pressed: a program that waits for a key gets it once nothing
  // sounds; a program that polls gets it on a multiple of kPollsBeforeDelivery polls made with
  // nothing sounding (how long a poll loop turns is then the same as in a scripted run).
  void InputIdle() override {
    if (!options_.hasSeed) return;
    if (sound_ && !sound_->Idle()) {
      idlePolls_ = 0;
      return;
    }
    if (!QueueEmpty()) return;
    if (++idlePolls_ == kPollsBeforeDelivery && held_.empty()) Trace("idle");
    if (idlePolls_ % kPollsBeforeDelivery == 0 && !held_.empty()) Release();
  }

  void WaitingForKey() override {
    Trace("wait");
    if (!options_.hasSeed) return;
    waitingForKey_ = true;
    idlePolls_ = 0;
    ReleaseIfWaiting();
  }

  bool IsForeground() override { return created_ && !Module().childRunning; }

  void ProgramEnding(int) override { Flush(); }

  ShellStarter ProgramStarter() override { return &ProgramStarterOnTerminal; }

  WindowDevice* Window() override { return this; }
  SoundDevice* Sound() override { return sound_.get(); }

  // ---- The window.

  void GetWorkArea(int& width, int& height) override {
    width = 80 * 8;
    height = 25 * 16;
  }

  bool CreateWindow(const WindowSpec&) override {
    created_ = true;
    invalid_ = true;
    TerminalForget(screen_);
    Message m;
    m.message = WM_CREATE;
    DispatchMessage(m);
    Message f;
    f.message = WM_SETFOCUS;
    DispatchMessage(f);
    return true;
  }

  void DestroyWindow() override {
    if (!created_) return;
    Flush();
    created_ = false;
    Message m;
    m.message = WM_DESTROY;
    DispatchMessage(m);
  }

  bool WindowExists() override { return created_; }
  CellMetrics Metrics() override { return CellMetrics{}; }
  void Invalidate() override { invalid_ = created_; }
  bool TakeInvalid() override {
    bool was = invalid_;
    invalid_ = false;
    return was;
  }
  void DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg, uint32_t bg) override {
    TerminalDraw(screen_, col, row, chars, n, fg, bg);
  }
  void ScrollUp(int left, int top, int right, int bottom, uint32_t fill) override {
    TerminalScrollUp(screen_, left, top, right, bottom, fill);
  }
  // The magnifier's pictures have no place in a terminal: its own screen magnifier serves.
  void DrawPixels(int, int, int, int, const std::vector<uint32_t>&) override {}
  void ShowCaret(int col, int row) override {
    screen_.caretShown = true;
    screen_.caretCol = col;
    screen_.caretRow = row;
  }
  void HideCaret() override { screen_.caretShown = false; }
  void SetReadingPosition(int col, int row) override {
    screen_.readingShown = true;
    screen_.readingCol = std::clamp(col, 0, TerminalScreen::kCols - 1);
    screen_.readingRow = std::clamp(row, 0, TerminalScreen::kRows - 1);
  }

  // A message on a cleared screen until a key is pressed; the screen then comes back.
  void MessageBox(const std::string& text, const std::string& caption) override {
    if (Module().childRunning) return;
    for (;;) {
      std::string page = "\x1B[0m\x1B[H\x1B[2J" + Encode(caption, screen_.encoding) + "\r\n\r\n" +
                         Encode(text, screen_.encoding) + "\r\n\r\n" +
                         Encode("Aperte uma tecla para continuar.", screen_.encoding);
      Write(page);
      TerminalForget(screen_);
      Outcome o = WaitForKeyOfItsOwn();
      if (o != Outcome::Redraw) return;
    }
  }

  // The terminal's clipboard cannot be read: the program keeps its own.
  bool ClipboardOpen() override { return true; }
  bool ClipboardSetText(const std::string& cp1252) override {
    clipboard_ = cp1252;
    clipboardHasText_ = true;
    return true;
  }
  bool ClipboardGetText(std::string& cp1252, bool& hasText) override {
    hasText = clipboardHasText_;
    if (hasText) cp1252 = clipboard_;
    return true;
  }

  // ---- A program on the same terminal (the reader).

  int RunOnTerminal(const ShellLaunch& launch) {
    TerminalModule& m = Module();
    if (m.childRunning) return SE_ERR_ACCESSDENIED;
    Flush();
    // Everything the child needs is made before it is forked: after the fork only calls that
    // are safe there are made.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
      if (std::strncmp(*e, "HEXAFALA_FRONTEND=", 18) != 0) env.push_back(*e);
    env.push_back("HEXAFALA_FRONTEND=terminal");
    std::vector<char*> envp, argv;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = launch.args;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return SE_ERR_OOM;
    LeaveTerminal();
    m.childRunning = 1;
    pid_t pid = fork();
    if (pid == 0) {
      for (int sig : kSignals) signal(sig, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != report[1]) close(fd);
      int e = 0;
      if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) {
        e = errno;
      } else {
        execve(launch.program.c_str(), argv.data(), envp.data());
        e = errno;
      }
      ssize_t ignored = write(report[1], &e, sizeof e);
      (void)ignored;
      _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
      close(report[0]);
      m.childRunning = 0;
      TakeBack();
      return SE_ERR_OOM;
    }
    int e = 0;
    ssize_t r;
    do {
      r = read(report[0], &e, sizeof e);
    } while (r < 0 && errno == EINTR);
    close(report[0]);
    if (r == static_cast<ssize_t>(sizeof e)) {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      m.childRunning = 0;
      TakeBack();
      switch (e) {
        case ENOENT: return SE_ERR_FNF;
        case ENOTDIR: return SE_ERR_PNF;
        case EACCES: case EPERM: return SE_ERR_ACCESSDENIED;
        case ENOEXEC: return SE_ERR_BADFORMAT;
        default: return SE_ERR_OOM;
      }
    }
    child_ = pid;
    Trace("child");
    return kShellOpened;
  }

 private:
  enum class Outcome { Key, Redraw, Close };

  void Write(const std::string& bytes) {
    if (bytes.empty()) return;
    WriteAll(Module().out, bytes.data(), bytes.size());
  }

  void Trace(const char* what, size_t n = 0) {
    if (!trace_) return;
    std::fprintf(trace_, "%llu %s %zu\n", static_cast<unsigned long long>(MonotonicMicros() - startUs_),
                 what, n);
    std::fflush(trace_);
  }

  void ReadSize() {
    winsize ws{};
    if (ioctl(Module().out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      cols_ = ws.ws_col;
      rows_ = ws.ws_row;
    } else {
      cols_ = 80;
      rows_ = 25;
    }
  }
  bool TooSmall() const { return cols_ < 80 || rows_ < 25; }

  // The terminal is the program's again (after a stop, or after another program had it).
  void TakeBack() {
    EnterTerminal();
    ReadSize();
    TerminalForget(screen_);
  }

  // Handles what the signal handlers and the audio thread reported.
  void Service() {
    char buf[64];
    ssize_t n;
    while ((n = read(Module().wakeRead, buf, sizeof buf)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        switch (buf[i]) {
          case 'W': {
            int c = cols_, r = rows_;
            ReadSize();
            if (c != cols_ || r != rows_) TerminalForget(screen_);
            break;
          }
          case 'R':
            if (!Module().childRunning) {
              Module().taken = 0;  // the shell may have changed the modes: set them again
              TakeBack();
            }
            break;
          case 'Q':
            PostClose();
            break;
          default:
            break;
        }
      }
    }
    if (child_ > 0) {
      int status;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = 0;
        Module().childRunning = 0;
        TakeBack();
        Trace("back");
      }
    }
  }

  void PostClose() {
    if (closePosted_) return;
    closePosted_ = true;
    Message m;
    m.message = WM_CLOSE;
    QueuePush(m);
  }

  void ReadInput() {
    char buf[256];
    ssize_t n = read(Module().in, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: as if the window had been closed.
      inputClosed_ = true;
      PostClose();
      return;
    }
    if (n < 0) return;
    Trace("in", static_cast<size_t>(n));
    std::vector<KeyStroke> keys;
    DecodeTerminalBytes(decoder_, buf, static_cast<size_t>(n), keys);
    if (TerminalKeysPending(decoder_)) escDeadlineUs_ = MonotonicMicros() + kEscWaitMs * 1000;
    Deliver(keys);
  }

  void CheckEscWait() {
    if (!TerminalKeysPending(decoder_) || MonotonicMicros() < escDeadlineUs_) return;
    std::vector<KeyStroke> keys;
    TerminalKeysTimedOut(decoder_, keys);
    Deliver(keys);
  }

  void Deliver(const std::vector<KeyStroke>& keys) {
    for (const KeyStroke& k : keys) {
      std::vector<Message> msgs = KeyDownMessages(k);
      std::vector<Message> up = KeyUpMessages(k);
      msgs.insert(msgs.end(), up.begin(), up.end());
      // A seeded run takes keys as a scripted one does: when the program next asks for one.
      if (options_.hasSeed) {
        held_.push_back(msgs);
      } else {
        for (const Message& m : msgs) QueuePush(m);
      }
    }
    ReleaseIfWaiting();
  }

  void ReleaseIfWaiting() {
    if (waitingForKey_ && !held_.empty() && (!sound_ || sound_->Idle())) Release();
  }

  // Hands over the first key held, as a script hands over one line.
  void Release() {
    idlePolls_ = 0;
    waitingForKey_ = false;
    for (const Message& m : held_.front()) QueuePush(m);
    held_.pop_front();
    Trace("key");
  }

  // Brings the terminal up to date with what the console drew.
  void Flush() {
    lastUpdateUs_ = MonotonicMicros();
    if (!created_ || Module().childRunning || !Module().taken) return;
    if (TooSmall() && !WaitForRoom()) return;
    if (!TerminalDirty(screen_)) return;
    std::string bytes = TerminalUpdate(screen_);
    Write(bytes);
    Trace("out", bytes.size());
  }

  // The terminal is smaller than 80 x 25: a message, until it grows or the user leaves with
  // Ctrl+C. False when the program is to end instead.
  bool WaitForRoom() {
    while (TooSmall()) {
      if (closePosted_) return false;
      char size[64];
      std::snprintf(size, sizeof size, "%d x %d", cols_, rows_);
      Write("\x1B[0m\x1B[H\x1B[2J" +
            Encode("O terminal tem " + std::string(size) +
                       " caracteres; o programa precisa de 80 colunas e 25 linhas.\n"
                       "Aumente a janela ou diminua a fonte. Ctrl+C sai.",
                   screen_.encoding));
      TerminalForget(screen_);
      if (WaitForKeyOfItsOwn(true) == Outcome::Close) return false;
    }
    return true;
  }

  // Waits for a key that is taken here and not given to the program (a message on the screen),
  // or for the terminal to change. In the size wait only Ctrl+C counts, and a new size returns.
  Outcome WaitForKeyOfItsOwn(bool sizeWait = false) {
    for (;;) {
      pollfd p[2] = {{Module().wakeRead, POLLIN, 0}, {Module().in, POLLIN, 0}};
      int n = inputClosed_ ? 1 : 2;
      if (poll(p, n, TerminalKeysPending(decoder_) ? kEscWaitMs : -1) < 0 && errno != EINTR)
        return Outcome::Close;
      char buf[64];
      ssize_t got;
      while ((got = read(Module().wakeRead, buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
          if (buf[i] == 'Q') {
            PostClose();
            return Outcome::Close;
          }
          if (buf[i] == 'R') {
            Module().taken = 0;
            TakeBack();
            return Outcome::Redraw;
          }
          if (buf[i] == 'W') {
            ReadSize();
            if (sizeWait) return Outcome::Redraw;
          }
        }
      }
      std::vector<KeyStroke> keys;
      if (n == 2 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        char in[64];
        ssize_t r = read(Module().in, in, sizeof in);
        if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) {
          inputClosed_ = true;
          PostClose();
          return Outcome::Close;
        }
        if (r > 0) DecodeTerminalBytes(decoder_, in, static_cast<size_t>(r), keys);
      } else if (TerminalKeysPending(decoder_)) {
        TerminalKeysTimedOut(decoder_, keys);
      }
      for (const KeyStroke& k : keys) {
        if (k.ctrl && k.vk == 'C') {
          PostClose();
          return Outcome::Close;
        }
        if (!sizeWait) return Outcome::Key;
      }
    }
  }

  Options options_;
  std::unique_ptr<PlaybackSound> sound_;
  TerminalScreen screen_;
  TerminalKeyDecoder decoder_;
  FILE* trace_ = nullptr;
  uint64_t startUs_ = 0, lastUpdateUs_ = 0, escDeadlineUs_ = 0;
  int cols_ = 80, rows_ = 25;
  bool created_ = false, invalid_ = false, inputClosed_ = false, closePosted_ = false;
  pid_t child_ = 0;
  std::deque<std::vector<Message>> held_;  // keys typed and not yet handed over (seeded runs)
  int idlePolls_ = 0;
  bool waitingForKey_ = false;
  std::string clipboard_;
  bool clipboardHasText_ = false;
};

int ProgramStarterOnTerminal(const ShellLaunch& launch) {
  TerminalFrontend* fe = Module().active;
  if (!fe || launch.document) return StartProcess(launch);
  return fe->RunOnTerminal(launch);
}

}  // namespace

LocalTime SystemLocalTime() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.dayOfWeek = tm.tm_wday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  lt.millisecond =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return lt;
}

bool StandardStreamsAreTerminal() { return isatty(0) && isatty(1); }

std::unique_ptr<Frontend> MakeTerminalFrontend(const Options& options, std::string& error) {
  auto f = std::make_unique<TerminalFrontend>(options);
  if (!f->Start(error)) {
    Module().active = nullptr;
    return nullptr;
  }
  return f;
}

}  // namespace plat
