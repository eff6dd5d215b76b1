// The SDL front end's keyboard and mouse: SDL's key, text, button and wheel events turned into
// the window messages the console expects. The keyboard rules themselves are in keys.cpp; here
// is what only SDL knows (its key codes, AltGr, the modifier state).
#include <algorithm>
#include <cmath>

#include "platform/clients/atspi/atspi_window.h"
#include "platform/core/keys.h"
#include "platform/frontends/sdl/sdl_parts.h"

namespace plat::sdlfe {

namespace {

// Windows mouse-key flags carried in wParam of mouse messages.
constexpr uintptr_t MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08,
                    MK_MBUTTON = 0x10;

// SDL keys and their Windows virtual keys; the keypad's with Num Lock off, and on.
struct SymKey {
  SDL_Keycode sym;
  int vk;
  int vkNumLock;  // 0: the same
};
constexpr SymKey kSymKeys[] = {
    {SDLK_RETURN, VK_RETURN, 0},      {SDLK_KP_ENTER, VK_RETURN, 0},
    {SDLK_RETURN2, VK_RETURN, 0},     {SDLK_ESCAPE, VK_ESCAPE, 0},
    {SDLK_TAB, VK_TAB, 0},            {SDLK_BACKSPACE, VK_BACK, 0},
    {SDLK_SPACE, VK_SPACE, 0},        {SDLK_UP, VK_UP, 0},
    {SDLK_DOWN, VK_DOWN, 0},          {SDLK_LEFT, VK_LEFT, 0},
    {SDLK_RIGHT, VK_RIGHT, 0},        {SDLK_HOME, VK_HOME, 0},
    {SDLK_END, VK_END, 0},            {SDLK_PAGEUP, VK_PRIOR, 0},
    {SDLK_PAGEDOWN, VK_NEXT, 0},      {SDLK_INSERT, VK_INSERT, 0},
    {SDLK_DELETE, VK_DELETE, 0},      {SDLK_LSHIFT, VK_SHIFT, 0},
    {SDLK_RSHIFT, VK_SHIFT, 0},       {SDLK_LCTRL, VK_CONTROL, 0},
    {SDLK_RCTRL, VK_CONTROL, 0},      {SDLK_LALT, VK_MENU, 0},
    {SDLK_RALT, VK_MENU, 0},          {SDLK_CANCEL, VK_CANCEL, 0},
    {SDLK_CAPSLOCK, 0x14, 0},         {SDLK_NUMLOCKCLEAR, 0x90, 0},
    {SDLK_SCROLLLOCK, 0x91, 0},       {SDLK_PRINTSCREEN, 0x2C, 0},
    {SDLK_APPLICATION, 0x5D, 0},      {SDLK_LGUI, 0x5B, 0},
    {SDLK_RGUI, 0x5C, 0},             {SDLK_KP_DIVIDE, 0x6F, 0},
    {SDLK_KP_MULTIPLY, 0x6A, 0},      {SDLK_KP_MINUS, 0x6D, 0},
    {SDLK_KP_PLUS, 0x6B, 0},          {SDLK_KP_PERIOD, VK_DELETE, 0x6E},
    {SDLK_KP_0, VK_INSERT, 0x60},     {SDLK_KP_1, VK_END, 0x61},
    {SDLK_KP_2, VK_DOWN, 0x62},       {SDLK_KP_3, VK_NEXT, 0x63},
    {SDLK_KP_4, VK_LEFT, 0x64},       {SDLK_KP_5, 0x0C, 0x65},
    {SDLK_KP_6, VK_RIGHT, 0x66},      {SDLK_KP_7, VK_HOME, 0x67},
    {SDLK_KP_8, VK_UP, 0x68},         {SDLK_KP_9, VK_PRIOR, 0x69},
};

// Punctuation keys, by their place on the keyboard.
struct ScanKey {
  SDL_Scancode sc;
  int vk;
};
constexpr ScanKey kPunctuationKeys[] = {
    {SDL_SCANCODE_SEMICOLON, 0xBA},    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},        {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},       {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},        {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC},    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},   {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

void Post(const std::vector<Message>& messages) {
  for (const Message& m : messages) QueuePush(m);
}

void Post(uint32_t message, uintptr_t wParam, intptr_t lParam, uint8_t keyState) {
  QueuePush(InputMessage(message, wParam, keyState, lParam));
}

// What a sign key types, for a key held with Ctrl (which SDL sends no text for): the key's
// own sign, and with Shift the two signs of control characters that are shifted on the common
// layouts (^ over 6, _ over -). Empty for any other key.
std::string CtrlSign(SDL_Keycode sym, bool shift) {
  if (shift && sym == SDLK_6) return "^";
  if (shift && sym == SDLK_MINUS) return "_";
  if (sym == SDLK_LEFTBRACKET || sym == SDLK_BACKSLASH || sym == SDLK_RIGHTBRACKET ||
      sym == SDLK_CARET || sym == SDLK_UNDERSCORE)
    return std::string(1, static_cast<char>(sym));
  return {};
}

intptr_t PointParam(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                               static_cast<uint16_t>(x));
}

}  // namespace

