// The text-to-speech server with the real MBROLA engine: opening, the audio it plays, chunks,
// the key that cuts it, failures and recovery; and the pronunciation check against espeak-ng's
// stress.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/wave_engine.h"
#include "engines/server.h"
#include "engines/servers.h"
#include "engines/tts/tts_driver.h"
#include "engines/tts/tts_text.h"
#include "platform/frontends/headless/headless.h"
#include "platform/clients/mbrola/mbrola_header.h"
#include "platform/clients/mbrola/mbrola_process.h"
#include "tests/support/fixture.h"

namespace {

namespace hl = plat::headless;
using eng::tts::Cp;

const std::string kDataDir = std::string(HEXAFALA_SOURCE_DIR) + "/data/root/winara/brisatts/";
const std::string kDiphones =
    std::string(HEXAFALA_BINARY_DIR) + "/share/hexafala/winara/brisatts/portug.dfn";

bool VoiceInstalled(const char* name) {
  return std::filesystem::exists(std::string("/usr/share/mbrola/") + name + "/" + name) &&
         std::filesystem::exists("/usr/bin/mbrola");
}

class TtsEngineTest : public testing_support::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (HasFatalFailure()) return;
    if (!VoiceInstalled("br4")) GTEST_SKIP() << "mbrola or its br4 voice is not installed";
    eng::InitTtsDriver();
    plat::MbrolaCountersState() = {};
  }
  void TearDown() override {
    eng::InitTtsDriver();
    HeadlessTest::TearDown();
  }
  bool Open(const std::string& database = "br4", const std::string& rules = "") {
    bool ok = eng::TtsOpen(database, rules.empty() ? kDataDir + "portug.nrl" : rules,
                           kDataDir + "portug.exc", kDataDir + "portug.abr",
                           kDataDir + "portug.pro", kDiphones);
    eng::TtsSetFactors(1.0, 0.8);
    return ok;
  }
  // Every 16-bit sample played since the records were cleared, in order.
  static std::vector<int16_t> PlayedSamples() {
    std::vector<int16_t> out;
    for (const auto& b : hl::PlayedBlocks()) {
      if (b.format.bits != 16) continue;
      for (size_t i = 0; i + 1 < b.data.size(); i += 2)
        out.push_back(static_cast<int16_t>(b.data[i] | (b.data[i + 1] << 8)));
    }
    return out;
  }
  static std::vector<const hl::SoundRecord*> Chunks() {
    std::vector<const hl::SoundRecord*> out;
    for (const auto& s : hl::Sounds())
      if (s.what == "tts") out.push_back(&s);
    return out;
  }
};

// The WAVE header of mbrola's stream, as its bytes arrive.
TEST(MbrolaHeader, IsReadAsItArrivesAndOnlyA16BitMonoStreamIsTaken) {
  auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                       static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  };
  auto le16 = [](uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  auto fmt = [&](uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
    return "fmt " + le32(16) + le16(format) + le16(channels) + le32(rate) +
           le32(rate * channels * bits / 8) + le16(static_cast<uint16_t>(channels * bits / 8)) +
           le16(bits);
  };
  const std::string riff = "RIFF" + le32(0x7FFFFFFF) + "WAVE";
  const std::string data = "data" + le32(0x7FFFFFFF);
  struct Case {
    std::string bytes;
    plat::MbrolaHeaderResult result;
    uint32_t rate;
    size_t offset;
  } cases[] = {
      {riff + fmt(1, 1, 16000, 16) + data, plat::MbrolaHeaderResult::Complete, 16000, 44},
      // A chunk of its own before the format (odd length, padded) is passed over.
      {riff + "LIST" + le32(3) + "abc" + std::string(1, '\0') + fmt(1, 1, 22050, 16) + data,
       plat::MbrolaHeaderResult::Complete, 22050, 56},
      {riff + fmt(1, 1, 16000, 8) + data, plat::MbrolaHeaderResult::Bad, 0, 0},
      {riff + fmt(1, 2, 16000, 16) + data, plat::MbrolaHeaderResult::Bad, 0, 0},
      {riff + fmt(3, 1, 16000, 16) + data, plat::MbrolaHeaderResult::Bad, 0, 0},
      {riff + fmt(1, 1, 0, 16) + data, plat::MbrolaHeaderResult::Bad, 0, 0},
      {riff + data, plat::MbrolaHeaderResult::Bad, 0, 0},  // samples of no known format
      {"RIFX" + riff.substr(4), plat::MbrolaHeaderResult::Bad, 0, 0},
      {"PANIC!", plat::MbrolaHeaderResult::Bad, 0, 0},
      {riff + "junk" + le32(1u << 30), plat::MbrolaHeaderResult::Bad, 0, 0},  // no end in sight
  };
  for (const Case& c : cases) {
    plat::MbrolaHeader h;
    auto bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(plat::ReadMbrolaHeader(bytes, c.bytes.size(), h), c.result) << c.bytes.size();
    EXPECT_EQ(h.rate, c.rate);
    EXPECT_EQ(h.dataOffset, c.offset);
    // Every shorter start of a good header asks for more.
    if (c.result == plat::MbrolaHeaderResult::Complete) {
      for (size_t n = 0; n < c.offset; ++n) {
        EXPECT_EQ(plat::ReadMbrolaHeader(bytes, n, h), plat::MbrolaHeaderResult::NeedMore) << n;
      }
    }
  }
}

