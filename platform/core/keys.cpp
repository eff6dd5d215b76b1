// The keyboard rules of the console window (see keys.h).
#include "platform/core/keys.h"

namespace plat {

Message InputMessage(uint32_t message, uintptr_t wParam, uint8_t keyState, intptr_t lParam) {
  Message m;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.hasKeyState = true;
  m.keyState = keyState;
  return m;
}

KeyStroke CharacterKey(unsigned char c, uint8_t keyState) {
  KeyStroke k;
  k.keyState = keyState;
  if (c >= 'a' && c <= 'z') {
    k.vk = c - 32;
  } else if (c >= 'A' && c <= 'Z') {
    k.vk = c;
    k.keyState |= KS_SHIFT;
  } else if ((c >= '0' && c <= '9') || c == ' ') {
    k.vk = c;
  }
  k.text.assign(1, static_cast<char>(c));
  return k;
}

namespace {

Message Input(uint32_t message, uintptr_t wParam, uint8_t keyState) {
  return InputMessage(message, wParam, keyState);
}

// The character Ctrl with the key types; -1: none.
int CtrlCharacter(int vk, const std::string& text) {
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
  switch (vk) {
    case VK_RETURN: return 10;
    case VK_BACK: return 127;
    case VK_ESCAPE: return 27;
    case VK_SPACE: return ' ';
    default: break;
  }
  // The signs of the control characters 27 to 31 ("[" is Esc again).
  if (text.size() == 1 && text[0] >= '[' && text[0] <= '_') return text[0] - '@';
  return -1;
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
  int c = k.ctrl ? CtrlCharacter(k.vk, k.text) : ControlKeyCharacter(k.vk);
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

void AppendKeyPress(const KeyStroke& k, std::vector<Message>& out) {
  LoneCtrl lone;
  lone.KeyDown(k);
  std::vector<Message> down = KeyDownMessages(k), up = KeyUpMessages(k);
  out.insert(out.end(), down.begin(), down.end());
  out.insert(out.end(), up.begin(), up.end());
  if (lone.KeyUp(k)) out.push_back(SilenceMessage());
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