int VirtualKey(const SDL_Keysym& k) {
  const SDL_Keycode sym = k.sym;
  const SDL_Scancode sc = k.scancode;
  if (sym >= 'a' && sym <= 'z') return static_cast<int>(sym - 'a' + 'A');
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z && (sym & SDLK_SCANCODE_MASK) == 0 &&
      sym > 0x7F)
    return 'A' + (sc - SDL_SCANCODE_A);  // a letter key of a non-Latin layout
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return '0';
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return VK_F1 + static_cast<int>(sym - SDLK_F1);
  if (sym >= SDLK_F13 && sym <= SDLK_F24) return 0x7C + static_cast<int>(sym - SDLK_F13);
  if (sym == SDLK_PAUSE) return (k.mod & KMOD_CTRL) ? VK_CANCEL : 0x13;
  for (const SymKey& s : kSymKeys)
    if (s.sym == sym) return s.vkNumLock && (k.mod & KMOD_NUM) ? s.vkNumLock : s.vk;
  for (const ScanKey& s : kPunctuationKeys)
    if (s.sc == sc) return s.vk;
  // A function key whose symbol the layout replaced (Ctrl+Alt+F1..F12 are the virtual-terminal
  // switches of the standard X keymap): the key's place still says which it is.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  return 0;
}

uint8_t SdlInput::KeyStateOf(uint16_t mod, bool altIsAltGr) const {
  uint8_t s = buttons_;
  if (mod & KMOD_SHIFT) s |= KS_SHIFT;
  if (mod & KMOD_CTRL) s |= KS_CTRL;
  if ((mod & KMOD_LALT) || ((mod & KMOD_RALT) && !altIsAltGr)) s |= KS_ALT;
  return s;
}

void SdlInput::KeyDown(const SDL_KeyboardEvent& k, const SDL_Event* next, bool& usedNext) {
  const uint16_t mod = k.keysym.mod;
  const bool ctrl = mod & KMOD_CTRL, lalt = mod & KMOD_LALT;
  const bool ralt = (mod & KMOD_RALT) || (mod & KMOD_MODE);
  KeyStroke key;
  key.vk = VirtualKey(k.keysym);
  if (next && next->type == SDL_TEXTINPUT) key.text = Utf8ToCp1252(next->text.text);

  // AltGr: right Alt (or the mode switch) typing a character of its own arrives only as that
  // character. Right Alt on a layout without AltGr types the key's plain character, and is
  // then an ordinary Alt.
  if (ralt && !lalt && !ctrl && key.text.size() == 1) {
    uint8_t c = static_cast<uint8_t>(key.text[0]);
    SDL_Keycode sym = k.keysym.sym;
    bool plain = sym < 0x80 && (c == sym || (sym >= 'a' && sym <= 'z' && c == sym - 32));
    if ((mod & KMOD_MODE) || !plain) {
      usedNext = true;
      if (std::find(charOnly_.begin(), charOnly_.end(), k.keysym.scancode) == charOnly_.end())
        charOnly_.push_back(k.keysym.scancode);
      key.altGr = true;
      key.keyState = KeyStateOf(mod & KMOD_SHIFT, true);
      lone_.KeyDown(key);
      Post(KeyDownMessages(key));
      return;
    }
  }
  if (!key.text.empty()) usedNext = true;
  if (ctrl && key.text.empty()) key.text = CtrlSign(k.keysym.sym, mod & KMOD_SHIFT);
  key.ctrl = ctrl;
  key.alt = lalt || ralt;
  key.keyState = KeyStateOf(mod, false);
  lone_.KeyDown(key);
  Post(KeyDownMessages(key));
}

