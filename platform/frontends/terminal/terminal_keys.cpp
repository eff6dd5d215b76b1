// The terminal's key bytes decoded into key strokes (see terminal_keys.h).
#include "platform/frontends/terminal/terminal_keys.h"

#include <cstdlib>

namespace plat {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kPrefixByte = 0x1D;  // Ctrl+]
// A sequence longer than this without its final byte is not one a keyboard sends: dropped.
constexpr size_t kLongestSequence = 32;

enum class Step { Key, Nothing, Prefix, Incomplete };

struct Decoded {
  Step step = Step::Nothing;
  KeyStroke key;
  size_t used = 0;
};

KeyStroke Special(int vk, bool shift = false, bool ctrl = false, bool alt = false) {
  KeyStroke k;
  k.vk = vk;
  k.ctrl = ctrl;
  k.alt = alt;
  if (shift) k.keyState |= KS_SHIFT;
  if (ctrl) k.keyState |= KS_CTRL;
  if (alt) k.keyState |= KS_ALT;
  return k;
}

Decoded Done(const KeyStroke& k, size_t used) {
  Decoded d;
  d.step = Step::Key;
  d.key = k;
  d.used = used;
  return d;
}

Decoded Skip(size_t used) {
  Decoded d;
  d.used = used;
  return d;
}

Decoded Incomplete() {
  Decoded d;
  d.step = Step::Incomplete;
  return d;
}

// The key of a "~" sequence's number (ESC [ n ~); 0: none.
int TildeKey(int n) {
  switch (n) {
    case 1: case 7: return VK_HOME;
    case 2: return VK_INSERT;
    case 3: return VK_DELETE;
    case 4: case 8: return VK_END;
    case 5: return VK_PRIOR;
    case 6: return VK_NEXT;
    case 11: case 12: case 13: case 14: case 15: return VK_F1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return VK_F1 + 5 + n - 17;
    case 23: case 24: return VK_F1 + 10 + n - 23;
    default: return 0;
  }
}

// The key of a final letter (CSI or SS3); 0: none.
int LetterKey(uint8_t f) {
  switch (f) {
    case 'A': return VK_UP;
    case 'B': return VK_DOWN;
    case 'C': return VK_RIGHT;
    case 'D': return VK_LEFT;
    case 'H': return VK_HOME;
    case 'F': return VK_END;
    case 'P': case 'Q': case 'R': case 'S': return VK_F1 + (f - 'P');
    default: return 0;
  }
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta taken as Alt).
KeyStroke WithModifier(int vk, int param) {
  int bits = param > 1 ? param - 1 : 0;
  return Special(vk, bits & 1, bits & 4, (bits & 2) || (bits & 8));
}

// Parameters of a sequence ("1;5" gives 1 and 5; missing ones are 0).
void Params(const std::string& s, int& first, int& second) {
  first = second = 0;
  size_t semi = s.find(';');
  first = std::atoi(s.substr(0, semi).c_str());
  if (semi != std::string::npos) second = std::atoi(s.c_str() + semi + 1);
}

// ESC [ ... at buf[i]; the Linux console's ESC [ [ A..E are F1..F5.
Decoded Csi(const std::string& buf, size_t i) {
  size_t j = i + 2;
  if (j >= buf.size()) return Incomplete();
  if (buf[j] == '[') {
    if (j + 1 >= buf.size()) return Incomplete();
    uint8_t f = static_cast<uint8_t>(buf[j + 1]);
    if (f >= 'A' && f <= 'E') return Done(Special(VK_F1 + (f - 'A')), j + 2 - i);
    return Skip(j + 2 - i);
  }
  std::string params;
  for (; j < buf.size(); ++j) {
    uint8_t b = static_cast<uint8_t>(buf[j]);
    if (j - i > kLongestSequence) return Skip(j - i);
    // "$" ends rxvt's Shift forms; other intermediates are kept with the parameters.
    if ((b >= 0x30 && b <= 0x3F) || (b >= 0x20 && b <= 0x2F && b != '$')) {
      params += static_cast<char>(b);
      continue;
    }
    size_t used = j + 1 - i;
    if (b < 0x40 && b != '$') return Skip(used);  // a control byte: not a key sequence
    int first, second;
    Params(params, first, second);
    switch (b) {
      case '~': case '^': case '$': case '@': {
        int vk = TildeKey(first);
        if (!vk) return Skip(used);
        if (b == '~') return Done(WithModifier(vk, second), used);
        // rxvt: "^" Ctrl, "$" Shift, "@" Ctrl+Shift.
        return Done(Special(vk, b == '$' || b == '@', b == '^' || b == '@'), used);
      }
      case 'Z':
        return Done(Special(VK_TAB, true), used);
      case 'a': case 'b': case 'c': case 'd':  // rxvt's Shift+arrows (with parameters: a
        if (!params.empty()) return Skip(used);  // terminal's report, not a key)
        return Done(Special(LetterKey(static_cast<uint8_t>(b - 32)), true), used);
      default: {
        int vk = LetterKey(b);
        if (!vk) return Skip(used);
        return Done(WithModifier(vk, second ? second : (first > 1 ? first : 0)), used);
      }
    }
  }
  return Incomplete();
}

// ESC O ... at buf[i].
Decoded Ss3(const std::string& buf, size_t i) {
  std::string params;
  for (size_t j = i + 2; j < buf.size(); ++j) {
    uint8_t b = static_cast<uint8_t>(buf[j]);
    if (b >= '0' && b <= ';') {
      params += static_cast<char>(b);
      continue;
    }
    size_t used = j + 1 - i;
    int first, second;
    Params(params, first, second);
    int mod = second ? second : first;
    if (b == 'M') return Done(Special(VK_RETURN), used);  // the keypad's Enter
    if (b >= 'a' && b <= 'd')                              // rxvt's Ctrl+arrows
      return Done(Special(LetterKey(static_cast<uint8_t>(b - 32)), false, true), used);
    int vk = LetterKey(b);
    if (!vk) return Skip(used);
    return Done(WithModifier(vk, mod), used);
  }
  return Incomplete();
}

// One character (not Esc) at buf[i]: a control byte, a printable character or a UTF-8 one.
Decoded Character(const TerminalKeyDecoder& d, const std::string& buf, size_t i) {
  uint8_t b = static_cast<uint8_t>(buf[i]);
  if (b == kPrefixByte) {
    Decoded p;
    p.step = Step::Prefix;
    p.used = 1;
    return p;
  }
  if (b == '\r') return Done(Special(VK_RETURN), 1);
  if (b == '\n') return Done(Special(VK_RETURN, false, true), 1);
  if (b == '\t') return Done(Special(VK_TAB), 1);
  if (b == d.eraseByte) return Done(Special(VK_BACK), 1);
  if (b == 0x08 || b == 0x7F) return Done(Special(VK_BACK, false, true), 1);
  if (b == 0) {
    KeyStroke k = Special(VK_SPACE, false, true);
    k.text = " ";
    return Done(k, 1);
  }
  if (b < 0x20) {
    // Ctrl with a letter, or with one of \ ] ^ _ (Ctrl+\ is the line editor's dialling key;
    // Ctrl+] itself is taken above as the prefix).
    KeyStroke k = CharacterKey(b <= 26 ? 'a' + b - 1 : b | 0x40, KS_CTRL);
    k.ctrl = true;
    return Done(k, 1);
  }
  KeyStroke k;
  if (b < 0x80) return Done(CharacterKey(b), 1);
  if (!d.utf8) {
    k.text.assign(1, static_cast<char>(b));
    return Done(k, 1);
  }
  size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  if (len == 1) return Skip(1);  // a stray continuation byte
  if (i + len > buf.size()) {
    for (size_t j = i + 1; j < buf.size(); ++j)
      if ((static_cast<uint8_t>(buf[j]) & 0xC0) != 0x80) return Skip(1);
    return Incomplete();
  }
  for (size_t j = i + 1; j < i + len; ++j)
    if ((static_cast<uint8_t>(buf[j]) & 0xC0) != 0x80) return Skip(1);
  k.text = Utf8ToCp1252(buf.substr(i, len));
  return Done(k, len);
}

Decoded One(const TerminalKeyDecoder& d, const std::string& buf, size_t i) {
  if (static_cast<uint8_t>(buf[i]) != kEsc) return Character(d, buf, i);
  if (i + 1 >= buf.size()) return Incomplete();
  uint8_t c = static_cast<uint8_t>(buf[i + 1]);
  if (c == '[') return Csi(buf, i);
  if (c == 'O') return Ss3(buf, i);
  if (c == kEsc) return Done(Special(VK_ESCAPE), 1);
  // Alt with a key: Esc before it.
  Decoded k = Character(d, buf, i + 1);
  if (k.step == Step::Incomplete) return k;
  k.used += 1;
  if (k.step == Step::Key) {
    k.key.alt = true;
    k.key.keyState |= KS_ALT;
  }
  return k;
}

void Emit(TerminalKeyDecoder& d, const Decoded& step, std::vector<KeyStroke>& out) {
  if (step.step == Step::Prefix) {
    d.prefix = (d.prefix + 1) % 3;
    return;
  }
  if (step.step != Step::Key) return;
  KeyStroke k = step.key;
  if (d.prefix >= 1) {
    k.ctrl = true;
    k.keyState |= KS_CTRL;
  }
  if (d.prefix == 2) {
    k.alt = true;
    k.keyState |= KS_ALT;
  }
  d.prefix = 0;
  out.push_back(k);
}

}  // namespace

