// Recorded prompts, character sounds, the generated signals and the speak / stop / wait
// primitives, on the headless front end.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/wave_engine.h"
#include "speech/prompts.h"
#include "tests/support/fixture.h"
#include "tests/support/wav_files.h"

using testing_support::HeadlessTest;
using testing_support::MakeWav;
using testing_support::Samples;

namespace {

namespace hl = plat::headless;

class PromptsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (HasFatalFailure()) return;
    spc::Speech& s = spc::SpeechState();
    s.promptFolder = "\\som\\hexafala\\";
    s.commonFolder = "\\som\\comum\\";
    s.letterFolder = "\\som\\letras\\";
  }
  void Put(const std::string& relative, size_t samples = 500) {
    testing_support::WriteBytes(root_ / relative, MakeWav(Samples(samples)));
  }
  static std::vector<std::string> Heard() {
    std::vector<std::string> what;
    for (const auto& s : hl::Sounds()) what.push_back(s.what);
    return what;
  }
  using Names = std::vector<std::string>;
};

TEST_F(PromptsTest, PromptsComeFromTheirFoldersAndAMissingOneIsSilent) {
  Put("som/comum/_zero.wav");
  Put("som/hexafala/ICJOGADA.wav", 11025);
  uint32_t before = plat::TickCount();
  spc::PlayPrompt("ICJOGADA");
  EXPECT_NEAR(plat::TickCount() - before, 1000u, 10);  // returns when it has been heard
  spc::PlayPrompt("_zero");
  spc::PlayPrompt("_nada");
  spc::PlayPrompt("ICNADA");
  EXPECT_EQ(Heard(), (Names{"som/hexafala/ICJOGADA.wav", "som/comum/_zero.wav"}));
  EXPECT_FALSE(spc::SpeechState().serverPending);  // the first prompt waited for server speech
}

TEST_F(PromptsTest, SpeakCharPlaysTheCharacterSoundOrTheUnknownOneAndSkipsControlCodes) {
  for (int code : {0, 1, 9, 11, 12, 13, 31, 32, 65, 233}) {
    Put("som/letras/_" + std::to_string(code) + ".wav");
  }
  Put("som/letras/_unknown.wav");
  for (int code : {0, 1, 9, 11, 12, 13, 31, 32, 65, 233, 66}) {
    spc::SpeakChar(static_cast<uint8_t>(code));
  }
  EXPECT_EQ(Heard(), (Names{"som/letras/_0.wav", "som/letras/_12.wav", "som/letras/_32.wav",
                            "som/letras/_65.wav", "som/letras/_233.wav",
                            "som/letras/_unknown.wav"}));

  // Without the fallback either, nothing is heard.
  hl::ClearRecords();
  std::filesystem::remove(root_ / "som/letras/_unknown.wav");
  spc::SpeakChar('B');
  EXPECT_TRUE(hl::Sounds().empty());
}

// A character's file is read once and played from memory after that; one that changes on the
// disk is read again, a deleted one is no longer heard.
TEST_F(PromptsTest, ACharacterSoundIsReadOnceUntilItsFileChanges) {
  namespace fs = std::filesystem;
  const fs::path file = root_ / "som/letras/_97.wav";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  Put("som/letras/_97.wav", 1102);
  fs::last_write_time(file, old);  // settled: its image can be kept
  const uint64_t reads = wav::WaveEngineState().kept.reads;
  spc::SpeakChar('a');
  spc::SpeakChar('a');
  EXPECT_EQ(wav::WaveEngineState().kept.reads - reads, 1u);

  Put("som/letras/_97.wav", 2205);  // replaced behind the program's back by a longer sound
  fs::last_write_time(file, old);
  spc::SpeakChar('a');
  EXPECT_EQ(wav::WaveEngineState().kept.reads - reads, 2u);
  fs::remove(file);
  spc::SpeakChar('a');  // neither the character's file nor _unknown.wav: nothing
  ASSERT_EQ(hl::Sounds().size(), 3u);
  for (const auto& s : hl::Sounds()) EXPECT_EQ(s.what, "som/letras/_97.wav");
  EXPECT_EQ(hl::Sounds()[0].durationMs, 99u);
  EXPECT_EQ(hl::Sounds()[1].durationMs, 99u);
  EXPECT_EQ(hl::Sounds()[2].durationMs, 200u);
}

TEST_F(PromptsTest, SpellTextSpeaksEachCharacterWithTheTabAsACommonPrompt) {
  Put("som/letras/_97.wav");
  Put("som/letras/_98.wav");
  Put("som/comum/_FON9.wav");
  spc::SpellText("a\tb");
  EXPECT_EQ(Heard(), (Names{"som/letras/_97.wav", "som/comum/_FON9.wav", "som/letras/_98.wav"}));

  // A waiting key ends the spelling before it starts, and is left for the program.
  hl::ClearRecords();
  con::PushKey('x');
  spc::SpellText("ab");
  EXPECT_TRUE(hl::Sounds().empty());
  EXPECT_EQ(con::ReadKey(), 'x');
}

