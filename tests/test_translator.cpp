// The phonetic translator: normalisation, words, exceptions, stress, the rule engine and the
// loaders, on small rule sets written here (the voice's own rules are checked in
// test_pronunciation.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/platform.h"
#include "speech/translator.h"

namespace {

using std::string;

// Every letter stands for itself (lower case); an acute accent after a vowel is swallowed by
// the vowel's rule; "ss" is one s.
const char* const kPlainRules =
    "; plain rules\n"
    "(A')=a\n(A)=a\n(B)=b\n(C)=k\n(D)=d\n(E')=e\n(E)=e\n(F)=f\n(G)=g\n(I)=i\n(K)=k\n(L)=l\n"
    "(M)=m\n(N)=n\n(O)=o\n(P)=p\n(R)=r\n(SS)=s\n(S)=s\n(T)=t\n(U)=u\n(V)=v\n(Z)=z\n";

class TranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override { spc::InitTranslator(); }
  void TearDown() override { spc::InitTranslator(); }

  // The word's translation by ApplyRules alone (no lookup, no stress rule).
  static string Apply(const string& word) {
    string out;
    spc::ApplyRules(word, out);
    return out;
  }
  static string Stress(const string& text) {
    size_t pos = 0;
    const string s = spc::NormalizeText(text);
    spc::Word word;
    EXPECT_TRUE(spc::NextWord(s, pos, word));
    spc::MarkStress(word);
    return word.text;
  }
  // The word after the exceptions' lookup.
  static string Looked(string word) {
    spc::LookupException(word);
    return word;
  }
};

