// The headless front end: virtual time, scripted input, recorded drawing and sound.
#include "platform/headless.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <fstream>
#include <limits>
#include <map>

#include "platform/brlapi_display.h"
#include "platform/frontend.h"

namespace plat {

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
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

struct ScriptLine {
  uint64_t atUs = 0;  // timed lines only
  std::string action;
};

int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct QueuedBlock {
  WaveHeader* header;
  size_t record;  // index into played
};

class Headless;
// Set by the constructor and read through H() by the functions of plat::headless. It does not own
// the front end.
Headless* g_active = nullptr;

class Headless : public Frontend {
 public:
  explicit Headless(const Options& options)
      : options_(options), record_(options.script.empty()) {
    for (auto& c : cells_) c = headless::Cell{' ', 0xC0C0C0, 0};
    devices_ = {"Headless audio"};
    g_active = this;
  }
  ~Headless() override {
    if (transcript_) std::fclose(transcript_);
    if (g_active == this) g_active = nullptr;
  }

  bool OpenTranscript(std::string& error) {
    if (options_.transcript.empty()) return true;
    transcript_ = std::fopen(options_.transcript.c_str(), "wb");
    if (!transcript_) {
      error = "cannot write the transcript " + options_.transcript;
      return false;
    }
    return true;
  }

