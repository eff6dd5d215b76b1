// The terminal front end's pure parts: the bytes of a terminal's keys decoded into key strokes,
// and the screen's updates as the escape sequences a terminal is sent.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/core/keys.h"
#include "platform/frontends/terminal/terminal_keys.h"
#include "platform/frontends/terminal/terminal_screen.h"

namespace {

// "C-A-S-Left", "F5", "'a'", "C-'c'": modifiers, then the key's name or the text it types.
std::string Describe(const std::vector<plat::KeyStroke>& keys) {
  std::string out;
  for (const plat::KeyStroke& k : keys) {
    std::string d;
    if (k.ctrl) d += "C-";
    if (k.alt) d += "A-";
    // Shift is read from the key state, while Ctrl and Alt have flags of their own that are
    // compared with the state further down.
    if (k.keyState & plat::KS_SHIFT) d += "S-";
    struct Name {
      int vk;
      const char* name;
    };
    static const Name names[] = {
        {plat::VK_UP, "Up"},      {plat::VK_DOWN, "Down"},  {plat::VK_LEFT, "Left"},
        {plat::VK_RIGHT, "Right"}, {plat::VK_HOME, "Home"}, {plat::VK_END, "End"},
        {plat::VK_PRIOR, "PgUp"}, {plat::VK_NEXT, "PgDn"},  {plat::VK_INSERT, "Ins"},
        {plat::VK_DELETE, "Del"}, {plat::VK_RETURN, "Enter"}, {plat::VK_TAB, "Tab"},
        {plat::VK_BACK, "Bksp"},  {plat::VK_ESCAPE, "Esc"}, {plat::VK_SPACE, "Space"}};
    std::string name;
    for (const Name& n : names)
      if (n.vk == k.vk) name = n.name;
    // VK_F1 is 0x70, so subtracting 0x6F gives the number in the key's name.
    if (k.vk >= plat::VK_F1 && k.vk <= plat::VK_F12) name = "F" + std::to_string(k.vk - 0x6F);
    // Keys outside the table are shown by the text they type, converted so that expected strings
    // can be written in UTF-8: byte E9 appears as C3 A9.
    if (name.empty()) name = "'" + plat::Cp1252ToUtf8(k.text) + "'";
    // The key state must agree with the modifiers (the console reads it).
    if (k.ctrl != bool(k.keyState & plat::KS_CTRL) || k.alt != bool(k.keyState & plat::KS_ALT))
      name += "(state?)";
    if (!out.empty()) out += ' ';
    out += d + name;
  }
  return out;
}

constexpr const char* kWait = "<wait>";  // the short wait for the rest of a sequence passes

// utf8 and erase come last with defaults, so a row names them only for a Latin-1 terminal or one
// whose Backspace sends ^H.
struct KeyCase {
  const char* what;
  std::vector<std::string> reads;  // what each read returns, or kWait
  const char* keys;
  bool utf8 = true;
  uint8_t erase = 0x7F;
};

TEST(TerminalKeys, SequencesOfTheCommonTerminalsBecomeKeyStrokes) {
  const KeyCase cases[] = {
      {"letters, a capital, an accented letter in UTF-8", {"aB\xC3\x87"}, "'a' S-'B' '\xC3\x87'"},
      {"a UTF-8 character split over two reads", {"\xC3", "\xA9"}, "'\xC3\xA9'"},
      {"Latin-1 terminal", {"\xE9"}, "'\xC3\xA9'", false},
      {"arrows", {"\x1B[A\x1B[B\x1B[C\x1B[D"}, "Up Down Right Left"},
      {"application-mode arrows and F1-F4", {"\x1BOA\x1BOP\x1BOQ\x1BOR\x1BOS"}, "Up F1 F2 F3 F4"},
      {"F5-F12",
       {"\x1B[15~\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~\x1B[23~\x1B[24~"},
       "F5 F6 F7 F8 F9 F10 F11 F12"},
      {"the Linux console's F1-F5", {"\x1B[[A\x1B[[B\x1B[[E"}, "F1 F2 F5"},
      {"editing keys, both numberings",
       {"\x1B[1~\x1B[2~\x1B[3~\x1B[4~\x1B[5~\x1B[6~\x1B[H\x1B[F\x1B[7~\x1B[8~\x1BOH"},
       "Home Ins Del End PgUp PgDn Home End Home End Home"},
      {"xterm modifiers",
       {"\x1B[1;5D\x1B[1;2C\x1B[1;3A\x1B[2;2~\x1B[2;5~\x1B[15;5~\x1B[1;5P\x1B[1;7B\x1B[Z"},
       "C-Left S-Right A-Up S-Ins C-Ins C-F5 C-F1 C-A-Down S-Tab"},
      {"rxvt modifiers", {"\x1B[2^\x1B[2$\x1BOd\x1B[a"}, "C-Ins S-Ins C-Left S-Up"},
      {"Alt as Esc before the key", {"\x1B" "a\x1B" "A\x1B\x03"}, "A-'a' A-S-'A' C-A-'c'"},
      {"control bytes",
       {std::string("\x03\x16\r\n\t\x7F\x08", 7) + std::string(1, '\0') + " "},
       "C-'c' C-'v' Enter C-Enter Tab Bksp C-Bksp C-Space Space"},
      {"Backspace sending ^H", {"\x08"}, "Bksp", true, 0x08},
      {"Ctrl+\\, Ctrl+^, Ctrl+_; Ctrl+] by the prefix", {"\x1C\x1E\x1F\x1D]"},
       "C-'\\' C-'^' C-'_' C-']'"},
      {"a lone Esc, told by the wait", {"\x1B", kWait}, "Esc"},
      {"Esc and Esc", {"\x1B\x1B", kWait}, "Esc Esc"},
      {"a lone Esc, then a key", {"x\x1B", kWait, "y"}, "'x' Esc 'y'"},
      {"Esc with [ and nothing after it: Alt+[", {"\x1B[", kWait}, "A-'['"},
      {"a sequence split over three reads", {"\x1B", "[1;", "5D"}, "C-Left"},
      {"an unfinished sequence is dropped at the wait", {"\x1B[1;5", kWait, "z"}, "'z'"},
      {"unknown sequences and terminal reports are skipped",
       {"\x1B[99~\x1B[?1;2c\x1B[200~x"}, "'x'"},
      {"Ctrl+] adds Ctrl", {"\x1D\x1B[D\x1D", "\x1B[2~"}, "C-Left C-Ins"},
      {"Ctrl+] twice adds Ctrl+Alt", {"\x1D\x1D\x1B[20~"}, "C-A-F9"},
      {"a third Ctrl+] cancels", {"\x1D\x1D\x1Dx"}, "'x'"},
  };
  for (const KeyCase& c : cases) {
    plat::TerminalKeyDecoder d;
    d.utf8 = c.utf8;
    d.eraseByte = c.erase;
    std::vector<plat::KeyStroke> keys;
    for (const std::string& r : c.reads) {
      if (r == kWait) {
        EXPECT_TRUE(plat::TerminalKeysPending(d)) << c.what;
        plat::TerminalKeysTimedOut(d, keys);
      } else {
        plat::DecodeTerminalBytes(d, r.data(), r.size(), keys);
      }
    }
    EXPECT_EQ(Describe(keys), c.keys) << c.what;
    EXPECT_FALSE(plat::TerminalKeysPending(d)) << c.what;
  }
}

TEST(TerminalKeys, DecodedKeysGiveTheConsoleItsUsualMessages) {
  // Shift+Insert (paste) and Ctrl+Left reach the console as the window's key-downs would.
  plat::TerminalKeyDecoder d;
  std::vector<plat::KeyStroke> keys;
  const std::string bytes = "\x1B[2;2~\x1B[1;5D\x1B" "f";
  plat::DecodeTerminalBytes(d, bytes.data(), bytes.size(), keys);
  // An ASSERT, because the lines below index keys[0] to keys[2].
  ASSERT_EQ(keys.size(), 3u);
  std::vector<plat::Message> m = plat::KeyDownMessages(keys[0]);
  // One message only: Insert types no character, so no character message follows the key-down.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, plat::WM_KEYDOWN);
  EXPECT_EQ(m[0].wParam, static_cast<uintptr_t>(plat::VK_INSERT));
  EXPECT_EQ(m[0].keyState, plat::KS_SHIFT);
  m = plat::KeyDownMessages(keys[1]);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].wParam, static_cast<uintptr_t>(plat::VK_LEFT));
  EXPECT_EQ(m[0].keyState, plat::KS_CTRL);
  // Alt+F: a system key-down and no character, as on the desktop.
  m = plat::KeyDownMessages(keys[2]);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, plat::WM_SYSKEYDOWN);
  // The byte typed was a small "f", but a letter's key code is its capital.
  EXPECT_EQ(m[0].wParam, static_cast<uintptr_t>('F'));
}

