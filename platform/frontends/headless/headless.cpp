// The headless front end: events and time on the virtual clock, input from the script, and the
// fake window and sound device (headless_parts.h lists the parts and their files).
#include "platform/frontends/headless/headless.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/core/keys.h"
#include "platform/frontends/headless/headless_parts.h"
#include "platform/clients/brlapi/brlapi_display.h"

namespace plat {

namespace {

using headless::kNever;
using headless::ScriptLine;

// A poll of the keyboard that finds nothing lets this much virtual time pass.
constexpr uint64_t kPollUs = 1000;
// Polls with nothing sounding after which the next scripted line is delivered to a program that
// polls for a key in a loop instead of waiting for one.
constexpr int kPollsBeforeDelivery = 200;
// Idle polls after which a program polling with an exhausted script is closed.
constexpr int kPollsBeforeClose = 60000;
// When the script is used up, a connected braille display may still send keys: it is given this
// long (real time) before the run ends.
constexpr int kBrailleGraceMs = 5000;

class Headless;

// The module's state: the headless front end that is running (null: none).
struct HeadlessState {
  Headless* active = nullptr;
};
HeadlessState& S() {
  static HeadlessState s;
  return s;
}

// A program the console starts (the reader) is not run in a scripted run: the start is noted in
// the transcript, and the program seems to take the foreground for a second.
int ScriptedStarter(const ShellLaunch& launch) {
  std::string line = "run";
  for (const auto& a : launch.args) line += " " + a;
  headless::Note(line);
  headless::LoseForegroundFor(1000);
  PretendProgramRuns(1000);
  return kShellOpened;
}

class Headless : public Frontend {
 public:
  explicit Headless(const Options& options)
      : options_(options), window_(clock_, log_), sound_(clock_, log_) {
    log_.record = options.script.empty();
    S().active = this;
  }
  ~Headless() override {
    if (S().active == this) S().active = nullptr;
  }

  bool Open(std::string& error) { return log_.Open(options_.transcript, error); }

  WindowDevice* Window() override { return &window_; }
  SoundDevice* Sound() override { return &sound_; }
  ShellStarter ProgramStarter() override {
    return options_.script.empty() ? nullptr : &ScriptedStarter;
  }

  // ---- Input.
  bool Inject(const std::string& action, std::string* error) {
    std::vector<Message> msgs;
    uint64_t waitUs = 0;
    if (!headless::TranslateAction(action, buttons_, msgs, waitUs, error)) return false;
    if (waitUs) AdvanceTo(clock_.now + waitUs);
    for (const Message& m : msgs) QueuePush(m);
    return true;
  }

  // Delivers the next untimed line (after any "wait" lines before it); false when none is left.
  bool DeliverUntimed() {
    ScriptLine l;
    while (script_.TakeUntimed(l)) {
      std::vector<Message> msgs;
      uint64_t waitUs = 0;
      if (!headless::TranslateAction(l.action, buttons_, msgs, waitUs, nullptr)) continue;
      if (waitUs) {
        AdvanceTo(clock_.now + waitUs);
        if (!QueueEmpty()) return true;
        continue;
      }
      for (const Message& m : msgs) QueuePush(m);
      idlePolls_ = 0;
      return true;
    }
    return false;
  }

  void EndOfScript() {
    if (Braille().WaitInput(kBrailleGraceMs)) {
      idlePolls_ = 0;
      return;
    }
    if (!closePosted_) {
      closePosted_ = true;
      Message m;
      m.message = WM_CLOSE;
      QueuePush(m);
      return;
    }
    ExitProgram(0);
  }

  // ---- Time.
  void AdvanceTo(uint64_t t) {
    uint64_t& now = clock_.now;
    for (;;) {
      if (foregroundBackUs_ != kNever && foregroundBackUs_ <= t) {
        if (foregroundBackUs_ > now) now = foregroundBackUs_;
        foregroundBackUs_ = kNever;
        foreground_ = true;
      }
      uint64_t audio = sound_.NextEventUs();
      uint64_t line = script_.timed.empty() ? kNever : script_.timed.front().atUs;
      uint64_t next = std::min(audio, line);
      if (next > t) break;
      now = std::max(now, next);
      if (audio <= line) {
        sound_.CompleteHead(false);
      } else {
        ScriptLine l = script_.timed.front();
        script_.timed.erase(script_.timed.begin());
        Inject(l.action, nullptr);
      }
    }
    now = std::max(now, t);
  }

  void PollEvents() override {}

