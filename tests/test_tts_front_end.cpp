// The text-to-speech front end's stages: normalisation, stress and transcription, tokens,
// intonation, durations and pitch, and its data files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engines/tts/tts_driver.h"
#include "engines/tts/tts_normalise.h"
#include "engines/tts/tts_prosody.h"
#include "engines/tts/tts_text.h"
#include "engines/tts/tts_transcribe.h"
#include "platform/frontends/headless/headless.h"
#include "tests/support/fixture.h"

namespace {

namespace hl = plat::headless;
using eng::tts::Cp;
using Lines = std::vector<std::string>;

const std::string kDataDir = std::string(HEXAFALA_SOURCE_DIR) + "/data/root/winara/brisatts/";

// The loaders and lookups in these tests are free functions that pass no handle, so a table loaded
// by one call is what the later calls read. The driver is therefore initialised on both sides of
// every test, and each test loads the tables it needs before using them.
class TtsFrontEndTest : public testing_support::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // for here before going on.
    if (HasFatalFailure()) return;
    eng::InitTtsDriver();
  }
  void TearDown() override {
    eng::InitTtsDriver();
    HeadlessTest::TearDown();
  }
  // Writes a file (text given in UTF-8, stored in Windows-1252); returns its program path.
  std::string Write(const std::string& name, const std::string& utf8) {
    std::filesystem::path p = root_ / name;
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // any loader opens it. Binary mode keeps the line ends exactly as the test wrote them.
    std::ofstream(p, std::ios::binary) << Cp(utf8);
    return p.string();
  }
  void LoadRealRules() {
    ASSERT_TRUE(eng::tts::LoadTranscriptionRules(kDataDir + "portug.nrl"));
    ASSERT_TRUE(eng::tts::LoadExceptionWords(kDataDir + "portug.exc"));
  }
};

TEST_F(TtsFrontEndTest, NumbersSymbolsAndAbbreviationsBecomeWords) {
  ASSERT_TRUE(eng::tts::LoadAbbreviations(Write("a.abr", "; comment\n SR = senhor \nCPF=cadastro\n")));
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"-5", "menos  cinco "},
      {"3,14", " três vírgula quatorze "},
      {"1.000", " mil  "},
      {"2º", " segundo "},
      {"007", " zero zero sete "},
      {"555-1234", "  cinco cinco cinco traço um dois três quatro "},
      {"50%", " cinqüenta  porcento "},
      {"BR", " bê érre"},
      {"1000000", " um milhão  "},
      {"1001", " mil e um "},
      {"2000", " dois mil  "},
      {"1550", " mil quinhentos e cinqüenta "},
      {"1200", " mil e duzentos "},
      {"1234", " mil duzentos e trinta e quatro "},
      {"1.000.000 de", " um milhão   de"},
      {"3.14", " três ponto quatorze "},
      {"1.5", " um ponto cinco "},
      {"1º", " primeiro "},
      {"1o.", " primeiro "},
      {"1ª", " primeira "},
      {"1a.", " primeira "},
      {"2os.", " segundos "},
      {"2000º", " dois mil  "},
      {"71ª", " septuagésima primeira "},
      {"Sr. Silva", "senhor Silva"},
      {"Sr.", "Sr."},
      {"CPF. ok", "cadastro ok"},
      {"CPF", "  sê pê éfe"},
      {"à", "A grave"},
      {"?", "interrogação"},
      {"7", "séte"},
      {"a - e", "a , e"},
      {"guarda-chuva...", "guarda-chuva... "},
      {"casa.com", "casa ponto com"},
      // An apostrophe after a consonant belongs to the word (romanised names, elisions).
      {"Ch'ien, K'un", "Chien, Kun"},
      {"d'água", "dágua"},
      {"a'b '", "a apóstrofo  bê  apóstrofo "},
      {"a\tla\r\n", "ala"},
      {"1234567890123456", " cento e vinte e três trilhões quatrocentos e cinqüenta e seis "
                           "bilhões setecentos e oitenta e nove milhões doze mil trezentos e "
                           "quarenta e cinco  seis "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eng::tts::NormaliseText(Cp(c.in)), Cp(c.out)) << c.in;
}