TEST_F(TranslatorTest, NormalizeTextReplacesCharacters) {
  struct Case {
    string in;
    string out;
  } cases[] = {
      {"Wagner", "uagner"},           // W next to a letter is u
      {"a w b", "a w b"},             // W between blanks stays
      {"kiwi", "kiui"},
      {"y", "i"},                     // a lone y
      {"y.", "y."},                   // before a full stop it stays
      {"a y b", "a i b"},
      {"Yara", "iara"},
      {"D'\xC1vila", "Da'vila"},      // apostrophe after d dropped, Á = a + acute
      {"d'agua", "dagua"},
      {"Ch'ien T'ai", "Chien Tai"},   // after any consonant, before a letter
      {"o'neil", "o'neil"},           // anywhere else it is an accent mark
      {"k' a", "k' a"},
      {"\xE9", "e'"},
      {"ca\xE7""a", "cassa"},         // ç is ss
      {"\xC7\x80\x87", "ssssss"},
      {"\xE3o \xF5""es \xE2 \xEA \xF4", "a~o o~es a^ e^ o^"},
      {"\xE0 \xE8 \xFC \xDC \x9A", "a` e` u u u"},
      {"\xF1 \xA5 \xDF \xFE \xF0 \x9E", "nh nh ss th d z"},
      {"\xC5 \xC6 \xD8 \x9C", "aa ae oe oe"},
      {"\xEB \xEF \xCB", "e\" i\" e\""},
      {"\xFD \xFF \x9F", "y y y"},    // these y are not changed to i
      {"\xA0\xA1\xBF\x98", " !?~"},
      {"\xA4\xB0", "\xA4\xB0"},       // codes not in the table stay themselves
      {string("a\tb", 3), string("a \0 b", 5)},
      {string("a\x9D" "b", 3), string("a \0 b", 5)},  // an empty replacement
      {string("\xAD", 1), string(" \0 ", 3)},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(spc::NormalizeText(c.in), c.out) << c.in;
}

TEST_F(TranslatorTest, NextWordCutsWordsAndCountsVowelsAndAccents) {
  const string s = spc::NormalizeText("  Ca\xE7""a, 7 po\xEBma SABI\xC1 x");
  spc::Word st;
  size_t pos = 0;
  struct Expect {
    string word;
    int vowels;
    bool accent;
  } expected[] = {{"cassa", 2, false}, {",", 0, false}, {"7", 0, false},
                  {"poe\"ma", 3, false},  // the diaeresis does not set the flag
                  {"sabia'", 3, true},    {"x", 0, false}};
  for (const Expect& e : expected) {
    ASSERT_TRUE(spc::NextWord(s, pos, st));
    EXPECT_EQ(st.text, e.word);
    EXPECT_EQ(st.vowelCount, e.vowels) << e.word;
    EXPECT_EQ(st.accentFlag, e.accent) << e.word;
  }
  EXPECT_FALSE(spc::NextWord(s, pos, st));
  pos = 0;
  EXPECT_FALSE(spc::NextWord("     ", pos, st));
}

TEST_F(TranslatorTest, AnOverlongWordIsCutAndTheRestIsTheNextWord) {
  string s;
  for (int i = 0; i < 150; ++i) s += "ab";
  size_t pos = 0;
  spc::Word word;
  ASSERT_TRUE(spc::NextWord(s, pos, word));
  EXPECT_EQ(word.text, s.substr(0, 255));
  ASSERT_TRUE(spc::NextWord(s, pos, word));
  EXPECT_EQ(word.text, s.substr(255));
  EXPECT_FALSE(spc::NextWord(s, pos, word));
  // Translated as two words, each "[" + characters joined by "/" + "]".
  spc::LoadRulesText(kPlainRules);
  const string out = spc::TranslateToPhonetic(s);
  EXPECT_EQ(out.size(), (1 + 255 + 254 + 1) + (1 + 45 + 44 + 1u));
  EXPECT_EQ(out.find("]["), 510u);
}

TEST_F(TranslatorTest, MarkStressFollowsTheStateMachine) {
  struct Case {
    string in;
    const char* out;
  } cases[] = {
      {"casa", "cAsa"},         {"feira", "fEira"},     {"rainha", "raInha"},
      {"historia", "historIa"}, {"uruguai", "uruguaI"}, {"animal", "animAl"},
      {"sol", "sOl"},           {"falam", "fAlam"},     {"jardim", "jardIm"},
      {"homens", "hOmens"},     {"batom", "batOm"},     {"guia", "guIa"},
      {"tatu", "tatU"},         {"comprei", "comprEi"}, {"saindo", "saIndo"},
      {"coisa", "cOisa"},       {"asa", "Asa"},  // the mark may fall on the first letter
      {"ouro", "Ouro"},         {"feliz", "felIz"},     {"lapis", "lapIs"},
      // Left alone: an accent mark, one vowel without a final l, no vowel.
      {"caf\xE9", "cafe'"},     {"mar", "mar"},         {"cpf", "cpf"},
      // The diaeresis does not count as an accent.
      {"ag\xEBnta", "agE\"nta"},
  };
  for (const Case& c : cases) EXPECT_EQ(Stress(c.in), c.out) << c.in;
}

TEST_F(TranslatorTest, UpperCaseLettersOfAnAliasDoNotDriveTheStateMachine) {
  spc::LoadExceptionsText("casa=kAza\nruim=ruhim\n");
  size_t pos = 0;
  const string s = "casa ruim";
  spc::Word word;
  ASSERT_TRUE(spc::NextWord(s, pos, word));
  spc::LookupException(word.text);
  spc::MarkStress(word);
  EXPECT_EQ(word.text, "kAza");
  ASSERT_TRUE(spc::NextWord(s, pos, word));
  spc::LookupException(word.text);
  spc::MarkStress(word);
  EXPECT_EQ(word.text, "ruhIm");
}

TEST_F(TranslatorTest, LookupExceptionStripsFinalSAndM) {
  spc::LoadExceptionsText("casa=kAza\nfala=fAla\nz=zz\nbom=bOm\nmes=mEs|comment\n");
  struct Case {
    string in;
    const char* out;
  } cases[] = {
      {"casa", "kAza"}, {"casas", "kAzas"},  {"falam", "fAlam"}, {"falams", "fAlams"},
      {"bom", "bOm"},   {"bons", "bons"},    {"mes", "mEs"},     {"mess", "mEss"},
      {"cas", "cas"},   {"smsm", "smsm"},    {"s", "s"},         {"zs", "zzs"},
  };
  for (const Case& c : cases) EXPECT_EQ(Looked(c.in), c.out) << c.in;
  // An alias that would make the word longer than a word can be leaves it as it was.
  spc::LoadExceptionsText("a=" + string(250, 'b') + "\n");
  EXPECT_EQ(Looked("a" + string(10, 's')), "a" + string(10, 's'));
}

TEST_F(TranslatorTest, ExceptionsAreSortedAndTheFirstOfEqualWordsWins) {
  string text;
  for (int i = 999; i >= 0; --i) text += "w" + std::to_string(i) + "=a" + std::to_string(i) + "\n";
  text += "w5=second\n\n\xE9z=high\nAb=upper\n";
  spc::LoadExceptionsText(text);
  const auto& table = spc::TranslatorState().exceptions;
  ASSERT_EQ(table.size(), 1003u);
  for (size_t i = 1; i < table.size(); ++i) EXPECT_LE(table[i - 1].first, table[i].first);
  EXPECT_EQ(table.back().first, "\xE9z");  // byte order: 0xE9 after every ASCII letter
  for (const char* w : {"w0", "w5", "w500", "w999", "Ab", "\xE9z"}) EXPECT_NE(Looked(w), w) << w;
  EXPECT_EQ(Looked("w5"), "a5");
}

TEST_F(TranslatorTest, ExceptionLinesOutsideTheFormatAreRefused) {
  const string longLine = "x=" + string(251, 'a');  // 253 characters
  const string okLine = "y=" + string(250, 'a');    // 252 characters
  spc::LoadExceptionsText("noequals\n=alias\nword=\nword=|comment\n\n\r\n" + longLine + "\n" +
                          okLine + "\r\nk=v\rq=r|x\n");
  const auto& st = spc::TranslatorState();
  EXPECT_EQ(st.refusedExceptionLines, 5);
  ASSERT_EQ(st.exceptions.size(), 3u);
  EXPECT_EQ(st.exceptions[0].first, "k");
  EXPECT_EQ(st.exceptions[1].second, "r");
  EXPECT_EQ(st.exceptions[2].first, "y");

  // At most 15000 pairs; the rest of the file is ignored.
  string many;
  for (int i = 0; i < 15100; ++i) many += "p" + std::to_string(i) + "=q\n";
  spc::LoadExceptionsText(many);
  EXPECT_EQ(spc::TranslatorState().exceptions.size(), 15000u);
  EXPECT_EQ(Looked("p15050"), "p15050");
}

TEST_F(TranslatorTest, RuleLinesOutsideTheFormatAreRefused) {
  spc::LoadRulesText(
      "; comment (A)=x\n"
      "no parenthesis=x\n"
      "()=x\n"
      "(a)=x\n"  // lower case: outside codes 32 to 95
      "(\x80)=x\n"
      "(A=x\n"
      "(A)x\n"
      "\n"
      "(A)=1\r\n"
      "(B)=2\r"
      "(A)=3|\n"  // the A list goes on after the B rule
      "( )=blank\n"
      "(_)=under");
  const auto& st = spc::TranslatorState();
  EXPECT_EQ(st.refusedRuleLines, 7);
  const auto& a = st.ruleLists['A' - 32];
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].output, "1");
  EXPECT_EQ(a[1].output, "3");
  ASSERT_EQ(st.ruleLists['B' - 32].size(), 1u);
  EXPECT_EQ(st.ruleLists['B' - 32][0].output, "2");
  ASSERT_EQ(st.ruleLists[0].size(), 1u);
  EXPECT_EQ(st.ruleLists[0][0].output, "blank");
  ASSERT_EQ(st.ruleLists[63].size(), 1u);
  EXPECT_EQ(st.ruleLists[63][0].output, "under");
  int total = 0;
  for (const auto& list : st.ruleLists) total += static_cast<int>(list.size());
  EXPECT_EQ(total, 5);
}

