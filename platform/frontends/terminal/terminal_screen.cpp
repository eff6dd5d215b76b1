// The terminal front end's screen (see terminal_screen.h).
#include "platform/frontends/terminal/terminal_screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/platform.h"
#include "platform/core/utf8.h"

namespace plat {

namespace {

// The console's sixteen colours, in the PC order: a colour drawn is matched to the nearest.
constexpr uint32_t kColours[16] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0x8E008E,
                                   0x442222, 0xC0C0C0, 0x767676, 0x8080FF, 0x80FF80, 0x80FFFF,
                                   0xFF8080, 0xFF80FF, 0xFFFF00, 0xFFFFFF};
// PC colour order to the ANSI one (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gaps of unchanged cells shorter than this are written over rather than jumped: a cursor move
// costs about as much.
constexpr int kJoinGap = 6;

void MoveTo(TerminalScreen& s, std::string& out, int col, int row) {
  if (s.cursorRow == row && s.cursorCol == col) return;
  char buf[40];
  if (col == 0) {
    std::snprintf(buf, sizeof buf, "\x1B[%dH", row + 1);
  } else {
    std::snprintf(buf, sizeof buf, "\x1B[%d;%dH", row + 1, col + 1);
  }
  out += buf;
  s.cursorCol = col;
  s.cursorRow = row;
}

void Colours(TerminalScreen& s, std::string& out, const TerminalCell& c) {
  if (s.sgrFg == c.fg && s.sgrBg == c.bg) return;
  char buf[40];
  int fg = (c.fg >= 8 ? 90 : 30) + kAnsi[c.fg & 7];
  int bg = (c.bg >= 8 ? 100 : 40) + kAnsi[c.bg & 7];
  if (s.sgrFg == c.fg) {
    std::snprintf(buf, sizeof buf, "\x1B[%dm", bg);
  } else if (s.sgrBg == c.bg) {
    std::snprintf(buf, sizeof buf, "\x1B[%dm", fg);
  } else {
    std::snprintf(buf, sizeof buf, "\x1B[%d;%dm", fg, bg);
  }
  out += buf;
  s.sgrFg = c.fg;
  s.sgrBg = c.bg;
}

}  // namespace

uint8_t TerminalColourIndex(uint32_t rgb) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      long a = (rgb >> shift) & 0xFF, b = (kColours[i] >> shift) & 0xFF;
      d += (a - b) * (a - b);
    }
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

std::string TerminalGlyph(uint8_t ch, TerminalEncoding encoding) {
  if (ch < 0x20 || ch == 0x7F) return " ";
  return Cp1252CharIn(ch, encoding);
}

void TerminalDraw(TerminalScreen& s, int col, int row, const uint8_t* chars, int n, uint32_t fg,
                  uint32_t bg) {
  if (row < 0 || row >= TerminalScreen::kRows) return;
  s.readingShown = false;  // the cursor follows the writing again
  uint8_t f = TerminalColourIndex(fg), b = TerminalColourIndex(bg);
  for (int i = 0; i < n; ++i) {
    int c = col + i;
    if (c < 0 || c >= TerminalScreen::kCols) continue;
    s.want[row * TerminalScreen::kCols + c] = TerminalCell{chars[i], f, b};
  }
}

void TerminalScrollUp(TerminalScreen& s, int left, int top, int right, int bottom,
                      uint32_t fill) {
  constexpr int W = TerminalScreen::kCols;
  left = std::max(0, left), right = std::min(W - 1, right);
  top = std::max(0, top), bottom = std::min(TerminalScreen::kRows - 1, bottom);
  for (int r = top; r < bottom; ++r)
    for (int c = left; c <= right; ++c) s.want[r * W + c] = s.want[(r + 1) * W + c];
  uint8_t f = TerminalColourIndex(fill);
  for (int c = left; c <= right; ++c) s.want[bottom * W + c] = TerminalCell{' ', f, f};
}

void TerminalForget(TerminalScreen& s) {
  s.shownKnown = false;
  s.cursorCol = s.cursorRow = -1;
  s.sgrFg = s.sgrBg = -1;
}

bool TerminalDirty(const TerminalScreen& s) {
  if (!s.shownKnown) return true;
  for (int i = 0; i < TerminalScreen::kCols * TerminalScreen::kRows; ++i)
    if (!(s.want[i] == s.shown[i])) return true;
  int col, row;
  TerminalRestingPlace(s, col, row);
  return s.cursorCol != col || s.cursorRow != row;
}

void TerminalRestingPlace(const TerminalScreen& s, int& col, int& row) {
  if (s.caretShown) {
    col = s.caretCol, row = s.caretRow;
  } else if (s.readingShown) {
    col = s.readingCol, row = s.readingRow;
  } else {
    col = s.restCol, row = s.restRow;
  }
}

std::string TerminalUpdate(TerminalScreen& s) {
  constexpr int W = TerminalScreen::kCols;
  std::string out;
  bool all = !s.shownKnown;
  if (all) {
    out += "\x1B[0m\x1B[H\x1B[2J";
    s.cursorCol = s.cursorRow = 0;
    s.sgrFg = s.sgrBg = -1;
  }
  for (int row = 0; row < TerminalScreen::kRows; ++row) {
    const TerminalCell* want = &s.want[row * W];
    TerminalCell* shown = &s.shown[row * W];
    int col = 0;
    while (col < W) {
      if (!all && want[col] == shown[col]) {
        ++col;
        continue;
      }
      // A span: from this changed cell to the last changed one before a long enough gap.
      int end = col + 1, last = col;
      while (end < W) {
        if (all || !(want[end] == shown[end])) {
          last = end;
        } else if (end - last >= kJoinGap) {
          break;
        }
        ++end;
      }
      MoveTo(s, out, col, row);
      for (int c = col; c <= last; ++c) {
        Colours(s, out, want[c]);
        out += TerminalGlyph(want[c].ch, s.encoding);
        shown[c] = want[c];
      }
      // After the last column the terminal holds the cursor in a pending wrap: its place is not
      // to be relied on.
      if (last == W - 1) {
        s.cursorCol = s.cursorRow = -1;
      } else {
        s.cursorCol = last + 1;
        s.cursorRow = row;
      }
      s.restCol = std::min(last + 1, W - 1);
      s.restRow = row;
      col = last + 1;
    }
  }
  s.shownKnown = true;
  int restCol, restRow;
  TerminalRestingPlace(s, restCol, restRow);
  MoveTo(s, out, restCol, restRow);
  return out;
}

}  // namespace plat