TEST_F(TtsFrontEndTest, CardinalAndOrdinalWords) {
  struct Case {
    uint64_t value;
    const char* cardinal;
  } cardinals[] = {{0, "zero"},         {101, "cento e um"},
                   {110, "cento e dez"}, {250, "duzentos e cinqüenta"},
                   {255, "duzentos e cinqüenta e cinco"}, {21, "vinte e um"},
                   {100, "cem"},         {2000000, "dois milhões "},
                   {1000001, "um milhão e um"}, {1000000000, "um bilhão "},
                   {1001, "mil e um"},   {1200, "mil e duzentos"},
                   {1550, "mil quinhentos e cinqüenta"},
                   {1234, "mil duzentos e trinta e quatro"},
                   {2024, "dois mil e vinte e quatro"}, {1064, "mil e sessenta e quatro"},
                   {3033, "três mil e trinta e três"}, {2300004, "dois milhões trezentos mil e quatro"}};
  for (const auto& c : cardinals) EXPECT_EQ(eng::tts::CardinalWords(c.value), Cp(c.cardinal));
  EXPECT_EQ(eng::tts::OrdinalWords('m', 21), Cp("vigésimo primeiro"));
  EXPECT_EQ(eng::tts::OrdinalWords('f', 21), Cp("vigésima primeira"));
  EXPECT_EQ(eng::tts::OrdinalWords('m', 1998), Cp("milésimo nongentésimo nonagésimo oitavo"));
  EXPECT_EQ(eng::tts::OrdinalWords('m', 0), "zero");
}

TEST_F(TtsFrontEndTest, AbbreviationsFileLimitsAndMissingFile) {
  EXPECT_FALSE(eng::tts::LoadAbbreviations((root_ / "none.abr").string()));
  std::string text;
  for (int i = 0; i < 2100; ++i) text += "K" + std::to_string(i) + "=w" + std::to_string(i) + "\n";
  ASSERT_TRUE(eng::tts::LoadAbbreviations(Write("big.abr", text)));
  EXPECT_EQ(eng::tts::NormaliseState().abbreviations.size(), eng::tts::kMaxAbbreviations);
  EXPECT_EQ(eng::tts::AbbreviationLookup("k1999"), "w1999");
  EXPECT_EQ(eng::tts::AbbreviationLookup("K2000"), "");
}

TEST_F(TtsFrontEndTest, StressedLetter) {
  struct Case {
    const char* word;
    int position;
  } cases[] = {{"casa", 2},  {"casas", 2}, {"falam", 2}, {"jardim", 5}, {"papel", 4},
               {"caju", 4},  {"aqui", 4},  {"guarda", 3}, {"café", 4},  {"irmão", 4},
               {"homem", 2}, {"lâmpada", 2}, {"PSST", 0}, {"quero", 3}, {"seguinte", 5},
               // An i between two vowels is a glide; after a consonant it is stressed.
               {"saia", 2},  {"meio", 2}, {"apoio", 3}, {"bloqueio", 6}, {"meios", 2},
               {"dia", 2},   {"rio", 2},  {"guia", 3},
               // An i before nh is a syllable of its own; before another consonant, a glide.
               {"rainha", 3}, {"moinho", 3}, {"ainda", 2}, {"caixa", 2},
               // Before a final i only one vowel takes the stress.
               {"reais", 3}, {"pessoais", 6}, {"mais", 2}, {"paraguai", 7},
               // A final -ns as a final -m; a grave accent is no stress mark.
               {"vantagens", 5}, {"homens", 2}, {"jardins", 5}, {"alguns", 4}, {"bons", 2},
               {"àquilo", 4},
               // An acute or circumflex accent beats a tilde.
               {"órfão", 1}, {"órgão", 1}, {"bênção", 2}, {"ímã", 1}, {"limões", 4}};
  for (const Case& c : cases)
    EXPECT_EQ(eng::tts::StressPosition(Cp(c.word)), c.position) << c.word;
  for (const char* w : {"DE", "NÃO", "POR", "SIM", "COM"})
    EXPECT_TRUE(eng::tts::IsUnstressedWord(Cp(w))) << w;
  EXPECT_FALSE(eng::tts::IsUnstressedWord("CASA"));
}