void SdlInput::KeyUp(const SDL_KeyboardEvent& k) {
  auto it = std::find(charOnly_.begin(), charOnly_.end(), k.keysym.scancode);
  if (it != charOnly_.end()) {
    charOnly_.erase(it);
    lone_.Interrupt();
    return;
  }
  const uint16_t mod = k.keysym.mod;
  KeyStroke key;
  key.vk = VirtualKey(k.keysym);
  key.ctrl = mod & KMOD_CTRL;
  key.alt = (mod & KMOD_ALT) || (mod & KMOD_MODE);
  key.keyState = KeyStateOf(mod, false);
  Post(KeyUpMessages(key));
  if (lone_.KeyUp(key)) QueuePush(SilenceMessage());
}

void SdlInput::Text(const char* utf8) {
  uint16_t mod = SDL_GetModState();
  if ((mod & KMOD_CTRL) || (mod & KMOD_LALT)) return;
  KeyStroke key;  // text without a key: only its characters
  key.text = Utf8ToCp1252(utf8);
  key.keyState = KeyStateOf(mod & KMOD_SHIFT, true);
  Post(KeyDownMessages(key));
}

uintptr_t SdlInput::MouseKeys() const {
  uint16_t mod = SDL_GetModState();
  uintptr_t w = 0;
  if (buttons_ & KS_LBUTTON) w |= MK_LBUTTON;
  if (buttons_ & KS_RBUTTON) w |= MK_RBUTTON;
  if (buttons_ & KS_MBUTTON) w |= MK_MBUTTON;
  if (mod & KMOD_SHIFT) w |= MK_SHIFT;
  if (mod & KMOD_CTRL) w |= MK_CONTROL;
  return w;
}


void SdlInput::MouseButton(const SDL_MouseButtonEvent& b, bool down) {
  uint8_t bit;
  uint32_t msg;
  switch (b.button) {
    case SDL_BUTTON_LEFT: bit = KS_LBUTTON, msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: bit = KS_RBUTTON, msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: bit = KS_MBUTTON, msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
  }
  buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
  lone_.Interrupt();
  Post(msg, MouseKeys(), PointParam(b.x, b.y), KeyStateOf(SDL_GetModState(), false));
}

void SdlInput::MouseWheel(const SDL_MouseWheelEvent& w) {
  double notches = w.preciseY != 0 ? w.preciseY : w.y;
  if (w.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  long delta = std::lround(notches * 120);
  delta = std::clamp(delta, -32768L, 32767L);
  if (delta == 0) return;
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  uintptr_t wParam =
      (static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) |
      MouseKeys();
  Post(WM_MOUSEWHEEL, wParam, PointParam(gx, gy), KeyStateOf(SDL_GetModState(), false));
}

void SdlInput::FocusGained() {
  // The buttons held right now: the click that brought the window forward.
  uint32_t held = SDL_GetGlobalMouseState(nullptr, nullptr);
  uint8_t ks = KeyStateOf(SDL_GetModState(), false) & ~(KS_LBUTTON | KS_RBUTTON | KS_MBUTTON);
  if (held & SDL_BUTTON(SDL_BUTTON_LEFT)) ks |= KS_LBUTTON;
  if (held & SDL_BUTTON(SDL_BUTTON_RIGHT)) ks |= KS_RBUTTON;
  if (held & SDL_BUTTON(SDL_BUTTON_MIDDLE)) ks |= KS_MBUTTON;
  Post(WM_SETFOCUS, 0, 0, ks);
}

void SdlInput::FocusLost() {
  charOnly_.clear();
  lone_.Reset();
  Post(WM_KILLFOCUS, 0, 0, buttons_);
}

}  // namespace plat::sdlfe

