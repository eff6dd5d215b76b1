// The voice's own letter-to-sound rules and exceptions (data/voice): they load cleanly, write
// only the voice's phonetic alphabet, put the stress on the syllable a reference speaker does,
// and turn the hexagram texts into short syllable segments.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/platform.h"
#include "speech/translator.h"

namespace {

using std::string;
namespace fs = std::filesystem;

const fs::path kSource = HEXAFALA_SOURCE_DIR;

string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The syllables of one translated word: the blank-separated pieces that hold a vowel, with
// the "/" separators taken out.
std::vector<string> Syllables(const string& phonetic) {
  std::vector<string> out;
  string cur;
  auto flush = [&] {
    if (cur.find_first_of("aeiouAEIOU") != string::npos) out.push_back(cur);
    cur.clear();
  };
  for (char c : phonetic) {
    if (c == ' ' || c == '[' || c == ']') flush();
    else if (c != '/') cur += c;
  }
  flush();
  return out;
}

// The stressed syllable (1 = first), or 0 when none is marked in a word of several syllables.
int StressedSyllable(const string& phonetic) {
  const std::vector<string> syl = Syllables(phonetic);
  for (size_t i = 0; i < syl.size(); ++i)
    if (syl[i].find_first_of("AEIOU") != string::npos) return static_cast<int>(i) + 1;
  return syl.size() == 1 ? 1 : 0;
}

class VoiceRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spc::InitTranslator();
    ASSERT_TRUE(spc::LoadRules(plat::ProgramPath((kSource / "data/voice/regras.rgr").string())));
    ASSERT_TRUE(
        spc::LoadExceptions(plat::ProgramPath((kSource / "data/voice/portug.exc").string())));
  }
  void TearDown() override { spc::InitTranslator(); }
};

TEST_F(VoiceRulesTest, FilesLoadWithoutRefusedLines) {
  const auto& st = spc::TranslatorState();
  EXPECT_EQ(st.refusedRuleLines, 0);
  EXPECT_EQ(st.cutRuleLines, 0);
  EXPECT_EQ(st.refusedExceptionLines, 0);
  EXPECT_GT(st.exceptions.size(), 10u);
  size_t rules = 0;
  for (const auto& list : st.ruleLists) rules += list.size();
  EXPECT_GT(rules, 200u);
}

// Every rule output is made of the alphabet's symbols: blanks, vowels (either case) with "^" or
// "~" after them, the semivowels w y, and the consonants b d f g j k l m n p r s t v x z with
// the digraphs dj nh rr ks tch ly. No "c", "q" or "h" of their own.
TEST_F(VoiceRulesTest, RuleOutputsUseOnlyThePhoneticAlphabet) {
  const std::vector<string> multi = {"tch", "dj", "nh", "rr", "ks", "ly"};
  const string single = "aeiouAEIOUwybdfgjklmnprstvxz ";
  for (const auto& list : spc::TranslatorState().ruleLists) {
    for (const spc::Rule& r : list) {
      const string& o = r.output;
      for (size_t i = 0; i < o.size();) {
        bool took = false;
        for (const string& m : multi) {
          if (o.compare(i, m.size(), m) == 0) {
            i += m.size();
            took = true;
            break;
          }
        }
        if (took) continue;
        if ((o[i] == '^' || o[i] == '~') && i > 0 && string("aeiouAEIOU").find(o[i - 1]) != string::npos) {
          ++i;
          continue;
        }
        ASSERT_NE(single.find(o[i]), string::npos)
            << "rule " << r.left << "(" << r.centre << ")" << r.right << "=" << o;
        ++i;
      }
    }
  }
}

// The phonetic strings of tests/data/phonetic_golden.txt: INPUT<TAB>OUTPUT, Windows-1252.
TEST_F(VoiceRulesTest, GoldenWords) {
  std::istringstream in(ReadFile(kSource / "tests/data/phonetic_golden.txt"));
  int cases = 0;
  for (string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, string::npos) << "no tab in: " << line;
    const string input = line.substr(0, tab), expected = line.substr(tab + 1);
    EXPECT_EQ(spc::TranslateToPhonetic(input), expected) << input;
    ++cases;
  }
  EXPECT_GE(cases, 30);  // the file was found and read
}

// The stressed syllable against the list in tests/data/pronuncia.txt (made from espeak-ng by
// tools/measure/pronuncia_espeak.sh): at least 95% must agree.
TEST_F(VoiceRulesTest, StressAgreesWithTheReferenceList) {
  std::istringstream in(ReadFile(kSource / "tests/data/pronuncia.txt"));
  string line;
  int total = 0, agree = 0;
  string misses;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, string::npos) << line;
    const string word = line.substr(0, tab);
    const int expected = std::stoi(line.substr(tab + 1));
    const string phonetic = spc::TranslateToPhonetic(word);
    ++total;
    if (StressedSyllable(phonetic) == expected) ++agree;
    else misses += "  " + plat::Cp1252ToUtf8(word) + " " + phonetic + " (expected syllable " +
                   std::to_string(expected) + ")\n";
  }
  ASSERT_GE(total, 150);
  const double rate = static_cast<double>(agree) / total;
  std::printf("stress agreement: %d of %d words (%.1f%%)\n", agree, total, rate * 100);
  if (!misses.empty()) std::printf("%s", misses.c_str());
  EXPECT_GE(rate, 0.95) << misses;
}

// Over every word of the hexagram texts: no character falls back to spelling inside a word that
// the rules translate, no segment is longer than 8 characters (so "/" never cuts one) and no
// word has two stressed vowels.
TEST_F(VoiceRulesTest, HexagramTextsBecomeShortSyllables) {
  std::set<string> words;
  for (const auto& entry : fs::directory_iterator(kSource / "data/texts")) {
    const string text = ReadFile(entry.path());
    string w;
    for (char ch : text + " ") {
      const unsigned char c = static_cast<unsigned char>(ch);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128 || c == '\'') {
        w += ch;
      } else {
        if (!w.empty()) words.insert(w);
        w.clear();
      }
    }
  }
  ASSERT_GT(words.size(), 1000u);
  int checked = 0;
  for (const string& w : words) {
    const string out = spc::TranslateToPhonetic(w);
    size_t start = 0;
    while ((start = out.find('[', start)) != string::npos) {
      const size_t end = out.find(']', start);
      ASSERT_NE(end, string::npos) << out;
      const string group = out.substr(start + 1, end - start - 1);
      start = end;
      if (group.rfind(" /_", 0) == 0 && group.size() == 4) continue;  // a spelled character
      ++checked;
      EXPECT_EQ(group.find('_'), string::npos) << plat::Cp1252ToUtf8(w) << " " << out;
      string segment;
      int stressed = 0;
      for (char c : group + " ") {
        if (c == ' ') {
          EXPECT_LE(segment.size(), 8u) << plat::Cp1252ToUtf8(w) << " " << out;
          segment.clear();
        } else if (c != '/') {
          segment += c;
          if (string("AEIOU").find(c) != string::npos) ++stressed;
        }
      }
      EXPECT_LE(stressed, 1) << plat::Cp1252ToUtf8(w) << " " << out;
    }
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
