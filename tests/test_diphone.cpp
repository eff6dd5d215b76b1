// The diphone synthesizer: start-up and its failures, the segmenter and the break-up of missing
// units, durations (cut, minimum, factors), character sounds and pauses, the output buffer and
// its flushes, a key cutting speech, malformed databases, the quiet end of a shortened unit; then
// the generated voice database, listen-free: real words give sound of a plausible length, the
// units of a word run on at their joins, diphthongs stay whole, stressed syllables are longer and
// the shipped speed levels are ordered.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/wave_engine.h"
#include "speech/diphone.h"
#include "speech/prompts.h"
#include "speech/speech.h"
#include "speech/translator.h"
#include "tests/support/fixture.h"
#include "tools/measure/voice_measures.h"
#include "tests/support/wav_files.h"

using testing_support::HeadlessTest;
using testing_support::MakeWav;

namespace {

namespace hl = plat::headless;
using Lines = std::vector<std::string>;

struct Unit {
  std::string name;
  std::vector<uint8_t> samples;
};

// n samples of one value: the value tells in the output which unit they came from.
std::vector<uint8_t> Fill(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The .IND and .DIF bytes of a set of units (sorted by name, samples one after the other).
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> DatabaseBytes(std::vector<Unit> units) {
  std::sort(units.begin(), units.end(),
            [](const Unit& a, const Unit& b) { return a.name < b.name; });
  std::vector<uint8_t> index, data;
  for (const Unit& u : units) {
    index.push_back(static_cast<uint8_t>(u.name.size()));
    for (size_t i = 0; i < 8; ++i) index.push_back(i < u.name.size() ? u.name[i] : ' ');
    PutLe(index, static_cast<uint32_t>(u.samples.size()), 2);
    PutLe(index, static_cast<uint32_t>(data.size()), 4);
    data.insert(data.end(), u.samples.begin(), u.samples.end());
  }
  return {index, data};
}

class DiphoneTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (HasFatalFailure()) return;
    Synth().trace = [this](const spc::SynthEvent& e) {
      events_.push_back(e);
      trace_.push_back(spc::FormatSynthEvent(e));
    };
  }
  void TearDown() override {
    spc::CloseDiphoneSynth();
    spc::InitDiphoneSynth();
    HeadlessTest::TearDown();
  }
  static spc::DiphoneSynth& Synth() { return spc::DiphoneSynthState(); }

  // The configuration file naming the two folders (program paths).
  void WriteConfig(const std::string& letters = "C:\\winara\\som\\letras",
                   const std::string& diphones = "C:\\winara\\som\\difones") {
    std::ofstream f(root_ / "windows" / "Arauto.ini");
    f << "[TRADUTOR]\r\ndirLetras=" << letters << "\r\nDIRDIFONES=" << diphones << "\r\n";
  }
  // A whole installation: configuration, folders, database, rules and exceptions.
  void WriteVoice(const std::vector<Unit>& units) {
    WriteConfig();
    std::filesystem::create_directories(root_ / "winara/som/letras");
    auto [index, data] = DatabaseBytes(units);
    testing_support::WriteBytes(Voice("REDIRER2.IND"), index);
    testing_support::WriteBytes(Voice("REDIRER2.DIF"), data);
    std::ofstream(Voice("regras.rgr")) << "; rules\n(A)=a\n";
    std::ofstream(Voice("portug.exc")) << "casa=cAza\n";
  }
  std::filesystem::path Voice(const std::string& name) { return root_ / "winara/som/difones" / name; }
  void Letter(const std::string& name, const std::vector<uint8_t>& samples) {
    testing_support::WriteBytes(root_ / "winara/som/letras" / name, MakeWav(samples));
  }

  // Loads units straight from memory and collects the flushed samples.
  void Load(const std::vector<Unit>& units) {
    auto [index, data] = DatabaseBytes(units);
    ASSERT_TRUE(spc::LoadDiphoneDatabase(index, data));
    Capture();
  }
  void Capture() {
    Synth().letterFolder = "\\winara\\som\\letras\\";
    Synth().output = [this](const uint8_t* p, size_t n) {
      flushes_.push_back(std::vector<uint8_t>(p, p + n));
    };
  }
  std::vector<uint8_t> Output() const {
    std::vector<uint8_t> all;
    for (const auto& f : flushes_) all.insert(all.end(), f.begin(), f.end());
    return all;
  }
  // The output as runs of one value: {value, length}.
  std::vector<std::pair<int, size_t>> Runs() const {
    std::vector<std::pair<int, size_t>> runs;
    for (uint8_t b : Output()) {
      if (!runs.empty() && runs.back().first == b) {
        ++runs.back().second;
      } else {
        runs.push_back({b, 1});
      }
    }
    return runs;
  }
  // The units a dry run with an empty database asks for at the top level.
  Lines AskedFor(const std::string& segment) {
    Synth().dryRun = true;
    events_.clear();
    spc::Utterance().PlaySegment(segment, 1.0);
    Lines names;
    for (const auto& e : events_) {
      if (e.depth == 0 && e.kind == spc::SynthEvent::Kind::Unit) names.push_back(e.name);
    }
    return names;
  }