  // ---- Script.
  bool Parse(const std::string& raw, std::string* error) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) return true;
    line = line.substr(b);
    if (line[0] == '#') return true;
    if (line[0] == '@') {
      size_t sp = line.find(' ');
      std::string num = line.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
      char* end = nullptr;
      unsigned long ms = std::strtoul(num.c_str(), &end, 10);
      if (num.empty() || *end || sp == std::string::npos) {
        if (error) *error = "bad time in line: " + raw;
        return false;
      }
      std::string action = line.substr(sp + 1);
      if (!Check(action, error)) return false;
      ScriptLine s{static_cast<uint64_t>(ms) * 1000, action};
      auto it = std::upper_bound(timed_.begin(), timed_.end(), s.atUs,
                                 [](uint64_t t, const ScriptLine& l) { return t < l.atUs; });
      timed_.insert(it, s);
      return true;
    }
    if (!Check(line, error)) return false;
    untimed_.push_back(ScriptLine{0, line});
    return true;
  }

  bool Check(const std::string& action, std::string* error) {
    std::vector<Message> out;
    uint64_t waitUs = 0;
    if (Translate(action, out, waitUs, error)) return true;
    return false;
  }

  // Turns one action into the messages the window would receive.
  bool Translate(const std::string& action, std::vector<Message>& out, uint64_t& waitUs,
                 std::string* error) {
    size_t sp = action.find(' ');
    std::string verb = Lower(action.substr(0, sp));
    std::string arg = sp == std::string::npos ? std::string() : action.substr(sp + 1);
    auto fail = [&](const std::string& why) {
      if (error) *error = why + ": " + action;
      return false;
    };
    if (verb == "type") {
      std::string text = Utf8ToCp1252(arg);
      for (unsigned char c : text) TypeChar(c, out);
      return true;
    }
    if (verb == "wait") {
      char* end = nullptr;
      unsigned long ms = std::strtoul(arg.c_str(), &end, 10);
      if (arg.empty() || *end) return fail("bad wait");
      waitUs = static_cast<uint64_t>(ms) * 1000;
      return true;
    }
    if (verb == "click") {
      std::string a = Lower(arg);
      uint32_t down, up;
      uint8_t bit;
      if (a == "left") {
        down = WM_LBUTTONDOWN, up = WM_LBUTTONUP, bit = KS_LBUTTON;
      } else if (a == "right") {
        down = WM_RBUTTONDOWN, up = WM_RBUTTONUP, bit = KS_RBUTTON;
      } else if (a == "middle") {
        down = WM_MBUTTONDOWN, up = WM_MBUTTONUP, bit = KS_MBUTTON;
      } else {
        return fail("bad click");
      }
      out.push_back(Input(down, 0, bit));
      out.push_back(Input(up, 0, 0));
      return true;
    }
    if (verb == "wheel") {
      std::string a = Lower(arg);
      int delta;
      if (a == "up") {
        delta = 120;
      } else if (a == "down") {
        delta = -120;
      } else {
        return fail("bad wheel");
      }
      uintptr_t w = static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
      out.push_back(Input(WM_MOUSEWHEEL, w, 0));
      return true;
    }
    if (verb == "key") {
      uint8_t mods = 0;
      std::string rest = arg;
      for (;;) {
        size_t plus = rest.find('+');
        if (plus == std::string::npos || plus == 0 || rest.size() == 1) break;
        std::string m = Lower(rest.substr(0, plus));
        if (m == "ctrl") {
          mods |= KS_CTRL;
        } else if (m == "alt") {
          mods |= KS_ALT;
        } else if (m == "shift") {
          mods |= KS_SHIFT;
        } else {
          break;
        }
        rest = rest.substr(plus + 1);
      }
      return KeyAction(rest, mods, out) ? true : fail("unknown key");
    }
    return fail("unknown script line");
  }

  Message Input(uint32_t msg, uintptr_t w, uint8_t state) {
    Message m;
    m.message = msg;
    m.wParam = w;
    m.hasKeyState = true;
    m.keyState = state | buttons_;
    return m;
  }

  void TypeChar(unsigned char c, std::vector<Message>& out) {
    int vk = 0;
    uint8_t mods = 0;
    if (c >= 'a' && c <= 'z') {
      vk = c - 32;
    } else if (c >= 'A' && c <= 'Z') {
      vk = c;
      mods = KS_SHIFT;
    } else if ((c >= '0' && c <= '9') || c == ' ') {
      vk = c;
    }
    if (vk) out.push_back(Input(WM_KEYDOWN, vk, mods));
    out.push_back(Input(WM_CHAR, c, mods));
    if (vk) out.push_back(Input(WM_KEYUP, vk, mods));
  }

  bool KeyAction(const std::string& name, uint8_t mods, std::vector<Message>& out) {
    static const std::map<std::string, int> named = {
        {"up", VK_UP},         {"down", VK_DOWN},     {"left", VK_LEFT},   {"right", VK_RIGHT},
        {"home", VK_HOME},     {"end", VK_END},       {"pgup", VK_PRIOR},  {"pgdn", VK_NEXT},
        {"ins", VK_INSERT},    {"del", VK_DELETE},    {"esc", VK_ESCAPE},  {"enter", VK_RETURN},
        {"tab", VK_TAB},       {"backspace", VK_BACK}, {"space", VK_SPACE}, {"break", VK_CANCEL}};
    int vk = 0;
    int ch = -1;
    std::string n = Lower(name);
    bool ctrl = mods & KS_CTRL, alt = mods & KS_ALT;
    if (n.size() >= 2 && n[0] == 'f' && std::isdigit(static_cast<unsigned char>(n[1]))) {
      int f = std::atoi(n.c_str() + 1);
      if (f < 1 || f > 12 || n.find_first_not_of("0123456789", 1) != std::string::npos) return false;
      vk = VK_F1 + f - 1;
    } else if (named.count(n)) {
      vk = named.at(n);
      switch (vk) {
        case VK_ESCAPE: ch = 27; break;
        case VK_RETURN: ch = ctrl ? 10 : 13; break;
        case VK_TAB: ch = 9; break;
        case VK_BACK: ch = ctrl ? 127 : 8; break;
        case VK_SPACE: ch = 32; break;
        default: break;
      }
    } else {
      std::string cp = Utf8ToCp1252(name);
      if (cp.size() != 1) return false;
      unsigned char c = static_cast<unsigned char>(cp[0]);
      if (std::isalpha(c) && c < 128) {
        vk = std::toupper(c);
        if (ctrl) {
          ch = vk - 'A' + 1;
        } else {
          ch = (mods & KS_SHIFT) ? std::toupper(c) : std::tolower(c);
        }
      } else if (std::isdigit(c)) {
        vk = c;
        ch = c;
      } else {
        ch = c;  // a sign: its key code depends on the layout; only the character is sent
      }
      if (ctrl && alt) ch = -1;  // Ctrl+Alt+key types nothing on a layout without that combination
    }
    bool sys = alt && !ctrl;
    if (sys) ch = -1;  // Alt+key is a system key: no character
    if (vk) out.push_back(Input(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, mods));
    if (ch >= 0) out.push_back(Input(WM_CHAR, static_cast<uintptr_t>(ch), mods));
    if (vk) out.push_back(Input(sys ? WM_SYSKEYUP : WM_KEYUP, vk, mods));
    return true;
  }

  bool Inject(const std::string& action, std::string* error) {
    std::vector<Message> msgs;
    uint64_t waitUs = 0;
    if (!Translate(action, msgs, waitUs, error)) return false;
    if (waitUs) AdvanceTo(now_ + waitUs);
    for (const Message& m : msgs) QueuePush(m);
    return true;
  }

  // Delivers the next untimed line (after any "wait" lines before it); false when none is left.
  bool DeliverUntimed() {
    while (!untimed_.empty()) {
      ScriptLine l = untimed_.front();
      untimed_.pop_front();
      std::vector<Message> msgs;
      uint64_t waitUs = 0;
      if (!Translate(l.action, msgs, waitUs, nullptr)) continue;
      if (waitUs) {
        AdvanceTo(now_ + waitUs);
        if (!QueueEmpty()) return true;
        continue;
      }
      for (const Message& m : msgs) QueuePush(m);
      idlePolls_ = 0;
      return true;
    }
    return false;
  }

  bool Exhausted() const { return untimed_.empty() && timed_.empty(); }

  void EndOfScript() {
    // A braille key within the grace period keeps the run going. Otherwise the first call asks the
    // program to close, and a later call, when it is still waiting for input after that, ends the
    // process.
    if (brl::WaitInput(kBrailleGraceMs)) {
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
  uint64_t AudioEventUs() const {
    if (audioQueue_.empty()) return kNever;
    return headStartUs_ + DurationUs(*audioQueue_.front().header);
  }

  uint64_t DurationUs(const WaveHeader& h) const {
    uint64_t bytesPerSecond =
        static_cast<uint64_t>(format_.rate) * format_.channels * std::max(1, format_.bits / 8);
    if (bytesPerSecond == 0) return 0;
    return static_cast<uint64_t>(h.length) * 1000000 / bytesPerSecond;
  }

  void AdvanceTo(uint64_t t) {
    for (;;) {
      if (foregroundBackUs_ != kNever && foregroundBackUs_ <= t) {
        if (foregroundBackUs_ > now_) now_ = foregroundBackUs_;
        foregroundBackUs_ = kNever;
        foreground_ = true;
      }
      uint64_t audio = AudioEventUs();
      uint64_t line = timed_.empty() ? kNever : timed_.front().atUs;
      uint64_t next = std::min(audio, line);
      if (next > t) break;
      now_ = std::max(now_, next);
      if (audio <= line) {
        CompleteHead(false);
      } else {
        ScriptLine l = timed_.front();
        timed_.erase(timed_.begin());
        Inject(l.action, nullptr);
      }
    }
    now_ = std::max(now_, t);
  }

  // Nothing to translate: input from the script is put on the message queue directly.
  void PollEvents() override {}

  void Wait(int timeoutMs) override {
    uint64_t deadline = timeoutMs < 0 ? kNever : now_ + static_cast<uint64_t>(timeoutMs) * 1000;
    for (;;) {
      if (!QueueEmpty()) return;
      bool audioIdle = audioQueue_.empty();
      if (audioIdle && (waitingForKey_ || timeoutMs < 0) && DeliverUntimed()) {
        waitingForKey_ = false;
        if (!QueueEmpty()) return;
        continue;
      }
      uint64_t next = std::min({AudioEventUs(), timed_.empty() ? kNever : timed_.front().atUs,
                                deadline});
      if (next == kNever) {
        // Nothing will ever arrive: the script is used up while the program waits for input.
        EndOfScript();
        return;
      }
      AdvanceTo(next);
      if (now_ >= deadline) return;
    }
  }

  uint32_t TickCount() override { return static_cast<uint32_t>(now_ / 1000); }
  void Sleep(uint32_t ms) override { AdvanceTo(now_ + static_cast<uint64_t>(ms) * 1000); }

  LocalTime Now() override {
    uint64_t totalMs = baseMs_ + now_ / 1000;
    int64_t days = static_cast<int64_t>(totalMs / 86400000);
    uint64_t msOfDay = totalMs % 86400000;
    LocalTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.hour = static_cast<int>(msOfDay / 3600000);
    t.minute = static_cast<int>(msOfDay / 60000 % 60);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    t.millisecond = static_cast<int>(msOfDay % 1000);
    return t;
  }

  void SetClock(int y, int mo, int d, int h, int mi, int s) {
    uint64_t days = static_cast<uint64_t>(DaysFromCivil(y, mo, d));
    baseMs_ = days * 86400000 + static_cast<uint64_t>(h * 3600 + mi * 60 + s) * 1000 - now_ / 1000;
  }

  void InputIdle() override {
    AdvanceTo(now_ + kPollUs);
    if (!audioQueue_.empty()) {
      idlePolls_ = 0;
      return;
    }
    if (!QueueEmpty()) return;
    ++idlePolls_;
    if (idlePolls_ >= kPollsBeforeDelivery && !untimed_.empty()) {
      DeliverUntimed();
      idlePolls_ = 0;
    } else if (idlePolls_ >= kPollsBeforeClose && Exhausted()) {
      idlePolls_ = 0;
      EndOfScript();
    }
  }

  void WaitingForKey() override {
    waitingForKey_ = true;
    idlePolls_ = 0;
    if (!created_) return;
    Log(std::to_string(now_ / 1000) + " screen");
    for (const std::string& row : Text()) Log("|" + row + "|");
  }

  bool IsForeground() override { return created_ && foreground_; }

  // ---- Window.
  void GetWorkArea(int& w, int& h) override {
    w = workW_;
    h = workH_;
  }

  bool CreateWindow(const WindowSpec& spec) override {
    spec_ = spec;
    int h = spec.font.height > 0 ? spec.font.height : 16;
    int w = spec.font.width > 0 ? spec.font.width : std::max(1, h / 2);
    metrics_ = CellMetrics{w, h, std::max(1, h * 4 / 5), 0};
    created_ = true;
    for (auto& c : cells_) c = headless::Cell{' ', 0xC0C0C0, 0};
    Message m;
    m.message = WM_CREATE;
    DispatchMessage(m);
    if (focused_) {
      Message f;
      f.message = WM_SETFOCUS;
      DispatchMessage(f);
    }
    invalid_ = true;
    return true;
  }

  void DestroyWindow() override {
    if (!created_) return;
    created_ = false;
    caretVisible_ = false;
    Message m;
    m.message = WM_DESTROY;
    DispatchMessage(m);
  }

  bool WindowExists() override { return created_; }
  CellMetrics Metrics() override { return metrics_; }
  void Invalidate() override { invalid_ = created_; }
  bool TakeInvalid() override {
    bool was = invalid_;
    invalid_ = false;
    if (was) ++paints_;
    return was;
  }

  void DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg, uint32_t bg) override {
    if (row < 0 || row >= 25) return;
    for (int i = 0; i < n; ++i) {
      int c = col + i;
      if (c < 0 || c >= 80) continue;
      cells_[row * 80 + c] = headless::Cell{chars[i], fg, bg};
    }
  }

  void ScrollUp(int left, int top, int right, int bottom, uint32_t fill) override {
    ++scrolls_;
    left = std::max(0, left), right = std::min(79, right);
    top = std::max(0, top), bottom = std::min(24, bottom);
    for (int r = top; r < bottom; ++r)
      for (int c = left; c <= right; ++c) cells_[r * 80 + c] = cells_[(r + 1) * 80 + c];
    for (int c = left; c <= right; ++c) cells_[bottom * 80 + c] = headless::Cell{' ', fill, fill};
  }

  void DrawPixels(int, int, int, int, const std::vector<uint32_t>&) override { ++pixelDraws_; }

  void DrawText(int x, int y, const std::string& text, const FontSpec& font, uint32_t fg,
                uint32_t bg) override {
    texts_.push_back(headless::TextDrawing{x, y, text, font, fg, bg});
  }

  void ShowCaret(int col, int row) override {
    caretVisible_ = true;
    ++caretShows_;
    caretCol_ = col;
    caretRow_ = row;
  }
  void HideCaret() override { caretVisible_ = false; }

  void MessageBeep(unsigned) override {
    ++beeps_;
    Log(std::to_string(now_ / 1000) + " sound beep 0");
  }

  void MessageBox(const std::string& text, const std::string& caption) override {
    boxes_.push_back(caption + ": " + text);
    Log(std::to_string(now_ / 1000) + " message " + Cp1252ToUtf8(text));
  }

  bool ClipboardOpen() override { return clipboardAvailable_; }
  bool ClipboardSetText(const std::string& t) override {
    if (!clipboardAvailable_) return false;
    clipboard_ = t;
    clipboardHasText_ = true;
    return true;
  }
  bool ClipboardGetText(std::string& t, bool& hasText) override {
    if (!clipboardAvailable_) return false;
    hasText = clipboardHasText_;
    if (hasText) t = clipboard_;
    return true;
  }

  void ProgramEnding(int code) override {
    FinishSounds();
    Log(std::to_string(now_ / 1000) + " exit " + std::to_string(code));
    if (transcript_) std::fflush(transcript_);
  }

  // ---- Audio.
  int WaveDeviceCount() override { return static_cast<int>(devices_.size()); }
  std::string WaveDeviceName(int device) override {
    if (devices_.empty()) return std::string();
    if (device == -1) return devices_[0];
    if (device < 0 || device >= static_cast<int>(devices_.size())) return std::string();
    return devices_[device];
  }

  int WaveOpen(int device, const WaveFormat& f) override {
    if (devices_.empty()) return MMSYSERR_NODRIVER;
    if (device < -1 || device >= static_cast<int>(devices_.size())) return MMSYSERR_BADDEVICEID;
    if (open_) return MMSYSERR_ALLOCATED;
    if (f.rate == 0 || f.channels == 0 || f.channels > 2 || (f.bits != 8 && f.bits != 16))
      return WAVERR_BADFORMAT;
    format_ = f;
    open_ = true;
    ++opens_;
    return MMSYSERR_NOERROR;
  }
  bool WaveIsOpen() override { return open_; }

  int WavePrepare(WaveHeader* h) override {
    if (!open_) return MMSYSERR_INVALHANDLE;
    if (!h || !h->data) return MMSYSERR_INVALPARAM;
    h->flags |= 2;  // prepared
    return MMSYSERR_NOERROR;
  }
  int WaveUnprepare(WaveHeader* h) override {
    if (!open_) return MMSYSERR_INVALHANDLE;
    if (h->flags & 16) return WAVERR_STILLPLAYING;
    h->flags &= ~2u;
    return MMSYSERR_NOERROR;
  }

  int WaveWrite(WaveHeader* h) override {
    if (!open_) return MMSYSERR_INVALHANDLE;
    if (!(h->flags & 2)) return WAVERR_UNPREPARED;
    h->flags |= 16;  // queued
    MarkFirstSound();  // the virtual device takes it at once
    headless::PlayedBlock rec;
    rec.format = format_;
    if (record_) rec.data.assign(h->data, h->data + h->length);
    rec.length = h->length;
    played_.push_back(std::move(rec));
    if (audioQueue_.empty()) headStartUs_ = now_;
    audioQueue_.push_back(QueuedBlock{h, played_.size() - 1});
    if (currentSound_ < 0) BeginSound("data", 0);
    blockSound_[played_.size() - 1] = currentSound_;
    ++soundOutstanding_[currentSound_];
    return MMSYSERR_NOERROR;
  }

  // The head block has finished (or was cut by a reset).
  void CompleteHead(bool reset) {
    QueuedBlock b = audioQueue_.front();
    audioQueue_.pop_front();
    headless::PlayedBlock& rec = played_[b.record];
    rec.startUs = headStartUs_;
    uint64_t full = DurationUs(*b.header);
    if (reset) {
      uint64_t elapsed = now_ > headStartUs_ ? now_ - headStartUs_ : 0;
      uint64_t frame = static_cast<uint64_t>(format_.channels) * std::max(1, format_.bits / 8);
      uint64_t bytes = full ? elapsed * b.header->length / full : 0;
      bytes = std::min<uint64_t>(bytes - bytes % frame, b.header->length);
      rec.playedBytes = static_cast<uint32_t>(bytes);
      rec.endUs = std::max(now_, headStartUs_);
      rec.reset = true;
      headStartUs_ = now_;
    } else {
      rec.playedBytes = b.header->length;
      rec.endUs = headStartUs_ + full;
      headStartUs_ = rec.endUs;
    }
    b.header->flags &= ~16u;
    b.header->flags |= 1;  // done
    Message m;
    m.message = MM_WOM_DONE;
    m.wParam = 0;
    m.lParam = reinterpret_cast<intptr_t>(b.header);
    QueuePush(m);
    int s = blockSound_[b.record];
    SoundRecordBlock(s, rec);
    if (!record_ && audioQueue_.empty() && currentSound_ < 0) ForgetFinishedSounds();
  }

  // A scripted run keeps no records for inspection: once nothing sounds, the bookkeeping of the
  // sounds already written to the transcript is dropped, so a long run does not grow.
  void ForgetFinishedSounds() {
    for (size_t i = 0; i < soundOutstanding_.size(); ++i)
      if (soundOutstanding_[i] != 0) return;
    played_.clear();
    blockSound_.clear();
    sounds_.clear();
    soundOutstanding_.clear();
    soundWritten_.clear();
    playedUs_.clear();
  }

  int WaveReset() override {
    if (!open_) return MMSYSERR_INVALHANDLE;
    if (!audioQueue_.empty()) lastResetUs_ = now_;
    bool first = true;
    while (!audioQueue_.empty()) {
      if (!first) headStartUs_ = now_;
      CompleteHead(true);
      first = false;
    }
    return MMSYSERR_NOERROR;
  }

  int WaveClose() override {
    if (!open_) return MMSYSERR_INVALHANDLE;
    if (!audioQueue_.empty()) return WAVERR_STILLPLAYING;
    open_ = false;
    return MMSYSERR_NOERROR;
  }

  void SoundLabel(const std::string& what, uint32_t durationMs) override {
    if (what.compare(0, 5, "tone ") == 0) {
      loopLabel_ = what;
      return;
    }
    BeginSound(what, durationMs);
  }

  void BeginSound(const std::string& what, uint32_t durationMs) {
    headless::SoundRecord r;
    r.what = what;
    r.durationMs = durationMs;
    r.startUs = kNever;
    sounds_.push_back(r);
    soundOutstanding_.push_back(0);
    soundWritten_.push_back(false);
    currentSound_ = static_cast<int>(sounds_.size()) - 1;
  }

  void SoundRecordBlock(int s, const headless::PlayedBlock& rec) {
    if (s < 0) return;
    headless::SoundRecord& r = sounds_[s];
    if (r.startUs == kNever) r.startUs = rec.startUs;
    uint64_t bps = static_cast<uint64_t>(rec.format.rate) * rec.format.channels *
                   std::max(1, rec.format.bits / 8);
    if (bps) playedUs_[s] += static_cast<uint64_t>(rec.playedBytes) * 1000000 / bps;
    r.playedMs = static_cast<uint32_t>(playedUs_[s] / 1000);
    if (rec.reset && rec.playedBytes < rec.length) r.cut = true;
    if (--soundOutstanding_[s] == 0) {
      if (r.durationMs == 0 && !r.cut) r.durationMs = r.playedMs;
      WriteSound(s);
      if (currentSound_ == s) currentSound_ = -1;
    }
  }

  void WriteSound(int s) {
    if (soundWritten_[s]) return;
    soundWritten_[s] = true;
    const headless::SoundRecord& r = sounds_[s];
    uint64_t start = r.startUs == kNever ? now_ : r.startUs;
    // The transcript names only files, click, beep, tone, synth and image; other labels (the
    // joined number words) stay in the records for tests and are written as the image they are.
    std::string what = r.what;
    if (what.compare(0, 6, "words ") == 0) what = "image";
    std::string line = std::to_string(start / 1000) + " sound " + what + " " +
                       std::to_string(r.durationMs);
    if (r.cut) line += " cut " + std::to_string(r.playedMs);
    Log(line);
  }

  void FinishSounds() {
    for (size_t s = 0; s < sounds_.size(); ++s)
      if (!soundWritten_[s] && sounds_[s].startUs != kNever) WriteSound(static_cast<int>(s));
  }

  bool PlayLoop(const uint8_t* image, size_t size) override {
    StopLoop();
    headless::LoopRecord r;
    r.startUs = now_;
    r.image.assign(image, image + size);
    loops_.push_back(std::move(r));
    loopPlaying_ = true;
    loopWhat_ = loopLabel_.empty() ? "tone" : loopLabel_;
    loopLabel_.clear();
    return true;
  }

  void StopLoop() override {
    if (!loopPlaying_) return;
    loopPlaying_ = false;
    auto& r = loops_.back();
    r.stopUs = now_;
    r.stopped = true;
    Log(std::to_string(r.startUs / 1000) + " sound " + loopWhat_ + " " +
        std::to_string((r.stopUs - r.startUs) / 1000));
  }

  void Log(const std::string& line) {
    if (record_) lines_.push_back(line);
    if (transcript_) {
      std::fputs(line.c_str(), transcript_);
      std::fputc('\n', transcript_);
    }
  }

  std::vector<std::string> Text() const {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
      std::string s;
      for (int c = 0; c < 80; ++c) {
        uint8_t ch = cells_[r * 80 + c].ch;
        s += static_cast<char>(ch < 32 ? ' ' : ch);
      }
      rows.push_back(Cp1252ToUtf8(s));
    }
    return rows;
  }

  // State reachable from the test interface.
  Options options_;
  // Tests (no script file) keep every block and transcript line for inspection; scripted runs
  // write the transcript and keep nothing.
  bool record_ = true;
  uint64_t now_ = 0;
  uint64_t baseMs_ = static_cast<uint64_t>(DaysFromCivil(2026, 1, 5)) * 86400000 + 9 * 3600000;
  std::deque<ScriptLine> untimed_;
  std::vector<ScriptLine> timed_;
  bool waitingForKey_ = false;
  int idlePolls_ = 0;
  bool closePosted_ = false;
  FILE* transcript_ = nullptr;
  std::vector<std::string> lines_;

  bool created_ = false;
  bool focused_ = true;
  bool foreground_ = true;
  uint64_t foregroundBackUs_ = kNever;
  WindowSpec spec_;
  CellMetrics metrics_;
  headless::Cell cells_[80 * 25];
  bool invalid_ = false;
  int paints_ = 0, scrolls_ = 0, pixelDraws_ = 0, beeps_ = 0;
  bool caretVisible_ = false;
  int caretCol_ = 0, caretRow_ = 0;
  int caretShows_ = 0;
  std::vector<std::string> boxes_;
  std::vector<headless::TextDrawing> texts_;
  bool clipboardAvailable_ = true;
  bool clipboardHasText_ = false;
  std::string clipboard_;
  uint8_t buttons_ = 0;
  int workW_ = 1024, workH_ = 734;

  std::vector<std::string> devices_;
  bool open_ = false;
  int opens_ = 0;
  WaveFormat format_;
  std::deque<QueuedBlock> audioQueue_;
  uint64_t headStartUs_ = 0;
  uint64_t lastResetUs_ = 0;
  std::vector<headless::PlayedBlock> played_;
  std::map<size_t, int> blockSound_;
  std::vector<headless::SoundRecord> sounds_;
  std::vector<int> soundOutstanding_;
  std::vector<bool> soundWritten_;
  std::map<int, uint64_t> playedUs_;
  int currentSound_ = -1;
  std::vector<headless::LoopRecord> loops_;
  bool loopPlaying_ = false;
  std::string loopLabel_, loopWhat_;
};

