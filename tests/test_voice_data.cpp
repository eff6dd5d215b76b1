// The generated voice data of the build's data root: every prompt the program plays is there,
// in its folder and with its fast version; every file is a canonical 8-bit 11025 Hz mono WAVE
// file that sounds for a plausible time; number words fit the joining buffer; the dialling tones
// hold their two frequencies; and the generator writes the same bytes every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/tables.h"

namespace fs = std::filesystem;

namespace {

// The two folder paths below are built from this one at static initialisation, which runs in order
// of definition within a file, so this line must stay above them. The root lies in the build tree,
// so the voice data has to be generated before these tests run.
const fs::path kDataRoot = fs::path(HEXAFALA_BINARY_DIR) / "share" / "hexafala";
const fs::path kLetters = kDataRoot / "winara" / "som" / "letras";
const fs::path kProgramPrompts = kDataRoot / "winara" / "som" / "hexafala";
const fs::path kSource = HEXAFALA_SOURCE_DIR;

// A file that cannot be opened gives an empty vector, the same as an empty file. Two missing files
// therefore compare equal, so a test that compares contents must also know that one side holds
// something.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian number by going from its last byte down to its first: the bytes 11 2B
// (hex) give 0x2B11, which is 11025. There is no bounds check, so the caller must make sure that
// at + bytes stays inside the vector; ReadWave does so with its 44-byte test.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// The samples of a canonical 44-byte-header file that is 8-bit mono PCM at 11025 Hz; an empty
// problem text when it is one.
struct Wave {
  std::string problem;
  std::vector<uint8_t> samples;
  // One sample is one byte at 11025 a second, so 11025 samples last 1.0 s. A wave with a problem
  // has no samples and lasts 0.
  double Seconds() const { return samples.size() / 11025.0; }
  // Unsigned 8-bit PCM rests at 128, so the level is measured from there: samples of 124 and 132
  // give 4.0. Empty samples give 0 instead of dividing by zero, so a rejected file also fails any
  // test for a minimum level.
  double Rms() const {
    double sum = 0;
    for (uint8_t s : samples) sum += (s - 128.0) * (s - 128.0);
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
  }
};

// Past the length test, the header checks add to one problem text instead of stopping at the
// first, so a failure shows the whole list. Callers must look at the problem before they use the
// samples.
Wave ReadWave(const fs::path& path) {
  Wave w;
  std::vector<uint8_t> b = ReadAll(path);
  // The header fields below are read without bounds checks, the last one ending at byte 43, so
  // shorter files must leave here.
  if (b.size() < 44) {
    w.problem = "shorter than a header";
    return w;
  }
  auto id = [&](size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); };
  uint32_t dataSize = Le(b, 40, 4);
  std::ostringstream problem;
  if (id(0) != "RIFF" || id(8) != "WAVE" || id(12) != "fmt " || id(36) != "data") problem << "chunk ids; ";
  if (Le(b, 16, 4) != 16) problem << "fmt length; ";
  if (Le(b, 20, 2) != 1) problem << "not PCM; ";
  if (Le(b, 22, 2) != 1) problem << "not mono; ";
  if (Le(b, 24, 4) != 11025) problem << "rate " << Le(b, 24, 4) << "; ";
  // The byte rate is the sample rate times the block alignment, and with one byte per sample and
  // one channel it equals the sample rate.
  if (Le(b, 28, 4) != 11025) problem << "byte rate; ";
  if (Le(b, 32, 2) != 1) problem << "block alignment; ";
  if (Le(b, 34, 2) != 8) problem << "bits " << Le(b, 34, 2) << "; ";
  // The RIFF length leaves out its own first 8 bytes: 1000 bytes of data need 1036 here and a file
  // of 1044 bytes.
  if (Le(b, 4, 4) != dataSize + 36) problem << "RIFF length; ";
  // The exact match also refuses anything after the data, such as a further chunk or a pad byte.
  if (b.size() != 44 + static_cast<size_t>(dataSize)) problem << "data length " << dataSize << " in a file of " << b.size();
  w.problem = problem.str();
  if (w.problem.empty()) w.samples.assign(b.begin() + 44, b.end());
  return w;
}

