// Fuzzes the terminal's key decoder with the bytes a terminal (or anything writing to standard
// input) may send: decoded whole, then byte by byte, in both encodings and both erase bytes.
// Without the wait for the rest of a sequence the way the bytes are cut into reads must not
// matter; after the wait nothing stays pending; every key is a virtual key or a character.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/frontends/terminal/terminal_keys.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Same(const std::vector<plat::KeyStroke>& a, const std::vector<plat::KeyStroke>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].vk != b[i].vk || a[i].ctrl != b[i].ctrl || a[i].alt != b[i].alt ||
        a[i].text != b[i].text || a[i].keyState != b[i].keyState)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  for (bool utf8 : {true, false}) {
    for (uint8_t erase : {uint8_t{0x7F}, uint8_t{0x08}}) {
      plat::TerminalKeyDecoder whole;
      whole.utf8 = utf8;
      whole.eraseByte = erase;
      std::vector<plat::KeyStroke> a;
      plat::DecodeTerminalBytes(whole, bytes, size, a);
      plat::TerminalKeyDecoder piecewise = whole;
      piecewise.pending.clear();
      piecewise.prefix = 0;
      std::vector<plat::KeyStroke> b;
      for (size_t i = 0; i < size; ++i) plat::DecodeTerminalBytes(piecewise, bytes + i, 1, b);
      Check(Same(a, b));
      Check(whole.pending == piecewise.pending && whole.prefix == piecewise.prefix);
      Check(whole.pending.size() <= size);
      plat::TerminalKeysTimedOut(whole, a);
      Check(!plat::TerminalKeysPending(whole));
      for (const plat::KeyStroke& k : a) {
        Check(k.vk >= 0 && k.vk <= 0xFF);
        // A key with neither a virtual key nor text would reach the console as nothing.
        Check(k.vk != 0 || !k.text.empty());
        plat::KeyDownMessages(k);
        plat::KeyUpMessages(k);
      }
    }
  }
  return 0;
}
