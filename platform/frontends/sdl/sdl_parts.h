// Internal to the SDL front end (sdl_frontend.h is what tools may ask of it): its parts, one
// file each. The glyphs (sdl_glyphs.cpp) and the window drawn with them (sdl_window.cpp); the
// waveform device and the sound effects on SDL audio (sdl_audio.cpp); the keyboard and the mouse
// turned into window messages (sdl_input.cpp); the front end itself, events and time
// (sdl_frontend.cpp).
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/frontend.h"
#include "platform/core/keys.h"
#include "platform/frontends/sdl/sdl_frontend.h"

namespace plat::sdlfe {

constexpr int kCols = 80;
constexpr int kRows = 25;

// ---- Glyphs (sdl_glyphs.cpp): a font at one size with its glyphs, each fitted to a cell of
// cw x ch pixels.
struct GlyphSet {
  TTF_Font* font = nullptr;
  std::string path;
  FontSpec spec;  // as asked for
  int cw = 0, ch = 0;
  int top = 0;  // the glyphs' line box is centred in the cell
  SDL_Texture* glyphs[256] = {};
  bool tried[256] = {};
};
void DropTextures(GlyphSet& g);
void CloseGlyphSet(GlyphSet& g);
// Opens the font for cells ch pixels high (see sdl_glyphs.cpp for the choice of file).
bool OpenGlyphSet(GlyphSet& g, const FontSpec& spec, int ch);
// The glyph of a Windows-1252 byte, white on transparent, fitted to the cell (cached); null for
// a blank.
SDL_Texture* Glyph(GlyphSet& g, SDL_Renderer* renderer, uint8_t byte);

// ---- The window (sdl_window.cpp).
class SdlWindow : public WindowDevice {
 public:
  // videoReady: SDL's video is up (the work area and the clipboard need it).
  explicit SdlWindow(const bool& videoReady) : videoReady_(videoReady) {}
  // Frees the drawing resources and the fonts (while SDL is still up).
  void Close();

  void GetWorkArea(int& width, int& height) override;
  bool CreateWindow(const WindowSpec& spec) override;
  void DestroyWindow() override;
  bool WindowExists() override { return window_ != nullptr; }
  CellMetrics Metrics() override { return metrics_; }
  void Invalidate() override { invalid_ = window_ != nullptr; }
  bool TakeInvalid() override;
  void BeginDraw() override;
  void EndDraw() override;
  void DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg, uint32_t bg) override;
  void ScrollUp(int left, int top, int right, int bottom, uint32_t fill) override;
  void DrawPixels(int x, int y, int w, int h, const std::vector<uint32_t>& pixels) override;
  void DrawText(int x, int y, const std::string& text, const FontSpec& font, uint32_t fg,
                uint32_t bg) override;
  void ShowCaret(int col, int row) override;
  void HideCaret() override;
  void MessageBox(const std::string& text, const std::string& caption) override;
  bool ClipboardOpen() override { return videoReady_; }
  bool ClipboardSetText(const std::string& cp1252) override;
  bool ClipboardGetText(std::string& cp1252, bool& hasText) override;

  // For the event loop.
  bool Exists() const { return window_ != nullptr; }
  bool Focused() const { return focused_; }
  // Raises the window and asks for the input focus (a window manager may only raise it).
  void TakeFocus() {
    if (!window_) return;
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
  }
  void SetFocused(bool focused) { focused_ = focused; }
  // The window appears, with its first frame, when the program first waits or once it has
  // been busy for a while.
  void ShowPendingWindow();
  void ShowIfDue();
  // Presents the frame when drawing has gone on without one for a while; PresentIfDirty at once.
  void PresentIfDue();
  void PresentIfDirty();
  void Present();
  // The window must be drawn again from the console's buffers.
  void RequestPaint();
  // The window moved or changed size: assistive technology is told where its cells are.
  void Placed();
  // The renderer lost its textures: build them again.
  void RebuildResources();
  // The window's size changed: the font is scaled so that the 80 x 25 cells fill it as far as
  // they can both ways (smaller and larger), and the screen is drawn again.
  void FitToWindow();
  const std::string& FontFile() const { return cells_.path; }

 private:
  bool OpenFont(const FontSpec& spec);
  bool CreateResources();
  void DestroyResources();
  void SetColour(uint32_t rgb);
  void Drawn();
  void DrawBox();  // the message box shown, over the frame

  const bool& videoReady_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;   // the 80 x 25 cells
  SDL_Texture* scratch_ = nullptr;  // for moving pixels within the screen
  GlyphSet cells_;  // the console's font, one glyph per cell
  GlyphSet large_;  // the magnifier's font
  CellMetrics metrics_;
  uint32_t cellFg_[kCols * kRows] = {};
  uint32_t cellBg_[kCols * kRows] = {};  // for the block caret, which shows the cell inverted
  uint8_t cellChar_[kCols * kRows] = {};
  FontSpec fontSpec_;      // the font asked for; its size follows the window
  int fontHeight_ = 0;     // the cell height it was first opened at
  std::vector<std::string> box_;  // the lines of the message box shown (empty: none)
  bool blockCaret_ = false;
  bool invalid_ = false, paintPosted_ = false, dirty_ = false, focused_ = false;
  bool showPending_ = false, maximisePending_ = false;
  uint64_t createdUs_ = 0;
  int drawDepth_ = 0;
  uint64_t lastPresentUs_ = 0;
  bool caretVisible_ = false;
  int caretCol_ = 0, caretRow_ = 0;
};

