// The talking line editor on the headless front end: keys come from a script, one line at a time
// (each delivered when the editor waits for a key with nothing sounding), and the tests check the
// text, the cursor, the selection, the screen, the clipboard and what was heard.
#include <fstream>
#include <string>
#include <vector>

#include "console/wave_engine.h"
#include "editor/line_editor.h"
#include "speech/diphone.h"
#include "tests/support/speaking_fixture.h"

using testing_support::SpeakingTest;

namespace {

namespace hl = plat::headless;

// What the editor shows at the start of each of its cycles (it hands the magnifier its text and
// cursor then): the text without trailing blanks, the cursor, the screen row of the field, the
// cells on the selection's grey background, the console cursor, and what a speech server was
// handed since the last cycle.
struct Cycle {
  std::string text;
  int cursor = 0;
  std::string row;
  std::string grey;  // 'x' where the cell's background is colour 8
  int whereX = 0, whereY = 0;
  std::string said;
  std::string clipboard;
};
std::vector<Cycle> cycles;
int fieldRow = 1;

void RecordCycle(const std::string& text, int cursor) {
  Cycle c;
  size_t end = text.find_last_not_of(' ');
  c.text = end == std::string::npos ? std::string() : text.substr(0, end + 1);
  c.cursor = cursor;
  for (int x = 1; x <= con::kColumns; ++x) {
    c.row += static_cast<char>(con::CharAt(x, fieldRow));
    c.grey += (con::AttrAt(x, fieldRow) >> 4) == 8 ? 'x' : '.';
  }
  c.whereX = con::WhereX();
  c.whereY = con::WhereY();
  c.clipboard = plat::headless::ClipboardRaw();
  c.said = eng::ServerSelectionState().lastText;
  eng::ServerSelectionState().lastText.clear();
  cycles.push_back(c);
}

class LineEditorTest : public SpeakingTest {
 protected:
  void SetUp() override {
    SpeakingTest::SetUp();
    if (HasFatalFailure()) return;
    cycles.clear();
    fieldRow = 1;
    ed::SetMagnifiedLineDrawer(RecordCycle);
    con::OpenConsole();
    hl::ClearRecords();
  }
  std::vector<int> Cursors() const {
    std::vector<int> v;
    for (const Cycle& c : cycles) v.push_back(c.cursor);
    return v;
  }
  // Each character typed on its own script line, so that each echo is heard whole.
  static void TypeEach(const std::string& text) {
    for (char c : text) Keys({std::string("type ") + c});
  }
  void WriteConfig(const std::string& text) {
    std::filesystem::create_directories(root_ / "config" / "Arauto");
    std::ofstream(root_ / "config" / "Arauto" / "Arauto.ini") << text;
  }
};

TEST_F(LineEditorTest, TypedCharactersAreEchoedAndCursorKeysSayWhatTheyPass) {
  TypeEach("abc");
  Keys({"key Left", "key Left", "key Backspace", "key Enter"});
  std::string text;
  EXPECT_EQ(ed::EditField(text, 3, 1, true, 20, 40), 13);
  EXPECT_EQ(text, "bc");
  EXPECT_EQ(Heard(), Join({CharSounds("abc"), CharSounds("cb"), {"_DEL"}, CharSounds("a")}));
  EXPECT_EQ(Cursors(), (std::vector<int>{1, 2, 3, 4, 3, 2, 1}));
  EXPECT_EQ(Row(1).substr(0, 6), "  bc  ");
  EXPECT_EQ(con::WhereX(), 3);  // left at the field's start
  EXPECT_FALSE(wav::WaveEngineState().NoWait);  // given back as it was
}

TEST_F(LineEditorTest, MovingOrDeletingBeyondEitherEndBeeps) {
  Keys({"key Left", "key Backspace", "key End", "key Right", "key Right", "key Del", "key Enter"});
  std::string text = "xy";
  EXPECT_EQ(ed::EditField(text, 1, 1, true, 10, 3), 13);
  EXPECT_EQ(text, "xy");
  // Right passes the blank that fills the third cell, then finds the end of the field.
  EXPECT_EQ(Heard(), (Names{"beep", "beep", "_32", "beep", "beep"}));
  EXPECT_EQ(Cursors(), (std::vector<int>{1, 1, 1, 3, 4, 4, 4}));
}

TEST_F(LineEditorTest, EditLineResults) {
  struct Case {
    std::vector<std::string> keys;
    uint8_t result;
    std::string text, shown;
  } cases[] = {
      {{"type o", "type l", "type a", "key Esc"}, 27, "", "   "},
      {{"type o", "type l", "type a", "key Space", "key Space", "key Enter"}, 13, "ola", "ola"},
      {{"type o", "key Up"}, 72, "o", "o  "},
      {{"type o", "key Down"}, 80, "o", "o  "},
      {{"type o", "key Tab"}, 9, "o", "o  "},
      {{"type o", "key ctrl+Enter"}, 10, "o", "o  "},
      {{"type o", "key ctrl+b"}, 2, "o", "o  "},
      {{"type o", "key ctrl+F9"}, 102, "o", "o  "},
      {{"type o", "key F2"}, 60, "o", "o  "},
      {{"type o", "key ctrl+alt+f"}, 33, "o", "o  "},
  };
  for (const Case& c : cases) {
    con::ClrScr();
    WriteAt(1, 3, "Pergunta: ");
    for (const std::string& k : c.keys) Keys({k});
    std::string text = "lixo";
    EXPECT_EQ(ed::EditLine(text), c.result) << c.keys.back();
    EXPECT_EQ(text, c.text) << c.keys.back();
    EXPECT_EQ(Row(3).substr(0, 13), "Pergunta: " + c.shown) << c.keys.back();
    EXPECT_EQ(con::WhereY(), 4);  // the next line
    EXPECT_EQ(con::WhereX(), 1);
  }
}

TEST_F(LineEditorTest, TheFieldScrollsSidewaysKeepingTheCursorCellVisibleAndTheLastColumnFree) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  const std::string original = text;
  con::GotoXY(1, 1);
  Keys({"key End", "key ctrl+e", "key Home", "key ctrl+e", "key Enter"});
  EXPECT_EQ(ed::EditFieldAtCursor(text, 1, 1, true, 255), 13);
  EXPECT_EQ(text, original);
  ASSERT_EQ(cycles.size(), 5u);
  // At the end of the text, characters 23 to 100 fill the 78 cells and the cursor stands in
  // column 79, after them; column 80 is never written.
  EXPECT_EQ(cycles[2].row, original.substr(22) + "  ");
  EXPECT_EQ(cycles[2].whereX, 79);
  EXPECT_EQ(cycles[4].row, original.substr(0, 78) + "  ");
  EXPECT_EQ(cycles[4].whereX, 1);
  EXPECT_EQ(Row(1), original.substr(0, 78) + "  ");
}