fs::path PromptPath(const std::string& name, bool fast = false) {
  // The leading underscore marks a common prompt: "_zero" with fast set gives
  // letras/rapido/_zero.wav. The dialling tones live in letras too but start with "dtmf_", so this
  // function would send them to the wrong folder and the tests build those paths themselves.
  fs::path folder = name[0] == '_' ? kLetters : kProgramPrompts;
  if (fast) folder /= "rapido";
  return folder / (name + ".wav");
}

// Lines of a catalogue file: the name and the words.
std::vector<std::pair<std::string, std::string>> ReadCatalogue(const fs::path& path) {
  std::vector<std::pair<std::string, std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    // Lines without a tab are dropped silently here, while the generator is expected to refuse
    // them. An unreadable file gives no rows at all, so callers need a minimum count.
    if (tab == std::string::npos) continue;
    size_t end = line.find('\t', tab + 1);
    // Anything after a second tab is left out of the words: in "ICOK\tsim\tx" the tabs are at 4
    // and 8, so 8 - 4 - 1 = 3 characters, "sim", are taken. Without a second tab, npos as the
    // length takes the rest of the line.
    rows.emplace_back(line.substr(0, tab), line.substr(tab + 1, end == std::string::npos ? end : end - tab - 1));
  }
  return rows;
}

// Syllables of UTF-8 Portuguese text, counted as groups of vowels (a diphthong counts once), and
// phonemes between "[[" and "]]" counted the same way.
int Syllables(const std::string& text) {
  int count = 0;
  bool previousVowel = false;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = text[i];
    uint32_t cp = c;
    if (c >= 0xC0 && i + 1 < text.size()) {
      // Joins a two-byte sequence, which is enough for the accented Latin-1 letters: C3 A1 gives
      // (3 << 6) | 0x21 = 0xE1, "á". The index then skips the second byte so that it is not seen
      // as a character of its own.
      cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      ++i;
    }
    bool vowel = false;
    if (cp < 0x80) {
      vowel = std::string_view("aeiouyAEIOUY&").find(static_cast<char>(cp)) != std::string_view::npos;
    } else if (cp >= 0xC0 && cp <= 0xFF) {
      uint32_t low = cp | 0x20;  // Latin-1 accented capitals are their small letters minus 0x20
      // The gaps between the ranges keep out the consonants ç (E7) and ñ (F1) and the division
      // sign (F7).
      vowel = (low >= 0xE0 && low <= 0xE6) || (low >= 0xE8 && low <= 0xEF) || (low >= 0xF2 && low <= 0xF6) ||
              (low >= 0xF8 && low <= 0xFD) || low == 0xFF;
    }
    // Counts only the step from a non-vowel to a vowel, so "não" gives 1 and "Marco" gives 2. A
    // space or a consonant ends the group.
    if (vowel && !previousVowel) ++count;
    previousVowel = vowel;
  }
  // Text without vowels still counts as one syllable, which keeps the length limits derived from
  // this count meaningful.
  return std::max(count, 1);
}

