// The braille display: translation of the cursor row into Portuguese literary braille, the cell
// patterns of the computer braille code, and the display's keys.
#include "console/braille.h"
#include "console/screen_reader.h"

#include <algorithm>

#include <cstring>

#include "console/console.h"
#include "platform/clients/brlapi/brlapi_display.h"

namespace con {

namespace {

// Holds both the display's connection and the translator's bracket flag, so a translation can
// depend on the brackets met in an earlier call.
Braille g_braille;

// The pattern of each character (bit 0 = dot 1 ... bit 5 = dot 6); 0xFF: no cell.
constexpr uint8_t kCellMap[256] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28,  // 0-15
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 16-31
    0x00, 0x16, 0x26, 0x3C, 0x30, 0x29, 0x2F, 0x04, 0x23, 0x1C, 0x14, 0x16, 0x02, 0x24, 0x04, 0x32,  // 32-47
    0x1A, 0x01, 0x03, 0x09, 0x19, 0x11, 0x0B, 0x1B, 0x13, 0x0A, 0x12, 0x06, 0x2A, 0x36, 0x15, 0x22,  // 48-63
    0x31, 0x01, 0x03, 0x09, 0x19, 0x11, 0x0B, 0x1B, 0x13, 0x0A, 0x1A, 0x05, 0x07, 0x0D, 0x1D, 0x15,  // 64-79
    0x0F, 0x1F, 0x17, 0x0E, 0x1E, 0x25, 0x27, 0x3A, 0x2D, 0x3D, 0x35, 0x37, 0x20, 0x3E, 0x08, 0x38,  // 80-95
    0x20, 0x01, 0x03, 0x09, 0x19, 0x11, 0x0B, 0x1B, 0x13, 0x0A, 0x1A, 0x05, 0x07, 0x0D, 0x1D, 0x15,  // 96-111
    0x0F, 0x1F, 0x17, 0x0E, 0x1E, 0x25, 0x27, 0x3A, 0x2D, 0x3D, 0x35, 0x28, 0x38, 0x34, 0x10, 0x3F,  // 112-127
    0x08, 0x33, 0x3F, 0x21, 0x1C, 0x2B, 0xFF, 0x2F, 0x23, 0xFF, 0x2E, 0x3B, 0xFF, 0x29, 0xFF, 0xFF,  // 128-143
    0xFF, 0x26, 0x26, 0x39, 0x2A, 0x04, 0xFF, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 144-159
    0x37, 0x16, 0x2C, 0x3E, 0xFF, 0xFF, 0x38, 0xFF, 0x00, 0xFF, 0x01, 0x26, 0x18, 0xFF, 0xFF, 0xFF,  // 160-175
    0x34, 0xFF, 0x03, 0x09, 0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x15, 0x26, 0xFF, 0xFF, 0xFF, 0x22,  // 176-191
    0x2B, 0x37, 0x21, 0x12, 0x1C, 0x21, 0x1C, 0x2F, 0x2E, 0x3F, 0x23, 0x2B, 0x0C, 0x04, 0x29, 0x3B,  // 192-207
    0xFF, 0x3B, 0x2C, 0x39, 0x2A, 0x2A, 0xFF, 0x26, 0xFF, 0x3E, 0x3E, 0x31, 0x33, 0xFF, 0xFF, 0xFF,  // 208-223
    0x2B, 0x37, 0x21, 0x1C, 0x1C, 0x21, 0x1C, 0x2F, 0x2E, 0x3F, 0x23, 0x2B, 0x0C, 0x0C, 0x29, 0x3B,  // 224-239
    0xFF, 0x3B, 0x2C, 0x2C, 0x39, 0x2A, 0x2A, 0x32, 0xFF, 0x3E, 0x3E, 0x31, 0x33, 0x20, 0xFF, 0x32,  // 240-255
};

// The digits 0 to 9 in the upper and in the lower cells.
constexpr char kDigitLetters[] = "jabcdefghi";
// Both strings are indexed by the digit's value, so they start at 0: the number 12 is "ab" in the
// upper cells and ",;" in the lower ones.
constexpr char kLowerDigits[] = "},;:/?!=\"*";

// Both codes lie within the range IsCapital accepts but have no small letter 32 places above, so
// the capital rule tests for them before it starts.
constexpr uint8_t kTimes = 215, kSharpS = 223;
constexpr uint8_t kOrdinalA = 170, kOrdinalO = 186;

// Everything from 224 up counts as lower case, the division sign 247 included, and is therefore
// copied unchanged.
bool IsLower(uint8_t c) { return (c >= 'a' && c <= 'z') || c >= 224; }
bool IsCapital(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 192 && c <= 223); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// Holds only for what IsCapital accepts as a letter: 'A' 65 becomes 97, and 193 becomes 225.
uint8_t Lowered(uint8_t c) { return static_cast<uint8_t>(c + 32); }

// The replacements of a sign written after a grave accent; null when the sign has none.
const char* MathSign(uint8_t c) {
  // The results are still characters, each of which later becomes one cell, so "_}}" fills three.
  // On null the caller drops to its later rules, which copy the accent as it stands.
  switch (c) {
    case '"': return "\xFC\xFC";
    case '%': return "_}}";
    case '\'': return "\xFC";
    case '(': return "\xEA";
    case ')': return "\xE3";
    case '*': case 'X': case 'x': return "\xD7";
    case '+': return "+";
    case '-': return "-";
    case '.': return ".";
    case '/': case ':': return "\xF7";
    case '=': return "=";
    // The literal is split because a hex escape takes in every hex digit after it, and 'e' is one.
    case 'E': case 'e': return "\x80" "e";
    case 'O': case 'o': return "\xB0";
    case '[': return "\xE1";
    case '\\': return "\xE2";
    case ']': return "\xFA";
    case '^': return "\xE5";
    case '_': case 0xF7: return "~\xF7";
    case '{': return "~l";
    case '}': return "_,";
    default: return nullptr;
  }
}

// The replacements of the other characters; null: copied unchanged. "(" and ")" also set the
// bracket state (done by the caller).
const char* OtherSign(uint8_t c) {
  switch (c) {
    case '#': return "#";
    case '%': return "_}";
    case '(': return "(.";
    case ')': return "\\)";
    case '*': return "*";
    case '/': return "\\,";
    case '?': return "?";
    case '[': return "[.";
    case '\\': return "~.";
    case ']': return "\\]";
    case '_': return "_";
    case 0x80: return "\x80" "e";
    case 0x85: return "...";
    case 0x89: return "_}}";
    case 0x95: return "\xF5o";
    case 0x96: case 0xAD: case 0x97: return "--";
    case 0x9C: return "oe";
    case 0xA7: return "ss";
    case 0xAB: case 0xBB: return "\\\"";
    case 0xB2: return "\xE5#b";
    case 0xB3: return "\xE5#c";
    case 0xB9: return "\xE5#a";
    // The fractions follow the form of written ones, a lower-cell numerator and then the
    // denominator: in "#,d" the comma is the lower 1 and 'd' the upper 4.
    case 0xBC: return "#,d";
    case 0xBD: return "#,b";
    case 0xBE: return "#:d";
    case 0xDF: return "\xAC" "b";
    case 0xE6: return "ae";
    case 0x91: case 0x92: return "$\"";
    default: return nullptr;
  }
}

// A number at text[pos] (a digit). Appends to out and returns the position after it.
size_t Number(std::string_view t, size_t pos, std::string& out) {
  out += '#';
  size_t end = pos;
  while (end < t.size() && IsDigit(t[end])) ++end;
  // Ordinals: the digits in the lower cells, then the suffix.
  auto at = [&](size_t i) -> uint8_t { return i < t.size() ? static_cast<uint8_t>(t[i]) : 0; };
  std::string suffix;
  size_t used = 0;
  uint8_t c0 = at(end), c1 = at(end + 1), c2 = at(end + 2);
  if (c0 == kOrdinalA || c0 == kOrdinalO) {
    suffix.assign(1, c0 == kOrdinalA ? 'a' : 'o');
    used = 1;
  } else if ((c0 == 'a' || c0 == 'o') && c1 == '.') {
    suffix = std::string(1, static_cast<char>(c0));
    used = 2;
  } else if ((c0 == 'a' || c0 == 'o') && c1 == 's' && c2 == '.') {
    suffix = std::string(1, static_cast<char>(c0)) + "s";
    used = 3;
  }
  if (used) {
    for (size_t i = pos; i < end; ++i) out += kLowerDigits[t[i] - '0'];
    out += suffix;
    return end + used;
  }
  while (pos < t.size()) {
    uint8_t c = static_cast<uint8_t>(t[pos]);
    if (c == '$' || c == ',') {
      out += static_cast<char>(c);
      ++pos;
    } else if (c == '.') {
      if (pos + 1 >= t.size() || !IsDigit(t[pos + 1])) {
        out += '.';
      } else {
        size_t before = 0, after = 0;
        for (size_t i = pos; i > 0 && IsDigit(t[i - 1]); --i) ++before;
        for (size_t i = pos + 1; i < t.size() && IsDigit(t[i]); ++i) ++after;
        out += (before < 3 && after < 3) ? ".#" : ".";
      }
      ++pos;
    } else if (IsDigit(c)) {
      out += kDigitLetters[c - '0'];
      ++pos;
    } else if (c >= 'a' && c <= 'j') {
      out += '~';  // the letter itself is copied by the lower-case rule
      break;
    } else {
      break;
    }
  }
  return pos;
}

// The connection's row writer, installed in the console's slot.
void SendScreenRow(int screenRow) {
  const Screen& s = ScreenState();
  if (screenRow < 1 || screenRow > kRows) return;
  const int cursorColumn = screenRow == s.top + s.cursorRow + 1 ? s.left + s.cursorColumn : -1;
  if (screenRow != g_braille.cursorRow) g_braille.panned = false;
  g_braille.cursorRow = screenRow;
  WriteBrailleLine(std::string_view(reinterpret_cast<const char*>(&s.chars[(screenRow - 1) * kColumns]),
                                    kColumns),
                   cursorColumn);
}

}  // namespace

