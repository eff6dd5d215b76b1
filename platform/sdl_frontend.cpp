// The real front end: the console window as an SDL2 window drawn with SDL2_ttf, the keyboard,
// mouse and clipboard through SDL's events, and the waveform device on SDL2 audio.
//
// Drawing goes to an off-screen target of exactly 80 x 25 cells, which is copied to the window
// when a frame is presented (at the end of a drawing sequence, at most every few milliseconds,
// and whenever the program is about to wait). The caret is drawn over the presented frame only.
//
// The waveform device runs SDL's audio callback on its own thread. The callback takes the queued
// blocks in order and posts MM_WOM_DONE for each one it has used up; a reset hands every queued
// block back at once and the callback produces silence from its next period. The block queue
// and the measurements are shared with that thread under one mutex.
#include "platform/sdl_frontend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <type_traits>
#include <vector>

#include "platform/frontend.h"

namespace plat {

namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;

// Header flags kept by the device (the values Windows uses).
constexpr uint32_t kDone = 0x01, kPrepared = 0x02, kInQueue = 0x10;

// A frame is presented at most this often while drawing goes on (waits present at once).
constexpr uint64_t kPresentIntervalUs = 15000;
// The longest a new window stays hidden while the program works without waiting.
constexpr uint64_t kShowDelayUs = 100000;

// Windows mouse-key flags carried in wParam of mouse messages.
constexpr uintptr_t MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08,
                    MK_MBUTTON = 0x10;

uint64_t MonotonicUs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// The first code point of a UTF-8 string (0 when empty or malformed).
uint32_t FirstCodePoint(const std::string& s) {
  if (s.empty()) return 0;
  unsigned char b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return b;
  int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || s.size() < static_cast<size_t>(len)) return 0;
  uint32_t cp = b & (0xFF >> (len + 1));
  for (int i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

// The Unicode character a Windows-1252 byte stands for (0 for bytes the code page leaves out).
uint32_t Cp1252CodePoint(uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return 0;
  std::string one(1, static_cast<char>(byte));
  uint32_t cp = FirstCodePoint(Cp1252ToUtf8(one));
  // Undefined bytes come back as the C1 control of the same number.
  return (cp >= 0x80 && cp < 0xA0) ? 0 : cp;
}

uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
bool SameId(const uint8_t* p, const char* id) {
  for (int i = 0; i < 4; ++i)
    if (std::tolower(p[i]) != id[i]) return false;
  return true;
}

// Reads the format and the samples of a WAVE image, never past its end.
bool ParseWave(const uint8_t* image, size_t size, WaveFormat& fmt, const uint8_t*& data,
               size_t& length) {
  if (!image || size < 20 || !SameId(image, "riff") || !SameId(image + 12, "fmt ")) return false;
  uint32_t fmtLen = Le32(image + 16);
  if (fmtLen < 16 || fmtLen > size - 20) return false;
  const uint8_t* f = image + 20;
  fmt.channels = Le16(f + 2);
  fmt.rate = Le32(f + 4);
  fmt.bits = Le16(f + 14);
  size_t pos = 20 + static_cast<size_t>(fmtLen);
  while (pos + 8 <= size) {
    uint32_t len = Le32(image + pos + 4);
    if (SameId(image + pos, "data")) {
      data = image + pos + 8;
      length = std::min<size_t>(len, size - pos - 8);
      return true;
    }
    if (len > size - pos - 8) return false;
    pos += 8 + static_cast<size_t>(len);
  }
  return false;
}

bool FormatPlayable(const WaveFormat& f) {
  return f.rate > 0 && f.rate <= 384000 && (f.bits == 8 || f.bits == 16) &&
         (f.channels == 1 || f.channels == 2);
}

// Frames per device period: the largest power of two that lasts at most about 12 ms, so that a
// reset is heard within one short period.
uint16_t PeriodFrames(uint32_t rate) {
  uint32_t limit = std::max<uint32_t>(64, rate * 12 / 1000);
  uint16_t frames = 64;
  while (static_cast<uint32_t>(frames) * 2 <= limit && frames < 4096) frames *= 2;
  return frames;
}

// ---- Font files.

const char* const kRegularFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/TTF/DejaVuSansMono.ttf",
    "/usr/share/fonts/dejavu-sans-mono-fonts/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMono.ttf",
};
const char* const kBoldFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/dejavu-sans-mono-fonts/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMonoBold.ttf",
};

// Any TrueType font on the system, monospaced ones first (by name).
std::vector<std::string> OtherFonts() {
  std::vector<std::string> mono, rest;
  std::error_code ec;
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    std::filesystem::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::string p = it->path().string();
      std::string ext = it->path().extension().string();
      if (ext != ".ttf" && ext != ".TTF" && ext != ".otf") continue;
      (p.find("Mono") != std::string::npos ? mono : rest).push_back(p);
    }
  }
  std::sort(mono.begin(), mono.end());
  std::sort(rest.begin(), rest.end());
  mono.insert(mono.end(), rest.begin(), rest.end());
  return mono;
}

// A font at one size with its glyphs, each fitted to a cell of cw x ch pixels.
struct GlyphSet {
  TTF_Font* font = nullptr;
  std::string path;
  FontSpec spec;  // as asked for
  int cw = 0, ch = 0;
  int top = 0;  // the glyphs' line box is centred in the cell
  SDL_Texture* glyphs[256] = {};
  bool tried[256] = {};
};

void DropTextures(GlyphSet& g) {
  for (SDL_Texture*& t : g.glyphs) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
  }
  std::fill(std::begin(g.tried), std::end(g.tried), false);
}

void CloseGlyphSet(GlyphSet& g) {
  DropTextures(g);
  if (g.font) TTF_CloseFont(g.font);
  g.font = nullptr;
  g.path.clear();
}

// Opens the font for cells ch pixels high: a font file named directly, else the monospaced
// families in turn (the bold variant from weight 700 on), and as a last resort any font that
// opens; at the largest size whose line fits the cell. The cell is spec.width wide, or the
// font's own advance at that size.
bool OpenGlyphSet(GlyphSet& g, const FontSpec& spec, int ch) {
  CloseGlyphSet(g);
  bool bold = spec.weight >= 700;
  std::vector<std::string> paths;
  if (!spec.face.empty() && spec.face.find('/') != std::string::npos) paths.push_back(spec.face);
  for (const char* p : bold ? kBoldFonts : kRegularFonts) paths.push_back(p);
  for (const char* p : bold ? kRegularFonts : kBoldFonts) paths.push_back(p);
  auto tryOpen = [&](const std::string& p) {
    g.font = TTF_OpenFont(p.c_str(), ch);
    if (g.font) g.path = p;
    return g.font != nullptr;
  };
  bool opened = false;
  for (const std::string& p : paths)
    if ((opened = tryOpen(p))) break;
  if (!opened)
    for (const std::string& p : OtherFonts())
      if ((opened = tryOpen(p))) break;
  if (!opened) return false;
  int pt = ch;
  while (pt > 4 && TTF_FontHeight(g.font) > ch) TTF_SetFontSize(g.font, --pt);
  int advance = 0;
  if (TTF_GlyphMetrics32(g.font, 'M', nullptr, nullptr, nullptr, nullptr, &advance) != 0 ||
      advance <= 0)
    advance = std::max(1, ch / 2);
  g.spec = spec;
  g.ch = ch;
  g.cw = std::clamp(spec.width != 0 ? std::abs(spec.width) : advance, 2, 2000);
  g.top = std::max(0, (ch - TTF_FontHeight(g.font)) / 2);
  return true;
}

