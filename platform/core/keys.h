// The keyboard rules of the console window, in one place for every front end: which messages a
// key press produces (the key itself, as WM_KEYDOWN or, with Alt, WM_SYSKEYDOWN; then the
// characters it types, with Windows' rules for Ctrl and Alt).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/platform.h"

namespace plat {

struct KeyStroke {
  int vk = 0;             // the Windows virtual key; 0 for a key without one (a sign)
  bool ctrl = false;      // Ctrl held
  bool alt = false;       // Alt held (left or right)
  bool altGr = false;     // the right Alt typed a character of its own (AltGr): only that
                          // character arrives
  uint8_t keyState = 0;   // the KS_ bits every message carries
  std::string text;       // what the key types on the layout (Windows-1252), without Ctrl or Alt
};

// The messages of pressing the key, in order:
// - AltGr with one character: that WM_CHAR only.
// - the key (when it has a virtual key): WM_SYSKEYDOWN with Alt and without Ctrl, else
//   WM_KEYDOWN;
// - with Alt (alone or with Ctrl) no character;
// - with Ctrl: Ctrl+letter types 1..26, Ctrl+Enter 10, Ctrl+Backspace 127, Ctrl+Esc 27,
//   Ctrl+Space a space, and a key whose text is one of [ \ ] ^ _ types 27..31 (Ctrl+\ is
//   the line editor's dialling key); any other Ctrl key types nothing;
// - Enter, Backspace, Esc and Tab type 13, 8, 27 and 9;
// - any other key types its text.
std::vector<Message> KeyDownMessages(const KeyStroke& key);

// A window message with the key state every input message carries.
Message InputMessage(uint32_t message, uintptr_t wParam, uint8_t keyState, intptr_t lParam = 0);

// The key that types one character (Windows-1252) as a plain keyboard does: a letter has its
// letter key (a capital adds Shift to keyState), a digit and the space their keys; any other
// character only its text (its key depends on the layout).
KeyStroke CharacterKey(unsigned char c, uint8_t keyState = 0);

// The messages of the key pressed and released at once, with the silence that follows a lone
// Ctrl, appended to out.
void AppendKeyPress(const KeyStroke& key, std::vector<Message>& out);

// The message of releasing the key (none for a key without a virtual key): WM_SYSKEYUP with Alt
// and without Ctrl, else WM_KEYUP.
std::vector<Message> KeyUpMessages(const KeyStroke& key);

// A lone Ctrl: Ctrl pressed and released with no other key, modifier or mouse button in between.
// A front end shows it every key press and release (repeats included); the release that ends a
// lone Ctrl is followed by the message WM_SILENCE, which silences speech and types nothing.
struct LoneCtrl {
  bool ctrlDown = false;  // Ctrl is held
  bool alone = false;     // nothing else happened since it went down
  void Reset() { *this = LoneCtrl{}; }
  void KeyDown(const KeyStroke& key);
  // True when this release ends a lone Ctrl.
  bool KeyUp(const KeyStroke& key);
  // A mouse button or anything else that is not a lone Ctrl.
  void Interrupt() { alone = false; }
};

// The message that follows the release of a lone Ctrl.
Message SilenceMessage();

}  // namespace plat