namespace plat::sdlfe {

namespace {

// A key that types nothing of its own: its X keysym and the keysym's name (what the desktop's
// toolkits hand on as the key's text).
struct SpecialKey {
  SDL_Keycode sym;
  uint32_t keysym;
  const char* name;
};
constexpr SpecialKey kSpecialKeys[] = {
    {SDLK_RETURN, 0xFF0D, "Return"},   {SDLK_ESCAPE, 0xFF1B, "Escape"},
    {SDLK_BACKSPACE, 0xFF08, "BackSpace"}, {SDLK_TAB, 0xFF09, "Tab"},
    {SDLK_DELETE, 0xFFFF, "Delete"},   {SDLK_INSERT, 0xFF63, "Insert"},
    {SDLK_HOME, 0xFF50, "Home"},       {SDLK_END, 0xFF57, "End"},
    {SDLK_PAGEUP, 0xFF55, "Prior"},    {SDLK_PAGEDOWN, 0xFF56, "Next"},
    {SDLK_LEFT, 0xFF51, "Left"},       {SDLK_UP, 0xFF52, "Up"},
    {SDLK_RIGHT, 0xFF53, "Right"},     {SDLK_DOWN, 0xFF54, "Down"},
    {SDLK_LSHIFT, 0xFFE1, "Shift_L"},  {SDLK_RSHIFT, 0xFFE2, "Shift_R"},
    {SDLK_LCTRL, 0xFFE3, "Control_L"}, {SDLK_RCTRL, 0xFFE4, "Control_R"},
    {SDLK_CAPSLOCK, 0xFFE5, "Caps_Lock"}, {SDLK_LALT, 0xFFE9, "Alt_L"},
    {SDLK_RALT, 0xFE03, "ISO_Level3_Shift"}, {SDLK_LGUI, 0xFFEB, "Super_L"},
    {SDLK_RGUI, 0xFFEC, "Super_R"},    {SDLK_KP_ENTER, 0xFF8D, "KP_Enter"},
    {SDLK_F1, 0xFFBE, "F1"},   {SDLK_F2, 0xFFBF, "F2"},   {SDLK_F3, 0xFFC0, "F3"},
    {SDLK_F4, 0xFFC1, "F4"},   {SDLK_F5, 0xFFC2, "F5"},   {SDLK_F6, 0xFFC3, "F6"},
    {SDLK_F7, 0xFFC4, "F7"},   {SDLK_F8, 0xFFC5, "F8"},   {SDLK_F9, 0xFFC6, "F9"},
    {SDLK_F10, 0xFFC7, "F10"}, {SDLK_F11, 0xFFC8, "F11"}, {SDLK_F12, 0xFFC9, "F12"},
};

const SpecialKey* Special(SDL_Keycode sym) {
  for (const SpecialKey& k : kSpecialKeys)
    if (k.sym == sym) return &k;
  return nullptr;
}

// The X server's key code of a key on a PC keyboard (the kernel's code + 8; 0: not known).
uint16_t XKeycode(SDL_Scancode sc) {
  static const uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                       49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  uint16_t code = 0;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) code = kLetters[sc - SDL_SCANCODE_A];
  else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) code = 2 + (sc - SDL_SCANCODE_1);
  else if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) code = 59 + (sc - SDL_SCANCODE_F1);
  else {
    switch (sc) {
      case SDL_SCANCODE_RETURN: code = 28; break;
      case SDL_SCANCODE_ESCAPE: code = 1; break;
      case SDL_SCANCODE_BACKSPACE: code = 14; break;
      case SDL_SCANCODE_TAB: code = 15; break;
      case SDL_SCANCODE_SPACE: code = 57; break;
      case SDL_SCANCODE_MINUS: code = 12; break;
      case SDL_SCANCODE_EQUALS: code = 13; break;
      case SDL_SCANCODE_LEFTBRACKET: code = 26; break;
      case SDL_SCANCODE_RIGHTBRACKET: code = 27; break;
      case SDL_SCANCODE_BACKSLASH: code = 43; break;
      case SDL_SCANCODE_SEMICOLON: code = 39; break;
      case SDL_SCANCODE_APOSTROPHE: code = 40; break;
      case SDL_SCANCODE_GRAVE: code = 41; break;
      case SDL_SCANCODE_COMMA: code = 51; break;
      case SDL_SCANCODE_PERIOD: code = 52; break;
      case SDL_SCANCODE_SLASH: code = 53; break;
      case SDL_SCANCODE_CAPSLOCK: code = 58; break;
      case SDL_SCANCODE_F11: code = 87; break;
      case SDL_SCANCODE_F12: code = 88; break;
      case SDL_SCANCODE_KP_ENTER: code = 96; break;
      case SDL_SCANCODE_INSERT: code = 110; break;
      case SDL_SCANCODE_HOME: code = 102; break;
      case SDL_SCANCODE_PAGEUP: code = 104; break;
      case SDL_SCANCODE_DELETE: code = 111; break;
      case SDL_SCANCODE_END: code = 107; break;
      case SDL_SCANCODE_PAGEDOWN: code = 109; break;
      case SDL_SCANCODE_RIGHT: code = 106; break;
      case SDL_SCANCODE_LEFT: code = 105; break;
      case SDL_SCANCODE_DOWN: code = 108; break;
      case SDL_SCANCODE_UP: code = 103; break;
      case SDL_SCANCODE_LCTRL: code = 29; break;
      case SDL_SCANCODE_LSHIFT: code = 42; break;
      case SDL_SCANCODE_LALT: code = 56; break;
      case SDL_SCANCODE_LGUI: code = 125; break;
      case SDL_SCANCODE_RCTRL: code = 97; break;
      case SDL_SCANCODE_RSHIFT: code = 54; break;
      case SDL_SCANCODE_RALT: code = 100; break;
      case SDL_SCANCODE_RGUI: code = 126; break;
      default: return 0;
    }
  }
  return static_cast<uint16_t>(code + 8);
}

}  // namespace