TEST_F(TtsEngineTest, OpensWithTheVoicesOwnRateAndFailsCleanly) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(plat::MbrolaSampleRate(), 16000u);
  if (VoiceInstalled("br3")) {
    ASSERT_TRUE(Open("br3"));
    EXPECT_EQ(plat::MbrolaSampleRate(), 22050u);
  }
  // A database that does not exist: the open fails.
  eng::InitTtsDriver();
  EXPECT_FALSE(Open("zz9"));
  EXPECT_FALSE(plat::MbrolaRunning());
  // Each data file missing in turn.
  for (int missing = 0; missing < 5; ++missing) {
    std::string f[5] = {kDataDir + "portug.nrl", kDataDir + "portug.exc",
                        kDataDir + "portug.abr", kDataDir + "portug.pro", kDiphones};
    f[missing] = (root_ / "none").string();
    EXPECT_FALSE(eng::TtsOpen("br4", f[0], f[1], f[2], f[3], f[4])) << missing;
  }
  EXPECT_EQ(hl::MessageBoxes().size(), 1u);  // only the prosody file has a message of its own
}

TEST_F(TtsEngineTest, ServerKindThreeFallsBackWhenItCannotOpen) {
  std::ofstream(root_ / "windows" / "Arauto.ini") << "[BRISATTS]\nMBROLA_DB=zz9\nDIR=/nowhere\n";
  eng::InitServerSelection();
  EXPECT_EQ(eng::TtsDriverState().files.rules, "/nowhere\\portug.nrl");
  EXPECT_FALSE(eng::OpenSpeechServer(0, 0, 0, 3));
  EXPECT_EQ(eng::ServerSelectionState().kind, 3);
  EXPECT_FALSE(eng::ServerIsSpeaking(false));
}

// The server selection with kind 3: the data files found by the default settings in the data
// root, the factors from rate and pitch, speech cut by a key, and the close and open again that a
// change of speed makes.
TEST_F(TtsEngineTest, KindThreeThroughTheServerSelection) {
  std::filesystem::create_directories(root_ / "winara" / "brisatts");
  for (const char* ext : {"nrl", "exc", "abr", "pro"})
    std::filesystem::copy_file(kDataDir + "portug." + ext,
                               root_ / "winara" / "brisatts" / (std::string("portug.") + ext));
  std::filesystem::copy_file(kDiphones, root_ / "winara" / "brisatts" / "portug.dfn");
  eng::InitServerSelection();
  EXPECT_EQ(eng::TtsDriverState().files.prosody, "\\winara\\brisatts\\portug.pro");
  ASSERT_TRUE(eng::OpenSpeechServer(0, 3, 11, 3));
  EXPECT_DOUBLE_EQ(eng::TtsDriverState().durationFactor, 0.6);
  EXPECT_DOUBLE_EQ(eng::TtsDriverState().pitchFactor, 2.0);
  eng::ServerSpeak(Cp("O lago alegre."));
  EXPECT_TRUE(eng::ServerIsSpeaking(false));
  con::PushKey('x');
  EXPECT_FALSE(eng::ServerIsSpeaking(false));
  EXPECT_FALSE(wav::IsWavePlaying());
  EXPECT_EQ(con::ReadKey(), 'x');
  eng::CloseSpeechServer();
  EXPECT_FALSE(plat::MbrolaRunning());
  ASSERT_TRUE(eng::OpenSpeechServer(0, -3, 0, 3));
  EXPECT_DOUBLE_EQ(eng::TtsDriverState().durationFactor, 1.0);
  hl::ClearRecords();
  eng::ServerSpeak(Cp("De novo."));
  while (eng::ServerIsSpeaking(false)) hl::Advance(10);
  EXPECT_GT(eng::TtsDriverState().bytesPlayed, 3000u);
  eng::CloseSpeechServer();
}