  void Wait(int timeoutMs) override {
    uint64_t deadline =
        timeoutMs < 0 ? kNever : clock_.now + static_cast<uint64_t>(timeoutMs) * 1000;
    for (;;) {
      if (!QueueEmpty()) return;
      if (sound_.Idle() && (waitingForKey_ || timeoutMs < 0) && DeliverUntimed()) {
        waitingForKey_ = false;
        if (!QueueEmpty()) return;
        continue;
      }
      uint64_t next = std::min(
          {sound_.NextEventUs(), script_.timed.empty() ? kNever : script_.timed.front().atUs,
           deadline});
      if (next == kNever) {
        // Nothing will ever arrive: the script is used up while the program waits for input.
        EndOfScript();
        return;
      }
      AdvanceTo(next);
      if (clock_.now >= deadline) return;
    }
  }

  uint32_t TickCount() override { return static_cast<uint32_t>(clock_.now / 1000); }
  void Sleep(uint32_t ms) override { AdvanceTo(clock_.now + static_cast<uint64_t>(ms) * 1000); }
  LocalTime Now() override { return clock_.Local(); }

  void InputIdle() override {
    AdvanceTo(clock_.now + kPollUs);
    if (!sound_.Idle()) {
      idlePolls_ = 0;
      return;
    }
    if (!QueueEmpty()) return;
    ++idlePolls_;
    if (idlePolls_ >= kPollsBeforeDelivery && script_.HasUntimed()) {
      DeliverUntimed();
      idlePolls_ = 0;
    } else if (idlePolls_ >= kPollsBeforeClose && script_.Exhausted()) {
      idlePolls_ = 0;
      EndOfScript();
    }
  }

  void WaitingForKey() override {
    waitingForKey_ = true;
    idlePolls_ = 0;
    if (!window_.created) return;
    log_.Log(clock_.Stamp() + " screen");
    for (const std::string& row : window_.Text()) log_.Log("|" + row + "|");
  }

  bool IsForeground() override { return window_.created && foreground_; }
  void TakeForeground() override {
    foreground_ = true;
    foregroundBackUs_ = kNever;
  }

  void ProgramEnding(int code) override {
    sound_.FinishSounds();
    log_.Log(clock_.Stamp() + " exit " + std::to_string(code));
    log_.Flush();
  }