Braille& BrailleState() { return g_braille; }

void InitBraille() {
  plat::Braille().Close();
  g_braille = Braille{};
}

uint8_t BrailleCell(uint8_t ch) {
  // A pattern uses six bits at most, so 0xFF can never be a real one.
  uint8_t p = kCellMap[ch];
  return p == 0xFF ? kNoCell : p;
}

namespace {

constexpr size_t kNotHere = std::string_view::npos;  // the rule does not apply at pos

uint8_t At(std::string_view t, size_t i) { return i < t.size() ? static_cast<uint8_t>(t[i]) : 0; }

// A run of lower-case letters (and hyphens inside it), as written.
size_t LowerRun(std::string_view t, size_t pos, std::string& out) {
  do {
    out += static_cast<char>(At(t, pos));
    ++pos;
  } while (pos < t.size() && (IsLower(At(t, pos)) || At(t, pos) == '-'));
  return pos;
}

// One capital letter, or a run of them.
size_t Capitals(std::string_view t, size_t pos, std::string& out) {
  if (pos + 1 < t.size() && IsCapital(At(t, pos + 1))) {
    out += "{{";
    while (pos < t.size() && IsCapital(At(t, pos))) out += static_cast<char>(Lowered(At(t, pos++)));
    if (pos < t.size() && IsLower(At(t, pos))) out += '~';
    return pos;
  }
  out += '{';
  out += static_cast<char>(Lowered(At(t, pos)));
  return pos + 1;
}

// A bracket that opens or closes a number.
size_t NumberBracket(std::string_view t, size_t pos, std::string& out) {
  const uint8_t c = At(t, pos);
  if ((c == '(' || c == '[') && IsDigit(At(t, pos + 1))) {
    g_braille.inBracket = false;
    uint8_t closer = c == '(' ? ')' : ']';
    size_t found = std::string_view::npos;
    for (size_t i = pos + 1; i < t.size() && i <= pos + 999; ++i) {
      if (At(t, i) == closer) {
        found = i;
        break;
      }
    }
    if (found != std::string_view::npos && found != pos + 1 && IsDigit(At(t, found - 1))) {
      out += c == '(' ? '\xEA' : '\xE1';
      return pos + 1;
    }
    g_braille.inBracket = true;
    out += OtherSign(c);
    return pos + 1;
  }
  if (!g_braille.inBracket && pos > 0 && (c == ')' || c == ']') && IsDigit(At(t, pos - 1))) {
    out += c == ')' ? '\xE3' : '\xFA';
    g_braille.inBracket = false;
    return pos + 1;
  }
  return kNotHere;
}

// A grave accent before a fraction or a mathematical sign.
size_t Accented(std::string_view t, size_t pos, std::string& out) {
  if (At(t, pos) != '`') return kNotHere;
  if (IsDigit(At(t, pos + 1))) {
    // A fraction: the numerator in the lower cells, the denominator as written.
    out += '#';
    ++pos;
    while (pos < t.size() && IsDigit(At(t, pos))) out += kLowerDigits[At(t, pos++) - '0'];
    if (At(t, pos) == '/') {
      ++pos;
      while (pos < t.size() && IsDigit(At(t, pos))) out += static_cast<char>(At(t, pos++));
    }
    return pos;
  }
  if (pos + 1 < t.size() && MathSign(At(t, pos + 1))) {
    out += MathSign(At(t, pos + 1));
    pos += 2;
    if (At(t, pos) == '`') ++pos;  // the closing accent goes with it
    return pos;
  }
  return kNotHere;
}

// Any other sign: the full stop and the quotes, the signs of their own, the rest as written.
size_t OneSign(std::string_view t, size_t pos, std::string& out) {
  const uint8_t c = At(t, pos);
  if (c == '.') {
    out += '.';
  } else if (c == '"' || c == 0x93 || c == 0x94) {
    out += '"';
  } else if (const char* r = OtherSign(c)) {
    out += r;
    if (c == '(') g_braille.inBracket = true;
    if (c == ')') g_braille.inBracket = false;
  } else {
    out += static_cast<char>(c);
  }
  return pos + 1;
}

}  // namespace