// A small terminal that understands what the screen sends (cursor moves, colours, text in
// UTF-8), to check that the terminal ends up showing what was drawn.
struct MiniTerminal {
  // ch holds one whole UTF-8 character. The colour -1 means none was set; no SGR code equals it,
  // so a cell left in the terminal's default colours fails the comparison in ExpectShows.
  struct Cell {
    std::string ch = " ";
    int fg = -1, bg = -1;
  };
  Cell cells[25][80];
  int row = 0, col = 0, fg = -1, bg = -1;
  // After a character in the last column the cursor stays there, and the wrap happens only when
  // another character arrives. A cursor move in between cancels it.
  bool pendingWrap = false;

  void Feed(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
        size_t j = i + 2;
        std::string params;
        while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';'))
          params += s[j++];
        // If the text ends inside a sequence, j equals the size and s[j] is a zero character,
        // which ends in the failure branch below.
        char f = s[j];
        std::vector<int> p;
        size_t k = 0;
        // Splits the parameters at ";": "23;11" gives 23, then 11, and k then passes the end. An
        // empty field counts as 0.
        while (k <= params.size() && !params.empty()) {
          size_t semi = params.find(';', k);
          if (semi == std::string::npos) semi = params.size();
          p.push_back(std::atoi(params.substr(k, semi - k).c_str()));
          k = semi + 1;
        }
        if (f == 'H') {
          // Positions are sent counting from 1 and stored from 0; a missing or zero number means
          // 1. "23;11" therefore puts the cursor at row 22, column 10.
          row = (p.size() > 0 && p[0] ? p[0] : 1) - 1;
          col = (p.size() > 1 && p[1] ? p[1] : 1) - 1;
          pendingWrap = false;
        } else if (f == 'C') {
          // A missing or zero count moves one cell.
          col += p.empty() || !p[0] ? 1 : p[0];
          pendingWrap = false;
        } else if (f == 'J') {
          // Erasing fills the cells with the current colours and leaves the cursor where it is.
          for (auto& r : cells)
            for (auto& c : r) c = Cell{" ", fg, bg};
        } else if (f == 'm') {
          if (p.empty()) p.push_back(0);
          // Codes apply from left to right, so a 0 clears only the colours set before it.
          for (int v : p) {
            if (v == 0) fg = bg = -1;
            if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) fg = v;
            if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) bg = v;
          }
        } else {
          // A new kind of sequence sent by the screen must be taught to this terminal first, or
          // the tests that feed it fail here.
          ADD_FAILURE() << "unexpected sequence final " << f;
        }
        i = j + 1;
        continue;
      }
      // A failed ASSERT returns from Feed alone; the caller goes on with the rest of the text
      // unread.
      ASSERT_GE(b, 0x20) << "control byte sent as text";
      // The lead byte gives the length: C3 starts two bytes and E2 starts three, yet each
      // character fills one cell.
      size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
      if (pendingWrap) {
        col = 0;
        ++row;
        pendingWrap = false;
      }
      // There is no scrolling, so a character sent after the bottom right corner is a failure.
      ASSERT_LT(row, 25);
      cells[row][col] = Cell{s.substr(i, len), fg, bg};
      if (col == 79) {
        pendingWrap = true;
      } else {
        ++col;
      }
      i += len;
    }
  }
};