TEST_F(PromptsTest, AKeyCutsASequenceOfPromptsAndIsReadAfterIt) {
  Put("som/hexafala/UM.wav", 11025);
  Put("som/hexafala/DOIS.wav", 11025);
  Put("som/hexafala/TRES.wav", 11025);
  ASSERT_TRUE(hl::AddScriptLine("@1500 key shift+D"));
  for (const char* p : {"UM", "DOIS", "TRES"}) spc::PlayPrompt(p);
  EXPECT_NEAR(plat::TickCount(), 1500u, 2);
  ASSERT_EQ(hl::Sounds().size(), 2u);
  EXPECT_FALSE(hl::Sounds()[0].cut);
  EXPECT_TRUE(hl::Sounds()[1].cut);
  EXPECT_EQ(con::ReadKey(), 'D');
}

// A lone Ctrl silences the rest of a spoken sequence at once and types nothing; speech comes
// back when the program takes a key (or discards the waiting ones).
TEST_F(PromptsTest, ALoneCtrlSilencesTheSequenceWithoutAKey) {
  Put("som/hexafala/UM.wav", 11025);
  Put("som/hexafala/DOIS.wav", 11025);
  Put("som/hexafala/TRES.wav", 11025);
  ASSERT_TRUE(hl::AddScriptLine("@1500 key ctrl"));
  for (const char* p : {"UM", "DOIS", "TRES"}) spc::PlayPrompt(p);
  EXPECT_NEAR(plat::TickCount(), 1500u, 2);
  ASSERT_EQ(hl::Sounds().size(), 2u);
  EXPECT_TRUE(hl::Sounds()[1].cut);
  EXPECT_FALSE(con::KeyPressed());
  EXPECT_FALSE(spc::IsSpeaking());
  // The next key is the answer, and what follows it is heard again.
  ASSERT_TRUE(hl::AddScriptLine("key x"));
  EXPECT_EQ(con::ReadKey(), 'x');
  spc::PlayPrompt("UM");
  ASSERT_EQ(hl::Sounds().size(), 3u);
  EXPECT_FALSE(hl::Sounds()[2].cut);
}

TEST_F(PromptsTest, IsSpeakingIsFalseWithAKeyWaitingAndLeavesTheKey) {
  Put("som/hexafala/LONGO.wav", 11025 * 3);
  wav::WaveEngineState().NoWait = true;
  spc::PlayPrompt("LONGO");
  EXPECT_TRUE(spc::IsSpeaking());
  ASSERT_TRUE(hl::InjectNow("key q"));
  EXPECT_FALSE(spc::IsSpeaking());
  EXPECT_EQ(wav::WaveEngineState().inFlight, 0);
  EXPECT_TRUE(hl::PlayedBlocks().back().reset);
  EXPECT_TRUE(spc::SpeechState().stopRequested);
  EXPECT_TRUE(con::KeyPressed());
  EXPECT_EQ(con::ReadKey(), 'q');
  EXPECT_FALSE(spc::IsSpeaking());
}

TEST_F(PromptsTest, StopSpeechPostsTheWakeUpMessage) {
  for (auto stop : {&spc::StopSpeech, &spc::CancelSpeech}) {
    spc::SpeechState().stopRequested = false;
    stop();
    EXPECT_TRUE(spc::SpeechState().stopRequested);
    int wakeUps = 0;
    plat::Message m;
    while (plat::PeekMessage(m)) wakeUps += m.message == spc::kStopSpeechMessage;
    EXPECT_EQ(wakeUps, stop == &spc::StopSpeech ? 1 : 2);
  }
  EXPECT_EQ(spc::kStopSpeechMessage, plat::WM_USER + 99);
}

TEST_F(PromptsTest, ReadKeyEchoSpeaksTheKeyItReturns) {
  Put("som/letras/_98.wav");
  Put("som/letras/_0.wav");
  con::PushKey('b');
  EXPECT_EQ(spc::ReadKeyEcho(), 'b');
  ASSERT_TRUE(hl::InjectNow("key F1"));
  // An extended key's first code is echoed as code 0, but its second code is still waiting,
  // and a waiting key silences every sound: nothing is heard for it.
  EXPECT_EQ(spc::ReadKeyEcho(), 0);
  EXPECT_EQ(Heard(), (Names{"som/letras/_98.wav"}));
  EXPECT_EQ(con::ReadKey(), 59);
}