  std::vector<spc::SynthEvent> events_;
  Lines trace_;
  std::vector<std::vector<uint8_t>> flushes_;
};

// ---------------------------------------------------------------------------------------------
// Start-up

TEST_F(DiphoneTest, StartsWithTheConfiguredFoldersAndSetsTheSpeechLayersLetterFolder) {
  WriteVoice({{"$KA", Fill(500, 200)}});
  ASSERT_EQ(spc::StartDiphoneSynth(), 0);
  EXPECT_EQ(Synth().letterFolder, "C:\\winara\\som\\letras\\");
  EXPECT_EQ(spc::SpeechState().letterFolder, "C:\\winara\\som\\letras\\");
  EXPECT_EQ(Synth().diphoneFolder, "C:\\winara\\som\\difones\\");
  ASSERT_EQ(Synth().index.size(), 1u);
  EXPECT_EQ(Synth().index[0].name, "$KA");
  EXPECT_FALSE(spc::TranslatorState().exceptions.empty());  // the exceptions were read

  // Closing releases everything; starting again reads it all anew.
  spc::CloseDiphoneSynth();
  EXPECT_TRUE(Synth().index.empty());
  EXPECT_EQ(spc::StartDiphoneSynth(), 0);
  EXPECT_EQ(Synth().index.size(), 1u);
}

TEST_F(DiphoneTest, StartFailsWithOneForFoldersAndDatabaseAndTwoForRulesAndExceptions) {
  struct Case {
    const char* what;
    int expected;
  };
  const Case cases[] = {
      {"letter folder missing", 1}, {"no letter folder set", 1}, {"diphone folder missing", 1},
      {"index missing", 1},         {"data file missing", 1},    {"rules missing", 2},
      {"exceptions missing", 2},    {"too many records", 1},     {"name too long", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_ / "winara");
    WriteVoice({{"$A", Fill(100, 1)}});
    std::string what = c.what;
    if (what == "letter folder missing") std::filesystem::remove_all(root_ / "winara/som/letras");
    if (what == "no letter folder set") WriteConfig("");
    if (what == "diphone folder missing") WriteConfig("C:\\winara\\som\\letras", "C:\\nada");
    if (what == "index missing") std::filesystem::remove(Voice("REDIRER2.IND"));
    if (what == "data file missing") std::filesystem::remove(Voice("REDIRER2.DIF"));
    if (what == "rules missing") std::filesystem::remove(Voice("regras.rgr"));
    if (what == "exceptions missing") std::filesystem::remove(Voice("portug.exc"));
    if (what == "too many records") {
      std::vector<Unit> many;
      for (int i = 0; i < 2002; ++i) many.push_back({"$" + std::to_string(1000 + i), {128}});
      testing_support::WriteBytes(Voice("REDIRER2.IND"), DatabaseBytes(many).first);
    }
    if (what == "name too long") {
      auto index = DatabaseBytes({{"$A", Fill(100, 1)}}).first;
      index[0] = 9;
      testing_support::WriteBytes(Voice("REDIRER2.IND"), index);
    }
    EXPECT_EQ(spc::StartDiphoneSynth(), c.expected);
    spc::CloseDiphoneSynth();
  }
}

TEST_F(DiphoneTest, IndexLimitsAndDataShorterThanTheIndexClaims) {
  // 2001 records are accepted; a trailing partial record is ignored.
  std::vector<Unit> most;
  for (int i = 0; i < 2001; ++i) most.push_back({"$" + std::to_string(1000 + i), {100}});
  auto [index, data] = DatabaseBytes(most);
  index.resize(index.size() + 7, 0);
  ASSERT_TRUE(spc::LoadDiphoneDatabase(index, data));
  EXPECT_EQ(Synth().index.size(), 2001u);
  EXPECT_EQ(spc::FindDiphone("$1000"), 0);
  EXPECT_EQ(spc::FindDiphone("$3000"), 2000);
  EXPECT_EQ(spc::FindDiphone("$30001"), -1);

  // Records pointing partly or wholly outside the data file play what is there.
  std::vector<uint8_t> idx;
  auto record = [&idx](const std::string& name, uint16_t count, int32_t offset) {
    idx.push_back(static_cast<uint8_t>(name.size()));
    for (size_t i = 0; i < 8; ++i) idx.push_back(i < name.size() ? name[i] : 0);
    PutLe(idx, count, 2);
    PutLe(idx, static_cast<uint32_t>(offset), 4);
  };
  record("$BA", 50000, 100);  // only 100 of its samples exist
  record("$BE", 500, -20);
  record("$BI", 500, 1000000);
  ASSERT_TRUE(spc::LoadDiphoneDatabase(idx, Fill(200, 77)));
  Capture();
  spc::SpeakPhonetic("[ bA bE bI]");
  EXPECT_EQ(Output(), Fill(100, 77));
  EXPECT_EQ(trace_, (Lines{"unit $BA found", "unit $BE found", "unit $BI found"}));
}