std::string TranslateToBraille(std::string_view t) {
  std::string out;
  size_t pos = 0;
  while (pos < t.size()) {
    const uint8_t c = At(t, pos);
    size_t next = kNotHere;
    if (IsLower(c)) {
      next = LowerRun(t, pos, out);
    } else if (IsCapital(c) && c != kTimes && c != kSharpS) {
      next = Capitals(t, pos, out);
    } else if (IsDigit(c)) {
      next = Number(t, pos, out);
    } else {
      next = NumberBracket(t, pos, out);
      if (next == kNotHere) next = Accented(t, pos, out);
      if (next == kNotHere) next = OneSign(t, pos, out);
    }
    pos = next;
  }
  return out;
}

// Returns exactly one pattern per cell: longer text is cut, shorter text is filled with blanks.
std::vector<uint8_t> BraillePatterns(std::string_view braille, int cells) {
  std::string t(braille);
  // A negative count is treated as none. The padding below adds ten blanks at a time until the
  // text is longer than the display, so 35 characters for 40 cells grow to 45 and every index
  // stays inside.
  if (cells < 0) cells = 0;
  while (static_cast<size_t>(cells) >= t.size()) t += "          ";
  std::vector<uint8_t> dots(static_cast<size_t>(cells));
  for (int i = 0; i < cells; ++i) dots[i] = BrailleCell(static_cast<uint8_t>(t[i]));
  return dots;
}