TEST_F(LineEditorTest, OnTheBottomRowTheFieldNeverReachesTheLastCell) {
  std::string text(80, 'z');
  fieldRow = 25;
  Keys({"key ctrl+e", "key Enter"});
  EXPECT_EQ(ed::EditField(text, 1, 25, true, 80, 80), 13);
  EXPECT_EQ(cycles[1].row, std::string(79, 'z') + " ");
  EXPECT_EQ(hl::ScrollCount(), 0);
}

TEST_F(LineEditorTest, ShiftSelectsAndShiftDeleteRemovesTheSelection) {
  TypeEach("abcdef");
  // Delete goes on holding Shift: a key without Shift drops the selection first.
  Keys({"key shift+Left", "key shift+Left", "key shift+Left", "key ctrl+Ins", "key shift+Del",
        "key ctrl+Ins", "key Enter"});
  std::string text;
  EXPECT_EQ(ed::EditField(text, 1, 1, true, 40, 40), 13);
  EXPECT_EQ(text, "abc");
  // The selection, made leftwards over the last three characters, shows on grey.
  EXPECT_EQ(cycles[10].grey.substr(0, 8), "...xxx..");
  EXPECT_EQ(cycles[10].clipboard, "def");
  EXPECT_EQ(cycles[11].grey.substr(0, 8), "........");
  // The selection is deleted at once after one "_DEL", each character spoken.
  EXPECT_EQ(Heard(), Join({CharSounds("abcdef"), CharSounds("fed"), {"_DEL"}, CharSounds("def")}));
  // Without a selection, the whole text and CR LF.
  EXPECT_EQ(hl::ClipboardRaw(), "abc\r\n");
}