// ---------------------------------------------------------------------------------------------
// Segments, groups and the break-up of missing units

TEST_F(DiphoneTest, SegmentsBecomeTheUnitsOfTheirGroups) {
  const std::pair<const char*, Lines> cases[] = {
      {"kA", {"$KA"}},
      {"pAs", {"$PA", "$S"}},
      {"tra~s", {"$T", "$RATIL", "$S"}},           // a cluster loses its first consonant
      {"pA~w", {"$PACIRC", "$AWTIL"}},             // a nasal diphthong
      {"mU~y", {"$MUCIRC", "$UYTIL"}},
      {"pe^y", {"$PECIRC", "$EYCIRC"}},
      {"a~w", {"$AWTIL"}},
      {"kAy", {"$KA", "$AY"}},
      {"Ay", {"$AY"}},                             // a two-letter diphthong is one unit
      {"karr", {"$KA", "$RR"}},
      {"nhA", {"$NHA"}},
      {"tchi", {"$TCHI"}},
      {"djis", {"$DJI", "$S"}},
      {"lyA", {"$LYA"}},
      {"kwA", {"$KWA"}},
      {"as", {"$A", "$S"}},
      {"Ar", {"$AR"}},
      {"pOr", {"$PO", "$R"}},
      {"_s", {"_115"}},                            // a spelled s is not a final s
      {"_w", {"_119"}},
      {"~y", {}},                                  // a mark with no vowel: nothing
  };
  for (const auto& [segment, units] : cases) {
    EXPECT_EQ(AskedFor(segment), units) << segment;
  }
}

TEST_F(DiphoneTest, NextSegmentSplitsAtBlanksAndOnlyAtLongSlashes) {
  const std::string s = "[ k/A/ z/a][abcdefghi/jk]" + std::string(50, 'b') + "]";
  Synth().dryRun = true;
  Lines segments;
  spc::Utterance u(s);
  while (!u.AtEnd()) segments.push_back(u.NextSegment());
  EXPECT_EQ(segments, (Lines{"", "kA", "za", "abcdefghi", "jk", std::string(40, 'b')}));

  // Spelled punctuation is a pause, not a sound.
  const std::pair<char, uint32_t> pauses[] = {{',', 4000}, {'.', 8000}, {':', 8000}, {';', 6000}};
  for (const auto& [mark, samples] : pauses) {
    events_.clear();
    EXPECT_EQ(spc::Utterance(std::string("_") + mark + "]").NextSegment(), "");
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].samples, samples) << mark;
  }
}

TEST_F(DiphoneTest, MissingUnitsAreBrokenUpIntoSmallerOnes) {
  Load({{"$KA", Fill(1000, 10)},
        {"$W", Fill(300, 11)},
        {"$K", Fill(200, 12)},
        {"$ACIRC", Fill(1000, 13)},
        {"$NN", Fill(500, 14)},
        {"$I", Fill(1000, 15)}});
  Synth().cut = 0;
  spc::Utterance u;
  // Names as groups make them: symbols in lower case (upper case for stress), marks in words.
  u.PlayDiphone("$kaw", 2, 1.0);
  u.PlayDiphone("$kaTIL", 2, 1.0);
  u.PlayDiphone("$kiTIL", 2, 1.0);
  u.PlayDiphone("$kaz", 2, 1.0);  // consonant-final: cannot be broken up
  u.Flush();
  EXPECT_EQ(trace_, (Lines{"unit $KAW broken", "unit $KA found", "unit $W found",
                           "unit $KATIL broken", "unit $KACIRC broken", "unit $K found",
                           "unit $ACIRC found", "unit $NN found",
                           "unit $KITIL broken", "unit $KI broken", "unit $K found",
                           "unit $I found", "unit $NN found",
                           "unit $KAZ silent"}));
  // The first piece is shortened by 0.9 at every level; $NN is always played at 0.9.
  using Run = std::pair<int, size_t>;
  EXPECT_EQ(Runs(), (std::vector<Run>{{10, 900}, {11, 300},
                                      {12, 162}, {13, 900}, {14, 450},
                                      {12, 162}, {15, 900}, {14, 450}}));
}