void DecodeTerminalBytes(TerminalKeyDecoder& d, const char* bytes, size_t n,
                         std::vector<KeyStroke>& out) {
  std::string buf = d.pending;
  buf.append(bytes, n);
  size_t i = 0;
  while (i < buf.size()) {
    Decoded step = One(d, buf, i);
    if (step.step == Step::Incomplete) break;
    i += step.used;
    Emit(d, step, out);
  }
  d.pending = buf.substr(i);
}

bool TerminalKeysPending(const TerminalKeyDecoder& d) { return !d.pending.empty(); }

void TerminalKeysTimedOut(TerminalKeyDecoder& d, std::vector<KeyStroke>& out) {
  std::string rest;
  rest.swap(d.pending);
  if (rest.empty()) return;
  if (static_cast<uint8_t>(rest[0]) != kEsc) return;  // half a character: dropped
  Decoded step;
  if (rest.size() == 1) {
    step = Done(Special(VK_ESCAPE), 1);
  } else if (rest.size() == 2) {
    // Esc with "[" or "O" and nothing after it: Alt with that character.
    step = Character(d, rest, 1);
    if (step.step == Step::Key) {
      step.key.alt = true;
      step.key.keyState |= KS_ALT;
    }
  }
  Emit(d, step, out);
}

}  // namespace plat
