// Speaking text with the built-in voice: how a text is split into number words, word runs for
// the synthesizer, character sounds, prompts, clicks and pauses; the server path; a key cuts it.
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/magnifier.h"
#include "console/wave_engine.h"
#include "engines/server.h"
#include "platform/frontends/headless/headless.h"
#include "console/config.h"
#include "console/screen_reader.h"
#include "platform/clients/atspi/atspi_window.h"
#include "speech/diphone.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"
#include "speech/speech.h"
#include "speech/translator.h"
#include "tests/support/fixture.h"
#include "tests/support/wav_files.h"

using testing_support::HeadlessTest;

namespace {

namespace fs = std::filesystem;
namespace hl = plat::headless;
using Lines = std::vector<std::string>;

// A voice of one unit ($A, from the rule A -> a): a word run of a's is heard as that unit, any
// other letter is spelled by its character sound. Every character, the prompts and a few number
// words have short sound files.
class SpeakTextTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<uint8_t> record = {2, '$', 'A', 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0};
    testing_support::WriteBytes(root_ / "som/difones/REDIRER2.IND", record);
    testing_support::WriteBytes(root_ / "som/difones/REDIRER2.DIF", testing_support::Samples(200));
    Write(root_ / "som/difones/regras.rgr", "; one rule\r\n(A)=a\r\n");
    Write(root_ / "som/difones/portug.exc", "");
    for (int code = 0; code < 256; ++code) Put("_" + std::to_string(code));
    for (const char* p : {"_zero", "_MENOS", "_FON9", "_unknown", "_cento", "_e", "_vinte",
                          "_tres", "_sete", "_cinco"}) {
      Put(p);
    }
    Write(root_ / "config/Arauto/Arauto.ini",
          "[TRADUTOR]\r\nDIRLETRAS=\\som\\letras\r\nDIRDIFONES=\\som\\difones\r\n");
    spc::StartSpeech(3, "\\som\\p");
    ASSERT_TRUE(spc::DiphoneSynthState().databaseOpen);
    spc::DiphoneSynthState().trace = [this](const spc::SynthEvent& e) {
      trace_.push_back(spc::FormatSynthEvent(e));
    };
  }
  void TearDown() override {
    spc::DiphoneSynthState().trace = nullptr;
    spc::CloseDiphoneSynth();
    HeadlessTest::TearDown();
  }
  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
  // A sound of 10 ms in the letter folder (also the common prompts' folder here).
  void Put(const std::string& name, size_t samples = 110) {
    testing_support::WriteBytes(root_ / "som/letras" / (name + ".wav"),
                                testing_support::MakeWav(testing_support::Samples(samples)));
  }
  // Speaks the text; returns the trace of every sound used.
  Lines Speak(const std::string& text) {
    trace_.clear();
    hl::ClearRecords();
    spc::SpeakText(text);
    return trace_;
  }
  static Lines Files(std::initializer_list<int> codes) {
    Lines out;
    for (int c : codes) out.push_back("file _" + std::to_string(c));
    return out;
  }
  static Lines Heard() {
    Lines out;
    for (const auto& s : hl::Sounds()) {
      size_t slash = s.what.find_last_of('/');
      out.push_back(slash == std::string::npos ? s.what : s.what.substr(slash + 1));
    }
    return out;
  }
  Lines trace_;
};

const std::string kA = "unit $A found";
const std::string kFullStop = "pause 2756";  // 250 ms
const std::string kComma = "pause 1653";     // 150 ms
const std::string kColon = "pause 2205";     // 200 ms

