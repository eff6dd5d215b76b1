// Numbers, times and dates in recorded words, on the headless front end.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/frontends/headless/headless.h"
#include "speech/numbers.h"
#include "speech/prompts.h"
#include "speech/speech.h"
#include "tests/support/fixture.h"
#include "tests/support/wav_files.h"

using testing_support::HeadlessTest;
using testing_support::MakeWav;
using testing_support::Samples;

namespace {

namespace hl = plat::headless;
using Names = std::vector<std::string>;

TEST(NumberWords, NumbersAreWrittenOutInPortugueseWords) {
  struct Case {
    int64_t n;
    const char* words;
  } cases[] = {
      {0, "zero"},
      {7, "sete"},
      {16, "dezesseis"},
      {21, "vinte e um"},
      {100, "cem"},
      {101, "cento e um"},
      {110, "cento e dez"},
      {123, "cento e vinte e tres"},
      {200, "duzentos"},
      {999, "novecentos e noventa e nove"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1100, "mil e cem"},
      {1200, "mil e duzentos"},
      {1234, "mil duzentos e trinta e quatro"},
      {1550, "mil quinhentos e cinquenta"},
      {2000, "dois mil "},
      // The last group below 100 takes "e" even when it holds its own.
      {2024, "dois mil e vinte e quatro"},
      {1025, "mil e vinte e cinco"},
      {3033, "tres mil e trinta e tres"},
      {1200000, "um milh\xE3o e duzentos mil "},
      {1250000, "um milh\xE3o duzentos e cinquenta mil "},
      {21000, "vinte e um mil "},
      {100100, "cem mil e cem"},
      {999999, "novecentos e noventa e nove mil novecentos e noventa e nove"},
      {1000000, "um milh\xE3o "},
      {1000005, "um milh\xE3o e cinco"},
      {2300004, "dois milh\xF5" "es trezentos mil e quatro"},
      {1001000, "um milh\xE3o e um mil "},
      {2000000000, "dois bilh\xF5" "es "},
      {1000000000000, "um trilh\xE3o "},
      {999000000000000, "novecentos e noventa e nove trilh\xF5" "es "},
      {-45, "quarenta e cinco"},
      {1000000000000007, "sete"},  // only the last 15 digits are read
  };
  for (const Case& c : cases) EXPECT_EQ(spc::NumberToWords(c.n), c.words) << c.n;
}

// The second argument reports whether the words already contain an "e": 021 gives "vinte e um" and
// true, 200 gives "duzentos" and false. A group that is not exactly three digits, such as "12" or
// "1a2", gives no words and false.
TEST(NumberWords, ThreeDigitGroupsKnowWhetherTheyHoldTheirOwnConnective) {
  struct Case {
    const char* group;
    const char* words;
    bool own;
  } cases[] = {
      {"000", "", false},           {"005", "cinco", false},
      {"021", "vinte e um", true},  {"100", "cem", false},
      {"101", "cento e um", true},  {"110", "cento e dez", true},
      {"200", "duzentos", false},   {"999", "novecentos e noventa e nove", true},
      {"12", "", false},            {"1a2", "", false},
  };
  for (const Case& c : cases) {
    // Starts at the opposite of the expected answer, so a call that leaves the flag unwritten
    // fails, for the empty and malformed groups too.
    bool own = !c.own;
    EXPECT_EQ(spc::ThreeDigitWords(c.group, own), c.words) << c.group;
    EXPECT_EQ(own, c.own) << c.group;
  }
}

// A name is an underscore and at most seven letters, without accents. Cutting alone would give
// dezesseis and dezessete the same name, _dezesse, so dezessete has its own spelling, _dezeset.
TEST(NumberWords, EveryWordHasItsEightCharacterFileName) {
  const char* table[][2] = {
      {"zero", "_zero"},         {"um", "_um"},
      {"dois", "_dois"},         {"tres", "_tres"},
      {"quatro", "_quatro"},     {"cinco", "_cinco"},
      {"seis", "_seis"},         {"sete", "_sete"},
      {"oito", "_oito"},         {"nove", "_nove"},
      {"dez", "_dez"},           {"onze", "_onze"},
      {"doze", "_doze"},         {"treze", "_treze"},
      {"quatorze", "_quatorz"},  {"quinze", "_quinze"},
      {"dezesseis", "_dezesse"}, {"dezessete", "_dezeset"},
      {"dezoito", "_dezoito"},   {"dezenove", "_dezenov"},
      {"vinte", "_vinte"},       {"trinta", "_trinta"},
      {"quarenta", "_quarent"},  {"cinquenta", "_cinquen"},
      {"sessenta", "_sessent"},  {"setenta", "_setenta"},
      {"oitenta", "_oitenta"},   {"noventa", "_noventa"},
      {"cem", "_cem"},           {"cento", "_cento"},
      {"duzentos", "_duzento"},  {"trezentos", "_trezent"},
      {"quatrocentos", "_quatroc"}, {"quinhentos", "_quinhen"},
      {"seiscentos", "_seiscen"},   {"setecentos", "_setecen"},
      {"oitocentos", "_oitocen"},   {"novecentos", "_novecen"},
      {"mil", "_mil"},              {"milh\xE3o", "_milhao"},
      {"milh\xF5" "es", "_milhoes"}, {"bilh\xE3o", "_bilhao"},
      {"bilh\xF5" "es", "_bilhoes"}, {"trilh\xE3o", "_trilhao"},
      {"trilh\xF5" "es", "_trilhoe"}, {"e", "_e"},
  };
  for (const auto& row : table) EXPECT_EQ(spc::NumberWordFileName(row[0]), row[1]) << row[0];
}

// Sunday is 0, so Thursday 1 January 1970 gives 4. The dates in 1900, 2000 and 2100 touch the
// century rule: 2000 is a leap year, the other two are not. Month 13 of 2023 must agree with the
// 1/1/2024 row, a Monday.
TEST(NumberWords, DayOfWeekCountsFromSunday) {
  struct Case {
    int day, month, year, index;
  } cases[] = {
      {1, 1, 1970, 4},  {1, 1, 2024, 1},  {29, 2, 2000, 2}, {31, 12, 2023, 0},
      {1, 3, 1900, 4},  {28, 2, 2100, 0}, {1, 1, 1600, 6},  {31, 12, 1999, 5},
      {1, 13, 2023, 1},  // month 13 is January of the next year
  };
  for (const Case& c : cases)
    EXPECT_EQ(spc::DayOfWeekIndex(c.day, c.month, c.year), c.index)
        << c.day << "/" << c.month << "/" << c.year;
}

// Word files in the letter folder, prompts in the common folder; each word file's samples are
// distinct so that the joined sound can be checked byte for byte.
class NumbersTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (HasFatalFailure()) return;
    spc::Speech& s = spc::SpeechState();
    s.commonFolder = "\\som\\comum\\";
    s.letterFolder = "\\som\\letras\\";
  }
  std::vector<uint8_t> Word(const std::string& name, size_t samples = 400) {
    std::vector<uint8_t> data = Samples(samples, static_cast<uint32_t>(std::hash<std::string>()(name)));
    testing_support::WriteBytes(root_ / "som/letras" / (name + ".wav"), MakeWav(data));
    return data;
  }
  void Words(const Names& names) {
    for (const auto& n : names) Word(n);
  }
  void Prompts(const Names& names) {
    for (const auto& n : names)
      testing_support::WriteBytes(root_ / "som/comum" / (n + ".wav"), MakeWav(Samples(200)));
  }
  // What was heard: joined word sounds by their label, prompts by their file name.
  static Names Heard() {
    Names out;
    for (const auto& s : hl::Sounds()) {
      size_t slash = s.what.find_last_of('/');
      out.push_back(slash == std::string::npos ? s.what : s.what.substr(slash + 1));
    }
    return out;
  }
  // The samples handed to the device are the expected ones, in order. The engine ends a short
  // block on silence and pads it to its least length with silence.
  static void ExpectPlayed(const std::vector<uint8_t>& expected) {
    std::vector<uint8_t> all;
    for (const auto& b : hl::PlayedBlocks()) all.insert(all.end(), b.data.begin(), b.data.end());
    ASSERT_FALSE(expected.empty());
    ASSERT_GE(all.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end() - 1, all.begin()));
    for (size_t i = expected.size() - 1; i < all.size(); ++i) ASSERT_EQ(all[i], 128) << i;
  }
};

