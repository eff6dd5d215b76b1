// The magnified line: its window over the edited text, the marked character, the colours.
#include "console/magnifier.h"
#include "tests/support/fixture.h"

using testing_support::HeadlessTest;

namespace {

class MagnifierTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    con::OpenConsole();
  }
  // The drawings of the last DrawMagnifiedLine: (text, colour) in order.
  std::vector<plat::headless::TextDrawing> Last(size_t n) {
    const auto& all = plat::headless::TextDrawings();
    return std::vector<plat::headless::TextDrawing>(all.end() - n, all.end());
  }
};

TEST_F(MagnifierTest, WindowAndMarkedCharacter) {
  con::SetMagnifierColours(14, 6, 3);
  con::CreateMagnifierFont(1, 4);
  const auto& m = con::MagnifierState();
  EXPECT_EQ(m.font.height, con::ScreenState().metrics.cellHeight * 4);

  std::string text = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  con::DrawMagnifiedLine(text, 25);
  auto d = Last(3);
  EXPECT_EQ(m.windowStart, 6);
  EXPECT_EQ(d[0].text, "fghijklmnopqrstuvwx");  // characters 6 to 24
  EXPECT_EQ(d[1].text, "y");                    // character 25, under the cursor
  EXPECT_EQ(d[1].fg, con::IndexColour(3));
  EXPECT_EQ(d[0].fg, con::IndexColour(14));
  EXPECT_EQ(d[0].bg, con::IndexColour(6));
  int cw = con::ScreenState().metrics.cellWidth * 4;
  EXPECT_EQ(d[1].x, 19 * cw);
  EXPECT_EQ(d[2].x, 20 * cw);
  EXPECT_EQ(d[2].text, std::string(20, ' '));  // filled to the full width

  // Back before the window start: the character under the cursor becomes the first shown.
  size_t drawn = plat::headless::TextDrawings().size();
  con::DrawMagnifiedLine(text, 3);
  ASSERT_EQ(plat::headless::TextDrawings().size(), drawn + 2);  // nothing before the mark
  d = Last(2);
  EXPECT_EQ(m.windowStart, 3);
  EXPECT_EQ(d[0].text, "c");
  EXPECT_EQ(d[0].fg, con::IndexColour(3));
  EXPECT_EQ(d[0].x, 0);
  EXPECT_EQ(d[1].text.substr(0, 3), "def");
  // After the last character the cursor's cell is a blank, still in the window.
  con::DrawMagnifiedLine(text, 31);
  d = Last(3);
  EXPECT_EQ(d[0].text.substr(d[0].text.size() - 3), "123");
  EXPECT_EQ(d[1].text, " ");
  EXPECT_EQ(d[1].x, 19 * cw);
}

TEST_F(MagnifierTest, CursorOneMarksTheFirstCharacterAndOffDrawsNothing) {
  con::SetMagnifierColours(14, 6, 3);
  con::CreateMagnifierFont(1, 2);
  con::DrawMagnifiedLine("curto", 1);
  auto d = Last(2);
  EXPECT_EQ(d[0].x, 0);
  EXPECT_EQ(d[0].text, "c");
  EXPECT_EQ(d[0].fg, con::IndexColour(3));
  EXPECT_EQ(d[1].text, "urto" + std::string(36, ' '));
  size_t before = plat::headless::TextDrawings().size();
  con::CreateMagnifierFont(1, 0);
  con::DrawMagnifiedLine("nada", 2);
  EXPECT_EQ(plat::headless::TextDrawings().size(), before);
}

}  // namespace
