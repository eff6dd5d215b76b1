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

#include "platform/brlapi_display.h"
#include "platform/frontend.h"

namespace plat {

namespace {

// One instance serves the whole process. The mutex guards the queue alone; the other fields are
// read and written without it, so they must not be changed while another thread uses them.
struct Core {
  std::mutex mutex;  // the queue may be posted to from the audio thread
  std::deque<Message> queue;
  std::unique_ptr<Frontend> frontend;
  WindowProc proc = nullptr;
  // Shutdown leaves this map alone, so a name keeps its number when Init runs again.
  std::map<std::string, uint32_t> registered;
  uint8_t keyState = 0;
  bool headless = false;
  Options options;
};

Core& core() {
  // Built on first use, so it is ready even for code that runs before main.
  static Core c;
  return c;
}

}  // namespace

Frontend* CurrentFrontend() { return core().frontend.get(); }
// The front end owns the device, and Shutdown destroys it. Fetch the pointer afresh for each use,
// as the functions below do, and test it: it is null before Init.
WindowDevice* CurrentWindow() { return core().frontend ? core().frontend->Window() : nullptr; }
SoundDevice* CurrentSound() { return core().frontend ? core().frontend->Sound() : nullptr; }

bool QueueEmpty() {
  std::lock_guard<std::mutex> lock(core().mutex);
  // The answer can be out of date as soon as the lock is released, since another thread may post
  // at that moment.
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
uint8_t KeyState() { return core().keyState; }
void RestoreKeyState(uint8_t state) { core().keyState = state; }

void PostMessage(const Message& m) {
  // The message goes in before the wake, so a woken front end finds it. Wake is called after the
  // queue lock is released; the mutex is not recursive, so a Wake that looked at the queue under
  // it would deadlock.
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
  // Peeks limited to window messages skip this one, so a nested loop of that kind leaves the quit
  // in the queue for the loop that takes everything.
  m.toWindow = false;
  PostMessage(m);
}

bool PeekMessage(Message& out, bool windowOnly) {
  // Both polls run before the lock is taken, because a message they post goes through QueuePush,
  // which takes the same mutex.
  if (core().frontend) core().frontend->PollEvents();
  brl::Poll();  // keys of the braille display
  std::lock_guard<std::mutex> lock(core().mutex);
  auto& q = core().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    // A skipped message keeps its place. With a quit followed by a key in the queue, a windowOnly
    // peek returns the key and leaves the quit at the front.
    if (windowOnly && !it->toWindow) continue;
    out = *it;
    q.erase(it);
    // The key state becomes the one recorded with this message, not that of the keys right now, so
    // IsKeyDown fits the message being handled even when the queue lags behind.
    if (out.hasKeyState) core().keyState = out.keyState;
    return true;
  }
  return false;
}

void WaitMessage(int timeoutMs) {
  if (!core().frontend) return;
  // Without this test a message already queued would sit there until the timeout or some later
  // event.
  if (!QueueEmpty()) return;
  core().frontend->Wait(timeoutMs);
}

void DispatchMessage(const Message& m) {
  // The state is set again here because it may have changed since the message was taken, and
  // because a message can be dispatched without passing through PeekMessage.
  if (m.hasKeyState) core().keyState = m.keyState;
  // A true result from the window procedure means the message is dealt with; on false, or with no
  // procedure set, the default handling runs.
  if (core().proc && core().proc(m)) return;
  DefWindowProc(m);
}

uint32_t RegisterWindowMessage(const std::string& name) {
  auto& reg = core().registered;
  auto it = reg.find(name);
  if (it != reg.end()) return it->second;
  // Numbers follow the size of the map: the first name gets 0xC000, the second 0xC001. Removing an
  // entry would therefore hand out a number already in use.
  uint32_t n = 0xC000 + static_cast<uint32_t>(reg.size());
  reg[name] = n;
  return n;
}

void SetWindowProc(WindowProc proc) { core().proc = proc; }

void DefWindowProc(const Message& m) {
  switch (m.message) {
    // The close is posted and not carried out here, so the window procedure sees WM_CLOSE first
    // and can keep the window open by returning true. 0x73 is the virtual key code of F4.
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
  // This answers from the state of the last message taken or dispatched, or from what SetKeyState
  // or RestoreKeyState stored; it does not ask the keyboard.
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
void TakeForeground() {
  if (core().frontend) core().frontend->TakeForeground();
}

// ---- The window, delegated.

void GetWorkArea(int& width, int& height) {
  if (WindowDevice* w = CurrentWindow()) {
    w->GetWorkArea(width, height);
  } else {
    // Both results are set even with no window device, so a caller never works with unset sizes.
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
// The end values lie one past the last cell: the defaults cover columns 0 to 79 and rows 0 to 24.
struct PaintRect {
  int c0 = 0, r0 = 0, c1 = 80, r1 = 25;
} paintRect;
}  // namespace

void UpdateWindow() {
  if (!CurrentWindow() || !CurrentWindow()->TakeInvalid()) return;
  // The full grid is put back before the dispatch, because the paint handler reads it through
  // GetPaintCells.
  paintRect = PaintRect{};
  Message m;
  m.message = WM_PAINT;
  // The paint message does not go through the queue: the handler has run by the time UpdateWindow
  // returns.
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
  // This is cleared first because with no window device the call on the next line is skipped, and
  // hasText would otherwise keep the caller's old value.
  hasText = false;
  return CurrentWindow() && CurrentWindow()->ClipboardGetText(text, hasText);
}

// ---- Audio, delegated.

int WaveOutDeviceCount() { return CurrentSound() ? CurrentSound()->WaveDeviceCount() : 0; }
std::string WaveOutDeviceName(int device) {
  return CurrentSound() ? CurrentSound()->WaveDeviceName(device) : std::string();
}
int WaveOutOpen(int device, const WaveFormat& format) {
  // With no sound device, opening reports a missing driver, while the calls that need an open
  // device report an invalid handle. WaveOutErrorText has a text of its own for the first and
  // gives only the number for the second.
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
  // The detail arrives in UTF-8 and the rest is Windows-1252, so it is converted before the two
  // are joined. It is added whatever the code was.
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
  // The environment is read once, at the first call; setting the variable later has no effect.
  static const bool wanted = std::getenv("HEXAFALA_MARK_FIRST_SOUND") != nullptr;
  static std::atomic<bool> marked{false};
  // exchange returns the old value, so when several threads arrive together exactly one sees false
  // and prints the line.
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
  // A given seed is returned unchanged at each call, which makes runs repeatable.
  if (core().options.hasSeed) return core().options.seed;
  LocalTime t = Now();
  // The first part is the milliseconds since midnight: 01:02:03.004 gives 4 + 1000 * (3 + 60 * (2
  // + 60 * 1)) = 3723004. A whole day is 86400000, which fits in 32 bits.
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
  core().options.program = options.program;  // messages name the program from now on
  // Arguments not recognized here are collected in their order and replace args only at the end.
  // After an error args is untouched, but options may already hold values from the arguments
  // before the bad one.
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    // This matches a prefix and cuts it off: "--seed=42" against the 7 characters of "--seed="
    // leaves "42". A bare "--seed" does not match and stays among the remaining arguments.
    auto value = [&](const char* prefix, std::string& out) {
      size_t n = std::char_traits<char>::length(prefix);
      if (a.compare(0, n, prefix) != 0) return false;
      out = a.substr(n);
      return true;
    };
    std::string v;
    if (value("--frontend=", v)) {
      if (v != "window" && v != "headless" && v != "terminal") {
        error = "front end desconhecido '" + Utf8ToCp1252(v) + "' (use window, terminal ou headless)";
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
      // For "12x" the conversion stops at the x, so *end is not zero and the text is refused.
      // Empty text needs its own test, because there end already points at the terminator.
      if (v.empty() || *end != 0) {
        error = "--seed precisa de um n\xFAmero inteiro";
        return false;
      }
      // A separate flag marks the seed as given, so that 0 can be used as a seed.
      options.hasSeed = true;
      options.seed = static_cast<uint32_t>(n);
    } else {
      rest.push_back(a);
    }
  }
  args = rest;
  return true;
}

std::string ChosenFrontend(const Options& given) {
  // The first source that gives a name wins: the option, the environment variable, a graphical
  // display, a script, then a terminal. An empty result means none applied, and Init turns it into
  // an error. A name from the environment is not checked here; Init refuses an unknown one.
  std::string fe = given.frontend;
  if (fe.empty()) {
    const char* env = std::getenv("HEXAFALA_FRONTEND");
    if (env && *env) fe = env;
  }
  if (fe.empty()) {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    fe = ((d && *d) || (w && *w)) ? "window" : "";
    // The script is looked at only when no display was found, so with DISPLAY set a run with a
    // script still opens a window unless the front end is named.
    if (fe.empty() && !given.script.empty()) fe = "headless";
    if (fe.empty() && StandardStreamsAreTerminal()) fe = "terminal";
  }
  return fe;
}

const std::string& ProgramName() { return core().options.program; }

void ReportError(const std::string& text) {
  // Texts are kept in Windows-1252 inside the program and become UTF-8 only on the way out. The
  // program name goes through the same conversion, so it has to be Windows-1252 too.
  std::string line = Cp1252ToUtf8(ProgramName() + ": " + text) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void PrintText(const std::string& text) {
  std::fputs(Cp1252ToUtf8(text).c_str(), stdout);
  std::fflush(stdout);
}

std::string NoDisplayAdvice() {
  return "Rode o programa numa \xE1rea de trabalho ou num terminal, ou use o front end sem janela: " +
         ProgramName() + " --frontend=headless --script=TECLAS --transcript=SAIDA";
}

bool Init(const Options& given, std::string& error) {
  Core& c = core();
  // Starting with a shutdown lets Init be called again. It also clears the queue and the window
  // procedure, so SetWindowProc and any posted message must come after Init.
  Shutdown();
  // The options are stored before anything can fail, because NoDisplayAdvice takes the program
  // name from them.
  c.options = given;
  std::string fe = ChosenFrontend(given);
  if (fe.empty()) {
    error = "n\xE3o h\xE1 tela nem terminal para o console. " + NoDisplayAdvice();
    return false;
  }
  // The stored options carry the resolved name and not the empty one given, so the maker below
  // receives the choice actually made.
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
    error = "front end desconhecido '" + Utf8ToCp1252(fe) + "' (use window, terminal ou headless)";
    return false;
  }
  // A maker that fails returns null, having been passed error for its reason. The options stay
  // stored, so ReportError can still name the program.
  return c.frontend != nullptr;
}

void Shutdown() {
  Core& c = core();
  brl::Close();
  // The front end goes before the queue is cleared, so a message posted while it is being
  // destroyed does not survive into the next Init. reset empties the pointer before it deletes, so
  // such a post finds no front end to wake.
  c.frontend.reset();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    c.queue.clear();
  }
  // The options and the registered message numbers are kept on purpose: errors reported after this
  // point can still name the program.
  c.proc = nullptr;
  c.keyState = 0;
  c.headless = false;
}

bool IsHeadless() { return core().headless; }

void ExitProgram(int code) {
  if (core().frontend) core().frontend->ProgramEnding(code);
  // Throwing unwinds the stack, so destructors on the way run, which a plain exit would skip. The
  // caller chain must let ProgramExit through to a handler; uncaught, or thrown across a noexcept
  // function, it terminates the process. The front end is told the code before the unwinding
  // starts.
  throw ProgramExit{code};
}

// The conversions between Windows-1252 and UTF-8 are in utf8.cpp.

}  // namespace plat
