// The refreshable braille display: the cursor row in Portuguese literary braille, and the
// display's own keys as keyboard input.
//
// The translation works on Windows-1252 text and produces braille characters: characters of the
// computer braille code, each shown through BrailleCell.
#pragma once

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
// Shows a row of screen text (the whole 80 characters of the row that holds the cursor).
void WriteBrailleLine(std::string_view text);
// The handler for the display's key messages: the character, or 0 and the extended key code.
void BrailleDisplayKey(uintptr_t wParam, intptr_t lParam, uint8_t& ch, uint8_t& scan);
// Leaves the display (at the end of the program).
void CloseBrailleDisplay();

}  // namespace con