// For known sentences: the audio lasts a plausible time per syllable and no word is silent.
TEST_F(TtsEngineTest, SentencesSoundWordByWord) {
  ASSERT_TRUE(Open());
  struct Case {
    const char* text;
    int syllables;
  } cases[] = {{"Bom dia, tudo bem?", 6},
               {"O sábio observa as mudanças do céu e da terra.", 14},
               {"Em 1998 chegaram 25 pessoas.", 16}};
  for (const Case& c : cases) {
    hl::ClearRecords();
    ASSERT_TRUE(eng::TtsSpeak(Cp(c.text)));
    while (eng::TtsIsSpeaking()) hl::Advance(10);
    std::vector<int16_t> samples = PlayedSamples();
    double seconds = samples.size() / 16000.0;
    EXPECT_GT(seconds, c.syllables * 0.08) << c.text;
    EXPECT_LT(seconds, c.syllables * 0.4 + 1.0) << c.text;
    // The span of each word, from the durations written to the engine: its middle must sound.
    double at = 0, start = 0, end = 0;
    std::string word;
    auto check = [&]() {
      if (word.empty() || end <= start) return;
      size_t a = static_cast<size_t>((start + (end - start) * 0.2) * 16);
      size_t b = static_cast<size_t>((start + (end - start) * 0.8) * 16);
      double energy = 0;
      for (size_t i = a; i < b && i < samples.size(); ++i) energy += double(samples[i]) * samples[i];
      EXPECT_GT(std::sqrt(energy / double(b - a)), 300.0) << c.text << ": " << word;
    };
    for (const std::string& line : eng::TtsDriverState().lastLines) {
      if (line.empty()) continue;
      if (line[0] == ';') {
        check();
        word = line.substr(1);
        start = end = at;
        continue;
      }
      std::istringstream in(line);
      std::string phoneme;
      int ms = 0;
      in >> phoneme >> ms;
      at += ms;
      if (phoneme != "_") end = at;
    }
    check();
  }
  EXPECT_EQ(plat::MbrolaCountersState().unknownDiphones, 0u);
}

TEST_F(TtsEngineTest, AudioIsPlayedInChunksAndShortAudioIsPadded) {
  ASSERT_TRUE(Open());
  hl::ClearRecords();
  std::string text;
  for (int i = 0; i < 6; ++i) text += "As mudanças do céu trazem a boa sorte ao sábio. ";
  ASSERT_TRUE(eng::TtsSpeak(Cp(text)));
  while (eng::TtsIsSpeaking()) hl::Advance(10);
  // Chunks are played as they fill: under 64000 bytes (2 s), or one read's worth at most.
  auto chunks = Chunks();
  ASSERT_GE(chunks.size(), 3u);
  uint64_t total = 0;
  for (const auto* c : chunks) {
    EXPECT_LE(c->durationMs, 4000u);
    total += c->durationMs;
  }
  EXPECT_GT(eng::TtsDriverState().bytesPlayed, 3u * 64000u);
  EXPECT_NEAR(double(total), eng::TtsDriverState().bytesPlayed / 32.0, chunks.size() + 1.0);
  for (const auto& b : hl::PlayedBlocks()) {
    EXPECT_EQ(b.format.rate, 16000u);
    EXPECT_EQ(b.format.bits, 16);
  }
  // Durations of a few milliseconds: the few samples made are played as 256 bytes.
  eng::TtsSetFactors(1.0, 0.008);
  hl::ClearRecords();
  ASSERT_TRUE(eng::TtsSpeak("a"));
  EXPECT_EQ(eng::TtsDriverState().chunksPlayed, 1);
  EXPECT_EQ(eng::TtsDriverState().bytesPlayed, 256u);
  // Durations that come to 0 ms (which would end the engine) are written as 1 ms.
  eng::TtsSetFactors(1.0, 0.0001);
  EXPECT_TRUE(eng::TtsSpeak("a"));
  EXPECT_EQ(eng::TtsDriverState().recoveries, 0);
  // Blanks only: nothing at all.
  hl::ClearRecords();
  EXPECT_TRUE(eng::TtsSpeak(" \t\r\n "));
  EXPECT_TRUE(hl::PlayedBlocks().empty());
}

