// The keyboard rules shared by every front end: the window messages of pressing and releasing
// one key with its modifiers and the text it types.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/keys.h"

namespace {

// "K41" a WM_KEYDOWN, "S41" a WM_SYSKEYDOWN, "k41"/"s41" their key-ups (virtual key in hex),
// "C97" a WM_CHAR (decimal), space-separated.
std::string Describe(const std::vector<plat::Message>& messages) {
  std::string out;
  for (const plat::Message& m : messages) {
    // Sixteen bytes are enough: one letter, at most ten decimal digits of a 32-bit value and the
    // closing zero make twelve.
    char buf[16];
    // A message of a kind not listed below comes out as "?" with its value, so it breaks the
    // comparison instead of going unnoticed.
    const char* kind = "?";
    bool hex = true;
    switch (m.message) {
      case plat::WM_KEYDOWN: kind = "K"; break;
      case plat::WM_SYSKEYDOWN: kind = "S"; break;
      case plat::WM_KEYUP: kind = "k"; break;
      case plat::WM_SYSKEYUP: kind = "s"; break;
      case plat::WM_CHAR: kind = "C", hex = false; break;
      default: break;
    }
    // Key codes are padded to two hex digits, so Backspace reads "K08", while characters stay
    // unpadded, as in "C8". The cast makes the argument the size that %X and %u expect, since
    // wParam may be wider.
    std::snprintf(buf, sizeof buf, hex ? "%s%02X" : "%s%u", kind,
                  static_cast<unsigned>(m.wParam));
    // The space goes before each item but the first, so an empty list gives "", which is what the
    // rows without a key expect on release.
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// One row of the table: the stroke to build and the two strings that Describe must give for its
// press and its release.
struct Case {
  const char* what;
  // 0 when the text comes without a key: then only characters are expected, and nothing on
  // release.
  int vk;
  bool ctrl, alt, altGr;
  // With Ctrl and a letter the character follows the key and not this text: 'C' with no text gives
  // 0x43 - 0x40 = 3, and 'Z' with "z" gives 26.
  const char* text;  // Windows-1252
  const char* down;
  // The release depends on the stroke alone: AltGr+Q that typed "@" sent no key-down, yet its
  // release is still "s51".
  const char* up;
};

TEST(KeyMessages, EachKeyWithItsModifiersGivesTheWindowsMessages) {
  const Case cases[] = {
      {"letter", 'A', false, false, false, "a", "K41 C97", "k41"},
      {"capital", 'A', false, false, false, "A", "K41 C65", "k41"},
      {"digit", '7', false, false, false, "7", "K37 C55", "k37"},
      {"sign without a key code", 0, false, false, false, "!", "C33", ""},
      {"accented letter", 0xBA, false, false, false, "\xE7", "KBA C231", "kBA"},
      {"text without a key", 0, false, false, false, "\xE7\xE3", "C231 C227", ""},
      {"space", plat::VK_SPACE, false, false, false, " ", "K20 C32", "k20"},
      {"Enter", plat::VK_RETURN, false, false, false, "\r", "K0D C13", "k0D"},
      {"Backspace", plat::VK_BACK, false, false, false, "\b", "K08 C8", "k08"},
      {"Esc", plat::VK_ESCAPE, false, false, false, "\x1B", "K1B C27", "k1B"},
      {"Tab", plat::VK_TAB, false, false, false, "\t", "K09 C9", "k09"},
      {"arrow", plat::VK_UP, false, false, false, "", "K26", "k26"},
      {"F5", plat::VK_F1 + 4, false, false, false, "", "K74", "k74"},
      {"Ctrl+letter", 'C', true, false, false, "", "K43 C3", "k43"},
      {"Ctrl+Z", 'Z', true, false, false, "z", "K5A C26", "k5A"},
      {"Ctrl+Enter", plat::VK_RETURN, true, false, false, "", "K0D C10", "k0D"},
      {"Ctrl+Backspace", plat::VK_BACK, true, false, false, "", "K08 C127", "k08"},
      {"Ctrl+Esc", plat::VK_ESCAPE, true, false, false, "", "K1B C27", "k1B"},
      {"Ctrl+Space", plat::VK_SPACE, true, false, false, " ", "K20 C32", "k20"},
      {"Ctrl+Tab types nothing", plat::VK_TAB, true, false, false, "", "K09", "k09"},
      {"Ctrl+digit types nothing", '1', true, false, false, "1", "K31", "k31"},
      {"Ctrl+sign types nothing", 0xBD, true, false, false, "-", "KBD", "kBD"},
      {"Ctrl+arrow", plat::VK_LEFT, true, false, false, "", "K25", "k25"},
      {"Ctrl+[ is Esc", 0xDB, true, false, false, "[", "KDB C27", "kDB"},
      {"Ctrl+\\ (dialling)", 0xDC, true, false, false, "\\", "KDC C28", "kDC"},
      {"Ctrl+]", 0xDD, true, false, false, "]", "KDD C29", "kDD"},
      {"Ctrl+^", '6', true, false, false, "^", "K36 C30", "k36"},
      {"Ctrl+_", 0xBD, true, false, false, "_", "KBD C31", "kBD"},
      {"Ctrl+Alt+\\ types nothing", 0xDC, true, true, false, "\\", "KDC", "kDC"},
      {"Alt+letter is a system key", 'F', false, true, false, "f", "S46", "s46"},
      {"Alt+F4", plat::VK_F1 + 3, false, true, false, "", "S73", "s73"},
      {"Alt+Enter", plat::VK_RETURN, false, true, false, "", "S0D", "s0D"},
      {"Ctrl+Alt+letter", 'A', true, true, false, "a", "K41", "k41"},
      {"Ctrl+Alt+F11", plat::VK_F1 + 10, true, true, false, "", "K7A", "k7A"},
      {"AltGr types its character only", 'Q', false, true, true, "@", "C64", "s51"},
      {"AltGr with a dead key falls back to Alt", 'Q', false, true, true, "", "S51", "s51"},
  };
  for (const Case& c : cases) {
    plat::KeyStroke k;
    k.vk = c.vk;
    k.ctrl = c.ctrl;
    k.alt = c.alt;
    k.altGr = c.altGr;
    k.keyState = static_cast<uint8_t>((c.ctrl ? plat::KS_CTRL : 0) | (c.alt ? plat::KS_ALT : 0));
    k.text = c.text;
    std::vector<plat::Message> down = plat::KeyDownMessages(k);
    EXPECT_EQ(Describe(down), c.down) << c.what;
    EXPECT_EQ(Describe(plat::KeyUpMessages(k)), c.up) << c.what;
    for (const plat::Message& m : down) {
      EXPECT_TRUE(m.hasKeyState) << c.what;
      EXPECT_EQ(m.keyState, k.keyState) << c.what;
    }
  }
}

// A lone Ctrl: only Ctrl pressed and released, with nothing else between (its own repeats do
// not count). "c"/"C" Ctrl down/up, "a"/"A" another key, "s" Ctrl down with Shift held, "m" a
// mouse button; the result is how many releases end a lone Ctrl.
TEST(KeyMessages, ALoneCtrlIsCtrlPressedAndReleasedWithNothingElse) {
  struct {
    const char* events;
    int lone;
  } cases[] = {
      {"cC", 1},   {"ccccC", 1}, {"cC cC", 2}, {"caAC", 0}, {"cCaA", 1}, {"aAcC", 1},
      {"sC", 0},   {"cmC", 0},   {"caCA", 0},  {"C", 0},    {"caAcC", 0},
  };
  for (const auto& c : cases) {
    // A fresh tracker for each row, so that a press or an interruption in one row can't affect the
    // next.
    plat::LoneCtrl lone;
    int ends = 0;
    for (const char* e = c.events; *e; ++e) {
      plat::KeyStroke k;
      // Only the letters a and A stand for another key. The mouse button and the space get
      // VK_CONTROL too, but the stroke is not used for them.
      k.vk = (*e == 'a' || *e == 'A') ? 'A' : plat::VK_CONTROL;
      if (*e == 's') k.keyState = plat::KS_SHIFT | plat::KS_CTRL;
      switch (*e) {
        case 'c': case 's': case 'a': lone.KeyDown(k); break;
        // Each release that ends a lone Ctrl adds one: "cCaA" counts 1 at the C and nothing at the
        // A, while in "caCA" the A key pressed before the C leaves the total at 0.
        case 'C': case 'A': ends += lone.KeyUp(k); break;
        case 'm': lone.Interrupt(); break;
        default: break;
      }
    }
    EXPECT_EQ(ends, c.lone) << c.events;
  }
  EXPECT_EQ(plat::SilenceMessage().message, plat::WM_SILENCE);
}

}  // namespace