TEST_F(SpeakTextTest, TextIsSplitIntoNumbersWordRunsSignsAndPauses) {
  struct Case {
    const char* text;
    Lines trace;
  } cases[] = {
      // Numbers of up to six digits are joined number words; longer ones and telephone numbers
      // are spelled, the hyphen by its own sound.
      {"123", {"file _cento", "file _e", "file _vinte", "file _e", "file _tres"}},
      {"1234567", Files({49, 50, 51, 52, 53, 54, 55})},
      {"5-12", Files({53, 45, 49, 50})},
      // Every leading zero is the prompt _zero.
      {"007", {"file _zero", "file _zero", "file _sete"}},
      {"0,5", {"file _zero", "file _44", "file _cinco"}},  // no blank after the comma: no pause
      // Hyphens: a minus before a digit, a dash between blanks with the comma pause, nothing
      // between two letters, a sign otherwise.
      {"a -5", {kA, "file _MENOS", "file _cinco"}},
      {"a - a", {kA, "file _45", kComma, kA}},
      {"a-a", {kA, kA}},
      {"a -?", {kA, "file _45", "file _63"}},
      {"--", {"file _45", "file _45", kComma}},
      // Punctuation and its pauses.
      {"a. a", {kA, "file _46", kFullStop, kA}},
      {"a.a", {kA, "file _46", kA}},
      {"a, a", {kA, "file _44", kComma, kA}},
      {"a,a", {kA, "file _44", kA}},
      {"(a; a)", {"file _40", kColon, kA, "file _59", kColon, kA, "file _41", kColon}},
      // "www" is spelled; a link's "://" is the colon's sound without its pause, then the
      // slashes.
      {"www.a", {"file _119", "file _119", "file _119", "file _46", kA}},
      {"WwW.a", {"file _87", "file _119", "file _87", "file _46", kA}},
      {"a://a", {kA, "file _58", "file _47", "file _47", kA}},
      // Letters the voice has no rule for are spelled by the synthesizer.
      {"b", {"file _98"}},
      // Tabs are the prompt _FON9; line ends and blanks are silent.
      {"\ta\r\n", {"file _FON9", kA}},
      {"   ", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Speak(c.text), c.trace) << "\"" << c.text << "\"";
  // An apostrophe inside a romanised name is not said: the name is one word.
  EXPECT_EQ(Speak("Ch'ien K'un"), Speak("Chien Kun"));
}

TEST_F(SpeakTextTest, TheSoundsAreHeardInOrderAndPausesTakeTheirTime) {
  uint32_t before = plat::TickCount();
  Speak("23. a");
  EXPECT_EQ(Heard(), (Lines{"words _vinte _e _tres", "_46.wav", "synth"}));
  uint32_t spent = plat::TickCount() - before;
  EXPECT_GE(spent, 250u + 10u);  // the full-stop pause and the full stop's sound at least
  EXPECT_LT(spent, 400u);
}

TEST_F(SpeakTextTest, TheFifthRepeatOfASignAndEveryFurtherOneIsAClick) {
  Speak("!!!!!!");
  EXPECT_EQ(Heard(), (Lines{"_33.wav", "_33.wav", "_33.wav", "_33.wav", "click", "click"}));
  // Word runs between the repeats do not reset the count; another sign does.
  Speak("!!!!a!?!");
  EXPECT_EQ(Heard(),
            (Lines{"_33.wav", "_33.wav", "_33.wav", "_33.wav", "synth", "click", "_63.wav",
                   "_33.wav"}));
  // The repeat of a punctuation mark beyond the fourth makes no pause either.
  EXPECT_EQ(Speak(",,,,, "), (Lines{"file _44", "file _44", "file _44", "file _44"}));
}

TEST_F(SpeakTextTest, AKeyEndsTheTextAndStaysWaiting) {
  ASSERT_TRUE(hl::AddScriptLine("@100 key q"));
  Speak("!?#$%&*@");
  EXPECT_LT(hl::Sounds().size(), 8u);
  EXPECT_GE(hl::Sounds().size(), 3u);
  EXPECT_TRUE(spc::SpeechState().stopRequested);
  ASSERT_TRUE(con::KeyPressed());
  EXPECT_EQ(con::ReadKey(), 'q');
  // With a key already waiting nothing is heard at all.
  con::PushKey('x');
  EXPECT_EQ(Speak("123 a, b"), Lines{});
  EXPECT_TRUE(hl::Sounds().empty());
  EXPECT_EQ(con::ReadKey(), 'x');
}

TEST_F(SpeakTextTest, WithAServerTheWholeTextIsHandedOver) {
  spc::SpeechState().serverActive = true;
  spc::SpeechState().serverPending = false;
  EXPECT_EQ(Speak("Ol\xE1, 123!"), Lines{});
  EXPECT_EQ(eng::ServerSelectionState().lastText, "Ol\xE1, 123!");
  EXPECT_TRUE(spc::SpeechState().serverPending);
  EXPECT_TRUE(hl::Sounds().empty());
  // A waiting key: nothing is handed over.
  eng::ServerSelectionState().lastText.clear();
  con::PushKey('x');
  spc::SpeakText("outro");
  EXPECT_EQ(eng::ServerSelectionState().lastText, "");
  spc::SpeechState().serverActive = false;
}

TEST(UpperCaseAccented, LettersAndAccentedSmallLettersBecomeCapitals) {
  EXPECT_EQ(spc::UpperCaseAccented("abz AZ \xE0\xE9\xE7\xF5\xFF\xF7 \xC0\xB5{1"),
            "ABZ AZ \xC0\xC9\xC7\xD5\xDF\xD7 \xC0\xB5{1");
  EXPECT_EQ(spc::UpperCaseAccented(""), "");
}

}  // namespace

namespace {

// Who speaks the text when a screen reader may be running: the choice in the configuration
// file and whether one runs, for the text itself and the notice given once.
TEST_F(SpeakTextTest, TextIsLeftToARunningScreenReaderOnlyWhenChosen) {
  const std::string paths = "[TRADUTOR]\r\nDIRLETRAS=\\som\\letras\r\nDIRDIFONES=\\som\\difones\r\n";
  struct Case {
    const char* section;  // LEITORDETELA's lines
    int running;          // as the bus says: 1, 0, -1 not known yet
    bool textSpoken;
    bool notice;
  } cases[] = {
      {"", 1, true, true},                   // the program's own voice: it cannot quiet the reader
      {"FALA=PROGRAMA\r\n", 1, true, true},
      {"FALA=PROGRAMA\r\n", 0, true, false},
      {"FALA=LEITOR\r\n", 1, false, false},  // the screen reader speaks it
      {"FALA=leitor\r\n", 1, false, false},
      {"FALA=LEITOR\r\n", 0, true, true},    // no screen reader to leave it to
      {"FALA=LEITOR\r\n", -1, true, false},  // not known yet: spoken, nothing said
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << " running " << c.running);
    Write(root_ / "config/Arauto/Arauto.ini", paths + "[LEITORDETELA]\r\n" + c.section);
    con::InitConfig();
    plat::atspi::AssumeScreenReaderForTests(c.running);
    const Lines first = Speak("a");
    const Lines second = Speak("a");
    EXPECT_EQ(con::TextGoesToScreenReader(), !c.textSpoken);
    plat::atspi::AssumeScreenReaderForTests(-2);
    const Lines text = c.textSpoken ? Lines{kA} : Lines{};
    EXPECT_EQ(second, text);  // the notice comes once
    if (c.notice) {
      ASSERT_GT(first.size(), text.size());  // the notice, then the text
      EXPECT_TRUE(std::equal(text.begin(), text.end(), first.end() - text.size()));
    } else {
      EXPECT_EQ(first, text);
    }
  }
}

}  // namespace
