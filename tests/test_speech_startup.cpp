// Starting and ending the speech layer: settings and their defaults, the low-vision switch, the
// device, the server request, the start-up failure and the restart with a new speed.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/magnifier.h"
#include "console/wave_engine.h"
#include "engines/server.h"
#include "platform/clients/espeak/espeak_voice.h"
#include "platform/frontends/headless/headless.h"
#include "console/config.h"
#include "speech/diphone.h"
#include "speech/prompts.h"
#include "speech/speech.h"
#include "speech/translator.h"
#include "tests/support/fixture.h"
#include "tests/support/private_speechd.h"
#include "tests/support/wav_files.h"

using testing_support::HeadlessTest;

namespace {

namespace fs = std::filesystem;
namespace hl = plat::headless;

// A small voice the synthesizer can start with: the two folders, an index of one unit, its
// samples, a rules file and an exceptions file.
class SpeechStartupTest : public HeadlessTest {
 protected:
  // An ASSERT that fails in the base SetUp only returns from that function, so the fatal failure
  // is tested here before any files are written. The voice is kept to the least the start-up
  // accepts; AVoiceThatCannotStart removes its pieces one at a time to show that each is required.
  void SetUp() override {
    HeadlessTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(root_ / "som/letras");
    std::vector<uint8_t> record = {2, '$', 'A', 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0};
    testing_support::WriteBytes(root_ / "som/difones/REDIRER2.IND", record);
    testing_support::WriteBytes(root_ / "som/difones/REDIRER2.DIF", std::vector<uint8_t>(100, 140));
    Write(root_ / "som/difones/regras.rgr", "; rules\r\n(A)=a\r\n");
    Write(root_ / "som/difones/portug.exc", "");
  }
  // Some tests end with the voice still open (AMinimalConfiguration checks databaseOpen last and
  // never calls EndSpeech), so the synthesizer is closed here, ahead of the base class's own
  // clean-up.
  void TearDown() override {
    spc::CloseDiphoneSynth();
    HeadlessTest::TearDown();
  }
  // Binary mode keeps the \r\n written in the tests as it is, and truncation makes each call
  // replace the file. Loops that call Config once per case depend on that: no key of the previous
  // case survives.
  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
  // The user's configuration file: the voice's folders, then the given lines (sections and
  // keys written as in the file).
  void Config(const std::string& lines) {
    // The given lines continue the [TRADUTOR] section. A key written before any header, such as
    // VELOCIDADE or DEVICE_ID, therefore belongs to [TRADUTOR], and other keys need their own
    // header first.
    Write(root_ / "config/Arauto/Arauto.ini",
          "[TRADUTOR]\r\ndirLetras=\\som\\letras\r\nDIRDIFONES=\\som\\difones\r\n" + lines);
  }
  // Returns a reference to the live settings, so every call sees what the latest StartSpeech or
  // ChangeSpeechSpeed stored.
  static spc::SpeechSettings& S() { return spc::SpeechSettingsState(); }
};

TEST_F(SpeechStartupTest, ModuleStartSetsTheEditorSwitchesAndTheLegacyLookup) {
  con::ConfigState().legacyLookup = false;
  spc::SpeechSettingsState().echoTyping = false;
  spc::SpeechState().serverKind = 3;
  spc::InitSpeech();
  EXPECT_TRUE(S().echoTyping);
  EXPECT_TRUE(S().replaceOnFirstKey);
  EXPECT_TRUE(con::ConfigState().legacyLookup);
  EXPECT_TRUE(spc::SpeechState().serverPending);
  EXPECT_FALSE(spc::SpeechState().serverActive);
  EXPECT_EQ(spc::SpeechState().serverKind, 5);
}

TEST_F(SpeechStartupTest, AMinimalConfigurationGivesTheDefaults) {
  Config("");
  spc::StartSpeech(0, "c:\\som\\p");
  EXPECT_TRUE(S().started);
  EXPECT_EQ(S().speedLevel, 3);
  EXPECT_EQ(S().fullStopPause, 250);
  EXPECT_EQ(S().commaPause, 150);
  EXPECT_EQ(S().colonPause, 200);
  EXPECT_EQ(spc::DiphoneSynthState().cut, 0);
  EXPECT_EQ(spc::DiphoneSynthState().minimum, 0);
  EXPECT_EQ(spc::DiphoneSynthState().wordPause, 0);
  EXPECT_FALSE(wav::WaveEngineState().RaiseRate);
  EXPECT_FALSE(wav::WaveEngineState().ShortenSpeech);
  EXPECT_FALSE(con::ConfigState().legacyLookup);
  EXPECT_EQ(S().device, 0);
  EXPECT_FALSE(spc::SpeechState().serverActive);
  EXPECT_EQ(eng::ServerSelectionState().openRequests, 0);
  EXPECT_EQ(con::MagnifierState().factor, 0);
  EXPECT_FALSE(hl::WindowCreated());  // no magnification: the console is not opened for it
  // The folders: the prompt folder gets its backslash; the letter folder comes from the
  // synthesizer's start, the common one from the same key.
  EXPECT_EQ(spc::SpeechState().promptFolder, "c:\\som\\p\\");
  EXPECT_EQ(spc::SpeechState().letterFolder, "\\som\\letras\\");
  EXPECT_EQ(spc::SpeechState().commonFolder, "\\som\\letras\\");
  EXPECT_TRUE(spc::DiphoneSynthState().databaseOpen);
}

TEST_F(SpeechStartupTest, TheSpeedLevelChoosesItsOwnSetOfKeys) {
  std::string perLevel = "[SINTETIZADOR]\r\n";
  for (int n = 1; n <= 5; ++n) {
    std::string d = std::to_string(n);
    perLevel += "CORTEFON" + d + "=" + std::to_string(10 * n) + "\r\n";
    perLevel += "PAUSAPONTO" + d + "=" + std::to_string(100 * n) + "\r\n";
  }
  struct Case {
    int level;
    const char* velocidade;  // nullptr: no key
    int expected;
  } cases[] = {
      {0, "5", 5},   {0, "9", 3},  {0, nullptr, 3}, {0, "4x", 4}, {-2, "1", 1},
      {7, "5", 3},   {2, "5", 2},  {5, "1", 5},     {6, nullptr, 3},
  };
  for (const Case& c : cases) {
    std::string tradutor = c.velocidade ? std::string("VELOCIDADE=") + c.velocidade + "\r\n" : "";
    Config(tradutor + perLevel);
    spc::StartSpeech(c.level, "");
    EXPECT_EQ(S().speedLevel, c.expected) << c.level << " / " << (c.velocidade ? c.velocidade : "-");
    EXPECT_EQ(spc::DiphoneSynthState().cut, 10 * c.expected);
    EXPECT_EQ(S().fullStopPause, 100 * c.expected);
    spc::EndSpeech();
  }
}

TEST_F(SpeechStartupTest, PerLevelValuesFollowTheirNumberRules) {
  using Get = std::function<int()>;
  Get cut = [] { return spc::DiphoneSynthState().cut; };
  Get minimum = [] { return spc::DiphoneSynthState().minimum; };
  Get wordPause = [] { return spc::DiphoneSynthState().wordPause; };
  Get fullStop = [] { return S().fullStopPause; };
  Get comma = [] { return S().commaPause; };
  Get colon = [] { return S().colonPause; };
  Get shorten = [] { return static_cast<int>(wav::WaveEngineState().ShortenSpeech); };
  Get raise = [] { return static_cast<int>(wav::WaveEngineState().RaiseRate); };
  struct Case {
    const char* line;  // at level 3
    Get get;
    int expected;
  } cases[] = {
      {"CORTEFON3=120", cut, 120},
      {"CORTEFON3=120x", cut, 120},  // the number read so far
      {"CORTEFON3=", cut, 0},
      {"CORTEFON3=-40", cut, 0},  // a negative length counts as none
      {"SOBRAFON3=80", minimum, 80},
      {"SOBRAFON3=80x", minimum, 0},  // not a number
      {"INTERPAL3=300", wordPause, 300},
      {"INTERPAL3=abc", wordPause, 0},
      {"PAUSAPONTO3=0", fullStop, 0},
      {"PAUSAPONTO3=75ms", fullStop, 250},
      {"PAUSAPONTO3=  75", fullStop, 75},
      {"PAUSAPONTO3=", fullStop, 250},
      {"PAUSAVIRG3=90", comma, 90},
      {"PAUSAVIRG3=$10", comma, 16},
      {"PAUSADOISPONTOS3=x", colon, 200},
      {"PAUSADOISPONTOS3=300", colon, 300},
      {"CORTAFALA3=S", shorten, 1},
      {"CORTAFALA3=x", shorten, 1},
      {"CORTAFALA3=nao", shorten, 0},
      {"CORTAFALA3=", shorten, 0},
      {"RAPIDINHO3=Sim", raise, 1},
      {"RAPIDINHO3=N", raise, 0},
      {"PAUSAPONTO4=10", fullStop, 250},  // another level's key is not read
      // Each kept within its range: lengths up to a second of samples, pauses up to 5 s.
      {"INTERPAL3=2147483647", wordPause, 11025},
      {"CORTEFON3=99999999", cut, 11025},
      {"SOBRAFON3=11026", minimum, 11025},
      {"PAUSAPONTO3=2147483647", fullStop, 5000},
      {"PAUSAVIRG3=-2147483648", comma, 0},
      {"PAUSADOISPONTOS3=5001", colon, 5000},
  };
  for (const Case& c : cases) {
    Config(std::string("[SINTETIZADOR]\r\n") + c.line + "\r\n");
    spc::StartSpeech(3, "");
    EXPECT_EQ(c.get(), c.expected) << c.line;
    spc::EndSpeech();
  }
}

// Blanks around the number are ignored, but "1x" and an empty value give device 0 instead of the
// digits read so far. Any negative number tried here becomes -1, so -7 is stored as -1.
TEST_F(SpeechStartupTest, TheDeviceNumberMustBeWhollyANumber) {
  hl::SetWaveDevices({"primeiro", "segundo", "terceiro"});
  struct Case {
    const char* line;
    int expected;
  } cases[] = {
      {"", 0}, {"DEVICE_ID=  2  ", 2}, {"DEVICE_ID=", 0}, {"DEVICE_ID=1x", 0},
      {"DEVICE_ID=-1", -1},  // the system's default device
      {"DEVICE_ID=-7", -1},
  };
  for (const Case& c : cases) {
    // No case expects device 1, so a match below proves that StartSpeech passed the number on to
    // the wave engine.
    wav::WaveEngineState().device = 1;
    Config(std::string(c.line) + "\r\n");
    spc::StartSpeech(3, "");
    EXPECT_EQ(S().device, c.expected) << c.line;
    EXPECT_EQ(wav::WaveEngineState().device, c.expected) << c.line;
    spc::EndSpeech();
  }
}

// Without a usable audio device the program goes on, but says so: on the console, on standard
// error and in a message box, in Portuguese with the reason; once, not at every restart.
TEST_F(SpeechStartupTest, AnAudioDeviceThatCannotOpenIsReported) {
  Config("");
  hl::SetWaveDevices({});
  testing::internal::CaptureStderr();
  spc::StartSpeech(3, "");
  spc::ChangeSpeechSpeed(4);
  std::string err = testing::internal::GetCapturedStderr();
  const std::string said =
      "O som n\xE3o pode tocar: o dispositivo de \xE1udio n\xE3o abriu (nenhuma sa\xED""da de som "
      "p\xF4""de ser aberta: o sistema n\xE3o lista nenhuma sa\xED""da de som). O programa "
      "continua, mas sem a voz.";
  EXPECT_EQ(S().soundProblem, said);
  EXPECT_EQ(err, plat::Cp1252ToUtf8("hexafala: " + said) + "\n");
  ASSERT_EQ(hl::MessageBoxes().size(), 1u);
  EXPECT_EQ(hl::MessageBoxes()[0], "hexafala: sem som: " + said);
  std::string screen;
  for (const std::string& row : hl::DrawnText()) screen += row;
  EXPECT_NE(screen.find("O som n\xC3\xA3o pode tocar"), std::string::npos);
  // The programs it starts (the reader) inherit that it has been said.
  EXPECT_TRUE(plat::SoundWarningGiven());
  ASSERT_NE(std::getenv("HEXAFALA_SOUND_WARNED"), nullptr);
  EXPECT_STREQ(std::getenv("HEXAFALA_SOUND_WARNED"), "1");
  spc::EndSpeech();
  // A device that opens: nothing is said.
  hl::SetWaveDevices({"placa"});
  spc::StartSpeech(3, "");
  EXPECT_TRUE(S().soundProblem.empty());
  EXPECT_EQ(hl::MessageBoxes().size(), 1u);
  spc::EndSpeech();
}

// An empty or zero AMPLIACAO leaves the magnifier off, 4 and 10 are taken as given, and 11, -1 or
// "2x" turn it on with factor 3. Colours 0 and 15 are accepted; 16, -1 and "x" give that colour's
// default. Colours keep leading digits, unlike the factor: "9b" is 9.
TEST_F(SpeechStartupTest, LowVisionSettingsSwitchTheMagnifierOn) {
  struct Case {
    const char* lines;
    int factor, text, background, cursor;
  } cases[] = {
      {"", 0, 14, 6, 3},
      {"AMPLIACAO=\r\n", 0, 14, 6, 3},
      {"AMPLIACAO=0\r\n", 0, 14, 6, 3},
      {"AMPLIACAO=4\r\nCORLETRA=12\r\nCORFUNDO=0\r\nCORCURSOR=15\r\n", 4, 12, 0, 15},
      {"AMPLIACAO=11\r\nCORLETRA=16\r\nCORFUNDO=-1\r\nCORCURSOR=x\r\n", 3, 14, 6, 3},
      {"AMPLIACAO=-1\r\n", 3, 14, 6, 3},
      {"AMPLIACAO=2x\r\nCORLETRA=9b\r\n", 3, 9, 6, 3},
      {"AMPLIACAO=10\r\n", 10, 14, 6, 3},
  };
  for (const Case& c : cases) {
    // Starts every case from the magnifier's initial state, so the factor and colours of the case
    // before cannot satisfy the checks.
    con::InitMagnifier();
    Config(std::string("[BAIXAVISAO]\r\n") + c.lines);
    spc::StartSpeech(3, "");
    const con::Magnifier& m = con::MagnifierState();
    EXPECT_EQ(m.factor, c.factor) << c.lines;
    EXPECT_EQ(m.textColour, c.text) << c.lines;
    EXPECT_EQ(m.backgroundColour, c.background) << c.lines;
    EXPECT_EQ(m.cursorColour, c.cursor) << c.lines;
    if (c.factor != 0) {
      EXPECT_EQ(m.row, 1);
      EXPECT_TRUE(hl::WindowCreated()) << "the magnifier needs the console open";
    }
    spc::EndSpeech();
  }
}

// Only the file in the windows folder holds VELOCIDADE=5, and it is consulted only with legacy
// lookup on. Level 5 therefore means that LEGADO was applied before the speed was read; if the
// order were reversed, the first case would give the default 3.
TEST_F(SpeechStartupTest, LegacySwitchIsSetBeforeTheOtherSettingsAreRead) {
  Write(root_ / "windows/Arauto.ini", "[TRADUTOR]\r\nVELOCIDADE=5\r\n");
  struct Case {
    const char* legado;
    bool legacy;
    int level;
  } cases[] = {{"LEGADO=S", true, 5}, {"LEGADO=sim", true, 5}, {"LEGADO=N", false, 3},
               {"", false, 3}};
  for (const Case& c : cases) {
    Config(std::string("[ARAUTO]\r\n") + c.legado + "\r\n");
    spc::StartSpeech(0, "");
    EXPECT_EQ(con::ConfigState().legacyLookup, c.legacy) << c.legado;
    EXPECT_EQ(S().speedLevel, c.level) << c.legado;
    spc::EndSpeech();
  }
}

TEST_F(SpeechStartupTest, AServerIsAskedForOnlyWhenConfiguredAndItsRateIsChecked) {
  struct Case {
    const char* lines;
    int requests, voice, rate, pitch, kind;
  } cases[] = {
      {"SAPI=N\r\n", 0, 0, 0, 0, 5},
      {"SAPI=nao\r\n", 0, 0, 0, 0, 5},
      {"SAPI=\r\n", 0, 0, 0, 0, 5},
      {"SAPI=S\r\n[SERVFALA]\r\nVOZ=2\r\nVELOCIDADE=12\r\nTOM=3x\r\nTIPOSAPI=5\r\n",
       1, 2, 0, 3, 5},
      {"SAPI=S\r\n[SERVFALA]\r\nVELOCIDADE=12\r\nTIPOSAPI=4\r\n", 1, 0, 12, 0, 4},
      {"SAPI=sim\r\n[SERVFALA]\r\nVELOCIDADE=10\r\nTIPOSAPI=3\r\n", 1, 0, 10, 0, 3},
      {"SAPI=x\r\n[SERVFALA]\r\nVELOCIDADE=-3\r\nTIPOSAPI=54\r\n", 1, 0, -3, 0, 54},
  };
  // No speech-dispatcher can be reached or started; the espeak-ng voices (kind 4) can be used
  // wherever the library has a Portuguese voice.
  testing_support::PrivateSpeechd nowhere("startup");
  setenv("SPEECHD_CMD", "/bin/false", 1);
  const bool espeak = !plat::Espeak().PortugueseVoices().empty();
  for (const Case& c : cases) {
    eng::InitServerSelection();
    spc::InitPrompts();
    Config(c.lines);
    spc::StartSpeech(3, "");
    const eng::ServerSelection& server = eng::ServerSelectionState();
    EXPECT_EQ(server.openRequests, c.requests) << c.lines;
    if (c.requests) {
      EXPECT_EQ(server.voice, c.voice) << c.lines;
      EXPECT_EQ(server.rate, c.rate) << c.lines;
      EXPECT_EQ(server.pitch, c.pitch) << c.lines;
      EXPECT_EQ(server.kind, c.kind) << c.lines;
    }
    EXPECT_EQ(spc::SpeechState().serverKind, c.kind) << c.lines;
    // Only the espeak-ng voices can speak here; otherwise the built-in voice speaks.
    EXPECT_EQ(spc::SpeechState().serverActive, c.kind == 4 && espeak) << c.lines;
    spc::EndSpeech();
  }
  unsetenv("SPEECHD_CMD");
  eng::InitServerSelection();
}

TEST_F(SpeechStartupTest, ThePromptFolderGetsOneBackslash) {
  Config("");
  for (auto [given, used] : {std::pair{"c:\\som\\p", "c:\\som\\p\\"},
                             std::pair{"c:\\som\\p\\", "c:\\som\\p\\"}, std::pair{"", ""}}) {
    spc::StartSpeech(3, given);
    EXPECT_EQ(spc::SpeechState().promptFolder, used);
    spc::EndSpeech();
  }
}

TEST_F(SpeechStartupTest, AVoiceThatCannotStartIsReportedAndEndsTheProgramAfterEnter) {
  struct Case {
    std::function<void()> breakIt;
    const char* code;
  } cases[] = {
      {[this] { fs::remove(root_ / "som/difones/REDIRER2.IND"); }, "1"},
      {[this] { fs::remove_all(root_ / "som/letras"); }, "1"},
      {[this] { fs::remove(root_ / "som/difones/regras.rgr"); }, "2"},
      {[this] { fs::remove(root_ / "som/difones/portug.exc"); }, "2"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Config("");
    c.breakIt();
    ASSERT_TRUE(hl::AddScriptLine("@2000 type ok"));
    ASSERT_TRUE(hl::AddScriptLine("@2100 key Enter"));
    int code = RunProgram([] { spc::StartSpeech(0, "c:\\som"); });
    EXPECT_EQ(code, 1) << "the program must end with a failure code";
    EXPECT_GE(plat::TickCount(), 2100u) << "it waits for Enter first";
    std::vector<std::string> screen = hl::DrawnText();
    for (std::string& line : screen) line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(screen[0], std::string("Erro de inicializa\xC3\xA7\xC3\xA3o: ") + c.code);
    EXPECT_EQ(screen[1], "Banco de dados de voz: REDIRER2");
    EXPECT_EQ(screen[2], "ok");  // the line read before the end
    EXPECT_FALSE(spc::DiphoneSynthState().databaseOpen);
    EXPECT_FALSE(S().started);
  }
}

TEST_F(SpeechStartupTest, EndSpeechWaitsForSpeechAndTheSpeedCanBeChangedWhileRunning) {
  Config("VELOCIDADE=4\r\n[SINTETIZADOR]\r\nCORTEFON2=20\r\nCORTEFON3=30\r\nCORTEFON4=40\r\n"
         "CORTEFON5=50\r\n");
  testing_support::WriteBytes(root_ / "som/letras/_longo.wav",
                              testing_support::MakeWav(testing_support::Samples(11025)));
  spc::StartSpeech(2, "c:\\som\\p");
  EXPECT_EQ(spc::DiphoneSynthState().cut, 20);

  // A second of sound still playing: EndSpeech lets it finish before closing the voice.
  wav::WaveEngineState().NoWait = true;
  spc::PlayPrompt("_longo");
  uint32_t before = plat::TickCount();
  spc::EndSpeech();
  EXPECT_GE(plat::TickCount() - before, 900u);
  ASSERT_EQ(hl::Sounds().size(), 1u);
  EXPECT_FALSE(hl::Sounds()[0].cut);
  EXPECT_FALSE(spc::DiphoneSynthState().databaseOpen);
  EXPECT_FALSE(S().started);
  wav::WaveEngineState().NoWait = false;

  spc::StartSpeech(2, "c:\\som\\p");
  struct Step {
    int level;
    int expected;
  } steps[] = {{5, 5}, {0, 4}, {9, 3}, {-1, 4}, {2, 2}};
  for (const Step& s : steps) {
    spc::ChangeSpeechSpeed(s.level);
    EXPECT_EQ(S().speedLevel, s.expected) << s.level;
    EXPECT_EQ(spc::DiphoneSynthState().cut, 10 * s.expected) << s.level;
    EXPECT_EQ(spc::SpeechState().promptFolder, "c:\\som\\p\\");
    EXPECT_TRUE(spc::DiphoneSynthState().databaseOpen);
  }
  // Every setting is read again at the restart.
  Config("[SINTETIZADOR]\r\nCORTEFON2=222\r\n");
  spc::ChangeSpeechSpeed(2);
  EXPECT_EQ(spc::DiphoneSynthState().cut, 222);
}

// The sound lasts three seconds and the key comes at 500 ms, so ending before 1000 ms is possible
// only if the key breaks off the wait. The sound is marked as cut, and the key is not used up:
// ReadKey still returns it afterwards.
TEST_F(SpeechStartupTest, AKeyEndsTheWaitOfEndSpeech) {
  Config("");
  testing_support::WriteBytes(root_ / "som/letras/_longo.wav",
                              testing_support::MakeWav(testing_support::Samples(11025 * 3)));
  spc::StartSpeech(3, "");
  wav::WaveEngineState().NoWait = true;
  spc::PlayPrompt("_longo");
  ASSERT_TRUE(hl::AddScriptLine("@500 key q"));
  spc::EndSpeech();
  EXPECT_LT(plat::TickCount(), 1000u);
  ASSERT_EQ(hl::Sounds().size(), 1u);
  EXPECT_TRUE(hl::Sounds()[0].cut);
  EXPECT_EQ(con::ReadKey(), 'q');
}

}  // namespace
