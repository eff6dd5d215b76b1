// The console screen: buffers, deferred wrap, scrolling inside text windows, painting, caret,
// clipboard and the end of the program.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/fixture.h"

using testing_support::HeadlessTest;

namespace {

// The buffers are flat arrays of 25 rows by 80 cells, while the cursor calls count from 1 and,
// once a text window is set, relative to it. Most tests read the buffers through Row and Trimmed,
// then compare them with the painted cells through ExpectDrawnMatchesBuffers.
class ScreenTest : public HeadlessTest {
 protected:
  con::Screen& S() { return con::ScreenState(); }
  // Row 1 starts at index 0 and row 25 at 1920. Nothing checks the range, so the argument must
  // stay within 1 to 25.
  std::string Row(int screenRow) {  // 1-based screen row from the buffer
    return std::string(reinterpret_cast<const char*>(&S().chars[(screenRow - 1) * 80]), 80);
  }
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  std::string Trimmed(int screenRow) {
    std::string r = Row(screenRow);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }
  // Every cell drawn in the window shows what the buffers hold, in the right colours.
  void ExpectDrawnMatchesBuffers() {
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        // DrawnCell takes the column first and counts from 0, the reverse order of the
        // row-then-column index into the buffers.
        auto cell = plat::headless::DrawnCell(c, r);
        // The low four bits hold the text colour and the high four the background: 0x1F is colour
        // 15 on colour 1.
        uint8_t a = S().attrs[r * 80 + c];
        ASSERT_EQ(cell.ch, S().chars[r * 80 + c]) << "cell " << c << "," << r;
        // A blank shows only its background.
        if (cell.ch != ' ') {
          ASSERT_EQ(cell.fg, con::IndexColour(a & 15)) << "cell " << c << "," << r;
        }
        ASSERT_EQ(cell.bg, con::IndexColour(a >> 4)) << "cell " << c << "," << r;
      }
    }
  }
};

