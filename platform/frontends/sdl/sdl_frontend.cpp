// The real front end: the console window as an SDL2 window, the keyboard, mouse and clipboard
// through SDL's events, and the waveform device on SDL2 audio. This file holds the front end's
// events and time and its start, the terminal front end's sound, and the object this module
// hands to the program (module_entry.h); the window, the sound device and the input translation
// are parts of their own (sdl_parts.h).
#include "platform/frontends/sdl/sdl_frontend.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "platform/clients/atspi/atspi_window.h"
#include "platform/frontends/sdl/sdl_parts.h"
#include "platform/modules/module_entry.h"

namespace plat {

namespace sdlfe {

class SdlFrontend;

namespace {

// The module's state: the running front end and the drivers asked for its next start. Nothing
// in it needs destroying, so it is still there while the process ends.
struct SdlModule {
  SdlFrontend* active = nullptr;
  char video[32] = {}, audio[32] = {};
  uint16_t periodFrames = 0;  // the device period asked for; 0: the front end's own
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

}  // namespace

uint16_t PreferredPeriodFrames() { return Module().periodFrames; }

class SdlFrontend : public Frontend {
 public:
  SdlFrontend() { Module().active = this; }

  ~SdlFrontend() override {
    // The audio threads stop first: nothing may post or touch the headers after this.
    sound_.CloseDevices();
    if (Module().exiting) {
      Module().active = nullptr;
      return;
    }
    window_.Close();
    if (ttfReady_) TTF_Quit();
    sound_.Quit();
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
    // Left to itself SDL also tries a Wayland display where there is none, and the Wayland
    // library then writes its own English complaint on standard error: only the display the
    // environment names is tried.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!mod.video[0] && !(asked && *asked)) {
      const char* x = std::getenv("DISPLAY");
      const char* wl = std::getenv("WAYLAND_DISPLAY");
      const bool hasX = x && *x, hasWayland = wl && *wl;
      if (!hasX && !hasWayland) {
        error = "n\xE3o h\xE1 tela para a janela do console (nem DISPLAY nem WAYLAND_DISPLAY). " +
                NoDisplayAdvice();
        return false;
      }
      if (!hasWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = "n\xE3o h\xE1 tela para a janela do console (" + Utf8ToCp1252(SDL_GetError()) +
              "). " + NoDisplayAdvice();
      return false;
    }
    videoReady_ = true;
    // Without a display SDL falls back to drivers that draw nowhere: a window nobody can see is
    // no use, unless one of them was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!mod.video[0] && !(asked && *asked) && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      error = "n\xE3o h\xE1 tela para a janela do console (nenhuma p\xF4""de ser aberta). " +
              NoDisplayAdvice();
      return false;
    }
    if (!Module().exitHookInstalled) {
      Module().exitHookInstalled = true;
      std::atexit([] { Module().exiting = true; });
    }
    if (SDL_GetNumVideoDisplays() < 1) {
      error = "a tela n\xE3o tem monitor para a janela do console. " + NoDisplayAdvice();
      return false;
    }
    if (TTF_Init() != 0) {
      error = "a biblioteca de fontes n\xE3o p\xF4""de come\xE7""ar: " + Utf8ToCp1252(TTF_GetError());
      return false;
    }
    ttfReady_ = true;
    wakeEvent_ = SDL_RegisterEvents(1);
    // Drivers with no events of their own (the dummy and offscreen ones, used unattended): SDL
    // waits for an event there by looking again every millisecond, so a posted message could
    // wait that long, and longer on a busy machine, before anything sees it. The front end then
    // waits for the messages itself.
    ownWait_ = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    // Without a sound card the program goes on silent: opening the device then fails.
    sound_.Start();
    startUs_ = MonotonicMicros();
    SDL_StartTextInput();
    return true;
  }

  // ---- Events and time.

