// The console's screen as an accessible text: offsets, the units around an offset in both forms
// clients ask with, the changed span, and the cell geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/accessible_text.h"

namespace {

using namespace plat::a11y;

// A screen with the given rows from the top, the rest blank.
std::u32string Screen(std::initializer_list<const char*> rows) {
  uint8_t cells[kRows * kCols];
  std::memset(cells, ' ', sizeof cells);
  int r = 0;
  for (const char* row : rows) std::memcpy(cells + kCols * r++, row, std::strlen(row));
  return ScreenChars(cells);
}

TEST(AccessibleText, RowsAreEndedByNewlinesAndCellsConverted) {
  uint8_t cells[kRows * kCols];
  std::memset(cells, ' ', sizeof cells);
  const char row1[] = "A\xE7\xE3o \x80 \x93x\x94 \x81\x09.";  // Ação € “x” and two unused bytes
  std::memcpy(cells + kCols, row1, sizeof row1 - 1);
  std::u32string t = ScreenChars(cells);
  ASSERT_EQ(t.size(), static_cast<size_t>(kLength));
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(t[r * kLineLength + kCols], U'\n') << r;
  EXPECT_EQ(Utf8Of(t, kLineLength, kLineLength + 14), "Ação € “x”   .");
  EXPECT_EQ(CaretOffset(3, 1), 84);
  EXPECT_EQ(Utf8Of(t, kLength - 2, kLength + 40), " \n");  // clamped to the text
}

TEST(AccessibleText, UnitsByBoundary) {
  const std::u32string t = Screen({"  Mergulhe nas  suas", "Fim."});
  const int r1 = kLineLength;
  struct Case {
    int offset;
    Boundary b;
    Range at, before, after;
  } cases[] = {
      {4, Boundary::Char, {4, 5}, {3, 4}, {5, 6}},
      // Word starts: a word and the blanks after it.
      {4, Boundary::WordStart, {2, 11}, {0, 2}, {11, 16}},
      {12, Boundary::WordStart, {11, 16}, {2, 11}, {16, r1}},
      {0, Boundary::WordStart, {0, 2}, {0, 0}, {2, 11}},
      // Word ends: the blanks before a word and the word.
      {4, Boundary::WordEnd, {0, 10}, {0, 0}, {10, 14}},
      {10, Boundary::WordEnd, {10, 14}, {0, 10}, {14, 20}},
      // Lines, with their newline (starts) or the previous one (ends).
      {5, Boundary::LineStart, {0, r1}, {0, 0}, {r1, 2 * r1}},
      {r1 + 80, Boundary::LineStart, {r1, 2 * r1}, {0, r1}, {2 * r1, 3 * r1}},
      {r1 + 2, Boundary::LineEnd, {80, r1 + 80}, {0, 80}, {r1 + 80, 2 * r1 + 80}},
      {kLength, Boundary::LineStart, {24 * kLineLength, kLength}, {23 * kLineLength, 24 * kLineLength},
       {kLength, kLength}},
      {kLength + 1, Boundary::Char, {0, 0}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " kind " << static_cast<int>(c.b));
    EXPECT_EQ(UnitAt(t, c.offset, c.b), c.at);
    EXPECT_EQ(UnitBefore(t, c.offset, c.b), c.before);
    if (c.offset <= kLength) {
      EXPECT_EQ(UnitAfter(t, c.offset, c.b), c.after);
    }
  }
  EXPECT_EQ(Utf8Of(t, 2, 11), "Mergulhe ");
}

TEST(AccessibleText, UnitsByGranularity) {
  const std::u32string t = Screen({"um  dois", "tres"});
  EXPECT_EQ(UnitAt(t, 1, Granularity::Char), (Range{1, 2}));
  EXPECT_EQ(UnitAt(t, 3, Granularity::Word), (Range{0, 4}));
  EXPECT_EQ(UnitAt(t, 5, Granularity::Word), (Range{4, kLineLength}));
  for (Granularity g : {Granularity::Line, Granularity::Sentence, Granularity::Paragraph})
    EXPECT_EQ(UnitAt(t, kLineLength + 2, g), (Range{kLineLength, 2 * kLineLength}));
}

TEST(AccessibleText, ChangedSpanIsTheSmallestThatCoversEveryDifference) {
  const std::u32string a = Screen({"Qual sua op\xE7\xE3o:", "", "abc"});
  EXPECT_EQ(ChangedSpan(a, a).start, ChangedSpan(a, a).end);
  std::u32string b = a;
  b[5] = U'X';
  EXPECT_EQ(ChangedSpan(a, b), (Range{5, 6}));
  b[2 * kLineLength + 2] = U'Y';
  EXPECT_EQ(ChangedSpan(a, b), (Range{5, 2 * kLineLength + 3}));
  std::u32string c = a;
  c[0] = U'q';
  c[kLength - 2] = U'z';
  EXPECT_EQ(ChangedSpan(a, c), (Range{0, kLength - 1}));
}

TEST(AccessibleText, CellBoxesAndPoints) {
  const CellGeometry g{100, 50, 16, 30};
  EXPECT_EQ(CharBox(g, CaretOffset(3, 2), false), (Box{148, 110, 16, 30}));
  EXPECT_EQ(CharBox(g, CaretOffset(3, 2), true), (Box{48, 60, 16, 30}));
  EXPECT_EQ(CharBox(g, CaretOffset(80, 0), true), (Box{1280, 0, 16, 30}));  // the newline
  struct Case {
    int x, y;
    bool window;
    int offset;
  } points[] = {
      {148 + 15, 110 + 29, false, CaretOffset(3, 2)},
      {48, 60, true, CaretOffset(3, 2)},
      {99, 60, false, -1},
      {100 + 80 * 16, 60, false, -1},
      {100, 50 + 25 * 30, false, -1},
      {100 + 79 * 16, 50 + 24 * 30, false, CaretOffset(79, 24)},
  };
  for (const Case& p : points)
    EXPECT_EQ(OffsetAtPoint(g, p.x, p.y, p.window), p.offset) << p.x << "," << p.y;
  EXPECT_EQ(OffsetAtPoint(CellGeometry{}, 0, 0, true), -1);  // before the window is placed
}

}  // namespace