TEST_F(DiphoneTest, ShortMissingUnitsAndCharacterSoundsBecomeNoiseBursts) {
  Load({});
  spc::Utterance u;
  u.PlayDiphone("$Q", 1, 1.0);
  u.PlayDiphone("_5", 1, 1.0);     // no file _5.wav
  u.PlayDiphone("_99", 1, 1.0);    // no file _99.wav: too long for a burst
  u.Flush();
  EXPECT_EQ(trace_, (Lines{"unit $Q noise", "unit _5 noise", "unit _99 silent"}));
  std::vector<uint8_t> out = Output();
  ASSERT_EQ(out.size(), 2 * spc::kNoiseSamples);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b >= 88 && b <= 167; }));
  EXPECT_GT(std::set<uint8_t>(out.begin(), out.end()).size(), 20u);  // noise, not a tone
}

// ---------------------------------------------------------------------------------------------
// Durations

TEST_F(DiphoneTest, CutMinimumAndFactorSetHowMuchOfAUnitIsPlayed) {
  Load({{"$KA", Fill(300, 20)}, {"$PA", Fill(1000, 21)}, {"$A", Fill(1000, 22)}});
  Synth().cut = 400;
  Synth().minimum = 100;
  struct Case {
    const char* name;
    int mode;
    double factor;
    size_t expected;
  };
  const Case cases[] = {
      {"$KA", 1, 1.0, 100},  // 300 - 400 is below the minimum: the minimum is kept
      {"$PA", 1, 1.0, 600},  // unstressed: 400 cut
      {"$PA", 0, 1.0, 600},
      {"$PA", 2, 1.0, 1000},  // stressed: whole
      {"$A", 0, 1.0, 1000},   // two characters: never cut
      {"$PA", 2, 0.9, 900},
      {"$PA", 1, 0.6, 360},
      {"$PA", 2, 0.81, 810},
  };
  spc::Utterance u;
  for (const Case& c : cases) {
    flushes_.clear();
    ASSERT_TRUE(u.FetchDiphone(c.name, c.mode, c.factor));
    u.Flush();
    EXPECT_EQ(Output().size(), c.expected) << c.name << " mode " << c.mode << " x" << c.factor;
  }
  // A minimum above the unit's length keeps the whole unit, no more.
  Synth().minimum = 5000;
  flushes_.clear();
  u.FetchDiphone("$KA", 1, 1.0);
  u.Flush();
  EXPECT_EQ(Output().size(), 300u);
  EXPECT_FALSE(u.FetchDiphone("$KAZ", 1, 1.0));
}

TEST_F(DiphoneTest, StressDecidesWhichGroupsOfAWordAreCutAndWordsArePaused) {
  Load({{"$KA", Fill(1000, 30)}, {"$ZA", Fill(1000, 31)}});
  Synth().cut = 400;
  spc::SpeakPhonetic("[ k/a/ z/A][ k/A/ z/a]");
  using Run = std::pair<int, size_t>;
  // Before the stressed group: cut; the stressed group: whole; after it: cut. A word pause
  // follows the first word, none the last.
  EXPECT_EQ(Runs(), (std::vector<Run>{{30, 600}, {31, 1000}, {128, 100}, {30, 1000}, {31, 600}}));
  EXPECT_EQ(trace_, (Lines{"unit $KA found", "unit $ZA found", "pause 100", "unit $KA found",
                           "unit $ZA found"}));
}

// ---------------------------------------------------------------------------------------------
// Character sounds and pauses

TEST_F(DiphoneTest, SpelledCharactersPlayTheirSoundFilesAndPunctuationIsSilence) {
  Load({});
  Letter("_99.wav", Fill(700, 40));
  Letter("_233.wav", Fill(300, 41));
  spc::SpeakPhonetic("");
  EXPECT_TRUE(flushes_.empty());
  EXPECT_TRUE(trace_.empty());

  spc::SpeakPhonetic("[ /_c][ /_\xE9][ /_,]");
  using Run = std::pair<int, size_t>;
  EXPECT_EQ(Runs(), (std::vector<Run>{{40, 700}, {128, 100}, {41, 300}, {128, 100 + 4000}}));
  EXPECT_EQ(trace_, (Lines{"file _99", "pause 100", "file _233", "pause 100", "pause 4000"}));

  // A sound file longer than the buffer is cut to the buffer; an empty one is not found.
  Letter("_66.wav", Fill(70000, 42));
  Letter("_67.wav", {});
  flushes_.clear();
  trace_.clear();
  spc::SpeakPhonetic("[ /_B][ /_C]");
  // The cut sound fills the buffer exactly; it is played when the word pause needs room.
  ASSERT_EQ(flushes_.size(), 2u);
  EXPECT_EQ(flushes_[0], Fill(spc::kSynthMaxSamples, 42));
  EXPECT_EQ(flushes_[1], Fill(100, 128));
  EXPECT_EQ(trace_, (Lines{"file _66", "pause 100", "unit _67 silent"}));
}