TEST_F(TranslatorTest, LongRuleFieldsAreCut) {
  spc::LoadRulesText("ABCDEFG(HIJKLMN)OPQRSTU=123456789012345|comment\n");
  const auto& h = spc::TranslatorState().ruleLists['H' - 32];
  EXPECT_EQ(spc::TranslatorState().cutRuleLines, 1);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].left, "ABCDE");
  EXPECT_EQ(h[0].centre, "HIJKL");
  EXPECT_EQ(h[0].right, "OPQRS");
  EXPECT_EQ(h[0].output, "12345678901");
}

TEST_F(TranslatorTest, LoadersReadFilesAndReportMissingOnes) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("hexafala-translator-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "r.rgr", std::ios::binary) << kPlainRules;
  std::ofstream(dir / "e.exc", std::ios::binary) << "casa=kAza\r\n";
  const string rules = plat::ProgramPath((dir / "r.rgr").string());
  const string exc = plat::ProgramPath((dir / "e.exc").string());

  ASSERT_TRUE(spc::LoadRules(rules));
  ASSERT_TRUE(spc::LoadExceptions(exc));
  EXPECT_EQ(spc::TranslateToPhonetic("casas"), "[k/A/z/a/s]");

  // Loading the rules empties the exceptions; a missing file leaves everything empty.
  ASSERT_TRUE(spc::LoadRules(rules));
  EXPECT_TRUE(spc::TranslatorState().exceptions.empty());
  ASSERT_TRUE(spc::LoadExceptions(exc));
  EXPECT_FALSE(spc::LoadRules(plat::ProgramPath((dir / "missing.rgr").string())));
  EXPECT_TRUE(spc::TranslatorState().exceptions.empty());
  for (const auto& list : spc::TranslatorState().ruleLists) EXPECT_TRUE(list.empty());
  ASSERT_TRUE(spc::LoadExceptions(exc));
  EXPECT_FALSE(spc::LoadExceptions(plat::ProgramPath((dir / "missing.exc").string())));
  EXPECT_TRUE(spc::TranslatorState().exceptions.empty());
  fs::remove_all(dir);
}