// The contrast ratio of two colours (0xRRGGBB) by the relative luminance of sRGB.
double Contrast(uint32_t a, uint32_t b) {
  auto luminance = [](uint32_t rgb) {
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      double c = ((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
      c = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      l += weight[i] * c;
    }
    return l;
  };
  double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The line editor's selection (background 8) stands out from the black background by at least
// 4.5:1, and the white text on it by as much.
TEST_F(ScreenTest, TheSelectionIsSeenAgainstTheBackgroundAndItsTextAgainstIt) {
  const uint32_t selection = con::IndexColour(8);
  EXPECT_GE(Contrast(selection, con::IndexColour(0)), 4.5);
  EXPECT_GE(Contrast(selection, con::IndexColour(15)), 4.5);
}

TEST_F(ScreenTest, FullWidthLineThenLineEndLeavesNoEmptyRowAndThe81stCharacterWraps) {
  // The 80th character leaves the wrap pending, so the line end moves to row 2. Wrapping at once
  // would put "y" on row 3 with an empty row above it.
  con::ConsoleWrite(std::string(80, 'x') + "\r\n" + "y");
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_EQ(Trimmed(2), "y");
  EXPECT_EQ(con::WhereY(), 2);

  con::ClrScr();
  con::ConsoleWrite(std::string(81, 'z'));
  EXPECT_EQ(Row(1), std::string(80, 'z'));
  EXPECT_EQ(Trimmed(2), "z");
  EXPECT_EQ(con::WhereX(), 2);
  ExpectDrawnMatchesBuffers();
}

TEST_F(ScreenTest, DeferredWrapKeepsTheCursorPastTheEdgeUntilTheNextCharacter) {
  con::ConsoleWrite(std::string(80, 'a'));
  // Column 81 is the pending wrap: the cursor is still on row 1, although no cell exists there.
  EXPECT_EQ(con::WhereX(), 81);
  EXPECT_EQ(con::WhereY(), 1);
  // A lone line feed also returns to column 1, and it uses up the pending wrap, going down one row
  // and not two.
  con::ConsoleWrite("\n");
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 2);
}

TEST_F(ScreenTest, SidePanelWrapsAndScrollsOnlyInsideItself) {
  // This write has to precede SetWindow, because the first write creates the console window and
  // that resets the text window to the full screen.
  con::ConsoleWrite("outside");
  // The bounds are inclusive and count from 1: columns 58 to 80 are 23 wide and rows 5 to 21 are
  // 17 high. Screen column 58 is index 57 in a row string.
  con::SetWindow(58, 5, 80, 21);
  con::ConsoleWrite(std::string(23, 'p') + "q");
  EXPECT_EQ(Row(5).substr(57), std::string(23, 'p'));
  EXPECT_EQ(Row(6)[57], 'q');
  EXPECT_EQ(con::WhereX(), 2);
  EXPECT_EQ(con::WhereY(), 2);

  // Fill the panel down to its last row, then one more line feed scrolls it.
  con::ClrScr();
  for (int i = 1; i <= 17; ++i) {
    con::ConsoleWrite(std::to_string(i));
    // No line end follows 17, since on the panel's last row it would already scroll.
    if (i < 17) con::ConsoleWrite("\r\n");
  }
  EXPECT_EQ(Trimmed(21).substr(57), "17");
  EXPECT_EQ(Trimmed(5).substr(57), "1");
  con::ConsoleWrite("\r\nlast");
  EXPECT_EQ(Trimmed(5).substr(57), "2");
  EXPECT_EQ(Trimmed(20).substr(57), "17");
  EXPECT_EQ(Trimmed(21).substr(57), "last");
  EXPECT_EQ(Trimmed(1), "outside");  // cells outside the panel do not move
  ExpectDrawnMatchesBuffers();
}

TEST_F(ScreenTest, BackspaceAndControlBytes) {
  // At column 1 a backspace has nowhere to go and the cursor stays.
  con::ConsoleWrite("\b");
  EXPECT_EQ(con::WhereX(), 1);
  con::ConsoleWrite("abc\b");
  EXPECT_EQ(Trimmed(1), "ab");
  EXPECT_EQ(con::WhereX(), 3);
  // Tab and the other control bytes produce nothing and do not move the cursor.
  con::ConsoleWrite(std::string("\t\x01\x0b\x0c\x1f", 5));
  EXPECT_EQ(con::WhereX(), 3);
  EXPECT_EQ(Trimmed(1), "ab");
}

TEST_F(ScreenTest, CarriageReturnAndTextRepaintsTheOverwrittenCellsAtOnce) {
  con::ConsoleWrite("hello");
  // The carriage return moves the cursor without erasing, so "J" replaces only the "h" and "ello"
  // remains.
  con::ConsoleWrite("\rJ");
  EXPECT_EQ(plat::headless::DrawnCell(0, 0).ch, 'J');
  EXPECT_EQ(plat::headless::DrawnCell(1, 0).ch, 'e');
  ExpectDrawnMatchesBuffers();
}

TEST_F(ScreenTest, GotoXYClampsToTheTextWindow) {
  con::OpenConsole();
  con::GotoXY(0, 0);
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 1);
  con::GotoXY(200, 200);
  EXPECT_EQ(con::WhereX(), 80);
  EXPECT_EQ(con::WhereY(), 25);
  con::SetWindow(58, 5, 80, 21);
  // The limits are now the panel's own size: 80 - 58 + 1 = 23 columns and 21 - 5 + 1 = 17 rows.
  con::GotoXY(200, 200);
  EXPECT_EQ(con::WhereX(), 23);
  EXPECT_EQ(con::WhereY(), 17);
}

