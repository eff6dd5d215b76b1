#include "console/mouse.h"

#include "console/console.h"
#include "platform/core/platform.h"

namespace con {

namespace {
Mouse g_mouse;
}

Mouse& MouseState() { return g_mouse; }

void InitMouse() { g_mouse = Mouse{}; }

void MouseFocus(bool gained) {
  if (!g_mouse.enabled) return;
  g_mouse.activationClick = gained && (plat::IsKeyDown(plat::VK_LBUTTON) ||
                                       plat::IsKeyDown(plat::VK_MBUTTON) ||
                                       plat::IsKeyDown(plat::VK_RBUTTON));
}

bool MouseMessage(uint32_t message, uintptr_t wParam, intptr_t) {
  if (!g_mouse.enabled) return false;
  if (g_mouse.activationClick) {
    g_mouse.activationClick = false;
    return true;
  }
  switch (message) {
    case plat::WM_LBUTTONDOWN:
      PushKey(13);
      break;
    case plat::WM_RBUTTONDOWN:
      PushKey(27);
      break;
    case plat::WM_MBUTTONDOWN:
      PushKey(0);
      PushKey(67);
      break;
    case plat::WM_MOUSEWHEEL: {
      // The high word is signed: 0xFF88 becomes -120 and pushes 0, 80.
      auto delta = static_cast<int16_t>(static_cast<uint16_t>((wParam >> 16) & 0xFFFF));
      if (delta < 0) {
        PushKey(0);
        PushKey(80);
      } else if (delta > 0) {
        PushKey(0);
        PushKey(72);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace con
