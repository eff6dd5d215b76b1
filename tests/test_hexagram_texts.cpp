// The 64 hexagram text files we ship, read with the program's own reading rules.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/hexagram_text.h"
#include "app/tables.h"
#include "platform/core/platform.h"

namespace {

std::string SourceText(int n) {
  std::ifstream in(std::string(HEXAFALA_SOURCE_DIR) + "/data/texts/ICH" + std::to_string(n) + ".TXT",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The glossary beside the texts: one line "formula | rendering | rejected; rejected; ..." per fixed
// formula of the oracle. Lines without a "|" are commentary.
struct Formula {
  std::string name;
  std::string rendering;
  std::vector<std::string> rejected;
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  size_t e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<Formula> Glossary() {
  std::ifstream in(std::string(HEXAFALA_SOURCE_DIR) + "/data/texts/GLOSSARIO.TXT", std::ios::binary);
  std::vector<Formula> formulas;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t bar1 = line.find('|');
    if (bar1 == std::string::npos) continue;
    size_t bar2 = line.find('|', bar1 + 1);
    if (bar2 == std::string::npos) continue;
    Formula f{Trim(line.substr(0, bar1)), Trim(line.substr(bar1 + 1, bar2 - bar1 - 1)), {}};
    std::string rest = line.substr(bar2 + 1);
    for (size_t start = 0; start <= rest.size();) {
      size_t end = rest.find(';', start);
      if (end == std::string::npos) end = rest.size();
      std::string variant = Trim(rest.substr(start, end - start));
      if (!variant.empty()) f.rejected.push_back(variant);
      start = end + 1;
    }
    formulas.push_back(f);
  }
  return formulas;
}

// Windows-1252 letters, ASCII or accented (0xC0..0xFF but for the multiplication and division signs).
bool IsLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// Lower case in Windows-1252, every run of blanks and line ends made one blank, so that a phrase
// broken across two lines of a paragraph is still found.
std::string Folded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c = static_cast<unsigned char>(c + 32);
    out += static_cast<char>(c);
  }
  return out;
}

// Where the phrase occurs in the text as whole words (not as the start of a longer word), or npos.
size_t FindPhrase(const std::string& text, const std::string& phrase) {
  std::string hay = Folded(text), needle = Folded(phrase);
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) {
    bool startsWord = at == 0 || !IsLetter(static_cast<unsigned char>(hay[at - 1]));
    size_t end = at + needle.size();
    bool endsWord = end == hay.size() || !IsLetter(static_cast<unsigned char>(hay[end]));
    if (startsWord && endsWord) return at;
  }
  return std::string::npos;
}

void ExpectFitsTheScreen(const std::vector<std::string>& paragraph, const std::string& what) {
  EXPECT_FALSE(paragraph.empty()) << what;
  EXPECT_LE(paragraph.size(), 6u) << what;
  for (const auto& line : paragraph) EXPECT_LE(line.size(), 78u) << what << ": " << line;
}

TEST(HexagramTexts, AllSixtyFourFollowTheFormat) {
  for (int n = 1; n <= 64; ++n) {
    SCOPED_TRACE("ICH" + std::to_string(n) + ".TXT");
    std::string raw = SourceText(n);
    ASSERT_FALSE(raw.empty());
    // Windows-1252 with CR LF: every LF follows a CR, every CR comes before an LF, and no byte is
    // one the code page leaves undefined.
    ASSERT_EQ(raw.substr(raw.size() - 2), "\r\n");
    for (size_t i = 0; i < raw.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(raw[i]);
      if (b == '\n') {
        ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
      }
      if (b == '\r') {
        ASSERT_TRUE(i + 1 < raw.size() && raw[i + 1] == '\n') << "bare CR at " << i;
      }
      ASSERT_TRUE(b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) << i;
      ASSERT_TRUE(b >= 32 || b == '\r' || b == '\n') << "control byte at " << i;
    }

    std::vector<std::string> lines;
    std::string line;
    for (size_t start = 0; start < raw.size();) {
      size_t end = raw.find("\r\n", start);
      lines.push_back(raw.substr(start, end - start));
      start = end + 2;
    }
    EXPECT_EQ(lines[0], std::to_string(n) + ". " + app::kHexagramNames[n]);

    app::TextCursor cursor{&lines, 0};
    std::vector<std::string> paragraph;
    ASSERT_TRUE(app::SectionParagraph(cursor, "*JULGAM", paragraph));
    ExpectFitsTheScreen(paragraph, "judgement");
    ASSERT_TRUE(app::SectionParagraph(cursor, "*IMAGEM", paragraph));
    ExpectFitsTheScreen(paragraph, "image");

    for (int k = 1; k <= 6; ++k) {
      std::string heading;
      ASSERT_TRUE(app::LineEntry(lines, static_cast<char>('0' + k), heading, paragraph)) << k;
      std::string expected = std::string(app::HexagramLineIsWhole(n, k) ? "Nove" : "Seis") +
                             " na " + app::kPositionWords[k] + " posi\xE7\xE3o";
      EXPECT_EQ(heading, expected) << "line " << k;
      ExpectFitsTheScreen(paragraph, "line " + std::to_string(k));
    }
    std::string heading;
    bool hasT = app::LineEntry(lines, 'T', heading, paragraph);
    EXPECT_EQ(hasT, n <= 2);
    if (hasT) ExpectFitsTheScreen(paragraph, "all lines");
  }
}

