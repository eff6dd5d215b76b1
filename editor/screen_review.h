// The screen review: from the line editor (Ctrl+Alt+F9), a review cursor moves over the console
// screen and reads what is written there, by character, word, line, field (a run of cells of one
// colour without separators) or range, searches a text and jumps to a line and column. Esc returns
// to the edit with the console's cursor where it was.
//
// Keys: Left / Right (or Backspace) a character; Ctrl+Left / Ctrl+Right a word; Home / End the
// ends of the row; Up / Down (Enter: down without reading), Page Up / Page Down the first and the
// last row, Ctrl+Page Up / Ctrl+Page Down the first and the last letter on the screen; Space the
// row; Tab the next field; F1 the word at the cursor; Ctrl+F1 the field; Ctrl+K or Ctrl+L the
// position; Ctrl+C copies the screen; F5 searches, Ctrl+F5 searches again; F6 and four digits goes
// to a row and column. Two letters read a range: the first I (from the start), T or L (all) or F
// (to the end), the second T (the screen), L (the line) or C (the field).
//
// A run of more than three equal signs (a line of dashes) is read as three of them followed by one
// click, the click that tells that the run was longer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ed {

struct ReviewSetup {
  std::string searchText;  // the last text searched; kept for searching again
  int row = 1;             // the review cursor: row 1..25, column 1..81 (one past the last cell)
  int column = 1;
};

ReviewSetup& ReviewSetupState();

// A key the review acts on: extended keys come as 0 and this code; name as the README writes it.
struct ReviewKey {
  bool extended;
  uint8_t code;
  const char* name;
};
// Every key with a command of its own in the review (letters also start two-letter ranges).
std::vector<ReviewKey> ReviewKeys();
// Back to the start state: no search text.
void InitScreenReview();

// Runs the review until Esc.
void ReviewScreen();

// Reads the cells from (fromRow, fromColumn) to (toRow, toColumn), row by row with a click at the
// end of each, word by word (as one piece per row when a speech server speaks); a waiting key stops
// it. toColumn 80 or more leaves the review cursor at the end of its row; restore puts it back.
void ReadRange(int fromRow, int fromColumn, int toRow, bool restore, int toColumn);

// Reads the word at the review cursor (after any blanks; only a word that starts before column
// 80) and moves the cursor past it. Returns false when nothing was read.
bool ReadWordAt();

}  // namespace ed