TEST_F(LineEditorTest, DeleteWithoutShiftDropsTheSelectionAndDeletesUnderTheCursor) {
  TypeEach("abcdef");
  Keys({"key shift+Left", "key shift+Left", "key Del", "key Enter"});
  std::string text;
  ed::EditField(text, 1, 1, true, 40, 40);
  EXPECT_EQ(text, "abcdf");
}

TEST_F(LineEditorTest, CopyTakesTheSelectionAndLeavesIt) {
  TypeEach("abcdef");
  Keys({"key Home", "key shift+Right", "key shift+Right", "key ctrl+c", "key ctrl+e",
        "key Enter"});
  std::string text;
  ed::EditField(text, 1, 1, true, 40, 40);
  EXPECT_EQ(hl::ClipboardRaw(), "ab");
  EXPECT_EQ(cycles[11].grey.substr(0, 4), "xx..");  // Ctrl+C kept the selection
}

TEST_F(LineEditorTest, PasteReplacesExactlyASelectionMadeLeftwards) {
  hl::SetClipboardRaw("XY\r\nsecond line");
  TypeEach("abcdef");
  Keys({"key shift+Left", "key shift+Left", "key shift+Left", "key shift+Ins", "type !",
        "key Enter"});
  std::string text;
  ed::EditField(text, 1, 1, true, 40, 40);
  // The pasted text stands where the selection was; typing then goes in at its start.
  EXPECT_EQ(text, "abc!XY");
  EXPECT_EQ(cycles[10].text, "abcXY");
  EXPECT_EQ(cycles[10].cursor, 4);
}

TEST_F(LineEditorTest, PasteIsCutToTheFieldWithABeepAndAFirstKeyPasteReplacesTheProposedText) {
  struct Case {
    std::string clipboard, proposed;
    int maxLength;
    std::string keys, text;
    Names heard;
  } cases[] = {
      {"123456789", "", 5, "key ctrl+v", "12345", {"beep"}},
      {"12345", "", 5, "key ctrl+v", "12345", {}},
      {"novo", "velho", 20, "key ctrl+v", "novo", {"click", "click"}},
      {"novo", "velho", 20, "key shift+Ins", "novo", {"click", "click"}},
      {"ab\ncd", "", 20, "key ctrl+v", "ab", {}},
  };
  for (const Case& c : cases) {
    hl::ClearRecords();
    hl::SetClipboardRaw(c.clipboard);
    Keys({c.keys, "key Enter"});
    std::string text = c.proposed;
    ed::EditField(text, 1, 1, true, 20, c.maxLength);
    EXPECT_EQ(text, c.text) << c.clipboard;
    EXPECT_EQ(Heard(), c.heard) << c.clipboard;
  }
}

TEST_F(LineEditorTest, TheFirstKeyReplacesAProposedTextOnlyWhenItTypes) {
  struct Case {
    std::string proposed;
    bool editable;
    std::vector<std::string> keys;
    std::string text;
    Names heard;
  } cases[] = {
      {"velho", true, {"type n"}, "n", {"click", "click", "_110"}},
      {"velho", true, {"key Right", "type n"}, "vnelho", {"_118", "_110"}},
      {"velho", true, {"key ctrl+e"}, "velho", {"click", "click"}},
      {"", true, {"type n"}, "n", {"_110"}},
      {"velho", false, {"type n"}, "velho", {"click", "click"}},
      {"velho", true, {"key End", "type s"}, "velhos", {"_115"}},
  };
  for (const Case& c : cases) {
    hl::ClearRecords();
    for (const std::string& k : c.keys) Keys({k});
    Keys({"key Enter"});
    std::string text = c.proposed;
    ed::EditField(text, 1, 1, c.editable, 20, 20);
    EXPECT_EQ(text, c.text) << c.keys.back();
    EXPECT_EQ(Heard(), c.heard) << c.keys.back();
  }
}