TEST_F(NumbersTest, TheWordsOfANumberAreJoinedIntoOneSound) {
  std::vector<uint8_t> cento = Word("_cento"), e = Word("_e"), vinte = Word("_vinte"),
                       tres = Word("_tres");
  // 123 becomes "cento e vinte e tres": five words from four files, with _e used twice, so 5 x 400
  // = 2000 samples are expected.
  spc::SpeakNumberWords(spc::NumberToWords(123), false);
  EXPECT_EQ(Heard(), (Names{"words _cento _e _vinte _e _tres"}));
  std::vector<uint8_t> expected;
  for (const auto* part : {&cento, &e, &vinte, &e, &tres})
    expected.insert(expected.end(), part->begin(), part->end());
  ExpectPlayed(expected);
  // A fatal failure inside ExpectPlayed does not end this test, so the list is checked again
  // before its first element is read.
  ASSERT_FALSE(hl::PlayedBlocks().empty());
  EXPECT_EQ(hl::PlayedBlocks()[0].format.rate, 11025u);
  EXPECT_EQ(hl::PlayedBlocks()[0].format.bits, 8);
}

TEST_F(NumbersTest, MissingWordsAreSkippedAndTheFeminineFormsReplaceTheLastWordOnly) {
  // _uma and _duas exist beside _um and _dois, so the "_um" heard in "um mil dois" comes from the
  // last-word rule and not from a missing file. _cento is left out on purpose. Seven calls give
  // six sounds.
  Words({"_vinte", "_e", "_um", "_uma", "_dois", "_duas", "_mil", "_dezeset", "_dezesse"});
  // Repeated spaces between words must not produce empty words.
  spc::SpeakNumberWords("vinte   e um", true);
  spc::SpeakNumberWords("um mil dois", true);  // only the last word takes the feminine form
  spc::SpeakNumberWords(spc::NumberToWords(17), false);
  spc::SpeakNumberWords(spc::NumberToWords(16), false);
  spc::SpeakNumberWords(spc::NumberToWords(1000), false);
  spc::SpeakNumberWords("cento e vinte", false);  // no file for cento: the rest is heard
  spc::SpeakNumberWords("cento", false);          // nothing at all: no sound
  EXPECT_EQ(Heard(), (Names{"words _vinte _e _uma", "words _um _mil _duas", "words _dezeset",
                            "words _dezesse", "words _mil", "words _e _vinte"}));
}