// Every prompt name the program plays: the fixed names, those it builds at run time, and every
// literal handed to PlayPrompt in the program's sources.
std::set<std::string> PlayedPromptNames() {
  // A set, because the source scan below may find names that are already listed here.
  std::set<std::string> names = {
      "ICINIC",   "ICPIN",    "ICOPCAO",  "ICAJUDA",  "ICDICA",   "ICFINAL",  "ICFORMU",  "ICMOEDA",
      "iccara",   "iccoroa",  "ICYIN",    "ICYANG",   "ICJOGADA", "ICTLIN",   "ICDIAG",   "ICPROG",
      "ICHEXAG",  "ICFORM",   "ICABAIXO", "ICACIMA",  "ICLINMOV", "ICTODAS",  "ICNENHUM", "ICARQFAL",
      "ICARQDAN", "ICJULG",   "ICIMAG",   "ICQUEREX", "ICMUTAC",  "ICNA",     "ICPOSIC",  "ICEMTOD",
      "ICAPTEC",  "ICERRDOS", "ICOK",     "ICNOMARQ", "ICDESIS",  "ICJAEXIS", "ICERRDSK", "_zero",
      "_MENOS",   "_DEL",     "_APFCPO",  "_APICPO",  "_CPOAPA",  "_FALACI",  "_FALDLG",  "_VELOC",
      "_SEMBAT",  "_SEMENER", "_FON9",    "_Domingo", "_Segunda", "_Terca",   "_Quarta",  "_Quinta",
      "_Sexta",   "_Sabado",  "_Janeiro", "_Feverei", "_Marco",   "_Abril",   "_Maio",    "_Junho",
      "_Julho",   "_Agosto",  "_Setembr", "_Outubro", "_Novembr", "_Dezembr", "_primeir", "_de",
      "_e",       "_hora",    "_horas",   "_minuto",  "_minutos"};
  for (int n = 1; n <= 64; ++n) names.insert("ICHEX" + std::to_string(n));
  for (int t = 0; t <= 7; ++t) names.insert("ICPER" + std::to_string(t));
  for (int p = 1; p <= 6; ++p) names.insert(app::kPositionPrompts[p]);
  for (int c = 'A'; c <= 'Z'; ++c) names.insert("_FON" + std::to_string(c));
  for (int c = 'a'; c <= 'z'; ++c) names.insert("_FON" + std::to_string(c));
  // Matches calls whose whole argument is one string literal. A name passed through a variable or
  // put together at run time is not found, so it has to be added to the lists above.
  const std::regex call(R"re(PlayPrompt\s*\(\s*"([^"]+)"\s*\))re");
  for (const char* dir : {"app", "console", "speech", "editor", "engines"}) {
    if (!fs::exists(kSource / dir)) continue;
    // This looks at the files directly in the folder and does not go down into subfolders.
    for (const auto& entry : fs::directory_iterator(kSource / dir)) {
      if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      std::string text((std::istreambuf_iterator<char>(in)), {});
      for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) names.insert((*it)[1]);
    }
  }
  return names;
}

// The number word files that spoken numbers are joined from.
const char* const kNumberWordFiles[] = {
    "_zero",    "_um",      "_dois",    "_tres",    "_quatro",  "_cinco",   "_seis",    "_sete",
    "_oito",    "_nove",    "_dez",     "_onze",    "_doze",    "_treze",   "_quatorz", "_quinze",
    "_dezesse", "_dezeset", "_dezoito", "_dezenov", "_vinte",   "_trinta",  "_quarent", "_cinquen",
    "_sessent", "_setenta", "_oitenta", "_noventa", "_cem",     "_cento",   "_duzento", "_trezent",
    "_quatroc", "_quinhen", "_seiscen", "_setecen", "_oitocen", "_novecen", "_mil",     "_milhao",
    "_milhoes", "_bilhao",  "_bilhoes", "_trilhao", "_trilhoe", "_e",       "_uma",     "_duas"};