// ---- The sound device (sdl_audio.cpp).

// The waveform device: state shared with the audio thread. SDL's device is opened once, in one
// format of its own (16-bit, at its rate and channels), and stays open: every format the program
// opens the waveform device in is converted to it, so that a change of format (a recorded prompt
// after a voice of another rate) costs no closing and reopening of the sound system.
struct WaveDevice {
  SDL_AudioDeviceID id = 0;  // SDL's device (open from the first WaveOpen to CloseDevices)
  int index = -1;            // the device asked for when it was opened (-1: the system's default)
  bool open = false;         // between WaveOpen and WaveClose
  WaveFormat format;         // of the blocks, as opened
  WaveFormat device;         // of SDL's device: 16 bits, its rate and channels
  // The rate conversion (see FillWaveLocked): the blocks' frames taken so far and not yet left
  // behind, in the device's channels, and where the next output frame falls among them.
  std::vector<float> frames;
  double position = 0;
  uint32_t periodFrames = 0, periodUs = 0;
  std::mutex mutex;
  std::deque<WaveHeader*> queue;  // written and not yet used up, in order
  uint32_t headPos = 0;           // bytes of the first block already used
  uint64_t lastResetUs = 0, soundEndUs = 0, callbacks = 0;
  // The first period that carried sound after silence or a reset, and the periods the callback
  // came too late for (see FillWave).
  uint64_t soundStartUs = 0, lastCallbackUs = 0, underruns = 0;
  bool startPending = true;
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

class SdlSound : public PlaybackSound {
 public:
  // wake: the front end, woken when a block is handed back from the audio thread.
  explicit SdlSound(Frontend& wake) : wake_(wake) {}
  // Starts SDL's audio; without a sound card the program goes on silent.
  void Start();
  // Stops the audio threads: nothing may post or touch the headers after this.
  void CloseDevices();
  void Quit();

  int WaveDeviceCount() override;
  std::string WaveDeviceName(int device) override;
  int WaveOpen(int device, const WaveFormat& format) override;
  std::string WaveOpenDetail() override { return openDetail_; }
  bool WaveIsOpen() override { return wave_.open; }
  int WavePrepare(WaveHeader* h) override;
  int WaveUnprepare(WaveHeader* h) override;
  int WaveWrite(WaveHeader* h) override;
  int WaveReset() override;
  int WaveClose() override;
  bool PlayLoop(const uint8_t* image, size_t size) override;
  void StopLoop() override;
  void MessageBeep(unsigned type) override;

  sdl::WaveTiming Timing();
  bool Idle() override;

 private:
  SDL_AudioSpec SpecFor(const WaveFormat& format, SDL_AudioCallback callback);
  bool OpenWaveOutput(int device);
  static void SDLCALL WaveCallback(void* self, Uint8* stream, int len);
  void FillWave(uint8_t* out, size_t len);
  void FillWaveLocked(uint8_t* out, size_t len, uint64_t now, WaveHeader* (&used)[16],
                      size_t& nUsed);
  void TakeFrames(size_t count, WaveHeader* (&used)[16], size_t& nUsed);
  void ForgetFrames();
  void PostDone(WaveHeader* h);
  static void SDLCALL EffectsCallback(void* self, Uint8* stream, int len);
  void FillEffects(uint8_t* out, size_t len);
  void MixEffect(uint8_t* out, size_t len, const WaveFormat& to);
  bool EffectPlaying();
  void CloseEffectsDevice();
  bool PlayEffect(const WaveFormat& f, const uint8_t* data, size_t length, bool loop,
                  bool onlyIfIdle);

  Frontend& wake_;
  bool audioReady_ = false;
  std::string startDetail_;  // why the audio could not start
  std::string openDetail_;   // why the last WaveOpen failed
  WaveDevice wave_;
  EffectsDevice fx_;
};

// ---- The keyboard and the mouse (sdl_input.cpp), turned into posted window messages.
class SdlInput {
 public:
  // Handles a key press; next is the event after it (the text the key typed, used when
  // usedNext is set).
  void KeyDown(const SDL_KeyboardEvent& k, const SDL_Event* next, bool& usedNext);
  void KeyUp(const SDL_KeyboardEvent& k);
  // Text that came without a key of its own (an input method, a composed character).
  void Text(const char* utf8);
  void MouseButton(const SDL_MouseButtonEvent& b, bool down);
  void MouseWheel(const SDL_MouseWheelEvent& w);
  // The focus came (with the buttons held now) or went.
  void FocusGained();
  void FocusLost();

 private:
  uint8_t KeyStateOf(uint16_t mod, bool altIsAltGr) const;
  uintptr_t MouseKeys() const;

  uint8_t buttons_ = 0;
  LoneCtrl lone_;  // a Ctrl pressed alone silences speech
  std::vector<SDL_Scancode> charOnly_;  // keys down whose press typed only an AltGr character
};

// The device period asked for by a measurement (PreferPeriodFrames); 0: the front end's own.
uint16_t PreferredPeriodFrames();

// Tells assistive technology of a key pressed or let go in the window (text: what it typed).
void TellKey(const SDL_KeyboardEvent& k, const char* text);

// The Windows virtual key of an SDL key (0: none).
int VirtualKey(const SDL_Keysym& k);

}  // namespace plat::sdlfe
