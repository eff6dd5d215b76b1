// The console's screen as the desktop's assistive technology reads it: 25 rows of 80 characters,
// each row ended by a newline, so that the character of row r, column c is at offset r * 81 + c.
// Characters are Unicode code points (Windows-1252 cells converted). The boundaries of
// characters, words and lines at an offset, the changed span between two screens, and cell
// geometry are plain functions here, shared by the accessibility module and the tests.
#pragma once

#include <cstdint>
#include <string>

namespace plat::a11y {

constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr int kLineLength = kCols + 1;
constexpr int kLength = kRows * kLineLength;

// The screen's characters, rows ended by '\n'; controls and unused bytes read as blanks.
std::u32string ScreenChars(const uint8_t* cells);  // cells: kRows * kCols bytes, row by row
// The code point a Windows-1252 cell is read as.
char32_t CellChar(uint8_t byte);
// UTF-8 of chars[start, end) (clamped to the text).
std::string Utf8Of(const std::u32string& chars, int start, int end);

// The caret's offset for a cursor cell.
inline int CaretOffset(int col, int row) { return row * kLineLength + col; }

// What a unit around an offset is, in the two forms clients ask with: the boundary kinds
// (a unit runs from one boundary to the next) and the granularities (the unit holding the
// offset).
enum class Boundary { Char, WordStart, WordEnd, SentenceStart, SentenceEnd, LineStart, LineEnd };
enum class Granularity { Char, Word, Sentence, Line, Paragraph };
struct Range {
  int start = 0, end = 0;
  bool operator==(const Range&) const = default;
};
// The unit at offset; an offset outside the text gives an empty range at 0.
Range UnitAt(const std::u32string& chars, int offset, Boundary b);
Range UnitAt(const std::u32string& chars, int offset, Granularity g);
// The unit before or after the one at offset (the old calls), same rules.
Range UnitBefore(const std::u32string& chars, int offset, Boundary b);
Range UnitAfter(const std::u32string& chars, int offset, Boundary b);

// The one span that differs between two screens of equal length: [start, end) in both; empty
// (start == end) when they are equal.
Range ChangedSpan(const std::u32string& before, const std::u32string& after);

// Cell geometry: the window's client area at (x, y) on the screen, cells of w x h pixels.
struct CellGeometry {
  int x = 0, y = 0, w = 0, h = 0;
};
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
};
// The box of the character at offset (a line's newline is the cell after its last column);
// relative to the window when windowRelative, else on the screen.
Box CharBox(const CellGeometry& g, int offset, bool windowRelative);
// The offset of the character under a point; -1 outside the screen's cells.
int OffsetAtPoint(const CellGeometry& g, int px, int py, bool windowRelative);

}  // namespace plat::a11y
