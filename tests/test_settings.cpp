// Console settings read from the configuration file, without the window.
#include <fstream>
#include <string>
#include <vector>

#include "console/settings.h"
#include "console/config.h"
#include "tests/support/fixture.h"

using testing_support::HeadlessTest;

namespace {

namespace fs = std::filesystem;

// Every test here writes its own Arauto.ini under the fixture's root_, loads it, and checks the
// shared console state through S(). S() returns the live object, not a copy, so a test can also
// preset fields before a load.
class SettingsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    con::InitConfig();
    // At this work area the computed default font is exactly 13 by 28, because the width scales
    // from 1024 and the height from 734.
    plat::headless::SetWorkArea(1024, 734);
  }
  // Loads the settings with the given VIDEO lines (and any other sections after them) in the
  // configuration file of the Windows folder.
  void Load(const std::string& videoLines, const std::string& more = "") {
    // Opening truncates the file, so no line survives from an earlier Load in the same test. The
    // stream is a temporary, closed at the end of the statement, so the text is on disk before the
    // settings are read.
    std::ofstream(root_ / "windows/Arauto.ini", std::ios::binary)
        << "[VIDEO]\r\n" << videoLines << more;
    con::InitConsole();
    con::LoadConsoleSettings();
  }
  con::Screen& S() { return con::ScreenState(); }
  std::vector<int> Table() { return std::vector<int>(S().colourTable, S().colourTable + 16); }
  static std::vector<int> Identity() {
    std::vector<int> t;
    for (int i = 0; i < 16; ++i) t.push_back(i);
    return t;
  }
};

TEST_F(SettingsTest, WithoutTheFileEveryDefaultApplies) {
  fs::remove(root_ / "windows/Arauto.ini");
  con::InitConsole();
  // These three presets are the opposite of the expected results, so the checks below fail if the
  // load merely leaves a field alone. They must stay after InitConsole and before the load.
  S().showMaximised = false;
  S().coloursFixed = true;
  con::KeyboardState().brailleMode = 2;
  con::LoadConsoleSettings();
  EXPECT_EQ(Table(), Identity());
  EXPECT_FALSE(S().coloursFixed);
  EXPECT_FALSE(S().scrollByCopy);
  EXPECT_EQ(S().currentAttribute, 0x0F);
  EXPECT_EQ(con::KeyboardState().brailleMode, 0);
  EXPECT_EQ(S().font.face, "Lucida Console");
  EXPECT_EQ(S().font.width, 13);
  EXPECT_EQ(S().font.height, 28);
  EXPECT_EQ(S().font.weight, 700);
  EXPECT_TRUE(S().showMaximised);
}

