// The refreshable braille display: the cursor row in Portuguese literary braille, and the
// display's own keys as keyboard input.
//
// The translation works on Windows-1252 text and produces braille characters: characters of the
// computer braille code, each shown through BrailleCell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace con {

struct Braille {
  bool inUse = false;       // true only after a complete, successful opening
  int cells = 0;            // the display's cell count
  std::string displayName;  // queried at opening, not used further
  std::string firmware;     // none is available: empty
  bool keysEnabled = false;
  // True while a text bracket opened by "(" is open; survives from one translated line to the next.
  bool inBracket = false;
  // The patterns last handed to the display: a row is sent again only when it changed.
  std::vector<uint8_t> shown;
  // A display shorter than the screen's row shows a window of the row's cells: the one that
  // holds the cursor, until the display's own keys move it (panned); the cursor's move to
  // another cell or row brings it back to the cursor.
  int windowStart = 0;           // the first braille cell of the row shown
  bool panned = false;
  int cursorRow = -1;            // the screen row shown (1-based) and the cell of its cursor
  int cursorCell = -1;           // (-1: the cursor is not on that row)
  std::string row;               // the screen text last shown, for a pan
  int rowCursorColumn = -1;
  // The display was let go to a screen reader that has the console's text.
  bool yielded = false;
};

Braille& BrailleState();
// Back to the start: no display, no bracket open, nothing shown.
void InitBraille();

// The pattern shown for a character (bit 0 = dot 1 ... bit 5 = dot 6). A character that has no
// cell of its own is shown as dots 7-8, so that the reader sees that something stands there.
uint8_t BrailleCell(uint8_t ch);
constexpr uint8_t kNoCell = 0xC0;

// Translates a row of text into braille characters (updates the bracket state).
std::string TranslateToBraille(std::string_view text);
// The patterns of a translated row for a display of `cells` cells: the row is padded with ten
// spaces at a time until it is longer than the display, then cut to the display's length.
std::vector<uint8_t> BraillePatterns(std::string_view braille, int cells);

// Connects to the display; false (quietly) when there is none. Called once by OpenConsole.
bool OpenBrailleDisplay();
// Installs the key handler and the row writer in the console's slots.
void EnableBrailleKeys();
// Shows a row of screen text (the whole 80 characters of the row that holds the cursor), with
// the cursor at screen column cursorColumn (0-based; -1: none). A display of fewer cells than
// the screen has columns shows the window of cells that holds the cursor, the cursor's cell
// marked with dots 7 and 8; an 80-cell display shows the whole row. While a screen reader has
// the console's text (screen_reader.h) the display is left to it instead.
void WriteBrailleLine(std::string_view text, int cursorColumn = -1);
// The window of a row's translation a display of `cells` cells shows, with the cursor's cell
// (-1: none): the window that holds it, or with panned, the one starting at start. Returns the
// window's first cell.
int BrailleWindowStart(int translatedLength, int cells, int cursorCell, bool panned, int start);
// The display's panning keys: the window one display's width to the left (-1) or right (1).
void PanBraille(int direction);
// The handler for the display's key messages: the character, or 0 and the extended key code.
void BrailleDisplayKey(uintptr_t wParam, intptr_t lParam, uint8_t& ch, uint8_t& scan);
// Leaves the display (at the end of the program).
void CloseBrailleDisplay();

}  // namespace con