  Options options_;
  headless::VirtualClock clock_;
  headless::Transcript log_;
  headless::Script script_;
  headless::FakeWindow window_;
  headless::FakeSound sound_;
  bool waitingForKey_ = false;
  int idlePolls_ = 0;
  bool closePosted_ = false;
  bool foreground_ = true;
  uint64_t foregroundBackUs_ = kNever;
  uint8_t buttons_ = 0;
};

Headless& H() { return *S().active; }

}  // namespace

std::unique_ptr<Frontend> MakeHeadlessFrontend(const Options& options, std::string& error) {
  auto h = std::make_unique<Headless>(options);
  if (!h->Open(error)) return nullptr;
  if (!options.script.empty() && !headless::LoadScript(options.script, error)) return nullptr;
  return h;
}

namespace headless {

bool Active() { return S().active != nullptr; }

bool AddScriptLine(const std::string& line, std::string* error) {
  return H().script_.Parse(line, error);
}

bool LoadScript(const std::string& path, std::string& error) {
  const std::string shown = Utf8ToCp1252(path);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "o roteiro " + shown + " \xE9 uma pasta, n\xE3o um arquivo";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) {
    error = "n\xE3o foi poss\xEDvel ler o roteiro " + shown;
    return false;
  }
  // Checked line by line up to the limit (a device that never ends, /dev/zero, is refused, not
  // read until memory runs out); the untimed lines are counted here and read again as they are
  // delivered.
  headless::Script& script = H().script_;
  uint64_t total = 0;
  size_t untimedLines = 0;
  int n = 0;
  std::string line;
  bool tooLong = false;
  auto refuse = [&](const std::string& why) {
    std::fclose(f);
    error = why;
    return false;
  };
  const std::string tooBig = "o roteiro " + shown + " passa de " +
                             std::to_string(headless::kScriptLimit >> 20) +
                             " MiB: n\xE3o \xE9 um roteiro de teclas";
  while (headless::ReadScriptLine(f, line, headless::kScriptLimit, tooLong)) {
    total += line.size() + 1;
    if (total > headless::kScriptLimit + 1) return refuse(tooBig);
    ++n;
    std::string why, warning;
    bool untimed = false;
    if (!script.Parse(line, &why, &warning, false, &untimed))
      return refuse(shown + ":" + std::to_string(n) + ": " + why);
    if (untimed) ++untimedLines;
    if (!warning.empty()) ReportError(shown + ":" + std::to_string(n) + ": " + warning);
  }
  if (tooLong) return refuse(tooBig);
  if (std::ferror(f)) return refuse("n\xE3o foi poss\xEDvel ler o roteiro " + shown);
  std::rewind(f);
  if (script.file) std::fclose(script.file);
  script.file = f;
  script.fileLeft = untimedLines;
  return true;
}

bool ScriptExhausted() { return H().script_.Exhausted(); }
bool InjectNow(const std::string& action, std::string* error) { return H().Inject(action, error); }
void Advance(uint32_t ms) { H().AdvanceTo(H().clock_.now + static_cast<uint64_t>(ms) * 1000); }
uint64_t NowMicros() { return H().clock_.now; }

void WaitFollowingClock(std::mutex& lock, std::condition_variable& changed, int ms,
                        const std::function<bool()>& done) {
  auto started = std::chrono::steady_clock::now();
  {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait_for(guard, std::chrono::milliseconds(std::max(0, ms)), done);
  }
  if (!Active()) return;
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  if (waited.count() > 0) Advance(static_cast<uint32_t>(waited.count()));
}
void SetClock(int year, int month, int day, int hour, int minute, int second) {
  H().clock_.Set(year, month, day, hour, minute, second);
}

void SetFocus(bool focused) {
  if (H().window_.focused == focused) return;
  H().window_.focused = focused;
  QueuePush(InputMessage(focused ? WM_SETFOCUS : WM_KILLFOCUS, 0, H().buttons_));
}
void SetButtons(uint8_t bits) {
  H().buttons_ = bits;
  SetKeyState(static_cast<uint8_t>((CurrentKeyState() & 7) | bits));
}
void SetForeground(bool foreground) {
  H().foreground_ = foreground;
  H().foregroundBackUs_ = kNever;
}
void LoseForegroundFor(uint32_t ms) {
  H().foreground_ = false;
  H().foregroundBackUs_ = H().clock_.now + static_cast<uint64_t>(ms) * 1000;
}
void Note(const std::string& text) { H().log_.Log(H().clock_.Stamp() + " " + text); }
void SetClipboardAvailable(bool available) { H().window_.clipboardAvailable = available; }
void SetClipboardRaw(const std::string& cp1252, bool hasText) {
  H().window_.clipboard = cp1252;
  H().window_.clipboardHasText = hasText;
}
std::string ClipboardRaw() { return H().window_.clipboard; }
bool ClipboardHasText() { return H().window_.clipboardHasText; }

bool WindowCreated() { return H().window_.created; }
const WindowSpec& CreatedSpec() { return H().window_.spec; }
Cell DrawnCell(int col, int row) {
  if (col < 0 || col >= 80 || row < 0 || row >= 25) return Cell{};
  return H().window_.cells[row * 80 + col];
}
std::vector<std::string> DrawnText() { return H().window_.Text(); }
const std::vector<TextDrawing>& TextDrawings() { return H().window_.texts; }
bool CaretVisible() { return H().window_.caretVisible; }
int CaretCol() { return H().window_.caretCol; }
int CaretRow() { return H().window_.caretRow; }
int CaretShows() { return H().window_.caretShows; }
int BeepCount() { return H().sound_.beeps; }
std::vector<std::string> MessageBoxes() { return H().window_.boxes; }
int PaintCount() { return H().window_.paints; }
int ScrollCount() { return H().window_.scrolls; }
void SetWorkArea(int width, int height) {
  H().window_.workW = width;
  H().window_.workH = height;
}

void SetWaveDevices(const std::vector<std::string>& names) { H().sound_.devices = names; }
const std::vector<PlayedBlock>& PlayedBlocks() { return H().sound_.played; }
const std::vector<SoundRecord>& Sounds() { return H().sound_.sounds; }
uint64_t LastResetUs() { return H().sound_.lastResetUs; }
const std::vector<LoopRecord>& LoopSounds() { return H().sound_.loops; }
int WaveOpenCount() { return H().sound_.opens; }
void ClearRecords() {
  H().sound_.ClearRecords();
  H().log_.lines.clear();
}

const std::vector<std::string>& TranscriptLines() { return H().log_.lines; }

}  // namespace headless
}  // namespace plat