// ---------------------------------------------------------------------------------------------
// Playing through the WAV engine

TEST_F(DiphoneTest, TheBufferIsPlayedWhenItFillsAndAtTheEnd) {
  WriteVoice({{"$KA", Fill(1000, 50)}});
  ASSERT_EQ(spc::StartDiphoneSynth(), 0);
  Synth().cut = 0;
  std::string s = "[";
  for (int i = 0; i < 70; ++i) s += " kA";
  s += "]";
  uint32_t before = plat::TickCount();
  spc::SpeakPhonetic(s);
  // 63 units fill 63000 of the 63956 samples; the 64th does not fit and the buffer is played.
  ASSERT_EQ(hl::Sounds().size(), 2u);
  EXPECT_EQ(hl::Sounds()[0].what, "synth");
  EXPECT_NEAR(hl::Sounds()[0].durationMs, 63000.0 * 1000 / 11025, 1);
  EXPECT_NEAR(hl::Sounds()[1].durationMs, 7000.0 * 1000 / 11025, 1);
  size_t bytes = 0;
  for (const auto& b : hl::PlayedBlocks()) {
    EXPECT_EQ(b.format.rate, 11025u);
    EXPECT_EQ(b.format.bits, 8u);
    bytes += b.data.size();
  }
  EXPECT_EQ(bytes, 70000u);
  // It returns when everything has been heard.
  EXPECT_NEAR(plat::TickCount() - before, 70000.0 * 1000 / 11025, 20);
}

TEST_F(DiphoneTest, AKeyCutsSpeechAndStaysWaiting) {
  WriteVoice({{"$KA", Fill(1000, 50)}});
  ASSERT_EQ(spc::StartDiphoneSynth(), 0);
  Synth().cut = 0;
  std::string s = "[";
  for (int i = 0; i < 200; ++i) s += " kA";
  s += "]";
  ASSERT_TRUE(hl::AddScriptLine("@1000 type x"));
  spc::SpeakPhonetic(s);
  EXPECT_NEAR(plat::TickCount(), 1000u, 20);  // returned as soon as the key came
  ASSERT_EQ(hl::Sounds().size(), 1u);         // the later buffers played nothing
  EXPECT_TRUE(hl::Sounds()[0].cut);
  EXPECT_NEAR(hl::Sounds()[0].playedMs, 1000u, 20);
  ASSERT_TRUE(con::KeyPressed());
  EXPECT_EQ(con::ReadKey(), 'x');
}

// ---------------------------------------------------------------------------------------------
// The generated voice

// The build's data root, where the voice database was generated.
std::filesystem::path BuildVoice() {
  return std::filesystem::path(HEXAFALA_BINARY_DIR) / "share/hexafala/winara/som/difones";
}

class GeneratedVoiceTest : public DiphoneTest {
 protected:
  void SetUp() override {
    DiphoneTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(std::filesystem::exists(BuildVoice() / "REDIRER2.IND"))
        << "the voice database was not generated in " << BuildVoice();
    // The folders are read with an 80-character buffer: the build's folder is reached through
    // a short name in the test's data root.
    std::filesystem::create_directories(root_ / "letras");
    std::filesystem::create_directory_symlink(BuildVoice(), root_ / "voz");
    WriteConfig("C:\\letras", "C:\\voz");
    ASSERT_EQ(spc::StartDiphoneSynth(), 0);
    Synth().output = [this](const uint8_t* p, size_t n) {
      flushes_.push_back(std::vector<uint8_t>(p, p + n));
    };
  }
  size_t Problems() const {
    return static_cast<size_t>(std::count_if(events_.begin(), events_.end(), [](const auto& e) {
      return e.kind == spc::SynthEvent::Kind::Unit && e.name[0] == '$' &&
             (e.outcome == spc::UnitOutcome::Noise || e.outcome == spc::UnitOutcome::Silent);
    }));
  }
};