TEST_F(TtsEngineTest, AWaitingKeyCutsTheSpeech) {
  ASSERT_TRUE(Open());
  hl::ClearRecords();
  ASSERT_TRUE(hl::AddScriptLine("@700 key q"));
  std::string text;
  for (int i = 0; i < 10; ++i) text += "O vento sopra sobre o lago e move a água. ";
  uint64_t begin = hl::NowMicros();
  eng::TtsServer().Speak(Cp(text));
  while (eng::TtsServer().IsSpeaking(false)) hl::Advance(5);
  // The sound ended soon after the key, long before the text's end, and the key is kept.
  EXPECT_LT(hl::NowMicros() - begin, 1500000u);
  EXPECT_LT(eng::TtsDriverState().bytesPlayed, 5u * 64000u);
  ASSERT_TRUE(con::KeyPressed());
  EXPECT_EQ(con::ReadKey(), 'q');
  // The engine is ready for the next text at once.
  hl::ClearRecords();
  ASSERT_TRUE(eng::TtsSpeak("Sim."));
  EXPECT_GT(eng::TtsDriverState().bytesPlayed, 3000u);
}

TEST_F(TtsEngineTest, AnEngineThatDiesIsStartedAgain) {
  ASSERT_TRUE(Open());
  int first = plat::MbrolaProcessId();
  ASSERT_GT(first, 0);
  kill(first, SIGKILL);
  hl::ClearRecords();
  EXPECT_FALSE(eng::TtsSpeak(Cp("Olá, tudo bem?")));  // the error is reported...
  EXPECT_EQ(eng::TtsDriverState().recoveries, 1);
  EXPECT_NE(plat::MbrolaProcessId(), first);
  EXPECT_GT(eng::TtsDriverState().bytesPlayed, 10000u);   // ...and the utterance is still heard
  hl::ClearRecords();
  EXPECT_TRUE(eng::TtsSpeak(Cp("De novo.")));
  EXPECT_GT(eng::TtsDriverState().bytesPlayed, 3000u);
}

