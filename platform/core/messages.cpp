// The message queue and the messages: posting, peeking, waiting, dispatching, registered
// messages, the key state and the window's place in the foreground.
#include <condition_variable>

#include "platform/clients/brlapi/brlapi_display.h"
#include "platform/core/core_parts.h"

namespace plat {

Core& core() {
  static Core c;
  return c;
}

Frontend* CurrentFrontend() { return core().frontend.get(); }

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
uint8_t KeyState() { return core().keyState; }
void RestoreKeyState(uint8_t state) { core().keyState = state; }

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
  Braille().Poll();  // keys of the braille display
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
void TakeForeground() {
  if (core().frontend) core().frontend->TakeForeground();
}

}  // namespace plat
