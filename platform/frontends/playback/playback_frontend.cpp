// The playback front end: sound on the audio device and nothing else, for a program that only
// speaks (arauto-fala). It needs neither a window system nor a terminal, so it plays over SSH,
// on the Linux console and inside tmux, wherever the terminal front end's sound plays. Time is
// real; the only messages are those the program and the audio thread post.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/frontend.h"
#include "platform/frontends/sdl/sdl_frontend.h"

namespace plat {

namespace {

// The console's screen is kept by the console itself; here it is shown nowhere. A message box
// shows nothing either: what such a program has to say it says on standard error (the sound
// problem is written there by the speech start-up).
class UnseenWindow : public WindowDevice {
 public:
  void GetWorkArea(int& width, int& height) override {
    width = 80 * 8;
    height = 25 * 16;
  }
  bool CreateWindow(const WindowSpec&) override { return exists_ = true; }
  void DestroyWindow() override { exists_ = false; }
  bool WindowExists() override { return exists_; }
  CellMetrics Metrics() override { return CellMetrics{}; }
  void Invalidate() override {}
  bool TakeInvalid() override { return false; }
  void DrawRun(int, int, const uint8_t*, int, uint32_t, uint32_t) override {}
  void ScrollUp(int, int, int, int, uint32_t) override {}
  void DrawPixels(int, int, int, int, const std::vector<uint32_t>&) override {}
  void ShowCaret(int, int) override {}
  void HideCaret() override {}
  void MessageBox(const std::string&, const std::string&) override {}
  bool ClipboardOpen() override { return false; }
  bool ClipboardSetText(const std::string&) override { return false; }
  bool ClipboardGetText(std::string&, bool& hasText) override {
    hasText = false;
    return false;
  }

 private:
  bool exists_ = false;
};

class PlaybackFrontend : public Frontend {
 public:
  PlaybackFrontend() : start_(std::chrono::steady_clock::now()) {}

  bool Start() {
    sound_ = Sdl().MakePlayback(*this);
    return sound_ != nullptr;
  }

  void PollEvents() override {}

  void Wait(int timeoutMs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return woken_ || !QueueEmpty(); };
    if (timeoutMs < 0) {
      wake_.wait(lock, ready);
    } else {
      wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
    woken_ = false;
  }

  void Wake() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    wake_.notify_all();
  }

  uint32_t TickCount() override {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now() - start_).count());
  }

  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  LocalTime Now() override { return SystemLocalTime(); }
  bool IsForeground() override { return true; }
  SoundDevice* Sound() override { return sound_.get(); }
  WindowDevice* Window() override { return &window_; }

 private:
  UnseenWindow window_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  std::unique_ptr<PlaybackSound> sound_;
};

}  // namespace

std::unique_ptr<Frontend> MakePlaybackFrontend(const Options&, std::string& error) {
  auto fe = std::make_unique<PlaybackFrontend>();
  if (!fe->Start()) {
    error = "o m\xF3""dulo de som (hexafala_sdl.so) n\xE3o p\xF4""de ser carregado";
    return nullptr;
  }
  return fe;
}

}  // namespace plat