// Power of one frequency in the samples (Goertzel filter).
double Goertzel(const std::vector<uint8_t>& samples, double hz) {
  // The recurrence needs one real multiplication by this coefficient per sample, and the last line
  // turns the final two states into squared magnitude. The result grows with the length and
  // loudness of the input, so compare powers only between frequencies measured over the same
  // samples.
  double coeff = 2 * std::cos(2 * std::numbers::pi * hz / 11025.0);
  double s1 = 0, s2 = 0;
  for (uint8_t b : samples) {
    double s = (b - 128.0) + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// Keeps blanks and shell characters in a path from splitting the command. The text itself must not
// hold a single quote, which would end the quoting.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs the generator on the given lists into `root`; returns its exit status.
int RunGenerator(const fs::path& prompts, const fs::path& characters, const fs::path& root, const std::string& only) {
  std::string command = Quote(HEXAFALA_PROMPTGEN) + " --prompts=" + Quote(prompts.string()) +
                        " --characters=" + Quote(characters.string()) + " --root=" + Quote(root.string());
  // With an empty list the option is left out altogether, so the generator is not limited to
  // particular names.
  if (!only.empty()) command += " --only=" + Quote(only);
  command += " >/dev/null 2>&1";
  // On POSIX this is a wait status, not the plain exit code: an exit code of 1 comes back as 256
  // on Linux. Callers should compare it with zero and nothing more.
  return std::system(command.c_str());
}

class VoiceDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so missing data is reported once
    // instead of as hundreds of missing files. TearDown still runs then, with an empty path for
    // which there is nothing to remove.
    ASSERT_TRUE(fs::is_directory(kLetters)) << kLetters << " is missing: the build makes it";
    std::random_device seed;
    // The random number and the test name keep tests that run at the same time out of one
    // another's folders.
    temp_ = fs::temp_directory_path() / ("hexafala-voice-" + std::to_string(seed()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(temp_);
    fs::create_directories(temp_);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::error_code ec;
    fs::remove_all(temp_, ec);
  }
  fs::path temp_;
};

TEST_F(VoiceDataTest, EveryPlayedPromptIsInItsFolderWithItsFastVersion) {
  std::set<std::string> names = PlayedPromptNames();
  // A floor against losing a group of names: the fixed list, hexagrams, ICPER names and letters
  // alone make 77 + 64 + 8 + 52 = 201, before the position prompts and the source scan.
  EXPECT_GT(names.size(), 200u);
  for (const std::string& name : names) {
    EXPECT_TRUE(fs::is_regular_file(PromptPath(name))) << PromptPath(name);
    EXPECT_TRUE(fs::is_regular_file(PromptPath(name, true))) << PromptPath(name, true);
    // A common prompt never lands among the program's own, nor the other way round.
    fs::path other = (name[0] == '_' ? kProgramPrompts : kLetters) / (name + ".wav");
    EXPECT_FALSE(fs::exists(other)) << other;
  }
  // Each byte value from 0 to 255 needs a recording named by its decimal code, so "A" is _65.wav.
  for (int code = 0; code <= 255; ++code) {
    std::string name = "_" + std::to_string(code);
    EXPECT_TRUE(fs::is_regular_file(PromptPath(name))) << name;
    EXPECT_TRUE(fs::is_regular_file(PromptPath(name, true))) << name;
  }
  EXPECT_TRUE(fs::is_regular_file(PromptPath("_unknown")));
  EXPECT_TRUE(fs::is_regular_file(PromptPath("_unknown", true)));
}

TEST_F(VoiceDataTest, EveryFileIsCanonicalAndSounds) {
  size_t files = 0;
  for (const fs::path& dir : {kLetters, kLetters / "rapido", kProgramPrompts, kProgramPrompts / "rapido"}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() != ".wav") continue;
      ++files;
      Wave w = ReadWave(entry.path());
      ASSERT_EQ(w.problem, "") << entry.path();
      // A level of 4 is measured on a scale where full swing is about 128, so this catches files
      // with a valid header but next to no sound.
      EXPECT_GT(w.Rms(), 4.0) << entry.path() << " is (nearly) silent";
      EXPECT_GE(w.Seconds(), 0.06) << entry.path();
    }
  }
  // Without a minimum, empty folders would pass, since the loop would have nothing to check. The
  // 256 character codes in two speeds already account for 512 files.
  EXPECT_GT(files, 1000u);
}

// Spoken files last between 40 and 400 ms a syllable (with room for the lengthening of a final
// syllable), and the fast version is clearly shorter.
TEST_F(VoiceDataTest, SpokenLengthsFitTheirWords) {
  struct Entry {
    std::string name, words;
  };
  std::vector<Entry> entries;
  for (const auto& [name, words] : ReadCatalogue(kSource / "data" / "voice" / "prompts.txt"))
    entries.push_back({name, words});
  for (const auto& [code, words] : ReadCatalogue(kSource / "data" / "voice" / "characters.txt"))
    entries.push_back({code == "_unknown" ? code : "_" + code, words});
  // Guards against a catalogue that could not be read, which would leave the loop below with
  // little or nothing to test.
  ASSERT_GT(entries.size(), 450u);
  for (const Entry& e : entries) {
    int syllables = Syllables(e.words);
    Wave normal = ReadWave(PromptPath(e.name));
    Wave fast = ReadWave(PromptPath(e.name, true));
    ASSERT_EQ(normal.problem, "") << e.name;
    ASSERT_EQ(fast.problem, "") << e.name;
    for (const Wave* w : {&normal, &fast}) {
      double ms = w->Seconds() * 1000;
      // Both speeds must meet the same limits: three syllables allow from 120 ms to 3 * 400 + 200
      // = 1400 ms. The limits are wide because the syllable count is an estimate.
      EXPECT_GE(ms, 40.0 * syllables) << e.name << " \"" << e.words << "\" " << syllables << " syllables";
      EXPECT_LE(ms, 400.0 * syllables + 200) << e.name << " \"" << e.words << "\" " << syllables << " syllables";
    }
    // The fast version must save more than 15 percent: for a normal recording of 1000 ms it has to
    // stay under 850 ms.
    EXPECT_LT(fast.Seconds(), 0.85 * normal.Seconds()) << e.name;
  }
}