// The glyph of a Windows-1252 byte, white on transparent, fitted to the cell (cached): the
// coverage is resampled by area from the glyph's advance to the cell width.
SDL_Texture* Glyph(GlyphSet& g, SDL_Renderer* renderer, uint8_t byte) {
  if (g.tried[byte]) return g.glyphs[byte];
  g.tried[byte] = true;
  uint32_t cp = Cp1252CodePoint(byte);
  if (!g.font || cp == 0 || cp == ' ' || cp == 0xA0) return nullptr;
  SDL_Surface* src = TTF_RenderGlyph32_Blended(g.font, cp, SDL_Color{255, 255, 255, 255});
  if (!src) return nullptr;
  SDL_Surface* s32 = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(src);
  if (!s32) return nullptr;
  SDL_Surface* cell = SDL_CreateRGBSurfaceWithFormat(0, g.cw, g.ch, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!cell) {
    SDL_FreeSurface(s32);
    return nullptr;
  }
  SDL_FillRect(cell, nullptr, 0x00FFFFFF);
  SDL_LockSurface(s32);
  SDL_LockSurface(cell);
  const int sw = s32->w, sh = std::min(s32->h, g.ch - g.top);
  const double scale = static_cast<double>(sw) / g.cw;
  for (int y = 0; y < sh; ++y) {
    const auto* srow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s32->pixels) +
                                                         y * s32->pitch);
    auto* drow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(cell->pixels) +
                                             (y + g.top) * cell->pitch);
    for (int x = 0; x < g.cw; ++x) {
      double x0 = x * scale, x1 = (x + 1) * scale, sum = 0;
      for (int sx = static_cast<int>(x0); sx < sw && sx < x1; ++sx) {
        double cover = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
        if (cover > 0) sum += cover * (srow[sx] >> 24);
      }
      int a = static_cast<int>(std::lround(sum / scale));
      drow[x] = (static_cast<uint32_t>(std::clamp(a, 0, 255)) << 24) | 0xFFFFFF;
    }
  }
  SDL_UnlockSurface(cell);
  SDL_UnlockSurface(s32);
  SDL_FreeSurface(s32);
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, cell);
  SDL_FreeSurface(cell);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  g.glyphs[byte] = t;
  return t;
}

class SdlFrontend;

// The module's state: the running front end and the drivers asked for its next start. Nothing
// in it needs destroying, so it is still there while the process ends.
struct SdlModule {
  SdlFrontend* active = nullptr;
  char video[32] = {}, audio[32] = {};
  // Set when the process ends through exit() (the display connection broke, say) with the front
  // end still alive: the system reclaims the window then, and tearing it down could hang.
  std::atomic<bool> exiting{false};
  bool exitHookInstalled = false;
};
static_assert(std::is_trivially_destructible_v<SdlModule>);
SdlModule& Module() {
  static SdlModule m;
  return m;
}

// ---- The waveform device: state shared with the audio thread.
struct WaveDevice {
  SDL_AudioDeviceID id = 0;
  WaveFormat format;
  uint8_t silence = 0x80;
  uint32_t periodFrames = 0, periodUs = 0;
  std::mutex mutex;
  std::deque<WaveHeader*> queue;  // written and not yet used up, in order
  uint32_t headPos = 0;           // bytes of the first block already used
  uint64_t lastResetUs = 0, soundEndUs = 0, callbacks = 0;
};

// The looping sound (tones) and the message beep. They play on a device of their own, opened
// only while they sound; where the system has one output device only and the waveform device
// holds it, they are mixed into the waveform device's periods instead.
struct EffectsDevice {
  SDL_AudioDeviceID id = 0;  // the own device; 0 while mixed or silent
  std::mutex mutex;
  WaveFormat format;         // of the samples
  std::vector<uint8_t> samples;
  size_t pos = 0;            // bytes, on the own device
  double mixPos = 0;         // frames, when mixed
  bool playing = false;
  bool loop = false;
};

class SdlFrontend : public Frontend {
 public:
  SdlFrontend() { Module().active = this; }