TEST_F(SettingsTest, ColourTableItemsAreReadUntilOneIsNotAWholeNumber) {
  // Overlays the given entries on the identity table: with({4, 1}) is 4, 1, 2, 3 and so on up to
  // 15.
  auto with = [](std::vector<int> head) {
    std::vector<int> t = head;
    for (size_t i = head.size(); i < 16; ++i) t.push_back(static_cast<int>(i));
    return t;
  };
  // Entries after the stopping point keep their own index. Stored values are cut to a byte, so -1
  // becomes 255 and 256 becomes 0, while 20 is kept although it names no colour. A seventeenth
  // item is ignored.
  struct Case {
    std::string value;
    std::vector<int> expected;
  } cases[] = {
      {"4,1", with({4, 1})},
      {"9, 9, 9", with({9, 9})},  // the second item is "9," and parsing stops there
      {"15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0,99",
       {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"$A,0x0B,+3", with({10, 11, 3})},
      {"1,x,3", with({1, 0})},
      {"1,,3", with({1, 0})},
      {" 6 ,7", with({6})},     // the item is "6 ,": the blank stops it
      {"-1,256", with({255, 0})},
      {"20", with({20})},
      {"", Identity()},
  };
  for (const Case& c : cases) {
    Load("TABCORES=" + c.value + "\r\n");
    EXPECT_EQ(Table(), c.expected) << c.value;
  }
  // An entry outside 0 to 15 draws black; the entry 4 draws red.
  Load("TABCORES=20,4\r\n");
  EXPECT_EQ(con::IndexColour(0), 0x000000u);
  // Entry 1 was set to 4 and entry 4 still holds its own index, so both lead to the same colour.
  EXPECT_EQ(con::IndexColour(1), con::IndexColour(4));
  EXPECT_NE(con::IndexColour(1), 0x000000u);
}

TEST_F(SettingsTest, ColoursSwitchesAndTheBrailleMode) {
  // The attribute is background * 16 + letter colour: 1 and 14 give 0x1E. A missing CORLETRA means
  // 15 but an empty one means 7, and trailing text is dropped, so "12abc" counts as 12.
  struct Case {
    std::string lines;
    uint8_t attribute;
    bool fixed, lento;
  } cases[] = {
      {"", 0x0F, false, false},
      {"CORLETRA=\r\n", 0x07, false, false},
      {"CORFUNDO=\r\nCORLETRA=\r\n", 0x07, false, false},
      {"CORFUNDO=1\r\nCORLETRA=14\r\n", 0x1E, false, false},
      {"CORFUNDO=$F\r\nCORLETRA=12abc\r\n", 0xFC, false, false},
      {"CORFUNDO=16\r\nCORLETRA=-1\r\n", 0x0F, false, false},  // outside 0-15: defaults
      {"CORFUNDO=4\r\nCORLETRA=99\r\n", 0x4F, false, false},
      {"CORESFIXAS=S\r\nLENTO=sim\r\n", 0x0F, true, true},
      {"CORESFIXAS=N\r\nLENTO=\r\n", 0x0F, false, false},
      {"CORESFIXAS=x\r\nLENTO=Nao\r\n", 0x0F, false, false},
  };
  for (const Case& c : cases) {
    Load(c.lines);
    EXPECT_EQ(S().currentAttribute, c.attribute) << c.lines;
    EXPECT_EQ(S().coloursFixed, c.fixed) << c.lines;
    EXPECT_EQ(S().scrollByCopy, c.lento) << c.lines;
  }

  struct Mode {
    const char* lines;
    int mode;
  } modes[] = {
      {"", 0},
      {"[BRAILLE]\r\nMODO=\r\n", 0},
      {"[BRAILLE]\r\nMODO=0\r\n", 0},
      {"[BRAILLE]\r\nMODO=1\r\n", 1},
      {"[BRAILLE]\r\nMODO=2\r\n", 2},
      {"[BRAILLE]\r\nMODO=3\r\n", 1},   // a result of 3 is used as 1
      {"[BRAILLE]\r\nMODO=6\r\n", 2},   // '6' = 0x36: the two low bits give 2
      {"[BRAILLE]\r\nMODO=10\r\n", 1},  // only the first character counts
  };
  for (const Mode& m : modes) {
    // These lines open their own section, so they go in after an empty VIDEO section.
    Load("", m.lines);
    EXPECT_EQ(con::KeyboardState().brailleMode, m.mode) << m.lines;
  }
}

TEST_F(SettingsTest, FontSizeFollowsTheWorkAreaUnlessGiven) {
  plat::headless::SetWorkArea(1280, 1024);
  Load("LARGURALETRA=10\r\n");
  EXPECT_EQ(S().font.width, 10);
  EXPECT_EQ(S().font.height, 39);  // trunc(1024 / 734 * 28)

  Load("LARGURALETRA=\r\nALTURALETRA=20\r\nFONTE=\r\nPESOLETRA=\r\n");
  EXPECT_EQ(S().font.width, 16);  // trunc(1280 / 1024 * 13)
  EXPECT_EQ(S().font.height, 20);
  EXPECT_EQ(S().font.face, "");
  EXPECT_EQ(S().font.weight, 0);

  // Sizes and the weight are kept within their ranges.
  Load("LARGURALETRA=2147483647\r\nALTURALETRA=-5\r\nPESOLETRA=99999\r\n");
  EXPECT_EQ(S().font.width, 200);
  EXPECT_EQ(S().font.height, 0);
  EXPECT_EQ(S().font.weight, 1000);

  const std::string face(100, 'F');
  Load("FONTE=" + face + "\r\nPESOLETRA=400\r\n");
  EXPECT_EQ(S().font.face, face.substr(0, 79));  // an 80-byte buffer
  EXPECT_EQ(S().font.weight, 400);
}

TEST_F(SettingsTest, CantotelaKeepsSimMaximisedAndNGivesTheNormalPlacement) {
  // A missing line, or a value that does not begin with N in either case, keeps the window
  // maximised; an empty value does not.
  struct Case {
    const char* lines;
    bool maximised;
  } cases[] = {
      {"", true},
      {"CANTOTELA=\r\n", false},
      {"CANTOTELA=SIM\r\n", true},
      {"CANTOTELA=sim\r\n", true},
      {"CANTOTELA=NAO\r\n", false},
      {"CANTOTELA=n\xE3o\r\n", false},
      {"CANTOTELA=X\r\n", true},
  };
  for (const Case& c : cases) {
    Load(c.lines);
    EXPECT_EQ(S().showMaximised, c.maximised) << c.lines;
  }
}

// CURSOR=BLOCO asks for a caret over the whole cell; the window is given it when it opens.
TEST_F(SettingsTest, TheBlockCaretIsAskedForWithCursorBloco) {
  const std::pair<const char*, bool> cases[] = {
      {"", false}, {"CURSOR=BLOCO\r\n", true}, {"CURSOR=bloco\r\n", true},
      {"CURSOR=LINHA\r\n", false}, {"CURSOR=\r\n", false}};
  for (const auto& [lines, block] : cases) {
    Load(lines);
    EXPECT_EQ(S().blockCaret, block) << lines;
  }
  con::InitConsole();
  Load("CURSOR=BLOCO\r\n");
  con::OpenConsole();
  EXPECT_TRUE(plat::headless::CreatedSpec().blockCaret);
}

TEST_F(SettingsTest, SettingsComeOnlyFromTheFileFindConfigFolderNames) {
  // Both files set both colours. The expected 0x0A is letter 10 on background 0, so the empty
  // CORFUNDO here must not be filled in with the 3 from the Windows folder.
  fs::create_directories(root_ / "config/Arauto");
  std::ofstream(root_ / "config/Arauto/Arauto.ini", std::ios::binary)
      << "[VIDEO]\r\nCORLETRA=10\r\nCORFUNDO=\r\n";
  con::ConfigState().legacyLookup = true;  // direct reads never fall back
  Load("CORLETRA=12\r\nCORFUNDO=3\r\n");
  EXPECT_EQ(S().currentAttribute, 0x0A);
}

TEST(WholeNumber, ConversionStopsAtTheFirstCharacterOutsideTheNumber) {
  struct Case {
    const char* text;
    int32_t value;
    // Zero means the whole text was used; otherwise this is the 1-based position where conversion
    // stopped. Text that ends too soon gives one past its length, as "-" gives 2. On overflow the
    // value keeps the digits that fitted: "2147483648" stops at its tenth digit with 214748364.
    int stop;
  } cases[] = {
      {"12", 12, 0},
      {"  12", 12, 0},
      {"\t-5", -5, 0},
      {"+7", 7, 0},
      {"$1F", 31, 0},
      {"0x1f", 31, 0},
      {"-$10", -16, 0},
      {"12a", 12, 3},
      {"1,", 1, 2},
      {"12 ", 12, 3},
      {"", 0, 1},
      {"   ", 0, 4},
      {"-", 0, 2},
      {"$", 0, 2},
      {"abc", 0, 1},
      {"0x", 0, 2},
      {"2147483647", 2147483647, 0},
      {"2147483648", 214748364, 10},
      {"-2147483648", INT32_MIN, 0},
      {"$FFFFFFFF", -1, 0},
      {"$100000000", 0x10000000, 10},
  };
  for (const Case& c : cases) {
    // No case expects -99, so a conversion that never sets stop is caught.
    int stop = -99;
    EXPECT_EQ(con::ConvertWholeNumber(c.text, stop), c.value) << '"' << c.text << '"';
    EXPECT_EQ(stop, c.stop) << '"' << c.text << '"';
  }
}

}  // namespace