TEST_F(ScreenTest, ColoursAttributesAndTheColourTable) {
  con::OpenConsole();
  EXPECT_EQ(S().currentAttribute, 0x0F);
  con::TextBackground(1);
  con::ConsoleWrite("T");
  con::TextBackground(0);
  con::ConsoleWrite("x");
  EXPECT_EQ(S().attrs[0], 0x1F);
  EXPECT_EQ(S().attrs[1], 0x0F);
  EXPECT_EQ(plat::headless::DrawnCell(0, 0).bg, 0x0000FFu);
  EXPECT_EQ(plat::headless::DrawnCell(0, 0).fg, 0xFFFFFFu);

  // With the colours fixed, TextBackground changes nothing; otherwise the attribute would become
  // 0x4F.
  S().coloursFixed = true;
  con::TextBackground(4);
  EXPECT_EQ(S().currentAttribute, 0x0F);

  // The table redirects an index before its colour is looked up, so 0 now gives colour 4. An entry
  // outside the sixteen colours, like 20, gives black, and so does an index of 16.
  S().colourTable[0] = 4;
  S().colourTable[3] = 20;
  EXPECT_EQ(con::IndexColour(0), 0xFF0000u);
  EXPECT_EQ(con::IndexColour(3), 0u);
  EXPECT_EQ(con::IndexColour(5), 0x8E008Eu);
  EXPECT_EQ(con::IndexColour(16), 0u);
}

TEST_F(ScreenTest, ClrEolAndClrScrUseTheCurrentAttributeInsideTheWindow) {
  con::ConsoleWrite(std::string(80, '#'));
  con::GotoXY(10, 1);
  con::TextBackground(2);
  con::ClrEol();
  EXPECT_EQ(Trimmed(1), std::string(9, '#'));
  EXPECT_EQ(S().attrs[79], 0x2F);
  EXPECT_EQ(S().attrs[8], 0x0F);
  // The window covers columns 2 to 3 of rows 2 to 3. The last attribute checked below is column 4
  // of row 2, just outside, and keeps its old value.
  con::SetWindow(2, 2, 3, 3);
  con::ClrScr();
  EXPECT_EQ(S().attrs[1 * 80 + 1], 0x2F);
  EXPECT_EQ(S().attrs[2 * 80 + 2], 0x2F);
  EXPECT_EQ(S().attrs[1 * 80 + 3], 0x0F);
  ExpectDrawnMatchesBuffers();
}

TEST_F(ScreenTest, SetWindowBeforeTheWindowExistsIsUndoneByItsCreation) {
  con::SetWindow(58, 5, 80, 21);
  // Creating the window on this first write restores the full width, so the text lands in column 1
  // and not in column 58. The left and right fields count from 0.
  con::ConsoleWrite("a");
  EXPECT_EQ(S().left, 0);
  EXPECT_EQ(S().right, 79);
  EXPECT_EQ(Row(1)[0], 'a');
}