TEST_F(GeneratedVoiceTest, TheDatabaseKeepsItsFormatAndHoldsEveryFallbackUnit) {
  const auto& index = Synth().index;
  ASSERT_GT(index.size(), 100u);
  EXPECT_LE(index.size(), spc::kMaxIndexRecords);
  for (size_t i = 0; i < index.size(); ++i) {
    SCOPED_TRACE(index[i].name);
    EXPECT_LE(index[i].name.size(), spc::kMaxUnitName);
    if (i > 0) {
      EXPECT_LT(index[i - 1].name, index[i].name);
    }
    EXPECT_GT(index[i].samples, 0);
    EXPECT_GE(index[i].offset, 0);
    EXPECT_LE(static_cast<size_t>(index[i].offset) + index[i].samples, Synth().data.size());
  }
  for (const char* unit : {"$A", "$E", "$I", "$O", "$U", "$ACIRC", "$ECIRC", "$OCIRC", "$ATIL",
                           "$ETIL", "$ITIL", "$OTIL", "$UTIL", "$NN", "$S", "$R", "$RR", "$K",
                           "$T", "$L", "$M", "$N", "$Z", "$X", "$NH", "$TCH", "$DJ"}) {
    EXPECT_GE(spc::FindDiphone(unit), 0) << unit;
  }
}

TEST_F(GeneratedVoiceTest, WordsOfAKnownTextSoundForAPlausibleTimePerSyllable) {
  // "O Criativo traz um começo grandioso e um caminho aberto": 22 syllables.
  const std::string text =
      "O Criativo traz um come\xE7o grandioso e um caminho aberto";
  const int syllables = 22;
  spc::SpeakPhonetic(spc::TranslateToPhonetic(text));
  std::vector<uint8_t> out = Output();
  double ms = out.size() * 1000.0 / spc::kSynthRate;
  EXPECT_GT(ms, syllables * 80.0);
  EXPECT_LT(ms, syllables * 400.0);
  EXPECT_EQ(Problems(), 0u) << ::testing::PrintToString(trace_);

  // Each word on its own gives sound, not silence.
  for (const char* word : {"criativo", "traz", "come\xE7o", "grandioso", "caminho", "aberto",
                           "n\xE3o", "m\xE3""e", "filho", "carro", "chave", "quero", "sim"}) {
    flushes_.clear();
    spc::SpeakPhonetic(spc::TranslateToPhonetic(word));
    std::vector<uint8_t> w = Output();
    double energy = 0;
    for (uint8_t b : w) energy += (b - 128.0) * (b - 128.0);
    double rms = w.empty() ? 0 : std::sqrt(energy / w.size());
    EXPECT_GT(w.size(), 800u) << word;  // at least about 70 ms
    EXPECT_GT(rms, 5.0) << word;
  }
}

// The shipped configuration with the folders of the test's data root, speech started at a level.
class ShippedLevelsTest : public GeneratedVoiceTest {
 protected:
  void StartAtLevel(int level) {
    std::ifstream shipped(std::filesystem::path(HEXAFALA_SOURCE_DIR) / "data/root/windows/Arauto.ini",
                          std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(shipped), {}};
    ASSERT_NE(text.find("[SINTETIZADOR]"), std::string::npos);
    auto replace = [&](const std::string& from, const std::string& to) {
      size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    };
    replace("DIRLETRAS=C:\\winara\\som\\letras", "DIRLETRAS=C:\\letras");
    replace("DIRDIFONES=C:\\winara\\som\\difones", "DIRDIFONES=C:\\voz");
    std::ofstream(root_ / "windows" / "Arauto.ini", std::ios::binary | std::ios::trunc) << text;
    spc::InitSpeech();
    spc::StartSpeech(level, "");
    ASSERT_EQ(spc::SpeechSettingsState().speedLevel, level);
  }
};