// The stressed syllable of --phonemes against espeak-ng's on ordinary words. The file gives
// espeak-ng -v pt-br -x's phonemes and the syllables after its stress mark (made once and
// reviewed); the syllables before the mark are counted from those phonemes here. The same two
// counts are taken from our phoneme lines, a run of vowel phonemes making one syllable and the
// stressed phoneme starting one, as the stress mark does in espeak-ng's.
TEST_F(TtsEngineTest, StressAgreesWithEspeakOnOrdinaryWords) {
  ASSERT_TRUE(Open());
  std::ifstream in(std::string(HEXAFALA_SOURCE_DIR) + "/tests/data/tts_stress.txt");
  ASSERT_TRUE(in);
  const std::vector<std::string> vowels = {"a", "an", "@",  "e", "ee", "en", "i", "in",
                                           "o", "oo", "on", "u", "un", "w",  "y"};
  auto isVowel = [&](const std::string& p) {
    return std::find(vowels.begin(), vowels.end(), p) != vowels.end();
  };
  // Runs of espeak-ng's vowel symbols before its main stress mark (secondary stress marks and
  // the short vowel it writes after a syllable-final r left out).
  auto espeakBefore = [](const std::string& x) {
    size_t mark = x.find('\'');
    std::string before = mark == std::string::npos ? "" : x.substr(0, mark);
    int n = 0;
    bool inRun = false;
    for (size_t i = 0; i < before.size(); ++i) {
      char c = before[i];
      if (c == '@' && i + 1 < before.size() && before[i + 1] == '-') {
        ++i;
        inRun = false;
      } else if (c == ',' || c == ';') {
        continue;
      } else if (std::string("aAeEiIoOuUy&@~").find(c) != std::string::npos) {
        n += inRun ? 0 : 1;
        inRun = true;
      } else {
        inRun = false;
      }
    }
    return n;
  };
  int total = 0, agree = 0;
  std::string line, misses;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string word, espeak;
    int expectedAfter = -1;
    fields >> word >> espeak >> expectedAfter;
    std::vector<std::string> ph = eng::TtsPhonemes(Cp(word));
    // The word's phonemes; a w or y between a consonant (or the word's start) and a vowel is a
    // glide that opens the syllable (quando, yin), as espeak-ng's w and j.
    std::vector<std::string> word_ph;
    for (const std::string& p : ph)
      if (!p.empty() && p[0] != ';' && p[0] != '_') word_ph.push_back(p);
    auto bare = [](const std::string& p) { return p[0] == '>' ? p.substr(1) : p; };
    int before = 0, after = -1;
    bool inVowel = false, seen = false;
    for (size_t i = 0; i < word_ph.size(); ++i) {
      const std::string& p = word_ph[i];
      bool vowel = isVowel(bare(p));
      if (vowel && (bare(p) == "w" || bare(p) == "y") && !inVowel && i + 1 < word_ph.size() &&
          isVowel(bare(word_ph[i + 1])))
        vowel = false;
      if (p[0] == '>') seen = true, after = 0, inVowel = vowel;
      else if (!vowel) inVowel = false;
      else if (!inVowel) (seen ? after : before) += 1, inVowel = true;
    }
    ++total;
    if (after == expectedAfter && before == espeakBefore(espeak)) ++agree;
    else misses += " " + word;
  }
  ASSERT_GE(total, 200);
  EXPECT_GE(agree * 100, total * 98) << agree << "/" << total << "; differ:" << misses;
}

// ---- Engines that stop answering, flood, or die

// The state letter of a process in /proc ('-' once it is gone).
char ProcessState(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), {});
  size_t paren = all.rfind(')');
  return paren == std::string::npos || paren + 2 >= all.size() ? '-' : all[paren + 2];
}
bool Ended(int pid) {
  char c = ProcessState(pid);
  return c == '-' || c == 'Z' || c == 'X';
}

double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

const char* const kLongText =
    "O vento sopra sobre o lago e move a \xE1gua. O vento sopra sobre o lago e move a \xE1gua. "
    "O vento sopra sobre o lago e move a \xE1gua. O vento sopra sobre o lago e move a \xE1gua.";

// A stopped engine: a key ends the wait for its audio at once, and the stopped child is
// replaced; without a key it is given up after its deadline, and the text is still heard from a
// fresh one.
TEST_F(TtsEngineTest, AStoppedEngineNeverHoldsTheProgram) {
  ASSERT_TRUE(Open());
  // With a key.
  int stopped = plat::MbrolaProcessId();
  ASSERT_EQ(kill(stopped, SIGSTOP), 0);
  ASSERT_TRUE(hl::AddScriptLine("@" + std::to_string(hl::NowMicros() / 1000 + 200) + " key q"));
  auto begin = std::chrono::steady_clock::now();
  eng::TtsSpeak(kLongText);
  EXPECT_LT(SecondsSince(begin), 0.9);  // before the deadline
  ASSERT_TRUE(con::KeyPressed());
  EXPECT_EQ(con::ReadKey(), 'q');
  EXPECT_NE(plat::MbrolaProcessId(), stopped);
  for (int i = 0; i < 200 && !Ended(stopped); ++i) usleep(5000);
  EXPECT_TRUE(Ended(stopped)) << ProcessState(stopped);
  // Without a key.
  stopped = plat::MbrolaProcessId();
  ASSERT_EQ(kill(stopped, SIGSTOP), 0);
  plat::MbrolaCountersState() = {};
  hl::ClearRecords();
  begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(eng::TtsSpeak(kLongText));
  EXPECT_LT(SecondsSince(begin), 3.0);
  EXPECT_EQ(plat::MbrolaCountersState().hung, 1u);
  EXPECT_EQ(eng::TtsDriverState().recoveries, 1);
  EXPECT_GT(eng::TtsDriverState().bytesPlayed, 100000u);  // the whole text, from the fresh engine
  EXPECT_TRUE(plat::MbrolaRunning());
}

