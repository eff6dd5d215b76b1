// The terminal front end's keyboard: the bytes a text terminal sends (characters, control bytes
// and the escape sequences of xterm, the Linux console, tmux, screen and rxvt) decoded into key
// strokes, which then go through the one key translation of keys.h like those of every front
// end. Pure: no terminal, no clock; the caller says when the short wait for the rest of an
// escape sequence has passed.
//
// What a terminal cannot send has an alternative that every terminal can:
// - Ctrl+] (byte 0x1D; Ctrl+5 on many keyboards) before a key adds Ctrl to it: Ctrl+] Left is
//   Ctrl+Left, Ctrl+] Insert is Ctrl+Insert (the Linux console sends plain arrows and function
//   keys for their Ctrl forms);
// - Ctrl+] twice before a key adds Ctrl+Alt: Ctrl+] Ctrl+] F9 is Ctrl+Alt+F9 (the Linux console
//   keeps Ctrl+Alt+F1..F12 for switching consoles);
// - a third Ctrl+] cancels the prefix.
// Alt+key arrives as Esc followed by the key; a lone Esc is told from it by the wait.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/keys.h"

namespace plat {

struct TerminalKeyDecoder {
  bool utf8 = true;        // the terminal sends UTF-8; false: one byte per character (Latin-1)
  uint8_t eraseByte = 0x7F;  // what the Backspace key sends (the other of 0x7F/0x08 is Ctrl+)
  std::string pending;     // bytes of a sequence or character not yet complete
  int prefix = 0;          // Ctrl+] pressed this many times before the next key
};

// Decodes the bytes read, with any bytes left from before; keys are appended to out. Bytes that
// may begin a longer sequence stay pending.
void DecodeTerminalBytes(TerminalKeyDecoder& d, const char* bytes, size_t n,
                         std::vector<KeyStroke>& out);
// True when bytes are pending: the caller waits a short while for the rest, then calls
// TerminalKeysTimedOut.
bool TerminalKeysPending(const TerminalKeyDecoder& d);
// The wait passed: a lone Esc is the Esc key, Esc with one character is Alt with it; an
// unfinished sequence or character is dropped.
void TerminalKeysTimedOut(TerminalKeyDecoder& d, std::vector<KeyStroke>& out);

}  // namespace plat