bool OpenBrailleDisplay() {
  Screen& s = ScreenState();
  if (g_braille.inUse || s.brailleMessage == 0) return g_braille.inUse;
  if (s.brailleDisplayOff) return false;
  if (!plat::Braille().Open(s.brailleMessage)) return false;
  int cells = plat::Braille().CellCount();
  if (cells <= 0) {
    plat::Braille().Close();
    return false;
  }
  g_braille.cells = cells;
  g_braille.displayName = plat::Braille().DisplayName();
  g_braille.firmware.clear();
  g_braille.shown.clear();
  g_braille.inUse = true;
  return true;
}

// Hooks up both directions, keys coming in and screen rows going out, so rows reach the display
// through the console only after this call. It needs an open display.
void EnableBrailleKeys() {
  if (!g_braille.inUse) return;
  Screen& s = ScreenState();
  s.brailleHandler = BrailleDisplayKey;
  s.brailleRow = SendScreenRow;
  g_braille.keysEnabled = true;
}

int BrailleWindowStart(int translatedLength, int cells, int cursorCell, bool panned, int start) {
  if (cells <= 0) return 0;
  const int last = std::max(0, std::max(translatedLength, cursorCell + 1) - 1) / cells * cells;
  if (panned) return std::clamp(start / cells * cells, 0, last);
  return cursorCell < 0 ? 0 : cursorCell / cells * cells;
}

