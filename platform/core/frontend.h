// Internal to the platform layer: the operations a front end provides, in three small
// interfaces. Every front end has events and time; the window and the sound device are parts it
// may lack (a front end without a window, or without sound, returns none), and the layer then
// behaves as with no window or no device at all. The headless front end implements all three,
// on a virtual clock, recording what is asked of it. The rest of the layer (the message queue,
// files, profiles, the registry) is shared.
#pragma once

#include <memory>

#include "platform/core/platform.h"
#include "platform/os/shell.h"

namespace plat {

// The window: drawing, the caret, message boxes and the clipboard.
struct WindowDevice {
  virtual ~WindowDevice() = default;
  virtual void GetWorkArea(int& width, int& height) = 0;
  virtual bool CreateWindow(const WindowSpec& spec) = 0;
  virtual void DestroyWindow() = 0;
  virtual bool WindowExists() = 0;
  virtual CellMetrics Metrics() = 0;
  virtual void Invalidate() = 0;
  // True (and the whole window) when a repaint is pending; clears the pending state.
  virtual bool TakeInvalid() = 0;
  virtual void BeginDraw() {}
  virtual void EndDraw() {}
  virtual void DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg,
                       uint32_t bg) = 0;
  virtual void ScrollUp(int left, int top, int right, int bottom, uint32_t fill) = 0;
  virtual void DrawPixels(int x, int y, int w, int h, const std::vector<uint32_t>& pixels) = 0;
  virtual void DrawText(int /*x*/, int /*y*/, const std::string& /*text*/,
                        const FontSpec& /*font*/, uint32_t /*fg*/, uint32_t /*bg*/) {}
  virtual void ShowCaret(int col, int row) = 0;
  virtual void HideCaret() = 0;
  virtual void SetReadingPosition(int /*col*/, int /*row*/) {}
  virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
  virtual bool ClipboardOpen() = 0;
  virtual bool ClipboardSetText(const std::string& cp1252) = 0;
  virtual bool ClipboardGetText(std::string& cp1252, bool& hasText) = 0;
};

// The waveform device (see platform.h for the model), the looping sound and the message beep.
struct SoundDevice {
  virtual ~SoundDevice() = default;
  virtual int WaveDeviceCount() = 0;
  virtual std::string WaveDeviceName(int device) = 0;
  virtual int WaveOpen(int device, const WaveFormat& format) = 0;
  // What the system said when the last WaveOpen failed (UTF-8); empty when it said nothing.
  virtual std::string WaveOpenDetail() { return std::string(); }
  virtual bool WaveIsOpen() = 0;
  virtual int WavePrepare(WaveHeader* h) = 0;
  virtual int WaveUnprepare(WaveHeader* h) = 0;
  virtual int WaveWrite(WaveHeader* h) = 0;
  virtual int WaveReset() = 0;
  virtual int WaveClose() = 0;
  virtual void SoundLabel(const std::string& /*what*/, uint32_t /*durationMs*/) {}
  virtual bool PlayLoop(const uint8_t* image, size_t size) = 0;
  virtual void StopLoop() = 0;
  virtual void MessageBeep(unsigned type) = 0;
};

// Events and time: what every front end has.
struct Frontend {
  virtual ~Frontend() = default;

  // Translates any pending native events into posted messages, without waiting.
  virtual void PollEvents() = 0;
  // Waits until a message is queued (QueueEmpty() false) or the timeout passes (negative: none).
  virtual void Wait(int timeoutMs) = 0;
  // Called by PostMessage from any thread, after the message was queued.
  virtual void Wake() {}
  virtual uint32_t TickCount() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  virtual LocalTime Now() = 0;
  virtual void InputIdle() {}
  virtual void WaitingForKey() {}
  virtual bool IsForeground() = 0;
  // Brings the console window to the front with the input focus (after a program it started).
  virtual void TakeForeground() {}
  virtual void ProgramEnding(int /*code*/) {}
  // How programs the console opens are started; null: for real (StartProcess).
  virtual ShellStarter ProgramStarter() { return nullptr; }

  // The parts this front end has (null: none).
  virtual WindowDevice* Window() { return nullptr; }
  virtual SoundDevice* Sound() { return nullptr; }
};

// The message queue, shared by the front ends.
bool QueueEmpty();
void QueuePush(const Message& m);
// For whole-process measurements: with HEXAFALA_MARK_FIRST_SOUND set, writes "first-sound" to
// the standard error the first time a front end hands a sample of sound to its device. Safe from
// an audio thread.
void MarkFirstSound();
// Key state set by the front end for messages it delivers directly (mouse buttons).
void SetKeyState(uint8_t state);
uint8_t CurrentKeyState();

// The running front end (null when there is none) and its parts: without a front end, or with
// one that lacks the part, a do-nothing window or sound device that answers as when there is
// none (devices.cpp).
Frontend* CurrentFrontend();
WindowDevice& CurrentWindow();
SoundDevice& CurrentSound();
std::unique_ptr<Frontend> MakeHeadlessFrontend(const Options& options, std::string& error);
// The window's front end is made by Sdl().MakeFrontend (sdl_frontend.h): null with a message in
// error when no display or window can be had.
// The console in the text terminal of standard input and output (terminal_frontend.cpp).
std::unique_ptr<Frontend> MakeTerminalFrontend(const Options& options, std::string& error);
bool StandardStreamsAreTerminal();
// Sound on the audio device and nothing else (playback_frontend.cpp): for a program that only
// speaks. Asked for by the front end name "playback", which only programs give.
std::unique_ptr<Frontend> MakePlaybackFrontend(const Options& options, std::string& error);
// The system clock in local time, for the real front ends.
LocalTime SystemLocalTime();

// What to do when no window can be made (Windows-1252 text, naming the program).
std::string NoDisplayAdvice();

}  // namespace plat