TEST_F(PromptsTest, PauseSpeechWaitsWholeStepsOf50MsUnlessAKeyWaits) {
  const struct {
    int ms;
    uint32_t waited;
  } cases[] = {{149, 100}, {150, 150}, {40, 0}, {0, 0}, {-100, 0}};
  for (const auto& c : cases) {
    uint32_t before = plat::TickCount();
    spc::PauseSpeech(c.ms);
    // Each step checks for a key, and that poll lets a millisecond pass.
    uint32_t waited = plat::TickCount() - before;
    EXPECT_GE(waited, c.waited) << c.ms;
    EXPECT_LE(waited, c.waited + c.waited / 50 + 1) << c.ms;
  }
  ASSERT_TRUE(hl::AddScriptLine("@" + std::to_string(plat::TickCount() + 120) + " key z"));
  uint32_t before = plat::TickCount();
  spc::PauseSpeech(1000);
  EXPECT_NEAR(plat::TickCount() - before, 150u, 5);  // ends at the first step after the key
  EXPECT_EQ(con::ReadKey(), 'z');
}

TEST_F(PromptsTest, PlayBeepEmptiesTheKeyQueueAndPlaysItsTriangleWholly) {
  con::PushKey('a');
  con::PushKey('b');
  spc::PlayBeep();
  EXPECT_FALSE(con::KeyPressed());
  ASSERT_EQ(hl::PlayedBlocks().size(), 1u);
  const auto& b = hl::PlayedBlocks()[0];
  EXPECT_FALSE(b.reset);
  EXPECT_EQ(b.format.rate, 11025u);
  EXPECT_EQ(b.format.bits, 8);
  ASSERT_EQ(b.data.size(), 512u);
  const uint8_t pattern[8] = {128, 112, 96, 80, 64, 80, 96, 112};
  for (size_t i = 0; i < 511; ++i) ASSERT_EQ(b.data[i], pattern[i % 8]) << i;
  EXPECT_EQ(b.data[511], 128);
  ASSERT_EQ(hl::Sounds().size(), 1u);
  EXPECT_EQ(hl::Sounds()[0].what, "beep");
}

TEST_F(PromptsTest, TheClickIsTheSameNoiseInEveryRun) {
  wav::WaveEngineState().ShortenSpeech = true;
  spc::PlayClick();
  EXPECT_TRUE(wav::WaveEngineState().ShortenSpeech);  // restored
  ASSERT_EQ(hl::PlayedBlocks().size(), 1u);
  std::vector<uint8_t> first = hl::PlayedBlocks()[0].data;
  ASSERT_EQ(first.size(), 256u);
  int distinct = 0;
  for (size_t i = 0; i < 64; ++i) {
    ASSERT_GE(first[i], 128) << i;
    ASSERT_LE(first[i], 187) << i;
    distinct += i > 0 && first[i] != first[i - 1];
  }
  EXPECT_GT(distinct, 32);  // noise, not a constant
  for (size_t i = 64; i < 256; ++i) ASSERT_EQ(first[i], 128) << i;
  EXPECT_EQ(hl::Sounds()[0].what, "click");

  // A fresh start, even after the program's random generator was seeded, builds the same click.
  std::srand(12345);
  spc::InitPrompts();
  hl::ClearRecords();
  spc::PlayClick();
  ASSERT_EQ(hl::PlayedBlocks().size(), 1u);
  EXPECT_EQ(hl::PlayedBlocks()[0].data, first);
}

TEST_F(PromptsTest, BuildWavHeaderWritesTheCanonicalHeader) {
  uint8_t h[44];
  spc::BuildWavHeader(h, 512, 11025, 8, 1);
  const uint8_t expected[44] = {'R', 'I', 'F', 'F', 0x24, 0x02, 0, 0, 'W', 'A', 'V', 'E',
                                'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0,
                                'd', 'a', 't', 'a', 0x00, 0x02, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(h, h + 44), std::vector<uint8_t>(expected, expected + 44));
  spc::BuildWavHeader(h, 1000, 16000, 16, 1);
  wav::WaveImageInfo info;
  std::vector<uint8_t> image(h, h + 44);
  image.resize(44 + 1000, 0);
  ASSERT_TRUE(wav::ParseWaveImage(image.data(), image.size(), info));
  EXPECT_EQ(info.format.byteRate, 32000u);
  EXPECT_EQ(info.format.bits, 16);
  EXPECT_EQ(info.dataLength, 1000u);
}

TEST_F(PromptsTest, PlayWaveImageAndWaitReturnsWhenTheImageHasBeenHeard) {
  std::vector<uint8_t> image = MakeWav(Samples(5512));
  uint32_t before = plat::TickCount();
  spc::PlayWaveImageAndWait(image.data(), image.size());
  EXPECT_NEAR(plat::TickCount() - before, 500u, 10);
  EXPECT_EQ(wav::WaveEngineState().inFlight, 0);
  ASSERT_EQ(hl::Sounds().size(), 1u);
  EXPECT_EQ(hl::Sounds()[0].what, "image");
  EXPECT_FALSE(hl::Sounds()[0].cut);
}

}  // namespace
