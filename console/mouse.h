// Mouse clicks and wheel turns in the console window become keys.
#pragma once

#include <cstdint>

namespace con {

struct Mouse {
  bool enabled = true;
  // Set when the window gains the focus with a button down: that click is not a key.
  bool activationClick = false;
};

Mouse& MouseState();
void InitMouse();
// Focus changes of the console window.
void MouseFocus(bool gained);
// Button and wheel messages; false when the mouse is off and the message is left to the system.
bool MouseMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace con