void WriteBrailleLine(std::string_view text, int cursorColumn) {
  // The display belongs to the screen reader while it has the text: the program lets go of the
  // connection (its keys stay set up) and takes it again when the screen reader is gone.
  if (TextGoesToScreenReader()) {
    if (g_braille.inUse) {
      plat::Braille().Close();
      g_braille.inUse = false;
      g_braille.shown.clear();
      g_braille.yielded = true;
    }
    return;
  }
  if (g_braille.yielded) {
    g_braille.yielded = false;
    OpenBrailleDisplay();
  }
  if (!g_braille.inUse) return;
  Braille& b = g_braille;
  b.row.assign(text);
  b.rowCursorColumn = cursorColumn;
  std::vector<uint8_t> dots;
  if (b.cells >= kColumns) {
    dots = BraillePatterns(TranslateToBraille(text), b.cells);  // the whole row, as it is
  } else {
    // The cursor's cell: where the braille of the text before it ends (translated from the same
    // bracket state as the row).
    const bool bracket = b.inBracket;
    int cursorCell = -1;
    if (cursorColumn >= 0) {
      cursorCell = static_cast<int>(
          TranslateToBraille(text.substr(0, std::min<size_t>(cursorColumn, text.size()))).size());
      b.inBracket = bracket;
    }
    const std::string braille = TranslateToBraille(text);
    if (cursorCell != b.cursorCell) b.panned = false;
    b.cursorCell = cursorCell;
    b.windowStart = BrailleWindowStart(static_cast<int>(braille.size()), b.cells, cursorCell,
                                       b.panned, b.windowStart);
    std::string shown = b.windowStart < static_cast<int>(braille.size())
                            ? braille.substr(static_cast<size_t>(b.windowStart))
                            : std::string();
    dots = BraillePatterns(shown, b.cells);
    const int at = cursorCell - b.windowStart;
    if (cursorCell >= 0 && at >= 0 && at < b.cells) dots[static_cast<size_t>(at)] |= 0xC0;
  }
  // After the connection was lost and made again, the row is sent even if it did not change.
  if (dots == g_braille.shown && plat::Braille().Connected()) return;
  if (plat::Braille().WriteDots(dots.data(), static_cast<int>(dots.size())))
    g_braille.shown = std::move(dots);
  else
    g_braille.shown.clear();
}

void PanBraille(int direction) {
  Braille& b = g_braille;
  if (!b.inUse || b.cells >= kColumns) return;
  b.windowStart = std::max(0, b.windowStart + direction * b.cells);
  b.panned = true;
  const std::string row = b.row;
  WriteBrailleLine(row, b.rowCursorColumn);
}

void BrailleDisplayKey(uintptr_t wParam, intptr_t lParam, uint8_t& ch, uint8_t& scan) {
  if (lParam == plat::kBraillePanLeft || lParam == plat::kBraillePanRight) {
    ch = scan = 0;  // the display's own business: no key
    PanBraille(lParam == plat::kBraillePanLeft ? -1 : 1);
    return;
  }
  ch = static_cast<uint8_t>(wParam & 0xFF);
  scan = ch ? 0 : static_cast<uint8_t>(lParam & 0xFF);
}

void CloseBrailleDisplay() {
  plat::Braille().Close();
  Screen& s = ScreenState();
  if (g_braille.keysEnabled) {
    s.brailleHandler = nullptr;
    s.brailleRow = nullptr;
  }
  g_braille.inUse = false;
  g_braille.keysEnabled = false;
  g_braille.shown.clear();
}

}  // namespace con