  void PollEvents() override {
    if (!videoReady_) return;
    window_.ShowIfDue();
    std::vector<SDL_Event> batch;
    SDL_Event e;
    while (SDL_PollEvent(&e)) batch.push_back(e);
    Translate(batch);
    window_.PresentIfDue();
  }

  void Wait(int timeoutMs) override {
    uint64_t start = SDL_GetTicks64();
    window_.ShowPendingWindow();
    for (;;) {
      window_.PresentIfDirty();
      if (!QueueEmpty()) return;
      int left = -1;
      if (timeoutMs >= 0) {
        uint64_t elapsed = SDL_GetTicks64() - start;
        if (elapsed >= static_cast<uint64_t>(timeoutMs)) return;
        left = timeoutMs - static_cast<int>(elapsed);
      }
      SDL_Event e;
      int got;
      if (ownWait_) {
        // SDL's own events first; then sleep until a message is posted, looking at SDL again
        // after a short while for what it makes on threads of its own.
        got = SDL_PollEvent(&e);
        if (!got) {
          int slice = left < 0 ? kOwnWaitSliceMs : std::min(left, kOwnWaitSliceMs);
          std::unique_lock<std::mutex> lock(wakeMutex_);
          wakeCv_.wait_for(lock, std::chrono::milliseconds(slice), [this] { return woken_; });
          woken_ = false;
          continue;
        }
      } else {
        got = left < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, left);
        if (!got) {
          if (left < 0) SDL_Delay(1);  // an error: do not spin
          continue;
        }
      }
      std::vector<SDL_Event> batch{e};
      while (SDL_PollEvent(&e)) batch.push_back(e);
      Translate(batch);
    }
  }

  void Wake() override {
    // Safe from any thread. The own wait ends at once; SDL's wait ends on a wake-up event, of
    // which one at a time is enough.
    {
      std::lock_guard<std::mutex> lock(wakeMutex_);
      woken_ = true;
    }
    wakeCv_.notify_one();
    if (!videoReady_ || ownWait_ || wakePending_.exchange(true)) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = wakeEvent_;
    if (SDL_PushEvent(&e) <= 0) wakePending_ = false;
  }

  uint32_t TickCount() override {
    return static_cast<uint32_t>((MonotonicMicros() - startUs_) / 1000);
  }

  void Sleep(uint32_t ms) override {
    window_.ShowPendingWindow();
    window_.PresentIfDirty();
    SDL_Delay(ms);
  }

  LocalTime Now() override {
    return SystemLocalTime();
  }

  bool IsForeground() override { return window_.Exists() && window_.Focused(); }
  void TakeForeground() override { window_.TakeFocus(); }

  void ProgramEnding(int) override { window_.PresentIfDirty(); }

  WindowDevice* Window() override { return &window_; }
  SoundDevice* Sound() override { return &sound_; }

  // ---- Read-outs for measurements.
  sdl::WaveTiming Timing() { return sound_.Timing(); }
  const std::string& FontFile() const { return window_.FontFile(); }

 private:
  void WindowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        window_.SetFocused(true);
        input_.FocusGained();
        atspi::FocusChanged(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        window_.SetFocused(false);
        input_.FocusLost();
        atspi::FocusChanged(false);
        break;
      case SDL_WINDOWEVENT_CLOSE:
        PushClose();
        break;
      case SDL_WINDOWEVENT_MOVED:
        window_.Placed();
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESTORED:
        window_.FitToWindow();
        window_.Placed();
        window_.Present();
        window_.RequestPaint();
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
        window_.Placed();
        window_.Present();
        window_.RequestPaint();
        break;
      default:
        break;
    }
  }

  static void PushClose() {
    Message m;
    m.message = WM_CLOSE;
    QueuePush(m);
  }

