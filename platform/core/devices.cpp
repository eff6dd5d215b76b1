// The window, the sound device and the clock, as the program calls them: each call goes to the
// front end in use, and to a do-nothing window or sound device when it has none.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/core/core_parts.h"

namespace plat {

namespace {

// The window when there is none.
struct NoWindow final : WindowDevice {
  void GetWorkArea(int& width, int& height) override {
    width = 1024;
    height = 734;
  }
  bool CreateWindow(const WindowSpec&) override { return false; }
  void DestroyWindow() override {}
  bool WindowExists() override { return false; }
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
  bool ClipboardGetText(std::string&, bool&) override { return false; }
};

// The sound device when there is none: nothing can be opened, and every call on a device
// answers that there is no open one.
struct NoSound final : SoundDevice {
  int WaveDeviceCount() override { return 0; }
  std::string WaveDeviceName(int) override { return std::string(); }
  int WaveOpen(int, const WaveFormat&) override { return MMSYSERR_NODRIVER; }
  bool WaveIsOpen() override { return false; }
  int WavePrepare(WaveHeader*) override { return MMSYSERR_INVALHANDLE; }
  int WaveUnprepare(WaveHeader*) override { return MMSYSERR_INVALHANDLE; }
  int WaveWrite(WaveHeader*) override { return MMSYSERR_INVALHANDLE; }
  int WaveReset() override { return MMSYSERR_INVALHANDLE; }
  int WaveClose() override { return MMSYSERR_INVALHANDLE; }
  bool PlayLoop(const uint8_t*, size_t) override { return false; }
  void StopLoop() override {}
  void MessageBeep(unsigned) override {}
};

// Never destroyed: an audio thread may still ask while the process ends.
NoWindow& TheNoWindow() {
  static NoWindow* none = new NoWindow;
  return *none;
}
NoSound& TheNoSound() {
  static NoSound* none = new NoSound;
  return *none;
}

}  // namespace

WindowDevice& CurrentWindow() {
  WindowDevice* w = core().frontend ? core().frontend->Window() : nullptr;
  return w ? *w : TheNoWindow();
}
SoundDevice& CurrentSound() {
  SoundDevice* d = core().frontend ? core().frontend->Sound() : nullptr;
  return d ? *d : TheNoSound();
}

// ---- The window, delegated.

void GetWorkArea(int& width, int& height) { CurrentWindow().GetWorkArea(width, height); }
bool CreateConsoleWindow(const WindowSpec& spec) { return CurrentWindow().CreateWindow(spec); }
void DestroyConsoleWindow() { CurrentWindow().DestroyWindow(); }
bool ConsoleWindowExists() { return CurrentWindow().WindowExists(); }
CellMetrics GetCellMetrics() { return CurrentWindow().Metrics(); }
void InvalidateWindow() { CurrentWindow().Invalidate(); }

void UpdateWindow() {
  if (!CurrentWindow().TakeInvalid()) return;
  core().paint = Core::PaintCells{};
  Message m;
  m.message = WM_PAINT;
  DispatchMessage(m);
}

void GetPaintCells(int& firstCol, int& firstRow, int& endCol, int& endRow) {
  const Core::PaintCells& p = core().paint;
  firstCol = p.c0;
  firstRow = p.r0;
  endCol = p.c1;
  endRow = p.r1;
}

void BeginDraw() { CurrentWindow().BeginDraw(); }
void EndDraw() { CurrentWindow().EndDraw(); }
void DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg, uint32_t bg) {
  CurrentWindow().DrawRun(col, row, chars, n, fg, bg);
}
void ScrollUp(int left, int top, int right, int bottom, uint32_t fill) {
  CurrentWindow().ScrollUp(left, top, right, bottom, fill);
}
void DrawPixels(int x, int y, int w, int h, const std::vector<uint32_t>& pixels) {
  CurrentWindow().DrawPixels(x, y, w, h, pixels);
}
void DrawText(int x, int y, const std::string& text, const FontSpec& font, uint32_t fg,
              uint32_t bg) {
  CurrentWindow().DrawText(x, y, text, font, fg, bg);
}
void SetReadingPosition(int col, int row) { CurrentWindow().SetReadingPosition(col, row); }
void ShowCaret(int col, int row) { CurrentWindow().ShowCaret(col, row); }
void HideCaret() { CurrentWindow().HideCaret(); }
void MessageBeep(unsigned type) { CurrentSound().MessageBeep(type); }
void MessageBox(const std::string& text, const std::string& caption) {
  ModalBoxOpen(true);
  CurrentWindow().MessageBox(text, caption);
  ModalBoxOpen(false);
}
bool ClipboardOpen() { return CurrentWindow().ClipboardOpen(); }
bool ClipboardSetText(const std::string& text) { return CurrentWindow().ClipboardSetText(text); }
bool ClipboardGetText(std::string& text, bool& hasText) {
  hasText = false;
  return CurrentWindow().ClipboardGetText(text, hasText);
}