TEST_F(LineEditorTest, FieldCommandsAndUndo) {
  struct Case {
    std::string key;
    bool editable;
    std::string text;
    int cursor;
    Names heard;
  } cases[] = {
      {"key ctrl+d", true, "ab", 3, {"_APFCPO"}},
      {"key ctrl+s", true, "cdef", 1, {"_APICPO"}},
      {"key ctrl+y", true, "", 1, {"_CPOAPA"}},
      {"key ctrl+d", false, "abcdef", 3, {}},
      {"key ctrl+s", false, "abcdef", 3, {}},
  };
  for (const Case& c : cases) {
    hl::ClearRecords();
    cycles.clear();
    Keys({"key Right", "key Right", c.key, "key Enter"});
    std::string text = "abcdef";
    ed::EditField(text, 1, 1, c.editable, 20, 20);
    EXPECT_EQ(text, c.text) << c.key;
    EXPECT_EQ(cycles.back().cursor, c.cursor) << c.key;
    Names heard = Heard();
    EXPECT_EQ(Names(heard.begin() + 2, heard.end()), c.heard) << c.key;  // after "a", "b"
  }

  // Ctrl+U brings back the text the edit began with, with three beeps.
  hl::ClearRecords();
  Keys({"key End", "type s", "key ctrl+y", "type x", "key ctrl+u", "key Enter"});
  std::string text = "velho";
  ed::EditField(text, 1, 1, true, 20, 20);
  EXPECT_EQ(text, "velho");
  EXPECT_EQ(Heard(), (Names{"_115", "_CPOAPA", "_120", "beep", "beep", "beep"}));
}

TEST_F(LineEditorTest, WordMovesClickAndBeepAtTheEnds) {
  Keys({"key ctrl+Right", "key ctrl+Right", "key ctrl+Right", "key ctrl+Left", "key ctrl+Left",
        "key ctrl+Left", "key ctrl+Left", "key Enter"});
  std::string text = "ab 12 cd";
  ed::EditField(text, 1, 1, true, 20, 20);
  EXPECT_EQ(Cursors(), (std::vector<int>{1, 4, 7, 9, 7, 4, 1, 1}));
  EXPECT_EQ(Heard(), (Names{"click", "click", "beep", "click", "click", "click", "beep"}));
}

TEST_F(LineEditorTest, WordsOfDigitsAndSigns) {
  // A run of digits is one word; a sign is passed together with the letters after it.
  // Leftwards the sign stays a word of its own.
  Keys({"key ctrl+Right", "key ctrl+Right", "key ctrl+Left", "key ctrl+Left", "key ctrl+Left",
        "key Enter"});
  std::string text = "12 .ab x";
  ed::EditField(text, 1, 1, true, 20, 20);
  EXPECT_EQ(Cursors(), (std::vector<int>{1, 4, 8, 5, 4, 1}));
}

TEST_F(LineEditorTest, CtrlBackspaceDeletesTheWordBeforeTheCursor) {
  Keys({"key End", "key ctrl+Backspace", "key Enter"});
  std::string text = "ab 12 cd";
  ed::EditField(text, 1, 1, true, 20, 20);
  EXPECT_EQ(text, "ab 12");
  EXPECT_EQ(Heard(), (Names{"click", "beep", "click", "_DEL", "_99", "_100"}));
  EXPECT_EQ(cycles.back().cursor, 7);
}

TEST_F(LineEditorTest, F1ReadsTheLineItemByItem) {
  spc::SpeechState().serverActive = true;  // the text handed to the server shows what SpeakText got
  Keys({"key F1", "key F1", "key F1", "key F1", "key F1", "key ctrl+k", "key Enter"});
  std::string text = "BRT casa -12 .";
  ed::EditField(text, 1, 1, true, 20, 20);
  EXPECT_EQ(Cursors(), (std::vector<int>{1, 4, 9, 13, 15, 15, 15}));
  ASSERT_EQ(cycles.size(), 7u);
  EXPECT_EQ(cycles[1].said, "");  // the consonants were spelled
  EXPECT_EQ(cycles[2].said, "casa");
  EXPECT_EQ(cycles[3].said, "-12");
  EXPECT_EQ(cycles[4].said, "");  // the sign was spelled
  EXPECT_EQ(cycles[6].said, "15");  // Ctrl+K: the cursor's position
  EXPECT_EQ(Heard(), Join({CharSounds("BRT"), CharSounds("."), {"beep"}}));
}