// The SGR codes of a colour pair (foreground 30-37/90-97, background 40-47/100-107).
void Sgr(int fg, int bg, int& fgCode, int& bgCode) {
  // The two numberings swap the red and blue bits, so 1 and 4 change places, as do 3 and 6. Colour
  // 14 has low bits 6, which map to 3, and as a bright foreground it becomes 93.
  constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  fgCode = (fg >= 8 ? 90 : 30) + ansi[fg & 7];
  bgCode = (bg >= 8 ? 100 : 40) + ansi[bg & 7];
}

void ExpectShows(const MiniTerminal& t, const plat::TerminalScreen& s, const std::string& when) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      // want is stored row by row, 80 cells to a row.
      const plat::TerminalCell& w = s.want[r * 80 + c];
      const MiniTerminal::Cell& got = t.cells[r][c];
      int fg, bg;
      Sgr(w.fg, w.bg, fg, bg);
      // The first wrong cell ends the comparison, which keeps one fault from printing up to 2000
      // failures.
      ASSERT_EQ(got.ch, plat::TerminalGlyph(w.ch, s.encoding)) << when << " at " << r << "," << c;
      ASSERT_EQ(got.fg, fg) << when << " at " << r << "," << c;
      ASSERT_EQ(got.bg, bg) << when << " at " << r << "," << c;
    }
}