// Every context symbol of the rules file, on a small rule set.
TEST_F(TtsFrontEndTest, RuleContexts) {
  ASSERT_TRUE(eng::tts::LoadTranscriptionRules(Write("t.nrl",
      "; test rules\n(AJ)=a&j\n(A)=a\n(B)%=B1\n(B)#=B2|a comment\n(B)=b\n%(C)=C1\n#(C)=C2\n"
      "(C)=c\n(D)+=D1\n(D)[=D2\n(D)=d\n](E)=E1\n_(E)=E2\n(E)=e\n|(F)=F1\n(F)\\%=F2\n(F)=f\n"
      "(G)&=G1\n(G)*=G2\n(G)=g\n(H)=\nno rule here\n"
      // A blank inside the phonemes would split the engine's line: that rule is left out;
      // blanks before a comment are not part of the phonemes.
      "(K)=k x|a blank inside\n(K)=k2 \t|trailing blanks\n(K)=k\n"
      // The one blank kept: a pause of a given length.
      "(V)=v&_ 300|a pause\n(X)=_ 30x\n(X)=x\n"
      // A damaged rule whose pieces are empty: no phoneme without a sound (a stress mark alone
      // would reach the engine as a line without a phoneme); the mark goes to the next one.
      "(W)=&w&&y&\n")));
  struct Case {
    const char* word;
    int stress;
    const char* lines;  // joined by blanks, the word's closing empty line left out
  } cases[] = {
      {"AB", 0, "a B1"},   {"BA", 0, "B2 a"},  {"BB", 0, "b B1"},   {"C", 0, "C1"},
      {"AC", 0, "a C2"},   {"BC", 0, "b c"},   {"DI", 0, "D1"},     {"D", 0, "D2"},
      {"DB", 0, "D2 B1"},  {"DH", 0, "d"},     {"DA", 0, "d a"},    {"AE", 0, "a E1"},
      {"E", 0, "E2"},      {"IE", 0, "E2"},    {"BE", 0, "B2 e"},   {"NF", 0, "F1"},
      {"FS", 0, "F2"},     {"FA", 0, "f a"},   {"GL", 0, "G1"},     {"GT", 0, "G2"},
      {"G", 0, "g"},       {"AJ", 1, ">a j"},  {"BAB", 2, "B2 >a B1"}, {"HA", 1, ">a"},
      {"BA", 1, ">B2 a"},  {"K", 0, "k2"},     {"KA", 0, "k2 a"},   {"VA", 0, "v _ 300 a"},
      {"X", 0, "x"},       {"W", 1, ">w y"},   {"AW", 2, "a >w y"},
  };
  for (const Case& c : cases) {
    Lines out;
    eng::tts::ApplyTranscriptionRules(c.word, c.stress, out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "") << c.word;
    std::string joined;
    for (size_t i = 0; i + 1 < out.size(); ++i) joined += (i ? " " : "") + out[i];
    EXPECT_EQ(joined, c.lines) << c.word;
  }
}

// Keys and replacements are held in capitals. When the whole word is not listed, final S and M
// letters are taken off until a key fits and are then put back in order: "ZZSMS" becomes ZZ, then
// Y, then "YSMS". A word with no match is returned unchanged.
TEST_F(TtsFrontEndTest, ExceptionsReplaceWordsAndKeepEndings) {
  ASSERT_TRUE(eng::tts::LoadExceptionWords(Write("t.exc", "casa=kaza|a comment\n\nZZ=Y\n")));
  EXPECT_EQ(eng::tts::ExceptionLookup("CASA"), "KAZA");
  EXPECT_EQ(eng::tts::ExceptionLookup("CASAS"), "KAZAS");
  EXPECT_EQ(eng::tts::ExceptionLookup("CASAM"), "KAZAM");
  EXPECT_EQ(eng::tts::ExceptionLookup("CASO"), "CASO");
  EXPECT_EQ(eng::tts::ExceptionLookup("ZZSMS"), "YSMS");
  EXPECT_FALSE(eng::tts::LoadExceptionWords((root_ / "none.exc").string()));
}

TEST_F(TtsFrontEndTest, PausesWordEndsAndFinalRAndSAcrossWords) {
  LoadRealRules();
  // The same word appears in different company to show that its last letter depends on what
  // follows. "mar" ends in "r" before the vowel of "azul" but in "r2" before a comma or a
  // consonant, and the s of "mas" turns into "z" before "ela". An empty word becomes a pause, and
  // a closing pause is added at the end. A word's lines end with an empty one, while the comma's
  // do not.
  Lines out = eng::tts::TranscribeWords({"555|", "555|mar", "555|azul", "555|mar", "555|,",
                                         "555|mas", "555|ela", "555|mar", "555|casa"});
  Lines expected = {";555|", "__", "",
                    ";555|mar", "m", ">a", "r", "",
                    ";555|azul", "a", "z", ">u", "w", "",
                    ";555|mar", "m", ">a", "r2", "",
                    ";555|,", "_,",
                    ";555|mas", "m", ">a", "z", "",
                    ";555|ela", ">ee", "l", "a", "",
                    ";555|mar", "m", ">a", "r2", "",
                    ";555|casa", "k", ">a", "z", "a", "",
                    "__"};
  EXPECT_EQ(out, expected);
}