TEST_F(LineEditorTest, CtrlF1SpeaksTheWholeText) {
  spc::SpeechState().serverActive = true;
  Keys({"key ctrl+F1", "key Enter"});
  std::string text = "duas palavras";
  ed::EditField(text, 1, 1, true, 20, 15);
  EXPECT_EQ(cycles[1].said, "duas palavras  ");
}

TEST_F(LineEditorTest, EchoOffWritesWithoutSpeakingAndStaysOffForTheNextEdit) {
  Keys({"key F4", "type x", "key Enter"});
  std::string first;
  ed::EditField(first, 1, 1, true, 20, 20);
  Keys({"type y", "key F4", "type z", "key Enter"});
  std::string second;
  ed::EditField(second, 1, 2, true, 20, 20);
  EXPECT_EQ(first, "x");
  EXPECT_EQ(second, "yz");
  EXPECT_EQ(Heard(), (Names{"_FALDLG", "_FALACI", "_122"}));
  EXPECT_TRUE(spc::SpeechSettingsState().echoTyping);
}

TEST_F(LineEditorTest, AltRightGivesTheLettersPhoneticName) {
  Keys({"key alt+Right", "key alt+Right", "key Right", "key Enter"});
  std::string text = "a1B";
  ed::EditField(text, 1, 1, true, 20, 20);
  EXPECT_EQ(Heard(), (Names{"_FON97", "_49", "_66"}));
}

TEST_F(LineEditorTest, AltGrCharactersAreTypedAndAltDigitsIgnored) {
  // AltGr+Q types "@" on some layouts: it arrives as the Alt code of Q and then the character.
  for (int b : {0, 16, int('@'), 0, 120, 0, 129}) con::PushKey(static_cast<uint8_t>(b));
  Keys({"key Enter"});
  std::string text;
  EXPECT_EQ(ed::EditField(text, 1, 1, true, 20, 20), 13);
  EXPECT_EQ(text, "@");
}

TEST_F(LineEditorTest, TimeDateBatteryAndDialTones) {
  hl::SetClock(2026, 3, 1, 13, 5, 0);  // a Sunday
  std::filesystem::create_directories(root_ / "sys/class/power_supply");
  plat::SetSysfsRoot((root_ / "sys").string());
  Keys({"key ctrl+\\", "key F8", "key ctrl+F11", "key Enter"});
  std::string text = "1,2";
  ed::EditField(text, 1, 1, true, 20, 20);
  EXPECT_EQ(Heard(), (Names{"dtmf_1", "dtmf_2", "words _treze", "_horas", "words _cinco",
                            "_minutos", "_SEMBAT"}));
}

TEST_F(LineEditorTest, F12OpensTheLinkUnderTheCursorWithoutItsQuotingSigns) {
  static std::vector<plat::ShellLaunch> launches;
  launches.clear();
  plat::SetShellStarter([](const plat::ShellLaunch& l) {
    launches.push_back(l);
    return plat::kShellOpened;
  });
  std::filesystem::path browser = root_ / "browser";
  std::ofstream(browser) << "#!/bin/sh\n";
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
  WriteConfig("[ARAUTO]\nPROG.HTM=" + browser.string() + "\n");
  // On the link, on the blank right after it, and on a blank after a blank (nothing to open).
  Keys({"key Right", "key Right", "key F12", "key End", "key F12", "key Home", "key F12",
        "key Enter"});
  std::string text = " <http://x.org/a>.";
  ed::EditField(text, 1, 1, true, 40, 40);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].args, (std::vector<std::string>{browser.string(), "http://x.org/a"}));
  EXPECT_EQ(launches[1].args, launches[0].args);
  EXPECT_EQ(Heard(), Join({CharSounds(" <"), {"beep"}}));
}