TEST(TerminalScreen, TheTerminalShowsWhatWasDrawnAfterEachUpdate) {
  plat::TerminalScreen s;
  MiniTerminal t;
  // The fixed seed makes a failing round come back when the test is run again.
  std::mt19937 rng(5);
  const uint32_t colours[] = {0x000000, 0x0000FF, 0xC0C0C0, 0xFFFF00, 0x8E008E, 0xFFFFFF};
  // The screen and the terminal live through all rounds, so each update after the first is a
  // difference applied to what earlier updates left behind.
  for (int round = 0; round < 60; ++round) {
    int draws = 1 + static_cast<int>(rng() % 6);
    for (int d = 0; d < draws; ++d) {
      int row = static_cast<int>(rng() % 25), col = static_cast<int>(rng() % 80);
      // A run may pass the right edge, for example 30 characters from column 75.
      int n = 1 + static_cast<int>(rng() % 30);
      std::vector<uint8_t> text(static_cast<size_t>(n));
      for (uint8_t& ch : text)
        ch = static_cast<uint8_t>(rng() % 2 ? 'a' + rng() % 26 : 0xC0 + rng() % 64);
      s.caretShown = rng() % 2;
      s.caretCol = static_cast<int>(rng() % 80);
      s.caretRow = static_cast<int>(rng() % 25);
      plat::TerminalDraw(s, col, row, text.data(), n, colours[rng() % 6], colours[rng() % 6]);
      if (rng() % 8 == 0) plat::TerminalScrollUp(s, 57, 4, 79, 20, 0x000000);
    }
    t.Feed(plat::TerminalUpdate(s));
    ExpectShows(t, s, "round " + std::to_string(round));
    // With the caret hidden, the cursor must end at the screen's resting place.
    int wantCol = s.caretShown ? s.caretCol : s.restCol;
    int wantRow = s.caretShown ? s.caretRow : s.restRow;
    ASSERT_EQ(t.row, wantRow) << round;
    ASSERT_EQ(t.col, wantCol) << round;
    ASSERT_FALSE(plat::TerminalDirty(s)) << round;
    // The update before must have recorded what it sent; otherwise the same cells would go out
    // again.
    ASSERT_EQ(plat::TerminalUpdate(s), "") << "nothing changed, nothing sent";
  }
}