TEST_F(ShippedLevelsTest, UnitsOfAWordRunOnAtTheirJoinsAndDiphthongsStayWhole) {
  StartAtLevel(3);
  // Ordinary words: apart from the closure of a voiceless stop (p, t, k) or of a tapped r,
  // silent in speech too, the sounds of a word follow each other without a gap.
  const std::vector<std::string> words = {
      "casa",      "cidade",   "janela",  "menino",   "caminho",  "grandioso", "aberto",
      "palavra",   "sabedoria", "governo", "maleabilidade", "felicidade", "movimento",
      "nascimento", "humildade", "verdadeiro", "lembrar", "semelhante", "olhar", "mulher"};
  voice_measures::Run run = voice_measures::Speak(voice_measures::Phonetics(words));
  size_t joins = 0, gaps = 0;
  std::string where;
  for (size_t i : voice_measures::Joins(run)) {
    const std::string& next = run.sounds[i].name;
    bool closure = voice_measures::StartsWithClosure(next) ||
                   (next.rfind("$R", 0) == 0 && next.rfind("$RR", 0) != 0);
    ++joins;
    if (!closure && voice_measures::GapAt(run, run.sounds[i].start) >= voice_measures::kGapSamples) {
      ++gaps;
      where += " " + run.sounds[i - 1].name + "+" + next;
    }
  }
  EXPECT_GT(joins, 40u);
  // A few weak onsets (l, v) still begin below the 8-bit silence line; units rendered on their
  // own broke at three joins out of four.
  EXPECT_LE(gaps, joins / 8) << gaps << " of " << joins << " joins with a gap:" << where;

  // Diphthongs: the unit that carries on the vowel of the syllable before it starts about as
  // loud as that syllable ends: no gap, and no dip near the 30 dB of a break.
  const std::vector<std::string> diphthongs = {"m\xE3o", "p\xE3o", "p\xF5""e", "le\xF5""es",
                                               "pai",     "mais",    "lei",    "feito",
                                               "sou",     "pouco",   "fui",    "muito"};
  voice_measures::Run d = voice_measures::Speak(voice_measures::Phonetics(diphthongs));
  size_t vowelJoins = 0;
  for (size_t i : voice_measures::Joins(d)) {
    if (!voice_measures::StartsWithVowel(d.sounds[i].name)) continue;
    ++vowelJoins;
    EXPECT_LT(voice_measures::DipAt(d, d.sounds[i].start), 20.0)
        << d.sounds[i - 1].name << " + " << d.sounds[i].name;
    EXPECT_LT(voice_measures::GapAt(d, d.sounds[i].start), voice_measures::kGapSamples)
        << d.sounds[i - 1].name << " + " << d.sounds[i].name;
  }
  EXPECT_GE(vowelJoins, 8u);
}

TEST_F(ShippedLevelsTest, LevelsAreOrderedStressIsLongerAndShorteningFadesOut) {
  const std::vector<std::string> text = {
      "O Criativo traz um come\xE7o grandioso e um caminho aberto",
      "a persever\xE2ncia traz proveito ao homem nobre que age sem descanso",
      "s\xE3o seis linhas firmes que mostram a for\xE7""a da luz"};
  const std::vector<std::string> stressWords = {"papa", "mama", "nana", "tata", "dada", "lala",
                                                "vava", "fafa", "gaga", "zaza", "caca", "baba"};
  std::vector<double> seconds;
  for (int level = 1; level <= 5; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    StartAtLevel(level);
    if (HasFatalFailure()) return;
    voice_measures::Run run = voice_measures::Speak(voice_measures::Phonetics(text));
    seconds.push_back(static_cast<double>(run.audio.size()) / spc::kSynthRate);
    // A stressed syllable lasts longer than the same syllable unstressed.
    EXPECT_GE(voice_measures::StressRatio(stressWords), 1.15);
    // Units cut short end where they are quiet or fade out: hard cuts stay rare.
    double speech = 0;
    for (const auto& s : run.sounds) speech += static_cast<double>(s.length) / spc::kSynthRate;
    EXPECT_LT(static_cast<double>(voice_measures::HardCuts(run)) / speech, 0.3);
    if (level > 1) {
      EXPECT_LT(seconds[level - 1], seconds[level - 2] * 0.97);
    }
  }
  EXPECT_LE(seconds[4], seconds[0] * 0.6);
}

TEST_F(DiphoneTest, AShortenedUnitEndsWhereItIsQuietOrFadesOut) {
  // $KA: a loud tone with a quiet stretch in its middle; $PA: a tone throughout.
  std::vector<uint8_t> ka, pa;
  for (int i = 0; i < 1000; ++i) {
    int wave = static_cast<int>(std::lround(80 * std::sin(i * 2 * M_PI / 50)));
    ka.push_back(static_cast<uint8_t>(128 + (i >= 500 && i < 560 ? 0 : wave)));
    pa.push_back(static_cast<uint8_t>(128 + wave));
  }
  Load({{"$KA", ka}, {"$PA", pa}});
  Synth().cut = 420;  // 580 samples kept: just past the quiet stretch
  {
    spc::Utterance u;
    ASSERT_TRUE(u.FetchDiphone("$KA", 1, 1.0));
    u.Flush();
  }
  std::vector<uint8_t> out = Output();
  EXPECT_GE(out.size(), 530u);
  EXPECT_LE(out.size(), 560u);  // ends inside the quiet stretch
  EXPECT_NEAR(out.back(), 128, 2);

  flushes_.clear();
  {
    spc::Utterance u;
    ASSERT_TRUE(u.FetchDiphone("$PA", 1, 1.0));
    u.Flush();
  }
  out = Output();
  EXPECT_LE(out.size(), 580u);
  EXPECT_GE(out.size(), 530u);  // back to a rising crossing, one period at most
  // The last 2.5 ms are faded almost to silence; the middle is untouched.
  for (size_t i = out.size() - 28; i < out.size(); ++i) EXPECT_NEAR(out[i], 128, 22) << i;
  EXPECT_GT(*std::max_element(out.begin(), out.begin() + 400), 200);

  // Before a diphthong (factor 0.6) the unit ends at the rising crossing without a fade.
  flushes_.clear();
  Synth().cut = 0;
  {
    spc::Utterance u;
    ASSERT_TRUE(u.FetchDiphone("$PA", 2, 0.6));
    u.Flush();
  }
  out = Output();
  ASSERT_GE(out.size(), 551u);
  EXPECT_LE(out.size(), 600u);
  EXPECT_EQ(out.size() % 50, 0u);  // the tone's rising crossings lie every 50 samples
  EXPECT_GT(*std::max_element(out.end() - 50, out.end()), 200);
}