TEST_F(ScreenTest, ScrollingByCopyMovesTheDrawnCellsAndRepaintingRedrawsThem) {
  con::OpenConsole();
  for (bool copy : {false, true}) {
    S().scrollByCopy = copy;
    int scrolls = plat::headless::ScrollCount();
    con::ClrScr();
    for (int i = 0; i < 30; ++i) con::ConsoleWrite("line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(Trimmed(1), "line 6");
    EXPECT_EQ(Trimmed(24), "line 29");
    EXPECT_EQ(plat::headless::ScrollCount() > scrolls, copy);
    ExpectDrawnMatchesBuffers();
  }
  // Not in front: the window is repainted instead.
  plat::headless::SetForeground(false);
  // scrollByCopy is still true from the last pass and the cursor is on row 25, so the next line
  // end does scroll; only the lost foreground keeps the count unchanged.
  int scrolls = plat::headless::ScrollCount();
  con::ConsoleWrite("more\r\n");
  EXPECT_EQ(plat::headless::ScrollCount(), scrolls);
  ExpectDrawnMatchesBuffers();
}

TEST_F(ScreenTest, Clipboard) {
  char buf[16];
  con::CopyToClipboard("olá");
  EXPECT_EQ(plat::headless::ClipboardRaw(), "olá");

  plat::headless::SetClipboardRaw("abcdef");
  std::memset(buf, 'x', sizeof buf);
  // The size includes the terminating zero: 1 leaves room for nothing else, and 4 takes three
  // characters.
  con::PasteFromClipboard(buf, 1);
  EXPECT_EQ(buf[0], 0);
  con::PasteFromClipboard(buf, 4);
  EXPECT_STREQ(buf, "abc");
  con::PasteFromClipboard(buf, sizeof buf);
  EXPECT_STREQ(buf, "abcdef");

  plat::headless::SetClipboardRaw("", false);
  // The marker shows that the paste itself writes the terminator here, unlike the unavailable
  // clipboard below, which leaves the buffer untouched.
  buf[0] = 'x';
  con::PasteFromClipboard(buf, sizeof buf);
  EXPECT_EQ(buf[0], 0);

  // An unavailable clipboard leaves everything as it was.
  plat::headless::SetClipboardRaw("keep");
  plat::headless::SetClipboardAvailable(false);
  con::CopyToClipboard("lost");
  std::strcpy(buf, "same");
  con::PasteFromClipboard(buf, sizeof buf);
  EXPECT_STREQ(buf, "same");
  EXPECT_EQ(plat::headless::ClipboardRaw(), "keep");
}

TEST_F(ScreenTest, TheStandardStreamWritesThroughTheConsole) {
  con::Out() << "Linha " << 1 << std::endl << "dois";
  // "dois" has no line end to flush it, so it is pushed out before the buffers are read.
  con::Out().flush();
  EXPECT_EQ(Trimmed(1), "Linha 1");
  EXPECT_EQ(Trimmed(2), "dois");
  // More than the stream's 128-byte buffer in one statement.
  con::Out() << "\r\n" << std::string(200, 'w') << std::flush;
  // The cursor was left on row 2, so the text starts on row 3 and its 200 characters fill rows 3
  // and 4 and 40 cells of row 5.
  EXPECT_EQ(Row(3), std::string(80, 'w'));
  EXPECT_EQ(Trimmed(5), std::string(40, 'w'));
}

TEST_F(ScreenTest, CaretOnlyWhileReadKeyWaitsWithTheFocus) {
  con::OpenConsole();
  con::PumpMessages();
  con::GotoXY(5, 3);
  // A key already waiting: no caret at all.
  ASSERT_TRUE(plat::headless::InjectNow("key A"));
  EXPECT_EQ(con::ReadKey(), 'a');
  EXPECT_EQ(plat::headless::CaretShows(), 0);
  // Waiting with the focus: the caret appears under the cursor cell and goes with the key.
  ASSERT_TRUE(plat::headless::AddScriptLine("@100 key B"));
  EXPECT_EQ(con::ReadKey(), 'b');
  EXPECT_EQ(plat::headless::CaretShows(), 1);
  // The caret position counts from 0, so GotoXY(5, 3) gives column 4 and row 2.
  EXPECT_EQ(plat::headless::CaretCol(), 4);
  EXPECT_EQ(plat::headless::CaretRow(), 2);
  EXPECT_FALSE(plat::headless::CaretVisible());
  // Waiting without the focus: none.
  plat::headless::SetFocus(false);
  con::PumpMessages();
  ASSERT_TRUE(plat::headless::AddScriptLine("@300 key C"));
  EXPECT_EQ(con::ReadKey(), 'c');
  // The count is cumulative: 1 is left from the wait for "b", so this wait added none.
  EXPECT_EQ(plat::headless::CaretShows(), 1);
}

TEST_F(ScreenTest, ClosingEndsTheProgramAndTheEndOfTheScriptClosesTheWindow) {
  con::OpenConsole();
  // RunProgram gives 0 when the program was ended from inside; a function that simply returns
  // gives -1.
  EXPECT_EQ(RunProgram([] { con::CloseConsole(); }), 0);
  EXPECT_FALSE(plat::headless::WindowCreated());

  con::InitConsole();
  // Nothing left to type: waiting for a key ends the run as if the window were closed.
  EXPECT_EQ(RunProgram([] { con::ReadKey(); }), 0);
  EXPECT_FALSE(plat::headless::WindowCreated());
}

}  // namespace