// Brazilian values of the letters, on the shipped rules.
TEST_F(TtsFrontEndTest, ShippedRulesGiveBrazilianSounds) {
  LoadRealRules();
  struct Case {
    const char* word;
    const char* phonemes;
  } cases[] = {
      {"café", "k a f >ee"},          {"você", "v o s >e"},        {"avó", "a v >oo"},
      {"mão", "m >@ w"},              {"pães", "p >@ y s2"},       {"lições", "l i s >on y s2"},
      {"também", "t an b >en i"},     {"falam", "f >a l @ w"},     {"tarde", "t >a r2 d y"},
      {"carros", "k >a rr w s2"},     {"filho", "f >i lh w"},      {"ninho", "n >i nh w"},
      {"rato", "rr >a t w"},          {"honra", ">on rr a"},       {"casa", "k >a z a"},
      {"passo", "p >a s w"},          {"gente", "j >en t y"},      {"guerra", "g >ee rr a"},
      {"quando", "k w >an d w"},      {"papel", "p a p >ee w"},     {"xarope", "x a r >o p y"},
      {"exame", "e z >an m y"},       {"texto", "t >e s2 t w"},    {"caixa", "k >a y x a"},
      {"cedo", "s >e d w"},           {"chave", "x >a v y"},       {"hora", ">oo r a"},
      {"luz", "l >u s2"},             {"muito", "m >u in t w"},    {"bom", "b >on"},
      // Glides and hiatus: an i between vowels, a stressed i before a final r or z or nh.
      {"meio", "m >e y w"},           {"praia", "p r >a y a"},     {"sair", "s a >i r2"},
      {"raiz", "rr a >i s2"},         {"rainha", "rr a >i nh a"},  {"yin", "y >in"},
      {"órgão", ">oo r2 g @ w"},
      // The stressed a before m, n or nh is nasal (before nh the voice has only @).
      {"cama", "k >an m a"},          {"anos", ">an n w s2"},      {"manhã", "m @ nh >an"},
      {"príncipe", "p r >in s i p y"},
      // Open e and o where the ending tells, closed where it does not.
      {"agora", "a g >oo r a"},       {"professora", "p r o f e s >o r a"},
      {"parece", "p a r >ee s y"},    {"espera", "e s2 p >ee r a"}, {"melhor", "m e lh >oo r2"},
      {"medo", "m >e d w"},           {"mostra", "m >oo s2 t r a"}, {"mostrar", "m o s2 t r >a r2"},
      // The u that is heard after q and g; s before a voiced consonant.
      {"consequência", "k on s e k w >en s y a"}, {"tranquilo", "t r an k w >i l w"},
      // After a stressed accented syllable the i before the last vowel is a glide; a stressed
      // i keeps its syllable.
      {"família", "f a m >i l y a"},  {"Maria", "m a r >i a"},
      {"quilo", "k >i l w"},          {"pequeno", "p e k >e n w"},
  };
  for (const Case& c : cases) {
    Lines out;
    std::string w = eng::tts::Upper(Cp(c.word));
    w = eng::tts::ExceptionLookup(w);
    eng::tts::ApplyTranscriptionRules(w, eng::tts::StressPosition(w), out);
    std::string joined;
    for (size_t i = 0; i + 1 < out.size(); ++i) joined += (i ? " " : "") + out[i];
    EXPECT_EQ(joined, c.phonemes) << c.word;
  }
}