TEST_F(DiphoneTest, AShortenedStopKeepsTheStartOfItsVowel) {
  // $TA: 400 samples of closure, a weak burst, 150 quiet samples before the voice, then a loud
  // tone (the vowel) from sample 700 on; $MA starts loud at once.
  std::vector<uint8_t> ta(2000, 128), ma;
  for (int i = 400; i < 550; ++i) ta[i] = static_cast<uint8_t>(128 + (i % 2 ? 6 : -6));
  for (int i = 700; i < 2000; ++i) {
    ta[i] = static_cast<uint8_t>(128 + std::lround(90 * std::sin(i * 2 * M_PI / 50)));
  }
  for (int i = 0; i < 2000; ++i) ma.push_back(static_cast<uint8_t>(128 + std::lround(90 * std::sin(i * 2 * M_PI / 50))));
  Load({{"$MA", ma}, {"$TA", ta}});
  struct Case {
    const char* unit;
    int cut;
    double factor;
    size_t least, most;
  };
  const Case cases[] = {
      // Cut down to 450 samples: the stop keeps 20 ms of its vowel and room for a crossing.
      {"$TA", 1550, 1.0, 700 + 220, 700 + 220 + 165},
      // The syllable before a diphthong too, ending at a rising crossing.
      {"$TA", 1000, 0.6, 700 + 220, 700 + 220 + 165},
      // A unit that starts loud is cut as before.
      {"$MA", 1550, 1.0, 400, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " cut " + std::to_string(c.cut));
    flushes_.clear();
    Synth().cut = c.cut;
    {
      spc::Utterance u;
      ASSERT_TRUE(u.FetchDiphone(c.unit, 1, c.factor));
      u.Flush();
    }
    std::vector<uint8_t> out = Output();
    EXPECT_GE(out.size(), c.least);
    EXPECT_LE(out.size(), c.most);
  }
}

TEST(VoiceDistance, AWordIsNearerItsOwnSlowerCopyThanAnotherWord) {
  // Two made-up "words": two vowel-like sounds each (harmonics of 120 Hz shaped by two
  // resonances), the second word with other resonances; the first again, 40% slower.
  auto vowel = [](double f1, double f2, size_t n, std::vector<double>& out) {
    for (size_t i = 0; i < n; ++i) {
      double t = static_cast<double>(out.size()) / 11025, v = 0;
      for (int h = 1; h * 120 < 5000; ++h) {
        double f = h * 120.0;
        double gain = 1 / (1 + std::pow((f - f1) / 80, 2)) + 0.5 / (1 + std::pow((f - f2) / 120, 2));
        v += gain * std::sin(2 * M_PI * f * t);
      }
      out.push_back(1000 * v);
    }
  };
  std::vector<double> first, slower, other;
  vowel(700, 1200, 2000, first);
  vowel(300, 2300, 2000, first);
  vowel(700, 1200, 2800, slower);
  vowel(300, 2300, 2800, slower);
  vowel(450, 900, 2000, other);
  vowel(500, 1800, 2000, other);
  using voice_measures::CepstralFrames;
  const auto a = CepstralFrames(first), b = CepstralFrames(slower), c = CepstralFrames(other);
  ASSERT_GT(a.size(), 30u);
  EXPECT_LT(voice_measures::WarpedDistance(a, b), 0.3 * voice_measures::WarpedDistance(a, c));
  // The figure: the slower copy counts as the same word, `other` as the other one.
  std::vector<double> ratios = voice_measures::SameOverNearestWrong({a, c}, {b, c});
  ASSERT_EQ(ratios.size(), 2u);
  EXPECT_LT(ratios[0], 0.3);
  EXPECT_NEAR(ratios[1], 0.0, 1e-9);  // identical frames
  // A level change alone does not move the frames.
  std::vector<double> louder = first;
  for (double& v : louder) v *= 4;
  EXPECT_LT(voice_measures::WarpedDistance(a, CepstralFrames(louder)), 1e-6);
}

}  // namespace
