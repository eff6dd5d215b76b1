// The key queue: window keyboard messages become key bytes (extended keys as 0 and a code),
// Alt codes, and the braille keyboard's chords.
#include <cstring>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/wave_engine.h"

namespace con {

namespace {

// The first count bytes of queue are waiting, oldest at index 0, and states runs in step with it.
// Every move of one array must be made in the other, or a key is read with another key's
// modifiers.
Keyboard g_keyboard;

struct ExtendedKey {
  uint16_t vk;
  uint8_t normal;
  uint8_t ctrl;
};

// KeyDown searches this by virtual key code. A Ctrl column equal to the normal one, as for Delete,
// means that Ctrl makes no difference to the code queued.
constexpr ExtendedKey kExtended[] = {
    {0x70, keys::F1, keys::CtrlF1},          {0x71, keys::F2, keys::CtrlF2},
    {0x72, keys::F3, keys::CtrlF3},          {0x73, keys::F4, keys::CtrlF4},
    {0x74, keys::F5, keys::CtrlF5},          {0x75, keys::F6, keys::CtrlF6},
    {0x76, keys::F7, keys::CtrlF7},          {0x77, keys::F8, keys::CtrlF8},
    {0x78, keys::F9, keys::CtrlF9},          {0x79, keys::F10, keys::CtrlF10},
    {0x7A, keys::F11, keys::CtrlF11},        {0x7B, keys::F12, keys::CtrlF12},
    {0x2D, keys::Insert, keys::CtrlInsert},  {0x2E, keys::Delete, keys::Delete},
    {0x24, keys::Home, keys::CtrlHome},      {0x23, keys::End, keys::CtrlEnd},
    {0x21, keys::PageUp, keys::CtrlPageUp},  {0x22, keys::PageDown, keys::CtrlPageDown},
    {0x26, keys::Up, keys::CtrlUp},          {0x28, keys::Down, keys::CtrlDown},
    {0x25, keys::Left, keys::CtrlLeft},      {0x27, keys::Right, keys::CtrlRight},
};

// Alt codes of the letters A to Z.
constexpr uint8_t kAltLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The braille cell's characters, indexed by its six dot bits (dot 1 = 1 ... dot 6 = 32).
// Windows-1252 bytes.
const uint8_t kBrailleKeyTable[64] = {
    ' ',  'a',  ',',  'b',  '\'', 'k',  ';',  'l',  '^',  'c',  'i',  'f',  0xED, 'm',  's',  'p',
    '~',  'e',  ':',  'h',  '*',  'o',  '!',  'r',  0xAC, 'd',  'j',  'g',  0xE3, 'n',  't',  'q',
    0xFD, 0xE2, '?',  0xEA, '-',  'u',  '"',  'v',  '{',  0xEE, 0xF5, 0xE0, 0xF3, 'x',  0xE8, 0xE7,
    '$',  0xFB, 0xFF, 0xFC, '}',  'z',  '=',  0xE1, '_',  0xF4, 'w',  0xEF, '#',  'y',  0xFA, 0xE9,
};

// The dot bit of a chord key, or 0.
uint8_t ChordBit(uint8_t vk) {
  // Bits 0 to 5 match the index of kBrailleKeyTable. Space takes bit 6, outside that index, so
  // KeyUp masks the chord with 63 before a lookup.
  switch (vk) {
    case 'F': return 1;
    case 'D': return 2;
    case 'S': return 4;
    case 'J': return 8;
    case 'K': return 16;
    case 'L': return 32;
    case plat::VK_SPACE: return 64;
    default: return 0;
  }
}

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Does not check for room: the caller must have made sure that count is below 64.
void Append(uint8_t b) {
  g_keyboard.states[g_keyboard.count] = plat::KeyState();
  g_keyboard.queue[g_keyboard.count++] = b;
}

void ClearSigns() { g_keyboard.capital = g_keyboard.capsLock = g_keyboard.number = false; }

// Mode 2: the number and capital signs and the signs that stand for punctuation.
bool ApplySigns(uint8_t& c) {
  Keyboard& k = g_keyboard;
  // These replacements come before the sign tests, so they hold whether or not a number or capital
  // sign is active.
  if (c == '\'') c = '.';
  else if (c == 0xFB) c = '@';
  // After the number sign the letters a to j are digits: "c" gives '1' + 2 = '3', and "j" gives
  // '0'. The mode stays on until "~", which is itself still typed, or until ClearSigns.
  if (k.number) {
    if (c >= 'a' && c <= 'i') c = static_cast<uint8_t>('1' + (c - 'a'));
    else if (c == 'j') c = '0';
    else if (c == '~') k.number = false;
  }
  if ((k.capital || k.capsLock) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  if (c == '#') {
    k.number = true;
    return false;
  }
  // One sign capitalises the next character. A second one, arriving while capital is still set,
  // turns on capsLock, which lasts until ClearSigns. False tells KeyUp that the sign itself types
  // nothing.
  if (c == '{') {
    if (k.capital) k.capsLock = true;
    k.capital = true;
    return false;
  }
  // Reached only for a character that is typed, so a number sign between the capital sign and its
  // letter does not use up the capital.
  k.capital = false;
  return true;
}

void PumpFiltered(bool windowOnly) {
  plat::Message m;
  while (plat::PeekMessage(m, windowOnly)) {
    if (m.message == plat::WM_QUIT) CloseConsole();
    plat::DispatchMessage(m);
  }
}

}  // namespace

Keyboard& KeyboardState() { return g_keyboard; }

void PumpMessages() { PumpFiltered(false); }
void PumpWindowMessages() { PumpFiltered(true); }

bool KeyPressed() {
  OpenConsole();
  PumpMessages();
  if (g_keyboard.count > 0) return true;
  plat::InputIdle();
  return false;
}

void SilenceSpeech() { g_keyboard.silenced = true; }

bool SpeechCut() {
  bool key = KeyPressed();  // pumps: a lone Ctrl may arrive now
  return key || g_keyboard.silenced;
}

void EndSilence() { g_keyboard.silenced = false; }

// Blocks until a byte is queued, pumping messages meanwhile. An extended key takes two calls: the
// first returns 0, the second its code.
uint8_t ReadKey() {
  Screen& s = ScreenState();
  if (!KeyPressed()) {
    s.reading = true;
    if (s.focused) plat::ShowCaret(s.left + s.cursorColumn, s.top + s.cursorRow);
    plat::WaitingForKey();
    do {
      plat::WaitMessage();
    } while (!KeyPressed());
    if (s.focused) plat::HideCaret();
    s.reading = false;
  }
  g_keyboard.silenced = false;  // the key taken is the answer; what follows may speak
  uint8_t b = g_keyboard.queue[0];
  uint8_t state = g_keyboard.states[0];
  g_keyboard.count -= 1;
  std::memmove(g_keyboard.queue, g_keyboard.queue + 1, g_keyboard.count);
  std::memmove(g_keyboard.states, g_keyboard.states + 1, g_keyboard.count);
  plat::RestoreKeyState(state);  // IsKeyDown now answers for this key's moment
  return b;
}

// With 64 bytes waiting the byte is dropped, but the message is posted all the same; it gives a
// ReadKey blocked in WaitMessage something to wake for.
void PushKey(uint8_t byte) {
  if (g_keyboard.count < 64) Append(byte);
  plat::PostMessage(plat::WM_NOTIFY);
}

// The result counts the closing 13 and 10, and no zero byte is appended. A buffer under 3 bytes
// returns 0 without reading a key.
uint16_t ConsoleReadLine(char* buffer, uint16_t size) {
  uint16_t n = 0;
  if (size < 3) return 0;
  for (;;) {
    uint8_t c = ReadKey();
    if (c == keys::Enter) break;
    if (c == keys::Backspace) {
      if (n > 0) {
        --n;
        ConsoleWriteChar(8);
      }
    } else if (c >= 32 && n < size - 2) {
      // Two places stay reserved for the line end: a size of 10 accepts 8 characters, and further
      // ones are ignored without an echo.
      buffer[n++] = static_cast<char>(c);
      ConsoleWriteChar(c);
    }
  }
  buffer[n++] = 13;
  buffer[n++] = 10;
  ConsoleWriteChar(13);
  ConsoleWriteChar(10);
  return n;
}

// Sleeps for the full time before pumping, so keys pressed meanwhile reach the queue only at the
// end.
void Delay(uint16_t milliseconds) {
  plat::Sleep(milliseconds);
  PumpMessages();
  PumpWindowMessages();
}

void SetBrailleKeyboardMode(int mode) {
  Keyboard& k = g_keyboard;
  // KeyDown asks for the current mode plus one, so repeated Ctrl+Alt+F11 runs 0, 1, 2, 1, 2; mode
  // 0 comes back only through an explicit request such as Ctrl+Alt+F12.
  if (mode > 2) mode = 1;
  if (mode < 0) mode = 0;
  auto tone = [](uint16_t hz) {
    wav::StartTone(hz);
    Delay(200);
    wav::StopTone();
  };
  if (mode == 0) {
    bool wasOn = k.brailleMode != 0;
    k.chord = k.held = 0;
    ClearSigns();
    if (wasOn) tone(100);
  } else {
    tone(800);
    tone(mode == 1 ? 1600 : 400);
  }
  k.brailleMode = mode;
}

void KeyDown(uint8_t vk) {
  Keyboard& k = g_keyboard;
  if (vk == plat::VK_CANCEL) CloseConsole();
  bool alt = plat::IsKeyDown(plat::VK_MENU);
  bool ctrl = plat::IsKeyDown(plat::VK_CONTROL);
  if (alt) {
    if (ctrl && vk == 0x7B) {
      SetBrailleKeyboardMode(0);
      return;
    }
    if (ctrl && vk == 0x7A) {
      SetBrailleKeyboardMode(k.brailleMode + 1);
      return;
    }
    uint8_t code = 0;
    if (vk >= '1' && vk <= '9') code = static_cast<uint8_t>(keys::Alt1 + (vk - '1'));
    else if (vk == '0') code = keys::Alt0;
    else if (vk >= 'A' && vk <= 'Z') code = kAltLetters[vk - 'A'];
    if (code) {
      // Both bytes go in or neither does: at 62 the pair just fills the queue. A lone 0 would make
      // the next key look like an extended code.
      if (k.count <= 62) {
        Append(0);
        Append(code);
      }
      return;
    }
  }
  // Ctrl combinations skip the chord, so they keep their ordinary meaning in braille mode.
  if (!ctrl && k.brailleMode != 0) {
    uint8_t bit = ChordBit(vk);
    if (bit) {
      // chord gathers every dot pressed since the last character, while held tracks the keys still
      // down. Auto-repeat is harmless, since setting a bit twice changes nothing.
      k.chord |= bit;
      k.held |= bit;
      return;
    }
  }
  if (k.count > 62) return;
  for (const ExtendedKey& e : kExtended) {
    if (e.vk != vk) continue;
    Append(0);
    if (ctrl) Append(e.ctrl);
    else if (vk == plat::VK_INSERT && plat::IsKeyDown(plat::VK_SHIFT)) Append(keys::ShiftInsert);
    else Append(e.normal);
    return;
  }
}

void CharMessage(uint8_t c) {
  Keyboard& k = g_keyboard;
  // A zero byte in typed text would be taken as the first half of an extended key.
  if (c == 0) return;
  // In braille mode letters and spaces come from KeyUp's chords; letting them through here would
  // type them twice. Digits and punctuation still pass.
  if (k.brailleMode != 0 && (c == ' ' || IsLetter(c))) return;
  if (k.count >= 64) return;
  bool ctrl = plat::IsKeyDown(plat::VK_CONTROL);
  if (c == keys::Backspace && ctrl) c = keys::CtrlBackspace;
  else if (c == keys::Enter && ctrl) c = keys::CtrlEnter;
  Append(c);
}

void KeyUp(uint8_t vk) {
  Keyboard& k = g_keyboard;
  if (k.brailleMode == 0) return;
  bool isLetter = vk >= 'A' && vk <= 'Z';
  if (plat::IsKeyDown(plat::VK_CONTROL) || (vk != plat::VK_SPACE && !isLetter)) {
    ClearSigns();
    return;
  }
  // The chord counts only when its last key is up, so the fingers may lift in any order: F and D
  // together give 1 + 2 = 3, which is "b".
  k.held &= static_cast<uint8_t>(~ChordBit(vk));
  if (k.held != 0) return;
  int c = -1;
  if (!(k.chord & 64)) {
    uint8_t ch = kBrailleKeyTable[k.chord & 63];
    if (k.brailleMode == 2) {
      if (ApplySigns(ch)) c = ch;
    } else {
      c = ch;
    }
  } else {
    // Space held with dots makes a control code from the low five bits: Space+F+D is "b" (0x62),
    // giving 2, Ctrl+B. Space alone types a space, and both end any pending signs.
    ClearSigns();
    if (k.chord == 64) c = ' ';
    else c = kBrailleKeyTable[k.chord & 63] & 0x1F;
  }
  // c is still -1 when the chord was a mode 2 sign, which changes state but queues nothing.
  if (c >= 0 && k.count <= 63) Append(static_cast<uint8_t>(c));
  k.chord = 0;
}

}  // namespace con
