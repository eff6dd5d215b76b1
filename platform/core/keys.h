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
//   Ctrl+Space a space; any other Ctrl key types nothing;
// - Enter, Backspace, Esc and Tab type 13, 8, 27 and 9;
// - any other key types its text.
std::vector<Message> KeyDownMessages(const KeyStroke& key);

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