TEST_F(VoiceDataTest, NumberWordsAreSeparateFilesThatFitTheJoiningBuffer) {
  for (const char* name : kNumberWordFiles) {
    for (bool fast : {false, true}) {
      // Appending an empty path adds no folder, so one expression serves both speeds.
      Wave w = ReadWave(kLetters / (fast ? "rapido" : "") / (std::string(name) + ".wav"));
      ASSERT_EQ(w.problem, "") << name;
      // 30000 samples are about 2.7 s, so the limit of 1.5 s below is the tighter one. This check
      // states the buffer size by itself and still holds if the time limit is relaxed.
      EXPECT_LE(w.samples.size(), 30000u) << name;
      EXPECT_GT(w.Seconds(), 0.08) << name;
      EXPECT_LT(w.Seconds(), 1.5) << name;
      EXPECT_GT(w.Rms(), 4.0) << name;
    }
  }
  // Joined words keep almost no silence at their ends.
  for (const char* name : {"_vinte", "_cento", "_mil", "_e"}) {
    Wave w = ReadWave(kLetters / (std::string(name) + ".wav"));
    size_t lead = 0;
    while (lead < w.samples.size() && std::abs(w.samples[lead] - 128) <= 2) ++lead;
    // The limit is 20 ms, which integer division makes 220 samples. Samples within 2 of the
    // resting value 128 count as silence.
    EXPECT_LT(lead, 11025 * 20 / 1000u) << name;
  }
  // The two names that differ only after eight characters are two different recordings.
  EXPECT_NE(ReadAll(kLetters / "_dezesse.wav"), ReadAll(kLetters / "_dezeset.wav"));
}

TEST_F(VoiceDataTest, DialTonesHoldTheirTwoFrequencies) {
  const double rows[] = {697, 770, 852, 941};
  // No key in the table uses 1633 Hz, but it is measured as a rival that must stay weak.
  const double columns[] = {1209, 1336, 1477, 1633};
  const std::map<std::string, std::pair<int, int>> keys = {
      {"1", {0, 0}}, {"2", {0, 1}}, {"3", {0, 2}}, {"4", {1, 0}}, {"5", {1, 1}}, {"6", {1, 2}},
      {"7", {2, 0}}, {"8", {2, 1}}, {"9", {2, 2}}, {"X", {3, 0}}, {"0", {3, 1}}, {"#", {3, 2}}};
  for (const auto& [key, pair] : keys) {
    fs::path path = kLetters / ("dtmf_" + key + ".wav");
    Wave w = ReadWave(path);
    ASSERT_EQ(w.problem, "") << path;
    EXPECT_GE(w.Seconds(), 0.04) << key;  // long enough to be recognised
    EXPECT_LE(w.Seconds(), 0.5) << key;
    // Finds the strongest of four frequencies and keeps the runner-up: when a new top arrives, the
    // old top becomes second. Powers of 5, 200, 3 and 4 end with top 200 and second 5, and 200 >
    // 20 * 5 passes. Silence fails, because the comparison 0 > 0 is false.
    auto strongest = [&](const double* f) {
      int best = 0;
      double second = 0, top = 0;
      for (int i = 0; i < 4; ++i) {
        double p = Goertzel(w.samples, f[i]);
        if (p > top) {
          second = top;
          top = p;
          best = i;
        } else {
          second = std::max(second, p);
        }
      }
      EXPECT_GT(top, 20 * second) << key << ": no clear tone";
      return best;
    };
    // Rows and columns are judged apart, because a key sounds one of each and the two would
    // otherwise count as rivals.
    EXPECT_EQ(strongest(rows), pair.first) << key;
    EXPECT_EQ(strongest(columns), pair.second) << key;
    // A shortened playback would cut the tone apart, so the fast folder holds the same tone.
    EXPECT_EQ(ReadAll(path), ReadAll(kLetters / "rapido" / ("dtmf_" + key + ".wav"))) << key;
  }
}