TEST_F(TranslatorTest, WithoutRulesEveryCharacterIsSpelled) {
  spc::LoadRulesText(kPlainRules);
  spc::FreeRules();
  EXPECT_EQ(spc::TranslateToPhonetic("ab"), "[ /_A/ /_B]");
}

// Each context symbol, on its own, against words that match and words that do not. The
// rules for X print "+" when the tested rule matches and "x" otherwise.
TEST_F(TranslatorTest, ContextSymbols) {
  struct Case {
    const char* rule;
    const char* word;
    bool matches;
  } cases[] = {
      {"#(X)=+", "ax", true},     {"#(X)=+", "a'x", true},    {"#(X)=+", "bx", false},
      {"#(X)=+", "x", false},     {"B#(X)=+", "baeix", true}, {"B#(X)=+", "bx", false},
      {"(X)#B=+", "xaeb", true},  {"(X)#=+", "x", false},
      {"%(X)=+", "xa", true},     {"%(X)=+", "ax", false},    {"(X)%=+", "ax", true},
      {"(X)%=+", "xa", false},    {"%B(X)=+", "bx", true},    {"%B(X)=+", "abx", false},
      {"(X)&A=+", "xla", true},   {"(X)&A=+", "xza", true},   {"(X)&A=+", "xta", false},
      {"(X)&=+", "x", false},
      {"(X)*T=+", "xt", true},    {"(X)*=+", "xh", true},     {"(X)*=+", "xr", false},
      {"(X)*=+", "xl", false},    {"(X)*=+", "xa", false},    {"(X)*=+", "x", false},
      {"(X)+B=+", "xeb", true},   {"(X)+B=+", "xi'b", true},  {"(X)+B=+", "xab", false},
      {"(X)+=+", "x", false},
      {"(X)[=+", "x", true},      {"(X)[=+", "xt", true},     {"(X)[T=+", "xt", true},
      {"(X)[=+", "xh", false},    {"(X)[=+", "xa", false},
      {"(X)\\%=+", "x", true},    {"(X)\\%=+", "xs", true},   {"(X)\\A=+", "xa", true},
      {"(X)\\%=+", "xa", false},  {"(X)\\%=+", "xss", false},
      {"](X)=+", "ax", true},     {"](X)=+", "ox", true},     {"B](X)=+", "ba'x", true},
      {"](X)=+", "ex", false},    {"](X)=+", "x", false},     {"](X)=+", "e'x", false},
      {"_(X)=+", "x", true},      {"_(X)=+", "ax", true},     {"B_(X)=+", "bi'x", true},
      {"_(X)=+", "bx", false},    {"%_(X)=+", "x", true},     {"_(X)=+", "'x", false},
      {"|(X)=+", "nx", true},     {"|(X)=+", "rx", true},     {"|(X)=+", "sx", true},
      {"|(X)=+", "tx", false},    {"|(X)=+", "x", false},
      // Plain characters compare with the upper-cased word; right-side symbols are plain on
      // the left and left-side symbols plain on the right.
      {"AB(X)CD=+", "abxcd", true}, {"AB(X)CD=+", "abxc", false}, {"AB(X)CD=+", "bxcd", false},
      {"+(X)=+", "ex", false},    {"(X)_=+", "xa", false},    {"(X)|=+", "xn", false},
  };
  for (const Case& c : cases) {
    spc::LoadRulesText(string(c.rule) + "\n(X)=x\n(A)=a\n(B)=b\n(E)=e\n(I)=i\n(O)=o\n(H)=h\n"
                       "(L)=l\n(N)=n\n(R)=r\n(S)=s\n(T)=t\n(C)=c\n(D)=d\n(Z)=z\n(')=\n");
    const string out = Apply(c.word);
    EXPECT_EQ(out.find('+') != string::npos, c.matches) << c.rule << " on " << c.word << ": " << out;
    EXPECT_EQ(out.find("_"), string::npos) << out;  // nothing fell back to spelling
  }
}

