// The 64 hexagram text files we ship, read with the program's own reading rules.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/hexagram_text.h"
#include "app/tables.h"
#include "platform/platform.h"

namespace {

std::string SourceText(int n) {
  std::ifstream in(std::string(HEXAFALA_SOURCE_DIR) + "/data/texts/ICH" + std::to_string(n) + ".TXT",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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

}  // namespace