// Ctrl+Alt+F9, or Ctrl+Shift+F9 where the desktop keeps Ctrl+Alt+F9 for itself.
TEST_F(LineEditorTest, CtrlAltF9ReviewsTheScreenAndTheEditGoesOn) {
  for (const char* chord : {"key ctrl+alt+F9", "key ctrl+shift+F9"}) {
    SCOPED_TRACE(chord);
    plat::headless::ClearRecords();
    cycles.clear();
    con::ClrScr();
    WriteAt(1, 2, "BCD");
    Keys({"type a", chord, "key Up", "key Esc", "type b", "key Enter"});
    std::string text;
    EXPECT_EQ(ed::EditField(text, 5, 3, true, 20, 20), 13);
    EXPECT_EQ(text, "ab");
    // a, the entry beep, the review's Up spelling row 2 with the click at its end, the two
    // leaving beeps, then b.
    EXPECT_EQ(Heard(), (Names{"_97", "beep", "_66", "_67", "_68", "click", "beep", "beep", "_98"}));
    // The review's cursor stood on row 2; afterwards the console cursor is back after the "a".
    size_t last = 0;
    for (size_t i = 0; i < cycles.size(); ++i) {
      if (cycles[i].whereY == 2) last = i;
    }
    ASSERT_GT(last, 0u);
    ASSERT_LT(last + 1, cycles.size());
    EXPECT_EQ(cycles[last + 1].whereX, 6);
    EXPECT_EQ(cycles[last + 1].whereY, 3);
  }
}

TEST_F(LineEditorTest, CtrlF4ChangesTheSpeechSpeedWithTheDigitTyped) {
  // A speech layer that can start: an empty unit database with the real rules.
  std::filesystem::path voice = root_ / "som" / "difones";
  std::filesystem::create_directories(voice);
  std::ofstream(voice / "REDIRER2.IND").flush();
  std::ofstream(voice / "REDIRER2.DIF").flush();
  for (const char* f : {"regras.rgr", "portug.exc"}) {
    std::filesystem::copy_file(std::filesystem::path(HEXAFALA_SOURCE_DIR) / "data/voice" / f,
                               voice / f);
  }
  // Keys are read without regard to case: dirLetras and DIRLETRAS are one key, and the common
  // prompts then live with the character sounds.
  WriteConfig("[TRADUTOR]\ndirLetras=\\som\\letras\nDIRDIFONES=\\som\\difones\nVELOCIDADE=2\n");
  Put("som/letras/_VELOC.wav");
  spc::StartSpeech(0, "\\som\\hexafala");
  ASSERT_EQ(spc::SpeechSettingsState().speedLevel, 2);
  hl::ClearRecords();
  Keys({"key ctrl+F4", "key Esc", "key ctrl+F4", "type 4", "key Enter"});
  std::string text;
  ed::EditField(text, 1, 1, true, 20, 20);
  EXPECT_EQ(spc::SpeechSettingsState().speedLevel, 4);
  EXPECT_TRUE(spc::SpeechSettingsState().started);
  EXPECT_EQ(spc::SpeechState().promptFolder, "\\som\\hexafala\\");
  // Esc is echoed silently (control codes have no sound).
  EXPECT_EQ(Heard(), (Names{"_VELOC", "_VELOC", "_52"}));
  EXPECT_EQ(text, "");
}

TEST_F(LineEditorTest, OddFieldSizesAreKeptSafe) {
  // A length of 0 still gives a field of one character; more than 2048 is cut to 2048; a field
  // starting in the window's last column has no room and shows nothing.
  Keys({"type a", "type b", "key Enter"});
  std::string text;
  ed::EditField(text, 1, 1, true, 10, 0);
  EXPECT_EQ(text, "a");
  Keys({"key End", "key Enter"});
  std::string longText(3000, 'q');
  ed::EditField(longText, 1, 1, true, 78, 5000);
  EXPECT_EQ(longText.size(), 2048u);
  EXPECT_EQ(cycles.back().cursor, 2049);
  Keys({"type c", "key Enter"});
  std::string narrow;
  WriteAt(1, 5, std::string(80, '-'));
  ed::EditFieldAtCursor(narrow, 80, 5, true, 10);
  EXPECT_EQ(narrow, "c");
  EXPECT_EQ(Row(5), std::string(79, '-') + " ");
}

}  // namespace