void TellKey(const SDL_KeyboardEvent& k, const char* text) {
  atspi::KeyInfo key;
  key.pressed = k.type == SDL_KEYDOWN;
  key.keycode = XKeycode(k.keysym.scancode);
  key.timestamp = k.timestamp;
  const uint16_t mod = k.keysym.mod;
  key.modifiers = ((mod & KMOD_SHIFT) ? 1u : 0u) | ((mod & KMOD_CAPS) ? 2u : 0u) |
                  ((mod & KMOD_CTRL) ? 4u : 0u) | ((mod & KMOD_LALT) ? 8u : 0u) |
                  ((mod & KMOD_NUM) ? 16u : 0u) | ((mod & KMOD_RALT) ? 128u : 0u);
  if (const SpecialKey* special = Special(k.keysym.sym)) {
    key.keysym = special->keysym;
    key.text = special->name;
  } else {
    // A key that types: its character when it is one of Latin-1 (the keysym is the code point),
    // else the key's own code.
    std::string typed = text ? text : "";
    std::string cp = Utf8ToCp1252(typed);
    if (cp.size() == 1 && static_cast<uint8_t>(cp[0]) >= 0x20 && typed.size() <= 2 &&
        (static_cast<uint8_t>(cp[0]) < 0x80 || static_cast<uint8_t>(cp[0]) >= 0xA0)) {
      key.keysym = static_cast<uint8_t>(cp[0]);
      key.text = typed;
    } else if (k.keysym.sym > 0 && k.keysym.sym < 0x100) {
      key.keysym = static_cast<uint32_t>(k.keysym.sym);
      if (k.keysym.sym >= 0x20 && k.keysym.sym < 0x7F) key.text = std::string(1, static_cast<char>(k.keysym.sym));
    }
  }
  if (key.keysym != 0) atspi::KeyChanged(key);
}

}  // namespace plat::sdlfe