TEST_F(VoiceDataTest, TheGeneratorWritesTheSameBytesAgain) {
  const std::vector<std::string> names = {"ICINIC", "ICHEX64", "iccoroa", "_FON9", "_233",   "_65",
                                          "_dezeset", "_e",    "_Marco",  "_unknown", "dtmf_#"};
  std::string only;
  // Joins the names with commas and no blanks, the form the --only option is given here.
  for (const std::string& n : names) only += (only.empty() ? "" : ",") + n;
  ASSERT_EQ(RunGenerator(kSource / "data" / "voice" / "prompts.txt", kSource / "data" / "voice" / "characters.txt",
                         temp_, only),
            0);
  fs::path letters = temp_ / "winara" / "som" / "letras";
  fs::path own = temp_ / "winara" / "som" / "hexafala";
  for (const std::string& n : names) {
    // The "dtmf_" test is needed because the tones share the folder of the common prompts without
    // having their leading underscore.
    fs::path folder = n[0] == '_' || n.rfind("dtmf_", 0) == 0 ? letters : own;
    fs::path built = (folder == letters ? kLetters : kProgramPrompts);
    for (const char* sub : {"", "rapido"}) {
      std::vector<uint8_t> again = ReadAll(folder / sub / (n + ".wav"));
      // Needed before the comparison, since a file missing on both sides would otherwise count as
      // equal.
      EXPECT_FALSE(again.empty()) << n;
      EXPECT_EQ(again, ReadAll(built / sub / (n + ".wav"))) << n << " " << sub;
    }
  }
  // Only what was asked for was written.
  size_t written = 0;
  for (const auto& entry : fs::recursive_directory_iterator(temp_)) written += entry.is_regular_file();
  // Eleven names in two speeds make 22 files; folders are not counted.
  EXPECT_EQ(written, 2 * names.size());
}

TEST_F(VoiceDataTest, TheGeneratorRefusesBrokenListsAndWritesNothing) {
  std::string allCodes;
  // A complete list of 256 codes, the valid base from which the faulty character lists are made by
  // one change.
  for (int c = 0; c <= 255; ++c) allCodes += std::to_string(c) + "\tnome\n";
  struct Case {
    const char* what;
    std::string prompts, characters, only;
  };
  // Each case holds a single fault in otherwise valid input, so a refusal can be traced to that
  // fault. Cutting the list after its first line break, for example, removes just code 0.
  const Case cases[] = {
      {"a prompt line without a tab", "ICINIC Bem-vindo\n", allCodes, ""},
      {"a prompt name that is a path", "../ICINIC\tBem-vindo\n", allCodes, ""},
      {"a prompt named twice", "ICOK\tsim\nICOK\tnao\n", allCodes, ""},
      {"a prompt without words", "ICOK\t\n", allCodes, ""},
      {"a character code missing", "ICOK\tsim\n", allCodes.substr(allCodes.find('\n') + 1), ""},
      {"a character code out of range", "ICOK\tsim\n", allCodes + "256\tnome\n", ""},
      {"an unknown character option", "ICOK\tsim\n", allCodes + "_unknown\tnome\tbaixo\n", ""},
      {"an unknown name to make", "ICOK\tsim\n", allCodes, "ICNADA"},
  };
  for (const Case& c : cases) {
    fs::path prompts = temp_ / "prompts.txt", characters = temp_ / "characters.txt", root = temp_ / "root";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // generator starts.
    std::ofstream(prompts) << c.prompts;
    std::ofstream(characters) << c.characters;
    EXPECT_NE(RunGenerator(prompts, characters, root, c.only), 0) << c.what;
    // The root is not made beforehand, and the same one serves all the cases, so output left by
    // one would also fail those after it.
    EXPECT_FALSE(fs::exists(root / "winara")) << c.what;
  }
  // The same lists without the fault are accepted.
  std::ofstream(temp_ / "prompts.txt") << "ICOK\tsim\n";
  std::ofstream(temp_ / "characters.txt") << allCodes;
  // Shows that the refusals above come from the faults and not from the short lists themselves.
  // Asking for one name keeps the run from having to make the character recordings.
  EXPECT_EQ(RunGenerator(temp_ / "prompts.txt", temp_ / "characters.txt", temp_ / "root", "ICOK"), 0);
  // ReadWave leaves the samples empty for a missing or malformed file, and the level is then 0, so
  // this one check covers presence, format and sound.
  EXPECT_GT(ReadWave(temp_ / "root" / "winara" / "som" / "hexafala" / "ICOK.wav").Rms(), 4.0);
}

}  // namespace