TEST_F(NumbersTest, ASoundIsPlayedEarlyWhenTheNextWordWouldNotFitAndLongFilesAreCut) {
  // One sample is one byte here. Two words of 12000 fit in a sound but a third, making 36000, does
  // not; _mil at 45000 is longer than the limit by itself.
  std::vector<uint8_t> vinte = Word("_vinte", 12000), e = Word("_e", 12000),
                       tres = Word("_tres", 12000), mil = Word("_mil", 45000);
  spc::SpeakNumberWords("vinte e tres", false);
  EXPECT_EQ(Heard(), (Names{"words _vinte _e", "words _tres"}));
  // ExpectPlayed joins whatever blocks are recorded, so those of the first number have to be
  // cleared.
  hl::ClearRecords();
  spc::SpeakNumberWords("mil", false);
  ExpectPlayed(std::vector<uint8_t>(mil.begin(), mil.begin() + spc::kWordSoundBytes));
}

TEST_F(NumbersTest, WordFilesThatAreNotEightBitMonoSoundAreRefused) {
  testing_support::WavSpec stereo;
  stereo.channels = 2;
  testing_support::WriteBytes(root_ / "som/letras/_um.wav", MakeWav(Samples(400), stereo));
  // Six bytes: the RIFF mark and two stray bytes, too short to hold a format or samples.
  testing_support::WriteBytes(root_ / "som/letras/_dois.wav", {'R', 'I', 'F', 'F', 1, 2});
  // A file with an extra chunk before its samples: only the samples are heard.
  testing_support::WavSpec extra;
  extra.chunksBefore.push_back({"LIST", std::vector<uint8_t>(10, 'x')});
  std::vector<uint8_t> tres = Samples(300, 7);
  testing_support::WriteBytes(root_ / "som/letras/_tres.wav", MakeWav(tres, extra));
  // The two refused files are skipped like missing ones, and the number goes on to the third word.
  spc::SpeakNumberWords("um dois tres", false);
  EXPECT_EQ(Heard(), (Names{"words _tres"}));
  ExpectPlayed(tres);
}