TEST_F(TtsFrontEndTest, TokensAndIntonationCodes) {
  // SplitTokens takes its tags from [CHAVES]: "o" is listed and gets AR, and unlisted words get
  // XX. The rule with ".." applies only before a full stop, so it stands ahead of the general XX
  // rule.
  ASSERT_TRUE(eng::tts::LoadProsody(Write("t.pro",
      "[DURAÇÃO]\na=100\n[CHAVES]\no=ar\n[PROSÓDIA]\nHERTZ=200\n"
      "TABHERTZ=0,10,20,30,40,100,60,70,80,90\n|AR|=346\n|XX|..=?01\n|XX|=?12\n")));
  EXPECT_EQ(eng::tts::SplitTokens(Cp("Olá.")), (Lines{"[--]", Cp("[XX]Olá"), "[..].", "[--]"}));
  // The "\?" is an ordinary question mark, escaped so that the literal does not contain the two in
  // a row that begin a trigraph.
  EXPECT_EQ(eng::tts::SplitTokens("o gato, ... e? "),
            (Lines{"[--]", "[AR]o", "[XX]gato", "[,,],", "[.-].", "[--]", "[XX]e", "[?\?]?",
                   "[--]"}));
  // "?" continues from the last level of the word before; the first word continues from 5.
  Lines codes = eng::tts::AssignContours({"[XX]um", "[AR]o", "[XX]gato", "[XX]mia", "[..]."},
                                         true);
  // Traced through: "um" takes ?12 from 5 and gives 512, "o" has the fixed 346, "gato" goes on
  // from its 6 as 612, and "mia", standing before the stop, takes ?01 from the 2 and gives 201.
  // The stop matches no rule and gets 555.
  EXPECT_EQ(codes, (Lines{"512|um", "346|o", "612|gato", "201|mia", "555|."}));
  // With the flag false the rules are not applied, and the word gets the level code 555.
  EXPECT_EQ(eng::tts::AssignContours({"[XX]um"}, false), (Lines{"555|um"}));
}