  void Translate(const std::vector<SDL_Event>& batch) {
    for (size_t i = 0; i < batch.size(); ++i) {
      const SDL_Event& e = batch[i];
      switch (e.type) {
        case SDL_KEYDOWN: {
          bool usedNext = false;
          const SDL_Event* next = i + 1 < batch.size() ? &batch[i + 1] : nullptr;
          TellKey(e.key, next && next->type == SDL_TEXTINPUT ? next->text.text : nullptr);
          input_.KeyDown(e.key, next, usedNext);
          if (usedNext) ++i;
          break;
        }
        case SDL_KEYUP:
          TellKey(e.key, nullptr);
          input_.KeyUp(e.key);
          break;
        case SDL_TEXTINPUT:
          input_.Text(e.text.text);
          break;
        case SDL_MOUSEBUTTONDOWN:
          input_.MouseButton(e.button, true);
          break;
        case SDL_MOUSEBUTTONUP:
          input_.MouseButton(e.button, false);
          break;
        case SDL_MOUSEWHEEL:
          input_.MouseWheel(e.wheel);
          break;
        case SDL_WINDOWEVENT:
          WindowEvent(e.window);
          break;
        case SDL_QUIT:
          // A request to end from outside (a signal, the session closing): as closing the window.
          PushClose();
          break;
        case SDL_RENDER_DEVICE_RESET:
          // Every texture is gone: build them again and have the console repaint.
          window_.RebuildResources();
          break;
        case SDL_RENDER_TARGETS_RESET:
          window_.RequestPaint();
          break;
        default:
          if (e.type == wakeEvent_) wakePending_ = false;
          break;
      }
    }
  }

  static constexpr int kOwnWaitSliceMs = 10;

  bool videoReady_ = false, ttfReady_ = false;
  uint32_t wakeEvent_ = 0;
  bool ownWait_ = false;
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool woken_ = false;  // under wakeMutex_
  std::atomic<bool> wakePending_{false};
  uint64_t startUs_ = 0;

  SdlWindow window_{videoReady_};
  SdlSound sound_{*this};
  SdlInput input_;
};

}  // namespace sdlfe

namespace sdlfe {
namespace {

std::unique_ptr<Frontend> MakeFrontend(const Options&, std::string& error) {
  auto f = std::make_unique<SdlFrontend>();
  if (!f->Start(error)) return nullptr;
  return f;
}

// The terminal front end's sound: SDL audio without video, kept away from the signals, which are
// the terminal's; SDL stops with it.
class PlaybackOnly : public SdlSound {
 public:
  explicit PlaybackOnly(Frontend& wake) : SdlSound(wake) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Start();
  }
  ~PlaybackOnly() override {
    CloseDevices();
    Quit();
    SDL_Quit();
  }
};

std::unique_ptr<PlaybackSound> MakePlayback(Frontend& wake) {
  return std::make_unique<PlaybackOnly>(wake);
}

}  // namespace
}  // namespace sdlfe

namespace sdlfe {
namespace {

// The object this module hands over.
class SdlModuleObject final : public SdlLibrary {
 public:
  std::unique_ptr<Frontend> MakeFrontend(const Options& options, std::string& error) override {
    return sdlfe::MakeFrontend(options, error);
  }
  std::unique_ptr<PlaybackSound> MakePlayback(Frontend& wake) override {
    return sdlfe::MakePlayback(wake);
  }
  bool Active() override { return Module().active != nullptr; }
  void PreferDrivers(const std::string& video, const std::string& audio) override {
    std::snprintf(Module().video, sizeof Module().video, "%s", video.c_str());
    std::snprintf(Module().audio, sizeof Module().audio, "%s", audio.c_str());
  }
  void PreferPeriodFrames(uint16_t frames) override { Module().periodFrames = frames; }
  sdl::WaveTiming GetWaveTiming() override {
    return Module().active ? Module().active->Timing() : sdl::WaveTiming{};
  }
  std::string FontPath() override {
    return Module().active ? Module().active->FontFile() : std::string();
  }
};

}  // namespace
}  // namespace sdlfe

}  // namespace plat

HEXAFALA_MODULE_ENTRY(plat::SdlLibrary, plat::sdlfe::SdlModuleObject)