// Hours take the feminine form and minutes the masculine: 1:01 uses _uma, then _um. Zero hours
// takes the singular _hora, and zero minutes are not spoken. The plural starts at 2, and 21 hours
// ends in _uma.
TEST_F(NumbersTest, TimesAreSpokenInHoursAndMinutes) {
  Words({"_zero", "_um", "_uma", "_dois", "_vinte", "_e"});
  Prompts({"_hora", "_horas", "_minuto", "_minutos"});
  struct Case {
    int hours, minutes;
    Names heard;
  } cases[] = {
      {0, 0, {"words _zero", "_hora.wav"}},
      {1, 1, {"words _uma", "_hora.wav", "words _um", "_minuto.wav"}},
      {21, 2, {"words _vinte _e _uma", "_horas.wav", "words _dois", "_minutos.wav"}},
  };
  for (const Case& c : cases) {
    hl::ClearRecords();
    spc::SpeakHoursMinutes(c.hours, c.minutes);
    EXPECT_EQ(Heard(), c.heard) << c.hours << ":" << c.minutes;
  }
  // The current time, from the clock.
  hl::ClearRecords();
  // The 40 seconds are not spoken, so the result equals the 21:02 case.
  hl::SetClock(2024, 5, 17, 21, 2, 40);
  spc::SpeakTime();
  EXPECT_EQ(Heard(), cases[2].heard);
}

// Day 1 uses the prompt _primeir instead of a number. 1999 is read as its last two digits, 2000
// has no "e", and 2150 becomes "dois mil e cinquenta". The "e" after "dois mil" is a prompt from
// the common folder, while the one inside a number is a word file, so _e is written to both.
TEST_F(NumbersTest, DatesAreSpokenWithTheirWeekday) {
  Words({"_dois", "_mil", "_dez", "_noventa", "_e", "_nove", "_vinte", "_quatro", "_cinquen",
         "_trinta", "_um"});
  Prompts({"_Domingo", "_Terca", "_Segunda", "_Sexta", "_primeir", "_de", "_e", "_Marco",
           "_Janeiro", "_Dezembr", "_Feverei"});
  struct Case {
    int day, month, year;
    Names heard;
  } cases[] = {
      {1, 3, 2010,
       {"_Segunda.wav", "_primeir.wav", "_de.wav", "_Marco.wav", "_de.wav", "words _dois _mil",
        "_e.wav", "words _dez"}},
      {2, 1, 2000,
       {"_Domingo.wav", "words _dois", "_de.wav", "_Janeiro.wav", "_de.wav", "words _dois _mil"}},
      {31, 12, 1999,
       {"_Sexta.wav", "words _trinta _e _um", "_de.wav", "_Dezembr.wav", "_de.wav",
        "words _noventa _e _nove"}},
      // Years past 2099 keep only their last two digits after "dois mil".
      {24, 2, 2150,
       {"_Terca.wav", "words _vinte _e _quatro", "_de.wav", "_Feverei.wav", "_de.wav",
        "words _dois _mil", "_e.wav", "words _cinquen"}},
  };
  for (const Case& c : cases) {
    hl::ClearRecords();
    spc::SpeakDayMonthYear(c.day, c.month, c.year);
    EXPECT_EQ(Heard(), c.heard) << c.day << "/" << c.month << "/" << c.year;
  }
  hl::ClearRecords();
  // The clock takes year, month, day, the reverse of SpeakDayMonthYear; both calls mean 1 March
  // 2010.
  hl::SetClock(2010, 3, 1, 9, 30, 0);
  spc::SpeakDate();
  EXPECT_EQ(Heard(), cases[0].heard);
}

TEST_F(NumbersTest, AKeyCutsTheJoinedSoundAndTheRestOfTheDate) {
  Words({"_dois", "_mil"});
  // At 11025 samples a second this word lasts one second, so the key at 300 ms arrives while it is
  // playing.
  Word("_vinte", 11025);
  Prompts({"_Segunda", "_primeir", "_de", "_Marco"});
  ASSERT_TRUE(hl::AddScriptLine("@300 key x"));
  spc::SpeakNumberWords("vinte", false);
  // The key is still waiting, so none of the date's sounds start and the record stays at one.
  spc::SpeakDayMonthYear(1, 3, 2010);
  ASSERT_EQ(hl::Sounds().size(), 1u);
  EXPECT_TRUE(hl::Sounds()[0].cut);
  // Read last, because the waiting key is what silences the date; it must still be there for the
  // program.
  EXPECT_EQ(con::ReadKey(), 'x');
}

}  // namespace