// Needs a running headless front end, since the pointer is not tested. Active() tells whether
// there is one.
Headless& H() { return *g_active; }

}  // namespace

std::unique_ptr<Frontend> MakeHeadlessFrontend(const Options& options, std::string& error) {
  auto h = std::make_unique<Headless>(options);
  if (!h->OpenTranscript(error)) return nullptr;
  if (!options.script.empty() && !headless::LoadScript(options.script, error)) return nullptr;
  return h;
}

namespace headless {

bool Active() { return g_active != nullptr; }

bool AddScriptLine(const std::string& line, std::string* error) { return H().Parse(line, error); }

bool LoadScript(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the script " + path;
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::string why;
    if (!H().Parse(line, &why)) {
      error = path + ":" + std::to_string(n) + ": " + why;
      return false;
    }
  }
  return true;
}

bool ScriptExhausted() { return H().Exhausted(); }
bool InjectNow(const std::string& action, std::string* error) { return H().Inject(action, error); }
void Advance(uint32_t ms) { H().AdvanceTo(H().now_ + static_cast<uint64_t>(ms) * 1000); }
uint64_t NowMicros() { return H().now_; }
void SetClock(int year, int month, int day, int hour, int minute, int second) {
  H().SetClock(year, month, day, hour, minute, second);
}