TEST_F(TranslatorTest, ApplyRulesTakesTheFirstMatchingRuleAndMarksStress) {
  spc::LoadRulesText(
      "(XY)=long\n(X)Y=never\n(X)=short\n(A)=xa\n(B)=\n(E)=w e\n(O)=xyz\n");
  EXPECT_EQ(Apply("xya"), "[long/xa]");     // the centre's length is skipped
  EXPECT_EQ(Apply("xax"), "[short/xa/short]");
  EXPECT_EQ(Apply("bAb"), "[/xA/]");         // stressed: the output's first vowel
  EXPECT_EQ(Apply("E"), "[w E]");
  EXPECT_EQ(Apply("O"), "[xyz]");            // no vowel in the output: nothing to mark
  EXPECT_EQ(Apply("xq"), "[short/ /_Q]");     // no rule: spelled, upper-cased
  EXPECT_EQ(Apply("a~"), "[xa/ /_~]");        // "~" is above code 95: no list at all
  EXPECT_EQ(Apply(""), "[]");
}

// The translation of whole texts, on the plain rules.
TEST_F(TranslatorTest, TranslateToPhoneticGoldenCases) {
  spc::LoadRulesText(kPlainRules);
  spc::LoadExceptionsText("casa=kAza\n");
  struct Case {
    string in;
    string out;
  } cases[] = {
      {"Wagner", "[u/a/g/n/E/r]"},
      {"W", "[ /_w]"},                      // alone: a consonant word, spelled
      {"y", "[i]"},
      {"y.", "[ /_y][ /_.]"},
      {"D'\xC1vila", "[d/a/v/i/l/a]"},      // the accent mark goes with its vowel
      {"\xE9", "[e]"},
      {"p\xE9rola", "[p/e/r/o/l/a]"},       // accent flag: no stress mark
      {"ca\xE7""a", "[k/A/s/a]"},
      {"cassa", "[k/A/s/a]"},
      {"cpf", "[ /_c][ /_p][ /_f]"},
      {"casas", "[k/A/z/a/s]"},
      {"   ", ""},
      {"", ""},
      {"a, b!", "[a][ /_,][ /_b][ /_!]"},
      {"7", "[ /_7]"},
      {"#", "[ /_#]"},
      {"ax", "[a/ /_X]"},
      {string("a\tb", 3), string("[a][ /_\0][ /_b]", 15)},
      {"sal", "[s/A/l]"},
  };
  for (const Case& c : cases) EXPECT_EQ(spc::TranslateToPhonetic(c.in), c.out) << c.in;
}

}  // namespace