TEST(HexagramTexts, ReadingRulesOnSmallFiles) {
  std::vector<std::string> lines = {"Title",  "free",    "*JULGAMENTO", "", "",    "j1", " ",
                                    "j2",     "",        "expl",        "*IMAGEM", "i1"};
  app::TextCursor cursor{&lines, 0};
  std::vector<std::string> p;
  ASSERT_TRUE(app::SectionParagraph(cursor, "*JULGAM", p));
  // A line holding a blank does not end a paragraph; only an empty one does.
  EXPECT_EQ(p, (std::vector<std::string>{"j1", " ", "j2"}));
  // A paragraph that runs to the last line of the file includes it.
  ASSERT_TRUE(app::SectionParagraph(cursor, "*IMAGEM", p));
  EXPECT_EQ(p, std::vector<std::string>{"i1"});
  // A marker that is missing is reported, never read past the end.
  EXPECT_FALSE(app::SectionParagraph(cursor, "*LINHAS", p));

  std::vector<std::string> entries = {"*LINHAS", "*1", "", "Nove", "texto", "", "*2"};
  std::string heading;
  ASSERT_TRUE(app::LineEntry(entries, '1', heading, p));
  EXPECT_EQ(heading, "Nove");
  EXPECT_EQ(p, std::vector<std::string>{"texto"});
  EXPECT_FALSE(app::LineEntry(entries, '2', heading, p));  // marker with nothing after it
  EXPECT_FALSE(app::LineEntry(entries, '3', heading, p));
}

TEST(HexagramTexts, FormulaSearchReadsWholeWordsAcrossLines) {
  struct Case {
    const char* text;
    const char* phrase;
    bool found;
  };
  const Case cases[] = {
      {"Perigo, mas sem\r\nculpa.", "sem culpa", true},            // broken across two lines
      {"N\xC3o h\xE1 erro.", "n\xE3o h\xE1 erro", true},          // capital accented letter
      {"\xCAxito.", "\xEAxito", true},
      {"sem culpar os outros", "sem culpa", false},                 // part of a longer word
      {"o homem inferior", "homem nobre", false},
      {"proveitosa", "proveitoso", false},
      {"improveitoso", "proveitoso", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindPhrase(c.text, c.phrase) != std::string::npos, c.found) << c.text << " / " << c.phrase;
  }
}

TEST(HexagramTexts, EachFixedFormulaHasOneRenderingInAllSixtyFour) {
  std::vector<Formula> formulas = Glossary();
  ASSERT_GE(formulas.size(), 8u) << "glossary missing or unreadable";
  std::vector<std::string> texts;
  for (int n = 1; n <= 64; ++n) texts.push_back(SourceText(n));

  for (const auto& f : formulas) {
    SCOPED_TRACE(f.name);
    ASSERT_FALSE(f.rendering.empty());
    ASSERT_FALSE(f.rejected.empty());
    int filesUsingIt = 0;
    for (int n = 1; n <= 64; ++n) {
      const std::string& text = texts[n - 1];
      if (FindPhrase(text, f.rendering) != std::string::npos) ++filesUsingIt;
      for (const auto& variant : f.rejected) {
        size_t at = FindPhrase(text, variant);
        EXPECT_EQ(at, std::string::npos)
            << "ICH" << n << ".TXT says \"" << variant << "\" where the glossary has \"" << f.rendering
            << "\": ..." << (at == std::string::npos ? "" : Folded(text).substr(at > 40 ? at - 40 : 0, 100));
      }
    }
    // A rendering no text uses means the glossary has drifted from the texts.
    EXPECT_GT(filesUsingIt, 0) << f.rendering;
  }
}

}  // namespace