void SetFocus(bool focused) {
  if (H().focused_ == focused) return;
  H().focused_ = focused;
  Message m;
  m.message = focused ? WM_SETFOCUS : WM_KILLFOCUS;
  m.hasKeyState = true;
  m.keyState = H().buttons_;
  QueuePush(m);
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
  H().foregroundBackUs_ = H().now_ + static_cast<uint64_t>(ms) * 1000;
}
void Note(const std::string& text) { H().Log(std::to_string(H().now_ / 1000) + " " + text); }
void SetClipboardAvailable(bool available) { H().clipboardAvailable_ = available; }
void SetClipboardRaw(const std::string& cp1252, bool hasText) {
  H().clipboard_ = cp1252;
  H().clipboardHasText_ = hasText;
}
std::string ClipboardRaw() { return H().clipboard_; }
bool ClipboardHasText() { return H().clipboardHasText_; }

bool WindowCreated() { return H().created_; }
const WindowSpec& CreatedSpec() { return H().spec_; }
Cell DrawnCell(int col, int row) {
  if (col < 0 || col >= 80 || row < 0 || row >= 25) return Cell{};
  return H().cells_[row * 80 + col];
}
std::vector<std::string> DrawnText() { return H().Text(); }
const std::vector<TextDrawing>& TextDrawings() { return H().texts_; }
bool CaretVisible() { return H().caretVisible_; }
int CaretCol() { return H().caretCol_; }
int CaretRow() { return H().caretRow_; }
int CaretShows() { return H().caretShows_; }
int BeepCount() { return H().beeps_; }
std::vector<std::string> MessageBoxes() { return H().boxes_; }
int PaintCount() { return H().paints_; }
int ScrollCount() { return H().scrolls_; }
void SetWorkArea(int width, int height) {
  H().workW_ = width;
  H().workH_ = height;
}

void SetWaveDevices(const std::vector<std::string>& names) { H().devices_ = names; }
const std::vector<PlayedBlock>& PlayedBlocks() { return H().played_; }
const std::vector<SoundRecord>& Sounds() { return H().sounds_; }
uint64_t LastResetUs() { return H().lastResetUs_; }
const std::vector<LoopRecord>& LoopSounds() { return H().loops_; }
int WaveOpenCount() { return H().opens_; }
void ClearRecords() {
  Headless& h = H();
  h.played_.clear();
  h.blockSound_.clear();
  h.sounds_.clear();
  h.soundOutstanding_.clear();
  h.soundWritten_.clear();
  h.playedUs_.clear();
  h.currentSound_ = -1;
  h.loops_.clear();
  h.loopPlaying_ = false;
  h.lines_.clear();
  // Blocks still queued keep playing; their records are gone, so they are no longer tracked.
  for (auto& b : h.audioQueue_) b.record = 0;
}

const std::vector<std::string>& TranscriptLines() { return H().lines_; }

}  // namespace headless
}  // namespace plat
