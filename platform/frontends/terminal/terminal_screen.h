// The terminal front end's screen: the 80 x 25 cells the console draws, and the escape sequences
// that bring a text terminal from what it shows to what it should show. Only the cells that
// changed are written (as spans, each row at most once per update); the colours become the 16
// ANSI colours; Windows-1252 text becomes UTF-8, Latin-1, or ASCII look-alikes, as the terminal
// can show it. Pure: the bytes are returned, not written.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/utf8.h"

namespace plat {

using TerminalEncoding = TextEncoding;

struct TerminalCell {
  uint8_t ch = ' ';
  uint8_t fg = 7;  // colour index 0..15 in the PC order (0 black, 1 blue, ... 15 white)
  uint8_t bg = 0;
  bool operator==(const TerminalCell&) const = default;
};

struct TerminalScreen {
  static constexpr int kCols = 80, kRows = 25;
  TerminalEncoding encoding = TerminalEncoding::Utf8;
  TerminalCell want[kCols * kRows];   // what the console drew
  TerminalCell shown[kCols * kRows];  // what the terminal shows
  bool shownKnown = false;            // false: the terminal shows something else entirely
  // Where the terminal's cursor is (-1: not known) and its colours (-1: not known).
  int cursorCol = -1, cursorRow = -1;
  int sgrFg = -1, sgrBg = -1;
  // Where the cursor should rest: at the caret while it is shown, else after the last cell
  // written (as the console's own cursor is).
  bool caretShown = false;
  int caretCol = 0, caretRow = 0;
  int restCol = 0, restRow = 0;
  // The place being read aloud, given after the drawing: without a caret the cursor rests there
  // until the next drawing, so that the user's screen reader follows the reading.
  bool readingShown = false;
  int readingCol = 0, readingRow = 0;
};

// Where the terminal's cursor should rest now: the caret, else the place being read, else after
// the last cell written.
void TerminalRestingPlace(const TerminalScreen& s, int& col, int& row);

// The colour index (0..15, PC order) nearest to a colour 0xRRGGBB.
uint8_t TerminalColourIndex(uint32_t rgb);
// What the terminal is sent for one Windows-1252 character.
std::string TerminalGlyph(uint8_t ch, TerminalEncoding encoding);

void TerminalDraw(TerminalScreen& s, int col, int row, const uint8_t* chars, int n, uint32_t fg,
                  uint32_t bg);
// Moves the cells [left..right] x [top+1..bottom] up by one row; row bottom is filled blank.
void TerminalScrollUp(TerminalScreen& s, int left, int top, int right, int bottom,
                      uint32_t fill);
// The terminal shows something else (it was resized, continued, handed to another program):
// the next update clears it and writes every cell.
void TerminalForget(TerminalScreen& s);
bool TerminalDirty(const TerminalScreen& s);
// The bytes that bring the terminal up to date (the screen's top-left corner at the terminal's),
// with the cursor at its resting place; the terminal is then taken to show them.
std::string TerminalUpdate(TerminalScreen& s);

}  // namespace plat