// ---- Audio, delegated.

int WaveOutDeviceCount() { return CurrentSound().WaveDeviceCount(); }
std::string WaveOutDeviceName(int device) { return CurrentSound().WaveDeviceName(device); }
int WaveOutOpen(int device, const WaveFormat& format) {
  return CurrentSound().WaveOpen(device, format);
}
std::string WaveOutErrorText(int code) {
  std::string text;
  switch (code) {
    case MMSYSERR_NODRIVER: text = "nenhuma sa\xED""da de som p\xF4""de ser aberta"; break;
    case MMSYSERR_BADDEVICEID: text = "o dispositivo de som escolhido n\xE3o existe"; break;
    case MMSYSERR_ALLOCATED: text = "o dispositivo de som est\xE1 ocupado"; break;
    case WAVERR_BADFORMAT: text = "o dispositivo de som n\xE3o toca este formato"; break;
    default: text = "erro " + std::to_string(code) + " do dispositivo de som"; break;
  }
  std::string detail = CurrentSound().WaveOpenDetail();
  if (!detail.empty()) text += ": " + Utf8ToCp1252(detail);
  return text;
}
bool WaveOutIsOpen() { return CurrentSound().WaveIsOpen(); }
int WaveOutPrepare(WaveHeader* h) { return CurrentSound().WavePrepare(h); }
int WaveOutUnprepare(WaveHeader* h) { return CurrentSound().WaveUnprepare(h); }
int WaveOutWrite(WaveHeader* h) { return CurrentSound().WaveWrite(h); }
void MarkFirstSound() {
  static const bool wanted = std::getenv("HEXAFALA_MARK_FIRST_SOUND") != nullptr;
  if (!wanted || core().firstSoundMarked.exchange(true)) return;
  std::fputs("first-sound\n", stderr);
  std::fflush(stderr);
}
int WaveOutReset() { return CurrentSound().WaveReset(); }
int WaveOutClose() { return CurrentSound().WaveClose(); }
void SoundLabel(const std::string& what, uint32_t durationMs) {
  CurrentSound().SoundLabel(what, durationMs);
}
bool PlayLoopSound(const uint8_t* image, size_t size) {
  return CurrentSound().PlayLoop(image, size);
}
void StopLoopSound() { CurrentSound().StopLoop(); }

// ---- Time.

uint32_t TickCount() { return core().frontend ? core().frontend->TickCount() : 0; }
uint64_t MonotonicMicros() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
void Sleep(uint32_t ms) {
  if (core().frontend) core().frontend->Sleep(ms);
}
LocalTime Now() { return core().frontend ? core().frontend->Now() : LocalTime{}; }
uint32_t RandomSeed() {
  if (core().options.hasSeed) return core().options.seed;
  LocalTime t = Now();
  return static_cast<uint32_t>(t.millisecond + 1000 * (t.second + 60 * (t.minute + 60 * t.hour))) ^
         TickCount();
}

bool SeededRun() { return core().options.hasSeed; }

void InputIdle() {
  if (core().frontend) core().frontend->InputIdle();
}
void WaitingForKey() {
  if (core().frontend) core().frontend->WaitingForKey();
}

}  // namespace plat
