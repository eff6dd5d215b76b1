// The window, the sound device and the clock, as the program calls them: each call goes to the
// front end in use.
#include <atomic>

#include "platform/core/core_parts.h"

namespace plat {

// ---- The window, delegated.

void GetWorkArea(int& width, int& height) {
  if (WindowDevice* w = CurrentWindow()) {
    w->GetWorkArea(width, height);
  } else {
    width = 1024;
    height = 734;
  }
}

bool CreateConsoleWindow(const WindowSpec& spec) {
  return CurrentWindow() && CurrentWindow()->CreateWindow(spec);
}
void DestroyConsoleWindow() {
  if (WindowDevice* w = CurrentWindow()) w->DestroyWindow();
}
bool ConsoleWindowExists() { return CurrentWindow() && CurrentWindow()->WindowExists(); }
CellMetrics GetCellMetrics() { return CurrentWindow() ? CurrentWindow()->Metrics() : CellMetrics{}; }

void InvalidateWindow() {
  if (WindowDevice* w = CurrentWindow()) w->Invalidate();
}

namespace {
struct PaintRect {
  int c0 = 0, r0 = 0, c1 = 80, r1 = 25;
} paintRect;
}  // namespace

void UpdateWindow() {
  if (!CurrentWindow() || !CurrentWindow()->TakeInvalid()) return;
  paintRect = PaintRect{};
  Message m;
  m.message = WM_PAINT;
  DispatchMessage(m);
}

void GetPaintCells(int& firstCol, int& firstRow, int& endCol, int& endRow) {
  firstCol = paintRect.c0;
  firstRow = paintRect.r0;
  endCol = paintRect.c1;
  endRow = paintRect.r1;
}

void BeginDraw() {
  if (WindowDevice* w = CurrentWindow()) w->BeginDraw();
}
void EndDraw() {
  if (WindowDevice* w = CurrentWindow()) w->EndDraw();
}
void DrawRun(int col, int row, const uint8_t* chars, int n, uint32_t fg, uint32_t bg) {
  if (WindowDevice* w = CurrentWindow()) w->DrawRun(col, row, chars, n, fg, bg);
}
void ScrollUp(int left, int top, int right, int bottom, uint32_t fill) {
  if (WindowDevice* w = CurrentWindow()) w->ScrollUp(left, top, right, bottom, fill);
}
void DrawPixels(int x, int y, int w, int h, const std::vector<uint32_t>& pixels) {
  if (WindowDevice* win = CurrentWindow()) win->DrawPixels(x, y, w, h, pixels);
}
void DrawText(int x, int y, const std::string& text, const FontSpec& font, uint32_t fg,
              uint32_t bg) {
  if (WindowDevice* w = CurrentWindow()) w->DrawText(x, y, text, font, fg, bg);
}
void ShowCaret(int col, int row) {
  if (WindowDevice* w = CurrentWindow()) w->ShowCaret(col, row);
}
void HideCaret() {
  if (WindowDevice* w = CurrentWindow()) w->HideCaret();
}
void MessageBeep(unsigned type) {
  if (SoundDevice* d = CurrentSound()) d->MessageBeep(type);
}
void MessageBox(const std::string& text, const std::string& caption) {
  if (WindowDevice* w = CurrentWindow()) w->MessageBox(text, caption);
}
bool ClipboardOpen() { return CurrentWindow() && CurrentWindow()->ClipboardOpen(); }
bool ClipboardSetText(const std::string& text) {
  return CurrentWindow() && CurrentWindow()->ClipboardSetText(text);
}
bool ClipboardGetText(std::string& text, bool& hasText) {
  hasText = false;
  return CurrentWindow() && CurrentWindow()->ClipboardGetText(text, hasText);
}

// ---- Audio, delegated.

int WaveOutDeviceCount() { return CurrentSound() ? CurrentSound()->WaveDeviceCount() : 0; }
std::string WaveOutDeviceName(int device) {
  return CurrentSound() ? CurrentSound()->WaveDeviceName(device) : std::string();
}
int WaveOutOpen(int device, const WaveFormat& format) {
  return CurrentSound() ? CurrentSound()->WaveOpen(device, format) : MMSYSERR_NODRIVER;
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
  std::string detail = CurrentSound() ? CurrentSound()->WaveOpenDetail() : std::string();
  if (!detail.empty()) text += ": " + Utf8ToCp1252(detail);
  return text;
}
bool WaveOutIsOpen() { return CurrentSound() && CurrentSound()->WaveIsOpen(); }
int WaveOutPrepare(WaveHeader* h) {
  return CurrentSound() ? CurrentSound()->WavePrepare(h) : MMSYSERR_INVALHANDLE;
}
int WaveOutUnprepare(WaveHeader* h) {
  return CurrentSound() ? CurrentSound()->WaveUnprepare(h) : MMSYSERR_INVALHANDLE;
}
int WaveOutWrite(WaveHeader* h) {
  return CurrentSound() ? CurrentSound()->WaveWrite(h) : MMSYSERR_INVALHANDLE;
}
void MarkFirstSound() {
  static const bool wanted = std::getenv("HEXAFALA_MARK_FIRST_SOUND") != nullptr;
  static std::atomic<bool> marked{false};
  if (!wanted || marked.exchange(true)) return;
  std::fputs("first-sound\n", stderr);
  std::fflush(stderr);
}
int WaveOutReset() { return CurrentSound() ? CurrentSound()->WaveReset() : MMSYSERR_INVALHANDLE; }
int WaveOutClose() { return CurrentSound() ? CurrentSound()->WaveClose() : MMSYSERR_INVALHANDLE; }
void SoundLabel(const std::string& what, uint32_t durationMs) {
  if (SoundDevice* d = CurrentSound()) d->SoundLabel(what, durationMs);
}
bool PlayLoopSound(const uint8_t* image, size_t size) {
  return CurrentSound() && CurrentSound()->PlayLoop(image, size);
}
void StopLoopSound() {
  if (SoundDevice* d = CurrentSound()) d->StopLoop();
}

// ---- Time.

uint32_t TickCount() { return core().frontend ? core().frontend->TickCount() : 0; }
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

void InputIdle() {
  if (core().frontend) core().frontend->InputIdle();
}
void WaitingForKey() {
  if (core().frontend) core().frontend->WaitingForKey();
}

}  // namespace plat