TEST(TerminalScreen, OneTypedCharacterSendsOnlyItsCell) {
  plat::TerminalScreen s;
  const uint32_t fg = 0xC0C0C0, bg = 0x000000;
  std::string row(40, 'x');
  plat::TerminalDraw(s, 0, 22, reinterpret_cast<const uint8_t*>(row.data()), 40, fg, bg);
  s.caretShown = true;
  s.caretCol = 40;
  s.caretRow = 22;
  std::string first = plat::TerminalUpdate(s);
  // 25 rows of 80 cells make 2000 characters of at least one byte each, and the escape sequences
  // come on top.
  EXPECT_GT(first.size(), 2000u) << "the first update writes the whole screen";
  // The character typed at the caret, the caret one cell on.
  const uint8_t e = 0xE9;
  plat::TerminalDraw(s, 40, 22, &e, 1, fg, bg);
  s.caretCol = 41;
  // No move or colour is sent: the first update left the cursor at column 40 with these colours,
  // and printing the character carries it to column 41, where the caret now is.
  EXPECT_EQ(plat::TerminalUpdate(s), "\xC3\xA9");
  // Elsewhere on the row: a move there, the cell, a move back to the caret.
  plat::TerminalDraw(s, 10, 22, &e, 1, 0xFFFF00, bg);
  // Row 22 and column 10 are sent as 23;11, and the caret's column 41 as 42. Only the foreground
  // code 93 goes out because the background has not changed.
  EXPECT_EQ(plat::TerminalUpdate(s), "\x1B[23;11H\x1B[93m\xC3\xA9\x1B[23;42H");
}

TEST(TerminalScreen, ColoursAndCharactersAsTheTerminalCanShowThem) {
  // The console's own sixteen colours map onto themselves; others onto the nearest.
  const uint32_t palette[16] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0x8E008E,
                                0x442222, 0xC0C0C0, 0x767676, 0x8080FF, 0x80FF80, 0x80FFFF,
                                0xFF8080, 0xFF80FF, 0xFFFF00, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(plat::TerminalColourIndex(palette[i]), i);
  EXPECT_EQ(plat::TerminalColourIndex(0x0000AA), 1);
  EXPECT_EQ(plat::TerminalColourIndex(0xFEFEFE), 15);
  struct Glyph {
    uint8_t ch;
    const char *utf8, *latin1, *ascii;
  };
  const Glyph glyphs[] = {
      {'a', "a", "a", "a"},           {0xE9, "\xC3\xA9", "\xE9", "e"},
      {0xC7, "\xC3\x87", "\xC7", "C"}, {0x80, "\xE2\x82\xAC", "E", "E"},
      {0x93, "\xE2\x80\x9C", "\"", "\""}, {0x81, "?", "?", "?"},
      {0x07, " ", " ", " "},           {0x7F, " ", " ", " "},
      {0xAB, "\xC2\xAB", "\xAB", "<"},  {0xFF, "\xC3\xBF", "\xFF", "y"},
  };
  for (const Glyph& g : glyphs) {
    EXPECT_EQ(plat::TerminalGlyph(g.ch, plat::TerminalEncoding::Utf8), g.utf8) << int(g.ch);
    EXPECT_EQ(plat::TerminalGlyph(g.ch, plat::TerminalEncoding::Latin1), g.latin1) << int(g.ch);
    EXPECT_EQ(plat::TerminalGlyph(g.ch, plat::TerminalEncoding::Ascii), g.ascii) << int(g.ch);
  }
}

}  // namespace
