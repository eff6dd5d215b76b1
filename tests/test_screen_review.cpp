// The screen review on the headless front end: the keys come from a script, and the tests check
// where the review cursor goes, what is heard, and the console cursor afterwards. Words on the
// test screens are consonants (spelled letter by letter) and signs (their character sounds), so
// that everything read has a sound of its own; a speech server, where one is made to speak,
// shows the text handed to it.
#include <string>
#include <vector>

#include "editor/screen_review.h"
#include "tests/support/speaking_fixture.h"

using testing_support::SpeakingTest;

namespace {

namespace hl = plat::headless;

// What the review shows the magnifier (the row without its leading blanks and the cursor in it)
// with the review cursor at that moment and what a speech server was handed since.
struct Shown {
  std::string text;
  int cursor = 0;
  int row = 0, column = 0;
  std::string said;
};
std::vector<Shown> shown;

void RecordShown(const std::string& text, int cursor) {
  Shown s{text, cursor, ed::ReviewSetupState().row, ed::ReviewSetupState().column,
          eng::ServerSelectionState().lastText};
  eng::ServerSelectionState().lastText.clear();
  shown.push_back(s);
}

class ScreenReviewTest : public SpeakingTest {
 protected:
  void SetUp() override {
    SpeakingTest::SetUp();
    if (HasFatalFailure()) return;
    shown.clear();
    ed::SetMagnifiedLineDrawer(RecordShown);
    con::OpenConsole();
    hl::ClearRecords();
  }
  // Runs the review from the console cursor (x, y) with the keys given, Esc added.
  void Review(int x, int y, std::initializer_list<std::string> keys) {
    hl::ClearRecords();
    shown.clear();
    for (const std::string& k : keys) Keys({k});
    Keys({"key Esc"});
    con::GotoXY(x, y);
    ed::ReviewScreen();
  }
  // What was heard between the entry beep and the two leaving beeps.
  Names Inside() const {
    Names h = Heard();
    EXPECT_GE(h.size(), 3u);
    if (h.size() < 3) return h;
    EXPECT_EQ(h.front(), "beep");
    EXPECT_EQ(Names(h.end() - 2, h.end()), (Names{"beep", "beep"}));
    return Names(h.begin() + 1, h.end() - 2);
  }
  // The review cursor before the last key (Esc) was read.
  static std::pair<int, int> Last() { return {shown.back().row, shown.back().column}; }
};

using Pos = std::pair<int, int>;

TEST_F(ScreenReviewTest, EnteringAndLeavingBeepAndTheConsoleCursorComesBack) {
  Review(10, 5, {"key PgDn", "key Home"});
  EXPECT_EQ(Heard().front(), "beep");
  EXPECT_EQ(Inside(), (Names{"click"}));  // the empty last row read
  EXPECT_EQ(con::WhereX(), 10);
  EXPECT_EQ(con::WhereY(), 5);
  EXPECT_EQ(Last(), Pos(25, 1));
}

TEST_F(ScreenReviewTest, TheBoundsOfTheScreen) {
  struct Case {
    int x, y;
    std::vector<std::string> keys;
    Names inside;
    Pos last;
  } cases[] = {
      {1, 1, {"key Up"}, {"beep"}, {1, 1}},
      {1, 25, {"key Down"}, {"click", "beep"}, {25, 1}},
      {1, 25, {"key Enter"}, {"click", "beep"}, {25, 1}},
      {1, 3, {"key Left"}, {"beep"}, {3, 1}},
      // Right on the last cell goes one past it; once more reads the blank beyond and is put
      // back on the last cell.
      {80, 3, {"key Right", "key Right"}, {"_32", "_32", "beep"}, {3, 80}},
  };
  for (const Case& c : cases) {
    hl::ClearRecords();
    shown.clear();
    for (const std::string& k : c.keys) Keys({k});
    Keys({"key Esc"});
    con::GotoXY(c.x, c.y);
    ed::ReviewScreen();
    EXPECT_EQ(Inside(), c.inside) << c.keys.front();
    EXPECT_EQ(Last(), c.last) << c.keys.front();
  }
}

TEST_F(ScreenReviewTest, ARunOfEqualSignsIsReadAsThreeAndAClick) {
  struct Case {
    size_t run;
    Names inside;
  } cases[] = {
      {40, {"_61", "_61", "_61", "click", "click"}},
      {4, {"_61", "_61", "_61", "click", "click"}},
      {3, {"_61", "_61", "_61", "click"}},
      {2, {"_61", "_61", "click"}},
  };
  for (const Case& c : cases) {
    con::ClrScr();
    WriteAt(5, 3, std::string(c.run, '='));
    Review(1, 3, {"key Space"});
    EXPECT_EQ(Inside(), c.inside) << c.run;
  }
}

TEST_F(ScreenReviewTest, RangesFromAndToTheCursor) {
  WriteAt(1, 1, "BC +");
  WriteAt(1, 2, "FG HJ +");
  const Names row1 = {"_66", "_67", "_43", "click"};
  const Names blankRows(23, "click");
  struct Case {
    std::vector<std::string> keys;
    Names inside;
    Pos last;
  } cases[] = {
      // From the top of the screen to the character before the cursor; the cursor is left at
      // the start of its row.
      {{"type i", "type t"}, Join({row1, {"_70", "_71", "click"}}), {2, 1}},
      // The same part of the line; the cursor goes back.
      {{"type I", "type L"}, {"_70", "_71", "click"}, {2, 4}},
      {{"key Space"}, {"_70", "_71", "_72", "_74", "_43", "click"}, {2, 4}},
      {{"type t", "type l"}, {"_70", "_71", "_72", "_74", "_43", "click"}, {2, 4}},
      {{"type l", "type l"}, {"_70", "_71", "_72", "_74", "_43", "click"}, {2, 4}},
      {{"type f", "type l"}, {"_72", "_74", "_43", "click"}, {2, 4}},
      // To the end of the screen: the cursor ends after the last row.
      {{"type f", "type t"}, Join({{"_72", "_74", "_43", "click"}, blankRows}), {25, 81}},
      {{"type t", "type t"},
       Join({row1, {"_70", "_71", "_72", "_74", "_43", "click"}, blankRows}),
       {25, 81}},
  };
  for (const Case& c : cases) {
    hl::ClearRecords();
    shown.clear();
    for (const std::string& k : c.keys) Keys({k});
    Keys({"key Esc"});
    con::GotoXY(4, 2);  // on "H"
    ed::ReviewScreen();
    EXPECT_EQ(Inside(), c.inside) << c.keys[0] << c.keys.back();
    EXPECT_EQ(Last(), c.last) << c.keys[0] << c.keys.back();
  }
}

TEST_F(ScreenReviewTest, FieldsAreRunsOfOneColourBetweenSeparators) {
  WriteAt(1, 4, "BC", 0x1F);
  WriteAt(3, 4, " DF|GH", 0x2F);
  struct Case {
    int x;
    std::vector<std::string> keys;
    Names inside;
    Pos last;
  } cases[] = {
      {2, {"key ctrl+F1"}, {"_66", "_67", "click"}, {4, 2}},
      {2, {"type t", "type c"}, {"_66", "_67", "click"}, {4, 2}},
      {5, {"type i", "type c"}, {"_68", "_70", "click"}, {4, 5}},
      {4, {"type f", "type c"}, {"_68", "_70", "click"}, {4, 4}},
      // A cursor on a separator has an empty field: every field range beeps.
      {6, {"type t", "type c", "type i", "type c", "type f", "type c"}, {"beep", "beep", "beep"},
       {4, 6}},
      // Tab: the column two past the field's end, with a click.
      {1, {"key Tab"}, {"click"}, {4, 4}},
      {4, {"key Tab"}, {"click"}, {4, 7}},
      {7, {"key Tab"}, {"click"}, {4, 10}},
      // The field that reaches the end of the row: the cursor goes to the end of the line.
      {20, {"key Tab"}, {}, {4, 81}},
  };
  for (const Case& c : cases) {
    hl::ClearRecords();
    shown.clear();
    for (const std::string& k : c.keys) Keys({k});
    Keys({"key Esc"});
    con::GotoXY(c.x, 4);
    ed::ReviewScreen();
    EXPECT_EQ(Inside(), c.inside) << c.x << " " << c.keys[0];
    EXPECT_EQ(Last(), c.last) << c.x << " " << c.keys[0];
  }
}

TEST_F(ScreenReviewTest, CharactersWordsAndTheEndsOfTheRow) {
  WriteAt(3, 6, "BC  +-  DF");
  struct Case {
    int x;
    std::vector<std::string> keys;
    Names inside;
    Pos last;
  } cases[] = {
      {3, {"key Right", "key Right"}, {"_66", "_67"}, {6, 5}},
      {5, {"key Left", "key Backspace"}, {"_67", "_66"}, {6, 3}},
      {5, {"key End"}, {}, {6, 13}},
      {5, {"key Home"}, {}, {6, 1}},
      {3, {"key ctrl+Right", "key ctrl+Right", "key ctrl+Right"}, {"click", "click", "beep"},
       {6, 81}},
      {12, {"key ctrl+Left", "key ctrl+Left", "key ctrl+Left"}, {"click", "click", "click"},
       {6, 3}},
      {3, {"key ctrl+Left"}, {"beep"}, {6, 1}},
      // F1 reads the word at the cursor (after blanks) and moves past it; a sign is a word of
      // its own.
      {1, {"key F1", "key F1", "key F1", "key F1"}, {"_66", "_67", "_43", "_45", "_68", "_70"},
       {6, 13}},
  };
  for (const Case& c : cases) {
    hl::ClearRecords();
    shown.clear();
    for (const std::string& k : c.keys) Keys({k});
    Keys({"key Esc"});
    con::GotoXY(c.x, 6);
    ed::ReviewScreen();
    EXPECT_EQ(Inside(), c.inside) << c.x << " " << c.keys[0];
    EXPECT_EQ(Last(), c.last) << c.x << " " << c.keys[0];
  }
}

TEST_F(ScreenReviewTest, WholeRowsAndTheFirstAndLastLetters) {
  WriteAt(10, 3, "+ BC");
  WriteAt(20, 20, "DF +");
  struct Case {
    std::vector<std::string> keys;
    Pos last;
  } cases[] = {
      {{"key PgUp"}, {1, 1}},
      {{"key PgDn"}, {25, 1}},
      {{"key ctrl+PgUp"}, {3, 12}},
      {{"key ctrl+PgDn"}, {20, 21}},
      {{"key Down"}, {9, 1}},
      {{"key Up"}, {7, 1}},
  };
  for (const Case& c : cases) {
    Review(5, 8, {c.keys[0]});
    EXPECT_EQ(Last(), c.last) << c.keys[0];
  }
  // Ctrl+Page Up reads the row of the letter it found.
  Review(5, 8, {"key ctrl+PgUp"});
  EXPECT_EQ(Inside(), (Names{"_43", "_66", "_67", "click"}));
}

TEST_F(ScreenReviewTest, SearchFindsTextAfterTheCursorOnly) {
  spc::SpeechState().serverActive = true;  // the prompts spoken as text show what was said
  WriteAt(1, 5, "abc xyz abc");
  WriteAt(3, 9, "++ xyz");
  // "abc" stands only at and before the cursor on its row, and nowhere below: two beeps.
  Review(9, 5, {"key F5", "type a", "type b", "type c", "key Enter"});
  EXPECT_EQ(Inside(), (Names{"_97", "_98", "_99", "beep", "beep"}));
  EXPECT_EQ(shown[1].said, "Qual texto");
  EXPECT_EQ(Last(), Pos(5, 9));

  // Found after the cursor on its row, then below; then no more.
  Review(1, 5, {"key F5", "type x", "type y", "type q", "key Backspace", "type z", "key Enter",
                "key ctrl+F5", "key ctrl+F5"});
  EXPECT_EQ(Inside(), (Names{"_120", "_121", "_113", "_DEL", "_113", "_122", "click", "click",
                             "beep", "beep"}));
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(Pos(shown[1].row, shown[1].column), Pos(5, 5));
  EXPECT_EQ(Pos(shown[2].row, shown[2].column), Pos(9, 6));
  EXPECT_EQ(Last(), Pos(9, 6));

  // An empty search text is never found.
  Review(1, 5, {"key F5", "key Enter"});
  EXPECT_EQ(Inside(), (Names{"beep", "beep"}));
  // Esc abandons the search where it stands; searching again looks for what was typed.
  Review(1, 5, {"key F5", "type x", "key Esc"});
  EXPECT_EQ(Inside(), (Names{"_120"}));
  EXPECT_EQ(Last(), Pos(5, 1));
  Review(1, 5, {"key ctrl+F5"});
  EXPECT_EQ(Inside(), (Names{"click"}));
  EXPECT_EQ(Last(), Pos(5, 5));
}

TEST_F(ScreenReviewTest, GoToLineAndColumn) {
  spc::SpeechState().serverActive = true;
  struct Case {
    std::vector<std::string> keys;
    Names inside;
    Pos last;
  } cases[] = {
      {{"type 0", "type 5", "type 1", "type 2"}, {"_48", "_53", "_49", "_50"}, {5, 12}},
      // Row 99 is put on the last row, with the bounds beep.
      {{"type 9", "type 9", "type 0", "type 1"}, {"_57", "_57", "_48", "_49", "beep"}, {25, 1}},
      {{"type 0", "type 3", "type 0", "type 0"}, {"_48", "_51", "_48", "_48", "beep"}, {3, 1}},
      // Anything but a digit gives up, with two beeps.
      {{"type 1", "type x"}, {"_49", "beep", "beep"}, {7, 7}},
      {{"type 1", "key F3"}, {"_49", "beep", "beep"}, {7, 7}},
  };
  for (const Case& c : cases) {
    hl::ClearRecords();
    shown.clear();
    Keys({"key F6"});
    for (const std::string& k : c.keys) Keys({k});
    Keys({"key Esc"});
    con::GotoXY(7, 7);
    ed::ReviewScreen();
    EXPECT_EQ(Inside(), c.inside) << c.keys.back();
    EXPECT_EQ(Last(), c.last) << c.keys.back();
    EXPECT_EQ(shown[1].said, "Entre linha e coluna");
  }
}

TEST_F(ScreenReviewTest, PositionCopyAndWrongKeys) {
  spc::SpeechState().serverActive = true;
  WriteAt(1, 1, "Hexafala");
  Review(12, 4, {"key ctrl+k", "key ctrl+c", "type 1", "key F2", "type x", "type i", "type z",
                 "type f", "key Up"});
  EXPECT_EQ(shown[1].said, "4 12");
  std::string screen = hl::ClipboardRaw();
  ASSERT_EQ(screen.size(), 25u * 82u);
  EXPECT_EQ(screen.substr(0, 82), "Hexafala" + std::string(72, ' ') + "\r\n");
  // Each wrong key or letter gives the error signal: beep, click, beep.
  const Names error = {"beep", "click", "beep"};
  EXPECT_EQ(Inside(), Join({error, error, error, error, error}));
}

TEST_F(ScreenReviewTest, TheMagnifiedRowLeavesOutLeadingBlanks) {
  WriteAt(4, 2, "abc");
  Review(5, 2, {"key Home"});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "abc" + std::string(74, ' '));
  EXPECT_EQ(shown[0].cursor, 2);  // column 5 is the second character shown
  EXPECT_EQ(shown[1].cursor, 1);  // column 1 lies in the leading blanks
}

TEST_F(ScreenReviewTest, WithAServerEachRowGoesAsOnePiece) {
  spc::SpeechState().serverActive = true;
  WriteAt(1, 2, "um dois tres");
  Review(4, 2, {"type f", "type l"});
  // The magnifier is shown the row before it is read; the text said shows at the next step.
  EXPECT_EQ(shown.back().said, "dois tres" + std::string(68, ' '));
  EXPECT_EQ(Inside(), (Names{"click"}));
}

}  // namespace