// Fake engines on PATH, each a script around the real one.
class FakeEngineTest : public TtsEngineTest {
 protected:
  void SetUp() override {
    TtsEngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::filesystem::create_directories(root_ / "bin");
    setenv("PATH", ((root_ / "bin").string() + ":" + path_).c_str(), 1);
  }
  void TearDown() override {
    eng::InitTtsDriver();
    setenv("PATH", path_.c_str(), 1);
    TtsEngineTest::TearDown();
  }
  void Fake(const std::string& body) {
    std::filesystem::path f = root_ / "bin" / "mbrola";
    std::ofstream(f) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(f, std::filesystem::perms::owner_all);
  }
  std::string path_;
};

// A child that sends its header and then nothing: the open gives up after its deadline.
TEST_F(FakeEngineTest, AnEngineThatNeverAnswersIsNotOpened) {
  Fake("printf '#\\n' | /usr/bin/mbrola -e \"$2\" - -.wav\nexec sleep 60");
  auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(Open());
  EXPECT_LT(SecondsSince(begin), 3.0);
  EXPECT_FALSE(plat::MbrolaRunning());
}

// A child that sends endless audio once it has started speaking, and one that dies at some
// phonemes as a damaged database makes it: each is given up after three failures, in a few
// seconds, and is asked nothing more.
TEST_F(FakeEngineTest, AnEngineThatFailsAgainAndAgainIsGivenUp) {
  struct Case {
    const char* what;
    const char* script;
    uint64_t hung;
  } cases[] = {
      {"endless audio", "exec 3>&1; awk -W interactive '/^k /{system(\"exec cat /dev/zero >&3\")} "
                        "{print; fflush()}' | /usr/bin/mbrola \"$@\"", 3},
      {"dies at k", "awk -W interactive '/^k /{print \"PANIC\" > \"/dev/stderr\"; exit 3} "
                    "{print; fflush()}' | /usr/bin/mbrola \"$@\"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fake(c.script);
    eng::InitTtsDriver();
    plat::MbrolaCountersState() = {};
    ASSERT_TRUE(Open());
    auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(eng::TtsSpeak(Cp("Olá, tudo bem?")));  // no k: spoken as ever
    EXPECT_FALSE(eng::TtsSpeak(Cp("As casas de campo, as casas de campo.")));
    EXPECT_LT(SecondsSince(begin), 5.0);
    EXPECT_TRUE(eng::TtsDriverState().lost);
    EXPECT_EQ(eng::TtsDriverState().failures, eng::kTtsGiveUpFailures);
    EXPECT_EQ(plat::MbrolaCountersState().hung, c.hung);
    EXPECT_FALSE(eng::TtsSpeak(Cp("Olá.")));
    EXPECT_EQ(eng::TtsDriverState().failures, eng::kTtsGiveUpFailures);
  }
}

// The child ends with the program, even stopped and even when the program is killed by a
// signal it does not handle.
TEST_F(TtsEngineTest, TheEngineEndsWithTheProgram) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    close(fds[0]);
    int child = Open() ? plat::MbrolaProcessId() : 0;
    ssize_t n = write(fds[1], &child, sizeof child);
    (void)n;
    for (;;) pause();
  }
  close(fds[1]);
  int child = 0;
  ASSERT_EQ(read(fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(fds[0]);
  ASSERT_GT(child, 0);
  ASSERT_EQ(kill(child, SIGSTOP), 0);
  ASSERT_EQ(kill(program, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFSIGNALED(status));
  for (int i = 0; i < 400 && !Ended(child); ++i) usleep(5000);
  EXPECT_TRUE(Ended(child)) << ProcessState(child);
}

}  // namespace