  ~SdlFrontend() override {
    // The audio threads stop first: nothing may post or touch the headers after this.
    if (wave_.id) SDL_CloseAudioDevice(wave_.id);
    wave_.id = 0;
    if (fx_.id) SDL_CloseAudioDevice(fx_.id);
    fx_.id = 0;
    if (Module().exiting) {
      Module().active = nullptr;
      return;
    }
    DestroyResources();
    CloseGlyphSet(cells_);
    CloseGlyphSet(large_);
    if (ttfReady_) TTF_Quit();
    if (audioReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (videoReady_) SDL_Quit();
    if (Module().active == this) Module().active = nullptr;
  }

  bool Start(std::string& error) {
    SdlModule& mod = Module();
    if (mod.video[0]) SDL_SetHint(SDL_HINT_VIDEODRIVER, mod.video);
    if (mod.audio[0]) SDL_SetHint(SDL_HINT_AUDIODRIVER, mod.audio);
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // An 80 x 25 text screen needs no graphics acceleration, and bringing up OpenGL (a software
    // one on many machines) costs the user several hundred milliseconds before the first word is
    // heard. The environment can still ask for another renderer.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("no display is available for the console window (") + SDL_GetError() +
              "). Run it on a desktop, or use the headless front end: hexafala "
              "--frontend=headless --script=KEYS --transcript=OUT";
      return false;
    }
    videoReady_ = true;
    // Without a display SDL falls back to drivers that draw nowhere: a window nobody can see is
    // no use, unless one of them was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!mod.video[0] && !(asked && *asked) && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      error = "no display is available for the console window (SDL found none to open). Run it "
              "on a desktop, or use the headless front end: hexafala --frontend=headless "
              "--script=KEYS --transcript=OUT";
      return false;
    }
    if (!Module().exitHookInstalled) {
      Module().exitHookInstalled = true;
      std::atexit([] { Module().exiting = true; });
    }
    if (SDL_GetNumVideoDisplays() < 1) {
      error = "the display has no screen for the console window; use --frontend=headless";
      return false;
    }
    if (TTF_Init() != 0) {
      error = std::string("the font library could not start: ") + TTF_GetError();
      return false;
    }
    ttfReady_ = true;
    wakeEvent_ = SDL_RegisterEvents(1);
    // Without a sound card the program goes on silent: opening the device then fails.
    audioReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    startUs_ = MonotonicUs();
    SDL_StartTextInput();
    return true;
  }

  // ---- Events and time.

  void PollEvents() override {
    if (!videoReady_) return;
    if (showPending_ && MonotonicUs() - createdUs_ >= kShowDelayUs) ShowPendingWindow();
    std::vector<SDL_Event> batch;
    SDL_Event e;
    while (SDL_PollEvent(&e)) batch.push_back(e);
    Translate(batch);
    if (dirty_ && MonotonicUs() - lastPresentUs_ >= kPresentIntervalUs) Present();
  }

  void Wait(int timeoutMs) override {
    uint64_t start = SDL_GetTicks64();
    ShowPendingWindow();
    for (;;) {
      if (dirty_) Present();
      if (!QueueEmpty()) return;
      int left = -1;
      if (timeoutMs >= 0) {
        uint64_t elapsed = SDL_GetTicks64() - start;
        if (elapsed >= static_cast<uint64_t>(timeoutMs)) return;
        left = timeoutMs - static_cast<int>(elapsed);
      }
      SDL_Event e;
      int got = left < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, left);
      if (!got) {
        if (left < 0) SDL_Delay(1);  // an error: do not spin
        continue;
      }
      std::vector<SDL_Event> batch{e};
      while (SDL_PollEvent(&e)) batch.push_back(e);
      Translate(batch);
    }
  }

  void Wake() override {
    // One wake-up event at a time is enough; safe from the audio thread.
    if (!videoReady_ || wakePending_.exchange(true)) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = wakeEvent_;
    if (SDL_PushEvent(&e) <= 0) wakePending_ = false;
  }

  uint32_t TickCount() override {
    return static_cast<uint32_t>((MonotonicUs() - startUs_) / 1000);
  }

  void Sleep(uint32_t ms) override {
    ShowPendingWindow();
    if (dirty_) Present();
    SDL_Delay(ms);
  }

  LocalTime Now() override {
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

  bool IsForeground() override { return window_ && focused_; }

  // ---- The window.

  void GetWorkArea(int& width, int& height) override {
    SDL_Rect r;
    if (videoReady_ && SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0) {
      width = r.w;
      height = r.h;
    } else {
      width = 1024;
      height = 734;
    }
  }

  bool CreateWindow(const WindowSpec& spec) override {
    if (window_) return true;
    if (!OpenFont(spec.font)) return false;
    int w = kCols * metrics_.cellWidth, h = kRows * metrics_.cellHeight;
    SDL_Rect usable{0, 0, w, h};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, w, h};
    int x = spec.maximised ? usable.x : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    int y = spec.maximised ? usable.y : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    std::string title = Cp1252ToUtf8(spec.title);
    window_ = SDL_CreateWindow(title.c_str(), x, y, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
      std::fprintf(stderr, "hexafala: the window could not be created: %s\n", SDL_GetError());
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 16 * metrics_.cellWidth, 4 * metrics_.cellHeight);
    SDL_SetWindowMaximumSize(window_, std::min(w, std::max(usable.w, 16 * metrics_.cellWidth)),
                             std::min(h, std::max(usable.h, 4 * metrics_.cellHeight)));
    if (!CreateResources()) {
      std::fprintf(stderr, "hexafala: the window cannot be drawn: %s\n", SDL_GetError());
      DestroyResources();
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      return false;
    }
    Message m;
    m.message = WM_CREATE;
    DispatchMessage(m);
    // The window appears, with its first frame, when the program first waits (for a key, a sound
    // or a delay), or once it has been busy for kShowDelayUs. Mapping and filling a large window
    // costs tens of milliseconds, and the user should not wait that long for the first word: the
    // opening prompt starts first.
    showPending_ = true;
    createdUs_ = MonotonicUs();
    maximisePending_ = spec.maximised;
    invalid_ = true;
    dirty_ = true;
    return true;
  }

  void ShowPendingWindow() {
    if (!showPending_) return;
    showPending_ = false;
    SDL_ShowWindow(window_);
    if (maximisePending_) SDL_MaximizeWindow(window_);
    SDL_RaiseWindow(window_);
    Present();
  }

  void DestroyWindow() override {
    if (!window_) return;
    caretVisible_ = false;
    Message m;
    m.message = WM_DESTROY;
    DispatchMessage(m);
    DestroyResources();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    focused_ = false;
    showPending_ = false;
  }

  bool WindowExists() override { return window_ != nullptr; }
  CellMetrics Metrics() override { return metrics_; }
  void Invalidate() override { invalid_ = window_ != nullptr; }
  bool TakeInvalid() override {
    bool was = invalid_;
    invalid_ = false;
    return was;
  }

  void BeginDraw() override {
    ++drawDepth_;
    paintPosted_ = false;
  }

  void EndDraw() override {
    if (drawDepth_ > 0) --drawDepth_;
    if (drawDepth_ == 0 && dirty_ && MonotonicUs() - lastPresentUs_ >= kPresentIntervalUs)
      Present();
  }

  void DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg, uint32_t bg) override {
    if (!window_ || !chars || row < 0 || row >= kRows || n <= 0) return;
    int c0 = std::max(0, col), c1 = std::min(kCols, col + n);
    if (c0 >= c1) return;
    const int cw = metrics_.cellWidth, ch = metrics_.cellHeight;
    SDL_SetRenderTarget(renderer_, screen_);
    SetColour(bg);
    SDL_Rect run{c0 * cw, row * ch, (c1 - c0) * cw, ch};
    SDL_RenderFillRect(renderer_, &run);
    for (int c = c0; c < c1; ++c) {
      cellFg_[row * kCols + c] = fg;
      SDL_Texture* glyph = Glyph(cells_, renderer_, chars[c - col]);
      if (!glyph) continue;
      SDL_SetTextureColorMod(glyph, (fg >> 16) & 0xFF, (fg >> 8) & 0xFF, fg & 0xFF);
      SDL_Rect cell{c * cw, row * ch, cw, ch};
      SDL_RenderCopy(renderer_, glyph, nullptr, &cell);
    }
    Drawn();
  }

  void ScrollUp(int left, int top, int right, int bottom, uint32_t fill) override {
    if (!window_) return;
    left = std::max(0, left);
    right = std::min(kCols - 1, right);
    top = std::max(0, top);
    bottom = std::min(kRows - 1, bottom);
    if (left > right || top > bottom) return;
    const int cw = metrics_.cellWidth, ch = metrics_.cellHeight;
    if (bottom > top) {
      // A texture cannot be drawn onto itself: the moving part goes through the scratch target,
      // made the first time it is needed (a screen-sized texture is not free to make).
      if (!scratch_) {
        scratch_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                     kCols * cw, kRows * ch);
        if (!scratch_) {
          RequestPaint();
          return;
        }
      }
      SDL_Rect from{left * cw, (top + 1) * ch, (right - left + 1) * cw, (bottom - top) * ch};
      SDL_Rect to{left * cw, top * ch, from.w, from.h};
      SDL_SetRenderTarget(renderer_, scratch_);
      SDL_RenderCopy(renderer_, screen_, &from, &from);
      SDL_SetRenderTarget(renderer_, screen_);
      SDL_RenderCopy(renderer_, scratch_, &from, &to);
      for (int r = top; r < bottom; ++r)
        for (int c = left; c <= right; ++c) cellFg_[r * kCols + c] = cellFg_[(r + 1) * kCols + c];
    }
    SDL_SetRenderTarget(renderer_, screen_);
    SetColour(fill);
    SDL_Rect last{left * cw, bottom * ch, (right - left + 1) * cw, ch};
    SDL_RenderFillRect(renderer_, &last);
    Drawn();
  }

  void DrawPixels(int x, int y, int w, int h, const std::vector<uint32_t>& pixels) override {
    if (!window_ || w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * h) return;
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return;
    SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
    SDL_SetRenderTarget(renderer_, screen_);
    SDL_Rect to{x, y, w, h};
    SDL_RenderCopy(renderer_, t, nullptr, &to);
    SDL_DestroyTexture(t);
    Drawn();
  }

  void DrawText(int x, int y, const std::string& text, const FontSpec& font, uint32_t fg,
                uint32_t bg) override {
    if (!window_ || text.empty()) return;
    const FontSpec& have = large_.spec;
    if (!large_.font || have.face != font.face || have.width != font.width ||
        have.height != font.height || have.weight != font.weight) {
      int ch = font.height != 0 ? std::abs(font.height) : metrics_.cellHeight;
      if (!OpenGlyphSet(large_, font, std::clamp(ch, 4, 2000))) return;
    }
    SDL_SetRenderTarget(renderer_, screen_);
    SetColour(bg);
    SDL_Rect line{x, y, static_cast<int>(text.size()) * large_.cw, large_.ch};
    SDL_RenderFillRect(renderer_, &line);
    for (size_t i = 0; i < text.size(); ++i) {
      SDL_Texture* glyph = Glyph(large_, renderer_, static_cast<uint8_t>(text[i]));
      if (!glyph) continue;
      SDL_SetTextureColorMod(glyph, (fg >> 16) & 0xFF, (fg >> 8) & 0xFF, fg & 0xFF);
      SDL_Rect cell{x + static_cast<int>(i) * large_.cw, y, large_.cw, large_.ch};
      SDL_RenderCopy(renderer_, glyph, nullptr, &cell);
    }
    Drawn();
  }

  void ShowCaret(int col, int row) override {
    caretVisible_ = true;
    caretCol_ = std::clamp(col, 0, kCols - 1);
    caretRow_ = std::clamp(row, 0, kRows - 1);
    Present();
  }

  void HideCaret() override {
    if (!caretVisible_) return;
    caretVisible_ = false;
    Present();
  }

  void MessageBeep(unsigned) override {
    // A short 880 Hz blip on the effects device; nothing without a sound device.
    constexpr uint32_t rate = 11025, n = rate / 8;
    std::vector<uint8_t> s(n);
    for (uint32_t i = 0; i < n; ++i) {
      double env = std::min(1.0, std::min(i, n - i) / 200.0);
      s[i] = static_cast<uint8_t>(128 + 48 * env * std::sin(2 * std::numbers::pi * 880.0 * i / rate));
    }
    WaveFormat f;
    f.rate = rate;
    f.bits = 8;
    f.channels = 1;
    PlayEffect(f, s.data(), s.size(), false, true);
  }

  void MessageBox(const std::string& text, const std::string& caption) override {
    if (dirty_) Present();
    std::string t = Cp1252ToUtf8(text), c = Cp1252ToUtf8(caption);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c.c_str(), t.c_str(), window_) != 0)
      std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  }

  bool ClipboardOpen() override { return videoReady_; }

  bool ClipboardSetText(const std::string& cp1252) override {
    if (!videoReady_) return false;
    return SDL_SetClipboardText(Cp1252ToUtf8(cp1252).c_str()) == 0;
  }

  bool ClipboardGetText(std::string& cp1252, bool& hasText) override {
    if (!videoReady_) return false;
    hasText = false;
    if (!SDL_HasClipboardText()) return true;
    char* t = SDL_GetClipboardText();
    if (!t) return true;
    cp1252 = Utf8ToCp1252(t);
    SDL_free(t);
    hasText = true;
    return true;
  }

  void ProgramEnding(int) override {
    if (dirty_) Present();
  }

  // ---- The waveform device.

  int WaveDeviceCount() override {
    if (!audioReady_) return 0;
    return std::max(0, SDL_GetNumAudioDevices(0));
  }

  std::string WaveDeviceName(int device) override {
    int count = WaveDeviceCount();
    if (device == -1 && count > 0) {
      char* name = nullptr;
      SDL_AudioSpec spec;
      if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name) {
        std::string n = Utf8ToCp1252(name);
        SDL_free(name);
        return n;
      }
      device = 0;
    }
    if (device < 0 || device >= count) return std::string();
    const char* name = SDL_GetAudioDeviceName(device, 0);
    return name ? Utf8ToCp1252(name) : std::string();
  }

  int WaveOpen(int device, const WaveFormat& format) override {
    int count = WaveDeviceCount();
    if (count == 0) return MMSYSERR_NODRIVER;
    if (device < -1 || device >= count) return MMSYSERR_BADDEVICEID;
    if (wave_.id) return MMSYSERR_ALLOCATED;
    if (!FormatPlayable(format)) return WAVERR_BADFORMAT;
    SDL_AudioSpec want = SpecFor(format, &SdlFrontend::WaveCallback), have;
    const char* name = device >= 0 ? SDL_GetAudioDeviceName(device, 0) : nullptr;
    if (fx_.id && !EffectPlaying()) CloseEffectsDevice();
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (id == 0 && fx_.id) {
      // The system may have room for one device only: the sound effect moves into this one.
      CloseEffectsDevice();
      id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    }
    if (id == 0) return MMSYSERR_NODRIVER;
    {
      std::lock_guard<std::mutex> lock(wave_.mutex);
      wave_.format = format;
      wave_.silence = format.bits == 8 ? 0x80 : 0;
      wave_.periodFrames = have.samples;
      wave_.periodUs = static_cast<uint32_t>(uint64_t{have.samples} * 1000000 / format.rate);
      wave_.queue.clear();
      wave_.headPos = 0;
      wave_.callbacks = 0;
      wave_.soundEndUs = 0;
    }
    wave_.id = id;
    SDL_PauseAudioDevice(id, 0);
    return MMSYSERR_NOERROR;
  }

  bool WaveIsOpen() override { return wave_.id != 0; }

  int WavePrepare(WaveHeader* h) override {
    if (!wave_.id) return MMSYSERR_INVALHANDLE;
    if (!h || !h->data) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(wave_.mutex);
    h->flags |= kPrepared;
    return MMSYSERR_NOERROR;
  }

  int WaveUnprepare(WaveHeader* h) override {
    if (!wave_.id) return MMSYSERR_INVALHANDLE;
    if (!h) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(wave_.mutex);
    if (h->flags & kInQueue) return WAVERR_STILLPLAYING;
    h->flags &= ~kPrepared;
    return MMSYSERR_NOERROR;
  }

  int WaveWrite(WaveHeader* h) override {
    if (!wave_.id) return MMSYSERR_INVALHANDLE;
    if (!h) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(wave_.mutex);
    if (!(h->flags & kPrepared)) return WAVERR_UNPREPARED;
    if (h->flags & kInQueue) return WAVERR_STILLPLAYING;
    h->flags = (h->flags & ~kDone) | kInQueue;
    wave_.queue.push_back(h);
    return MMSYSERR_NOERROR;
  }

  int WaveReset() override {
    if (!wave_.id) return MMSYSERR_INVALHANDLE;
    std::vector<WaveHeader*> returned;
    {
      std::lock_guard<std::mutex> lock(wave_.mutex);
      if (!wave_.queue.empty()) wave_.lastResetUs = MonotonicUs();
      for (WaveHeader* h : wave_.queue) {
        h->flags = (h->flags & ~kInQueue) | kDone;
        returned.push_back(h);
      }
      wave_.queue.clear();
      wave_.headPos = 0;
    }
    for (WaveHeader* h : returned) PostDone(h);
    return MMSYSERR_NOERROR;
  }

  int WaveClose() override {
    if (!wave_.id) return MMSYSERR_INVALHANDLE;
    {
      std::lock_guard<std::mutex> lock(wave_.mutex);
      if (!wave_.queue.empty()) return WAVERR_STILLPLAYING;
    }
    // Not under the mutex: closing waits for the callback, which takes it.
    SDL_CloseAudioDevice(wave_.id);
    wave_.id = 0;
    return MMSYSERR_NOERROR;
  }

  bool PlayLoop(const uint8_t* image, size_t size) override {
    WaveFormat f;
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!ParseWave(image, size, f, data, length) || length == 0) return false;
    return PlayEffect(f, data, length, true, false);
  }

  void StopLoop() override {
    {
      std::lock_guard<std::mutex> lock(fx_.mutex);
      if (!fx_.loop) return;
      fx_.loop = false;
      fx_.playing = false;
    }
    CloseEffectsDevice();
  }

  // ---- Read-outs for measurements.
  sdl::WaveTiming Timing() {
    std::lock_guard<std::mutex> lock(wave_.mutex);
    sdl::WaveTiming t;
    t.lastResetUs = wave_.lastResetUs;
    t.soundEndUs = wave_.soundEndUs;
    t.callbacks = wave_.callbacks;
    t.periodFrames = wave_.periodFrames;
    t.periodUs = wave_.periodUs;
    return t;
  }
  const std::string& FontFile() const { return cells_.path; }

 private:
  // What a device is asked for to play this format, fed by this callback.
  SDL_AudioSpec SpecFor(const WaveFormat& format, SDL_AudioCallback callback) {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = static_cast<int>(format.rate);
    want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = PeriodFrames(format.rate);
    want.callback = callback;
    want.userdata = this;
    return want;
  }

  // ---- Audio threads.

  static void SDLCALL WaveCallback(void* self, Uint8* stream, int len) {
    static_cast<SdlFrontend*>(self)->FillWave(stream, static_cast<size_t>(len));
  }

  void FillWave(uint8_t* out, size_t len) {
    uint64_t now = MonotonicUs();
    // Blocks used up in this period; announced once the mutex is released.
    WaveHeader* used[16];
    size_t nUsed = 0;
    WaveFormat format;
    {
      std::lock_guard<std::mutex> lock(wave_.mutex);
      format = wave_.format;
      FillWaveLocked(out, len, now, used, nUsed);
    }
    MixEffect(out, len, format);
    for (size_t i = 0; i < nUsed; ++i) PostDone(used[i]);
  }

  void FillWaveLocked(uint8_t* out, size_t len, uint64_t now, WaveHeader* (&used)[16],
                      size_t& nUsed) {
    size_t filled = 0;
    bool sound = false;
    // A period never returns more blocks than it can announce; the rest wait for the next one.
    while (filled < len && !wave_.queue.empty() && nUsed < 16) {
      WaveHeader* h = wave_.queue.front();
      size_t n = std::min<size_t>(h->length - wave_.headPos, len - filled);
      if (n) {
        std::memcpy(out + filled, h->data + wave_.headPos, n);
        filled += n;
        wave_.headPos += static_cast<uint32_t>(n);
        sound = true;
      }
      if (wave_.headPos >= h->length) {
        wave_.queue.pop_front();
        wave_.headPos = 0;
        h->flags = (h->flags & ~kInQueue) | kDone;
        used[nUsed++] = h;
      }
    }
    std::memset(out + filled, wave_.silence, len - filled);
    ++wave_.callbacks;
    // The samples just handed over sound for one period from now.
    if (sound) {
      wave_.soundEndUs = now + wave_.periodUs;
      MarkFirstSound();
    }
  }

  // Announces a returned block to the program. Posted straight to the queue, so that the audio
  // thread never reaches into the layer's front-end pointer.
  void PostDone(WaveHeader* h) {
    Message m;
    m.message = MM_WOM_DONE;
    m.wParam = 0;
    m.lParam = reinterpret_cast<intptr_t>(h);
    QueuePush(m);
    Wake();
  }

  static void SDLCALL EffectsCallback(void* self, Uint8* stream, int len) {
    static_cast<SdlFrontend*>(self)->FillEffects(stream, static_cast<size_t>(len));
  }

  void FillEffects(uint8_t* out, size_t len) {
    std::lock_guard<std::mutex> lock(fx_.mutex);
    size_t filled = 0;
    while (fx_.playing && filled < len && !fx_.samples.empty()) {
      size_t n = std::min(fx_.samples.size() - fx_.pos, len - filled);
      std::memcpy(out + filled, fx_.samples.data() + fx_.pos, n);
      filled += n;
      fx_.pos += n;
      if (fx_.pos >= fx_.samples.size()) {
        fx_.pos = 0;
        if (!fx_.loop) fx_.playing = false;
      }
    }
    std::memset(out + filled, fx_.format.bits == 8 ? 0x80 : 0, len - filled);
  }

  // Adds the sound effect to a period of the waveform device, when it has no device of its own:
  // nearest-sample rate conversion, its channels averaged into every output channel.
  void MixEffect(uint8_t* out, size_t len, const WaveFormat& to) {
    std::lock_guard<std::mutex> lock(fx_.mutex);
    if (!fx_.playing || fx_.id || fx_.samples.empty() || to.rate == 0) return;
    const WaveFormat& from = fx_.format;
    const size_t inFrame = size_t{from.channels} * (from.bits / 8);
    const size_t outFrame = size_t{to.channels} * (to.bits / 8);
    const size_t inFrames = fx_.samples.size() / inFrame;
    const double step = static_cast<double>(from.rate) / to.rate;
    for (size_t f = 0; f + outFrame <= len && fx_.playing; f += outFrame) {
      auto at = static_cast<size_t>(fx_.mixPos);
      if (at >= inFrames) {
        if (!fx_.loop) {
          fx_.playing = false;
          break;
        }
        fx_.mixPos -= static_cast<double>(inFrames);
        at = std::min(static_cast<size_t>(fx_.mixPos), inFrames - 1);
      }
      double v = 0;
      for (size_t c = 0; c < from.channels; ++c) {
        const uint8_t* p = &fx_.samples[at * inFrame + c * (from.bits / 8)];
        v += from.bits == 8 ? (p[0] - 128) / 128.0 : static_cast<int16_t>(Le16(p)) / 32768.0;
      }
      v /= from.channels;
      for (size_t c = 0; c < to.channels; ++c) {
        uint8_t* p = out + f + c * (to.bits / 8);
        if (to.bits == 8) {
          p[0] = static_cast<uint8_t>(std::clamp(p[0] + static_cast<int>(v * 127), 0, 255));
        } else {
          int x = std::clamp(static_cast<int16_t>(Le16(p)) + static_cast<int>(v * 32767), -32768,
                             32767);
          p[0] = static_cast<uint8_t>(x & 0xFF);
          p[1] = static_cast<uint8_t>((x >> 8) & 0xFF);
        }
      }
      fx_.mixPos += step;
    }
  }

  bool EffectPlaying() {
    std::lock_guard<std::mutex> lock(fx_.mutex);
    return fx_.playing;
  }

  // Not under the effects mutex: closing waits for the callback, which takes it.
  void CloseEffectsDevice() {
    if (!fx_.id) return;
    SDL_CloseAudioDevice(fx_.id);
    fx_.id = 0;
    std::lock_guard<std::mutex> lock(fx_.mutex);
    fx_.mixPos = static_cast<double>(fx_.pos) /
                 std::max<size_t>(1, size_t{fx_.format.channels} * (fx_.format.bits / 8));
  }

  // Starts a sound effect, on a device of its own, or mixed into the waveform device when the
  // system will not open a second one. A beep (onlyIfIdle) does not interrupt a looping sound.
  bool PlayEffect(const WaveFormat& f, const uint8_t* data, size_t length, bool loop,
                  bool onlyIfIdle) {
    if (!audioReady_ || !FormatPlayable(f) || WaveDeviceCount() == 0) return false;
    size_t frame = static_cast<size_t>(f.channels) * (f.bits / 8);
    length -= length % frame;
    if (length == 0) return false;
    {
      std::lock_guard<std::mutex> lock(fx_.mutex);
      if (onlyIfIdle && fx_.playing && fx_.loop) return true;
    }
    CloseEffectsDevice();
    {
      std::lock_guard<std::mutex> lock(fx_.mutex);
      fx_.format = f;
      fx_.samples.assign(data, data + length);
      fx_.pos = 0;
      fx_.mixPos = 0;
      fx_.loop = loop;
      fx_.playing = true;
    }
    SDL_AudioSpec want = SpecFor(f, &SdlFrontend::EffectsCallback), have;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id) {
      fx_.id = id;
      SDL_PauseAudioDevice(id, 0);
      return true;
    }
    if (wave_.id) return true;  // mixed into the waveform device
    std::lock_guard<std::mutex> lock(fx_.mutex);
    fx_.playing = false;
    return false;
  }

  // ---- Fonts and drawing resources.

  bool OpenFont(const FontSpec& spec) {
    int workW, workH;
    GetWorkArea(workW, workH);
    int ch = spec.height != 0 ? std::abs(spec.height) : workH * 28 / 734;
    if (!OpenGlyphSet(cells_, spec, std::clamp(ch, 8, 200))) {
      std::fprintf(stderr, "hexafala: no font could be opened for the console window\n");
      return false;
    }
    metrics_.cellWidth = cells_.cw;
    metrics_.cellHeight = cells_.ch;
    metrics_.ascent = std::min(cells_.ch - 2, cells_.top + TTF_FontAscent(cells_.font));
    metrics_.overhang = 0;
    return true;
  }

  bool CreateResources() {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    int w = kCols * metrics_.cellWidth, h = kRows * metrics_.cellHeight;
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!screen_) return false;
    SDL_SetRenderTarget(renderer_, screen_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    std::fill(std::begin(cellFg_), std::end(cellFg_), 0xC0C0C0u);
    return true;
  }

  void DestroyResources() {
    DropTextures(cells_);
    DropTextures(large_);
    if (screen_) SDL_DestroyTexture(screen_);
    if (scratch_) SDL_DestroyTexture(scratch_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    screen_ = scratch_ = nullptr;
    renderer_ = nullptr;
  }

  void SetColour(uint32_t rgb) {
    SDL_SetRenderDrawColor(renderer_, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
  }

  void Drawn() {
    dirty_ = true;
    if (drawDepth_ == 0 && MonotonicUs() - lastPresentUs_ >= kPresentIntervalUs) Present();
  }

  void Present() {
    if (showPending_) return;  // drawn when the window appears
    dirty_ = false;
    lastPresentUs_ = MonotonicUs();
    if (!window_ || !renderer_) return;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect all{0, 0, kCols * metrics_.cellWidth, kRows * metrics_.cellHeight};
    SDL_RenderCopy(renderer_, screen_, nullptr, &all);
    if (caretVisible_) {
      SetColour(cellFg_[caretRow_ * kCols + caretCol_]);
      SDL_Rect caret{caretCol_ * metrics_.cellWidth,
                     caretRow_ * metrics_.cellHeight + metrics_.ascent, metrics_.cellWidth, 2};
      SDL_RenderFillRect(renderer_, &caret);
    }
    SDL_RenderPresent(renderer_);
  }

  // The window must be drawn again from the console's buffers.
  void RequestPaint() {
    if (!window_) return;
    invalid_ = true;
    if (paintPosted_) return;
    paintPosted_ = true;
    Message m;
    m.message = WM_PAINT;
    QueuePush(m);
  }

  // ---- Input translation.

  uint8_t Buttons() const { return buttons_; }

  uint8_t KeyStateOf(uint16_t mod, bool altIsAltGr) const {
    uint8_t s = buttons_;
    if (mod & KMOD_SHIFT) s |= KS_SHIFT;
    if (mod & KMOD_CTRL) s |= KS_CTRL;
    if ((mod & KMOD_LALT) || ((mod & KMOD_RALT) && !altIsAltGr)) s |= KS_ALT;
    return s;
  }

  void Post(uint32_t message, uintptr_t wParam, intptr_t lParam, uint8_t keyState) {
    Message m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.hasKeyState = true;
    m.keyState = keyState;
    QueuePush(m);
  }

  // The Windows virtual key of an SDL key (0: none).
  static int VirtualKey(const SDL_Keysym& k) {
    const SDL_Keycode sym = k.sym;
    const SDL_Scancode sc = k.scancode;
    if (sym >= 'a' && sym <= 'z') return static_cast<int>(sym - 'a' + 'A');
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z && (sym & SDLK_SCANCODE_MASK) == 0 &&
        sym > 0x7F)
      return 'A' + (sc - SDL_SCANCODE_A);  // a letter key of a non-Latin layout
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0) return '0';
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return VK_F1 + static_cast<int>(sym - SDLK_F1);
    if (sym >= SDLK_F13 && sym <= SDLK_F24) return 0x7C + static_cast<int>(sym - SDLK_F13);
    const bool num = (k.mod & KMOD_NUM) != 0;
    switch (sym) {
      case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return VK_RETURN;
      case SDLK_ESCAPE: return VK_ESCAPE;
      case SDLK_TAB: return VK_TAB;
      case SDLK_BACKSPACE: return VK_BACK;
      case SDLK_SPACE: return VK_SPACE;
      case SDLK_UP: return VK_UP;
      case SDLK_DOWN: return VK_DOWN;
      case SDLK_LEFT: return VK_LEFT;
      case SDLK_RIGHT: return VK_RIGHT;
      case SDLK_HOME: return VK_HOME;
      case SDLK_END: return VK_END;
      case SDLK_PAGEUP: return VK_PRIOR;
      case SDLK_PAGEDOWN: return VK_NEXT;
      case SDLK_INSERT: return VK_INSERT;
      case SDLK_DELETE: return VK_DELETE;
      case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
      case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
      case SDLK_LALT: case SDLK_RALT: return VK_MENU;
      case SDLK_PAUSE: return (k.mod & KMOD_CTRL) ? VK_CANCEL : 0x13;
      case SDLK_CANCEL: return VK_CANCEL;
      case SDLK_CAPSLOCK: return 0x14;
      case SDLK_NUMLOCKCLEAR: return 0x90;
      case SDLK_SCROLLLOCK: return 0x91;
      case SDLK_PRINTSCREEN: return 0x2C;
      case SDLK_APPLICATION: return 0x5D;
      case SDLK_LGUI: return 0x5B;
      case SDLK_RGUI: return 0x5C;
      case SDLK_KP_DIVIDE: return 0x6F;
      case SDLK_KP_MULTIPLY: return 0x6A;
      case SDLK_KP_MINUS: return 0x6D;
      case SDLK_KP_PLUS: return 0x6B;
      case SDLK_KP_PERIOD: return num ? 0x6E : VK_DELETE;
      case SDLK_KP_0: return num ? 0x60 : VK_INSERT;
      case SDLK_KP_1: return num ? 0x61 : VK_END;
      case SDLK_KP_2: return num ? 0x62 : VK_DOWN;
      case SDLK_KP_3: return num ? 0x63 : VK_NEXT;
      case SDLK_KP_4: return num ? 0x64 : VK_LEFT;
      case SDLK_KP_5: return num ? 0x65 : 0x0C;
      case SDLK_KP_6: return num ? 0x66 : VK_RIGHT;
      case SDLK_KP_7: return num ? 0x67 : VK_HOME;
      case SDLK_KP_8: return num ? 0x68 : VK_UP;
      case SDLK_KP_9: return num ? 0x69 : VK_PRIOR;
      default: break;
    }
    // Punctuation keys, by their place on the keyboard.
    switch (sc) {
      case SDL_SCANCODE_SEMICOLON: return 0xBA;
      case SDL_SCANCODE_EQUALS: return 0xBB;
      case SDL_SCANCODE_COMMA: return 0xBC;
      case SDL_SCANCODE_MINUS: return 0xBD;
      case SDL_SCANCODE_PERIOD: return 0xBE;
      case SDL_SCANCODE_SLASH: return 0xBF;
      case SDL_SCANCODE_GRAVE: return 0xC0;
      case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
      case SDL_SCANCODE_BACKSLASH: return 0xDC;
      case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
      case SDL_SCANCODE_APOSTROPHE: return 0xDE;
      case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
      default: return 0;
    }
  }

  void KeyDown(const SDL_KeyboardEvent& k, const SDL_Event* next, bool& usedNext) {
    const uint16_t mod = k.keysym.mod;
    const bool ctrl = mod & KMOD_CTRL, lalt = mod & KMOD_LALT;
    const bool ralt = (mod & KMOD_RALT) || (mod & KMOD_MODE);
    const int vk = VirtualKey(k.keysym);
    std::string text;
    if (next && next->type == SDL_TEXTINPUT) text = Utf8ToCp1252(next->text.text);

    // AltGr: right Alt (or the mode switch) typing a character of its own arrives only as that
    // character. Right Alt on a layout without AltGr types the key's plain character, and is
    // then an ordinary Alt.
    if (ralt && !lalt && !ctrl && text.size() == 1) {
      uint8_t c = static_cast<uint8_t>(text[0]);
      SDL_Keycode sym = k.keysym.sym;
      bool plain = sym < 0x80 && (c == sym || (sym >= 'a' && sym <= 'z' && c == sym - 32));
      if ((mod & KMOD_MODE) || !plain) {
        usedNext = true;
        if (std::find(charOnly_.begin(), charOnly_.end(), k.keysym.scancode) == charOnly_.end())
          charOnly_.push_back(k.keysym.scancode);
        Post(WM_CHAR, c, 0, KeyStateOf(mod & KMOD_SHIFT, true));
        return;
      }
    }
    if (!text.empty()) usedNext = true;
    const bool alt = lalt || ralt;
    const uint8_t ks = KeyStateOf(mod, false);
    if (vk) Post(alt && !ctrl ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<uintptr_t>(vk), 0, ks);
    if (alt) return;  // Alt and Ctrl+Alt combinations type nothing
    int c = -1;
    if (ctrl) {
      if (vk >= 'A' && vk <= 'Z') c = vk - 'A' + 1;
      else if (vk == VK_RETURN) c = 10;
      else if (vk == VK_BACK) c = 127;
      else if (vk == VK_ESCAPE) c = 27;
      else if (vk == VK_SPACE) c = ' ';
      if (c >= 0) Post(WM_CHAR, static_cast<uintptr_t>(c), 0, ks);
      return;
    }
    switch (vk) {
      case VK_RETURN: c = 13; break;
      case VK_BACK: c = 8; break;
      case VK_ESCAPE: c = 27; break;
      case VK_TAB: c = 9; break;
      default: break;
    }
    if (c >= 0) {
      Post(WM_CHAR, static_cast<uintptr_t>(c), 0, ks);
      return;
    }
    for (char t : text) Post(WM_CHAR, static_cast<uint8_t>(t), 0, ks);
  }

  void KeyUp(const SDL_KeyboardEvent& k) {
    auto it = std::find(charOnly_.begin(), charOnly_.end(), k.keysym.scancode);
    if (it != charOnly_.end()) {
      charOnly_.erase(it);
      return;
    }
    const uint16_t mod = k.keysym.mod;
    const int vk = VirtualKey(k.keysym);
    if (!vk) return;
    const bool ctrl = mod & KMOD_CTRL, alt = (mod & KMOD_ALT) || (mod & KMOD_MODE);
    Post(alt && !ctrl ? WM_SYSKEYUP : WM_KEYUP, static_cast<uintptr_t>(vk), 0,
         KeyStateOf(mod, false));
  }

  // Text that came without a key of its own (an input method, a composed character).
  void Text(const char* utf8) {
    uint16_t mod = SDL_GetModState();
    if ((mod & KMOD_CTRL) || (mod & KMOD_LALT)) return;
    uint8_t ks = KeyStateOf(mod & KMOD_SHIFT, true);
    for (char t : Utf8ToCp1252(utf8)) Post(WM_CHAR, static_cast<uint8_t>(t), 0, ks);
  }

  uintptr_t MouseKeys() const {
    uint16_t mod = SDL_GetModState();
    uintptr_t w = 0;
    if (buttons_ & KS_LBUTTON) w |= MK_LBUTTON;
    if (buttons_ & KS_RBUTTON) w |= MK_RBUTTON;
    if (buttons_ & KS_MBUTTON) w |= MK_MBUTTON;
    if (mod & KMOD_SHIFT) w |= MK_SHIFT;
    if (mod & KMOD_CTRL) w |= MK_CONTROL;
    return w;
  }

  static intptr_t PointParam(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                 static_cast<uint16_t>(x));
  }

  void MouseButton(const SDL_MouseButtonEvent& b, bool down) {
    uint8_t bit;
    uint32_t msg;
    switch (b.button) {
      case SDL_BUTTON_LEFT: bit = KS_LBUTTON, msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
      case SDL_BUTTON_RIGHT: bit = KS_RBUTTON, msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
      case SDL_BUTTON_MIDDLE: bit = KS_MBUTTON, msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
      default: return;
    }
    buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
    Post(msg, MouseKeys(), PointParam(b.x, b.y), KeyStateOf(SDL_GetModState(), false));
  }

  void MouseWheel(const SDL_MouseWheelEvent& w) {
    double notches = w.preciseY != 0 ? w.preciseY : w.y;
    if (w.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    long delta = std::lround(notches * 120);
    delta = std::clamp(delta, -32768L, 32767L);
    if (delta == 0) return;
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    uintptr_t wParam =
        (static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) |
        MouseKeys();
    Post(WM_MOUSEWHEEL, wParam, PointParam(gx, gy), KeyStateOf(SDL_GetModState(), false));
  }

  void WindowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED: {
        focused_ = true;
        // The buttons held right now: the click that brought the window forward.
        uint32_t held = SDL_GetGlobalMouseState(nullptr, nullptr);
        uint8_t ks = KeyStateOf(SDL_GetModState(), false) & ~(KS_LBUTTON | KS_RBUTTON | KS_MBUTTON);
        if (held & SDL_BUTTON(SDL_BUTTON_LEFT)) ks |= KS_LBUTTON;
        if (held & SDL_BUTTON(SDL_BUTTON_RIGHT)) ks |= KS_RBUTTON;
        if (held & SDL_BUTTON(SDL_BUTTON_MIDDLE)) ks |= KS_MBUTTON;
        Post(WM_SETFOCUS, 0, 0, ks);
        break;
      }
      case SDL_WINDOWEVENT_FOCUS_LOST:
        focused_ = false;
        charOnly_.clear();
        Post(WM_KILLFOCUS, 0, 0, buttons_);
        break;
      case SDL_WINDOWEVENT_CLOSE: {
        Message m;
        m.message = WM_CLOSE;
        QueuePush(m);
        break;
      }
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN:
        Present();
        RequestPaint();
        break;
      default:
        break;
    }
  }

  void Translate(const std::vector<SDL_Event>& batch) {
    for (size_t i = 0; i < batch.size(); ++i) {
      const SDL_Event& e = batch[i];
      switch (e.type) {
        case SDL_KEYDOWN: {
          bool usedNext = false;
          const SDL_Event* next = i + 1 < batch.size() ? &batch[i + 1] : nullptr;
          KeyDown(e.key, next, usedNext);
          if (usedNext) ++i;
          break;
        }
        case SDL_KEYUP:
          KeyUp(e.key);
          break;
        case SDL_TEXTINPUT:
          Text(e.text.text);
          break;
        case SDL_MOUSEBUTTONDOWN:
          MouseButton(e.button, true);
          break;
        case SDL_MOUSEBUTTONUP:
          MouseButton(e.button, false);
          break;
        case SDL_MOUSEWHEEL:
          MouseWheel(e.wheel);
          break;
        case SDL_WINDOWEVENT:
          WindowEvent(e.window);
          break;
        case SDL_QUIT: {
          // A request to end from outside (a signal, the session closing): as closing the window.
          Message m;
          m.message = WM_CLOSE;
          QueuePush(m);
          break;
        }
        case SDL_RENDER_DEVICE_RESET:
          // Every texture is gone: build them again and have the console repaint.
          if (window_) {
            DestroyResources();
            if (!CreateResources()) std::fprintf(stderr, "hexafala: %s\n", SDL_GetError());
            RequestPaint();
          }
          break;
        case SDL_RENDER_TARGETS_RESET:
          RequestPaint();
          break;
        default:
          if (e.type == wakeEvent_) wakePending_ = false;
          break;
      }
    }
  }

  bool videoReady_ = false, ttfReady_ = false, audioReady_ = false;
  uint32_t wakeEvent_ = 0;
  std::atomic<bool> wakePending_{false};
  uint64_t startUs_ = 0;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;   // the 80 x 25 cells
  SDL_Texture* scratch_ = nullptr;  // for moving pixels within the screen
  GlyphSet cells_;  // the console's font, one glyph per cell
  GlyphSet large_;  // the magnifier's font
  CellMetrics metrics_;
  uint32_t cellFg_[kCols * kRows] = {};
  bool invalid_ = false, paintPosted_ = false, dirty_ = false, focused_ = false;
  bool showPending_ = false, maximisePending_ = false;
  uint64_t createdUs_ = 0;
  int drawDepth_ = 0;
  uint64_t lastPresentUs_ = 0;
  bool caretVisible_ = false;
  int caretCol_ = 0, caretRow_ = 0;
  uint8_t buttons_ = 0;
  std::vector<SDL_Scancode> charOnly_;  // keys down whose press typed only an AltGr character

  WaveDevice wave_;
  EffectsDevice fx_;
};

}  // namespace

std::unique_ptr<Frontend> MakeSdlFrontend(const Options&, std::string& error) {
  auto f = std::make_unique<SdlFrontend>();
  if (!f->Start(error)) return nullptr;
  return f;
}

namespace sdl {

bool Active() { return Module().active != nullptr; }

void PreferDrivers(const std::string& video, const std::string& audio) {
  std::snprintf(Module().video, sizeof Module().video, "%s", video.c_str());
  std::snprintf(Module().audio, sizeof Module().audio, "%s", audio.c_str());
}

uint64_t NowMicros() { return MonotonicUs(); }

WaveTiming GetWaveTiming() {
  return Module().active ? Module().active->Timing() : WaveTiming{};
}

std::string FontPath() { return Module().active ? Module().active->FontFile() : std::string(); }

}  // namespace sdl
}  // namespace plat