TEST_F(TtsFrontEndTest, DurationsAndPitchUnderBothFactors) {
  ASSERT_TRUE(eng::tts::LoadProsody(Write("t.pro",
      "[DURAÇÃO]\n* comment\nk=80\na=100\n__=150\n[CHAVES]\n[PROSÓDIA]\nHERTZ=230\n"
      "TABHERTZ=0,10,20,30,40,100,60,70,80,90\n")));
  ASSERT_TRUE(eng::tts::LoadDiphoneList(Write("t.dfn",
      "; list\n_ _\n_\tk\nk a x\na _\n! not this\n_ a\na k\nr2 _\n")));
  Lines word = {";555|ka", "k", ">a", ""};
  struct Case {
    double pitch, duration;
    Lines out;
  } cases[] = {
      {1.0, 0.8, {";ka", "k 64 50 230", "a 116 80 230", ""}},
      {2.0, 1.0, {";ka", "k 80 50 460", "a 145 80 460", ""}},
      {1.0, 0.6, {";ka", "k 48 50 230", "a 87 80 230", ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eng::tts::BuildPhonemeLines(word, c.pitch, c.duration), c.out) << c.pitch;
  // An unstressed word has only its first point; a pause written by a rule keeps its length;
  // the end point comes on the word's last phoneme after the stress.
  EXPECT_EQ(eng::tts::BuildPhonemeLines({";123|aka", ">a", "k", "a", "", ";100|ka", "k", "a", "",
                                         "_ 300", "__"},
                                        1.0, 0.8),
            (Lines{";aka", "a 116 80 46", "k 92", "a 116 50 69", "", ";ka", "k 64 50 23",
                   "a 80", "", "_ 240", "_ 120"}));
  // A 13-letter word: the phonemes before the stress are at 80 %, the others not shortened.
  EXPECT_EQ(eng::tts::BuildPhonemeLines({";555|abcdefghijklm", "k", ">a", "k", ""}, 1.0, 1.0),
            (Lines{";abcdefghijklm", "k 64 50 230", "a 145 80 230 100 230", "k 116", ""}));
  // "a-k" is missing while "a-y" is not: a short "y" bridges them ("k-k" lacks both: silence).
  ASSERT_TRUE(eng::tts::LoadDiphoneList(Write("u.dfn", "_ _\n_ k\nk a\na y\n")));
  EXPECT_EQ(eng::tts::BuildPhonemeLines({";555|kak", "k", ">a", "k", "k", ""}, 1.0, 1.0),
            (Lines{";kak", "k 80 50 230", "a 145 80 230 100 230", "y 50", "k 116", "_ 50", "k 116",
                   ""}));
  // The end point goes on the word's last syllable, not on a consonant or a glide after it: a
  // w or y after a consonant is a syllable (caro), after a vowel a glide (pai). When the last
  // syllable is the stressed one, the end point closes its vowel.
  struct EndCase {
    Lines word;
    Lines out;
  } ends[] = {
      {{";159|kasas", "k", ">a", "z", "a", "s2", ""},
       {";kasas", "k 100 50 23", "a 145 80 115", "z 145", "a 145 50 207", "s2 145", ""}},
      {{";159|karw", "k", ">a", "r", "w", ""},
       {";karw", "k 100 50 23", "a 145 80 115", "r 145", "w 145 50 207", ""}},
      {{";159|pay", "p", ">a", "y", ""}, {";pay", "p 100 50 23", "a 145 80 115 100 207", "y 145", ""}},
      {{";159|mays", "m", "a", ">i", "y", "s2", ""},
       {";mays", "m 100 50 23", "a 100", "i 145 80 115 100 207", "y 145", "s2 145", ""}},
  };
  ASSERT_TRUE(eng::tts::LoadProsody(Write("e.pro",
      "[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nHERTZ=230\nTABHERTZ=0,10,20,30,40,50,60,70,80,90\n")));
  ASSERT_TRUE(eng::tts::LoadDiphoneList(Write("e.dfn",
      "_ _\n_ k\nk a\na z\nz a\na s2\na r\nr w\n_ p\np a\na y\n_ m\nm a\na i\ni y\ny s2\n")));
  for (const EndCase& c : ends)
    EXPECT_EQ(eng::tts::BuildPhonemeLines(c.word, 1.0, 1.0), c.out) << c.word[0];
}

// The boxes pile up over the loop, so each case compares with the count taken before its load.
// Exactly one more is expected even for a file with several faults. A length that is not a number
// is reported but does not refuse the file, unlike a line without "=".
TEST_F(TtsFrontEndTest, FaultyProsodyFilesAreReportedAndRefused) {
  struct Case {
    const char* text;  // nullptr: no file
    bool result;
    const char* box;
  } cases[] = {
      {nullptr, false, "Configuração da prosódia não foi achada"},
      {"[CHAVES]\n[PROSÓDIA]\n", false, "Duração dos difones errada ou ausente"},
      {"[DURAÇÃO]\nxyz\n[CHAVES]\n[PROSÓDIA]\n", false,
       "Configuração da prosódia: fonema errado: xyz"},
      {"[DURAÇÃO]\na=abc\n[CHAVES]\n[PROSÓDIA]\n", true,
       "Configuração da prosódia: fonema errado: a=abc"},
      {"[DURAÇÃO]\n[PROSÓDIA]\n", false, "Prosódia: palavras chaves ausentes"},
      {"[DURAÇÃO]\n[CHAVES]\nde=p\n[PROSÓDIA]\n", false,
       "Configuração da prosódia: chave errada: de=p"},
      {"[DURAÇÃO]\n[CHAVES]\n", false, "Prosódia: especificações ausentes"},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n|XX|\n", false,
       "Configuração da prosódia: chave errada: |XX|"},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n|XX|=12\n", false,
       "Configuração da prosódia: chave errada: |XX|=12"},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nTABHERTZ=1,2,3\n", false,
       "Configuração da prosódia: chave errada: TABHERTZ=1,2,3"},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n", true, nullptr},
  };
  for (const Case& c : cases) {
    size_t before = hl::MessageBoxes().size();
    std::string file = c.text ? Write("c.pro", c.text) : (root_ / "none.pro").string();
    EXPECT_EQ(eng::tts::LoadProsody(file), c.result) << (c.text ? c.text : "none");
    std::vector<std::string> boxes = hl::MessageBoxes();
    if (c.box) {
      // Fatal, so that back() below is never reached with an empty list.
      ASSERT_EQ(boxes.size(), before + 1) << c.box;
      EXPECT_NE(boxes.back().find(Cp(c.box)), std::string::npos) << boxes.back();
    } else {
      EXPECT_EQ(boxes.size(), before);
    }
  }
  // No file above gives "a" a readable length, so this 100 is a fallback value and not one read
  // from a file.
  EXPECT_EQ(eng::tts::DurationLookup("a"), 100);
  EXPECT_FALSE(eng::tts::LoadDiphoneList((root_ / "none.dfn").string()));
}

TEST_F(TtsFrontEndTest, ShippedDataFilesLoad) {
  LoadRealRules();
  ASSERT_TRUE(eng::tts::LoadAbbreviations(kDataDir + "portug.abr"));
  ASSERT_TRUE(eng::tts::LoadProsody(kDataDir + "portug.pro"));
  // LoadProsody can return true and still report a bad length, so its result alone would not show
  // that the shipped file is free of complaints.
  EXPECT_TRUE(hl::MessageBoxes().empty());
  EXPECT_EQ(eng::tts::NormaliseText("Sr. Lima"), "senhor Lima");
  EXPECT_EQ(eng::tts::KeyLookup("de"), "PR");
}

}  // namespace
