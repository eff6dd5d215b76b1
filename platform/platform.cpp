// The shared part of the platform layer: the message queue, options, start-up, and the
// conversions between Windows-1252 and UTF-8.
#include "platform/platform.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

#include "platform/frontend.h"

namespace plat {

namespace {

struct Core {
  std::mutex mutex;  // the queue may be posted to from the audio thread
  std::deque<Message> queue;
  std::unique_ptr<Frontend> frontend;
  WindowProc proc = nullptr;
  std::map<std::string, uint32_t> registered;
  uint8_t keyState = 0;
  bool headless = false;
  Options options;
};

Core& core() {
  static Core c;
  return c;
}

}  // namespace

Frontend* CurrentFrontend() { return core().frontend.get(); }
WindowDevice* CurrentWindow() { return core().frontend ? core().frontend->Window() : nullptr; }
SoundDevice* CurrentSound() { return core().frontend ? core().frontend->Sound() : nullptr; }

bool QueueEmpty() {
  std::lock_guard<std::mutex> lock(core().mutex);
  return core().queue.empty();
}

void QueuePush(const Message& m) {
  {
    std::lock_guard<std::mutex> lock(core().mutex);
    core().queue.push_back(m);
  }
}

void SetKeyState(uint8_t state) { core().keyState = state; }
uint8_t CurrentKeyState() { return core().keyState; }

void PostMessage(const Message& m) {
  QueuePush(m);
  if (core().frontend) core().frontend->Wake();
}

void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Message m;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  PostMessage(m);
}

void PostQuitMessage(int code) {
  Message m;
  m.message = WM_QUIT;
  m.wParam = static_cast<uintptr_t>(code);
  m.toWindow = false;
  PostMessage(m);
}

bool PeekMessage(Message& out, bool windowOnly) {
  if (core().frontend) core().frontend->PollEvents();
  std::lock_guard<std::mutex> lock(core().mutex);
  auto& q = core().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (windowOnly && !it->toWindow) continue;
    out = *it;
    q.erase(it);
    if (out.hasKeyState) core().keyState = out.keyState;
    return true;
  }
  return false;
}

void WaitMessage(int timeoutMs) {
  if (!core().frontend) return;
  if (!QueueEmpty()) return;
  core().frontend->Wait(timeoutMs);
}

void DispatchMessage(const Message& m) {
  if (m.hasKeyState) core().keyState = m.keyState;
  if (core().proc && core().proc(m)) return;
  DefWindowProc(m);
}

uint32_t RegisterWindowMessage(const std::string& name) {
  auto& reg = core().registered;
  auto it = reg.find(name);
  if (it != reg.end()) return it->second;
  uint32_t n = 0xC000 + static_cast<uint32_t>(reg.size());
  reg[name] = n;
  return n;
}

void SetWindowProc(WindowProc proc) { core().proc = proc; }

void DefWindowProc(const Message& m) {
  switch (m.message) {
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the window, as the desktop would.
      if (m.wParam == 0x73 && (core().keyState & KS_ALT)) PostMessage(WM_CLOSE);
      break;
    case WM_CLOSE:
      DestroyConsoleWindow();
      break;
    default:
      break;
  }
}

bool IsKeyDown(int vk) {
  uint8_t s = core().keyState;
  switch (vk) {
    case VK_SHIFT: return s & KS_SHIFT;
    case VK_CONTROL: return s & KS_CTRL;
    case VK_MENU: return s & KS_ALT;
    case VK_LBUTTON: return s & KS_LBUTTON;
    case VK_RBUTTON: return s & KS_RBUTTON;
    case VK_MBUTTON: return s & KS_MBUTTON;
    default: return false;
  }
}

bool IsForeground() { return core().frontend && core().frontend->IsForeground(); }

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

// ---- Start-up.

bool ParseOptions(std::vector<std::string>& args, Options& options, std::string& error) {
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    auto value = [&](const char* prefix, std::string& out) {
      size_t n = std::char_traits<char>::length(prefix);
      if (a.compare(0, n, prefix) != 0) return false;
      out = a.substr(n);
      return true;
    };
    std::string v;
    if (value("--frontend=", v)) {
      if (v != "window" && v != "headless" && v != "terminal") {
        error = "unknown front end '" + v + "' (use window, terminal or headless)";
        return false;
      }
      options.frontend = v;
    } else if (value("--script=", v)) {
      options.script = v;
    } else if (value("--transcript=", v)) {
      options.transcript = v;
    } else if (value("--seed=", v)) {
      char* end = nullptr;
      unsigned long n = std::strtoul(v.c_str(), &end, 10);
      if (v.empty() || *end != 0) {
        error = "--seed needs a whole number";
        return false;
      }
      options.hasSeed = true;
      options.seed = static_cast<uint32_t>(n);
    } else {
      rest.push_back(a);
    }
  }
  args = rest;
  return true;
}

bool Init(const Options& given, std::string& error) {
  Core& c = core();
  Shutdown();
  c.options = given;
  std::string fe = given.frontend;
  if (fe.empty()) {
    const char* env = std::getenv("HEXAFALA_FRONTEND");
    if (env && *env) fe = env;
  }
  if (fe.empty()) {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    fe = ((d && *d) || (w && *w)) ? "window" : "";
    if (fe.empty() && !given.script.empty()) fe = "headless";
    if (fe.empty() && StandardStreamsAreTerminal()) fe = "terminal";
    if (fe.empty()) {
      error =
          "no display and no terminal are available for the console. Run it on a desktop or "
          "in a terminal, or use the headless front end: hexafala --frontend=headless "
          "--script=KEYS --transcript=OUT";
      return false;
    }
  }
  c.options.frontend = fe;
  if (fe == "headless") {
    c.frontend = MakeHeadlessFrontend(c.options, error);
    c.headless = true;
  } else if (fe == "window") {
    c.frontend = MakeSdlFrontend(c.options, error);
    c.headless = false;
  } else if (fe == "terminal") {
    c.frontend = MakeTerminalFrontend(c.options, error);
    c.headless = false;
  } else {
    error = "unknown front end '" + fe + "' (use window, terminal or headless)";
    return false;
  }
  return c.frontend != nullptr;
}

void Shutdown() {
  Core& c = core();
  c.frontend.reset();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    c.queue.clear();
  }
  c.proc = nullptr;
  c.keyState = 0;
  c.headless = false;
}

bool IsHeadless() { return core().headless; }

void ExitProgram(int code) {
  if (core().frontend) core().frontend->ProgramEnding(code);
  throw ProgramExit{code};
}

// ---- Windows-1252 <-> UTF-8.

namespace {
// Code points of 0x80..0x9F in Windows-1252; 0 where the code page leaves the byte undefined.
const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void PutUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::string Cp1252ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (unsigned char b : s) {
    uint32_t cp = b;
    if (b >= 0x80 && b < 0xA0) cp = kHigh[b - 0x80] ? kHigh[b - 0x80] : b;
    PutUtf8(out, cp);
  }
  return out;
}

std::string Utf8ToCp1252(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      out += '?';
      ++i;
      continue;
    }
    if (i + len > s.size()) {
      out += '?';
      break;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    i += len;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k) {
      if (kHigh[k] == cp && cp != 0) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    out += mapped;
  }
  return out;
}

}  // namespace plat
