// The keyboard rules of the console window (see keys.h).
#include "platform/core/keys.h"

namespace plat {

namespace {

Message Input(uint32_t message, uintptr_t wParam, uint8_t keyState) {
  Message m;
  m.message = message;
  m.wParam = wParam;
  m.hasKeyState = true;
  m.keyState = keyState;
  return m;
}

// The character Ctrl with the key types; -1: none.
int CtrlCharacter(int vk) {
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
  switch (vk) {
    case VK_RETURN: return 10;
    case VK_BACK: return 127;
    case VK_ESCAPE: return 27;
    case VK_SPACE: return ' ';
    default: return -1;
  }
}

// The character of a key that types a control character of its own; -1: none.
int ControlKeyCharacter(int vk) {
  switch (vk) {
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_ESCAPE: return 27;
    case VK_TAB: return 9;
    default: return -1;
  }
}

}  // namespace

std::vector<Message> KeyDownMessages(const KeyStroke& k) {
  std::vector<Message> out;
  if (k.altGr && k.text.size() == 1) {
    out.push_back(Input(WM_CHAR, static_cast<uint8_t>(k.text[0]), k.keyState));
    return out;
  }
  if (k.vk)
    out.push_back(Input(k.alt && !k.ctrl ? WM_SYSKEYDOWN : WM_KEYDOWN,
                        static_cast<uintptr_t>(k.vk), k.keyState));
  if (k.alt) return out;  // Alt and Ctrl+Alt combinations type nothing
  int c = k.ctrl ? CtrlCharacter(k.vk) : ControlKeyCharacter(k.vk);
  if (c >= 0) {
    out.push_back(Input(WM_CHAR, static_cast<uintptr_t>(c), k.keyState));
  } else if (!k.ctrl) {
    for (char t : k.text) out.push_back(Input(WM_CHAR, static_cast<uint8_t>(t), k.keyState));
  }
  return out;
}

void LoneCtrl::KeyDown(const KeyStroke& k) {
  if (k.vk != VK_CONTROL) {
    alone = false;
    return;
  }
  if (ctrlDown) return;  // the key's own repeat
  ctrlDown = true;
  alone = (k.keyState & (KS_SHIFT | KS_ALT | KS_LBUTTON | KS_RBUTTON | KS_MBUTTON)) == 0;
}

bool LoneCtrl::KeyUp(const KeyStroke& k) {
  if (k.vk != VK_CONTROL) {
    alone = false;
    return false;
  }
  bool lone = ctrlDown && alone;
  ctrlDown = alone = false;
  return lone;
}

Message SilenceMessage() {
  Message m;
  m.message = WM_SILENCE;
  return m;
}

std::vector<Message> KeyUpMessages(const KeyStroke& k) {
  if (!k.vk) return {};
  return {Input(k.alt && !k.ctrl ? WM_SYSKEYUP : WM_KEYUP, static_cast<uintptr_t>(k.vk),
                k.keyState)};
}

}  // namespace plat
