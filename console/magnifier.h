// The low-vision magnifier: the line being edited drawn in enlarged letters across the top of the
// console window, in its own colours, with the character before the cursor in a third colour.
//
// The speech start-up switches it on from the user's low-vision settings; the line editor and the
// screen review draw their line through DrawMagnifiedLine. The magnified line is drawn over the
// console's pixels only: the next repaint of the console (InvalidateConsole) removes it.
#pragma once

#include <string>

#include "platform/core/platform.h"

namespace con {

struct Magnifier {
  int factor = 0;      // 0: off; otherwise the magnification, 1 to 10
  int row = 1;         // console row (1-based) whose top edge is the top of the magnified line
  int textColour = 14;        // colour indexes 0 to 15
  int backgroundColour = 6;
  int cursorColour = 3;
  int windowStart = 1;  // 1-based position in the edited text of the first character shown
  plat::FontSpec font;  // the console font scaled by the factor
};

Magnifier& MagnifierState();

// Back to the start state: off, row 1, the default colours.
void InitMagnifier();

// Stores the three colour indexes (text, background, the character at the cursor).
void SetMagnifierColours(int text, int background, int cursor);

// Switches the magnifier on with the given factor on the given row (window start 1), or off with
// factor 0 (nothing else changes then). The magnified font is the console font scaled by the
// factor; the console must be open.
void CreateMagnifierFont(int row, int factor);

// Draws the visible part of text, the character before the 1-based editing position `cursor`
// marked in the cursor colour; nothing while the magnifier is off.
void DrawMagnifiedLine(const std::string& text, int cursor);

}  // namespace con
