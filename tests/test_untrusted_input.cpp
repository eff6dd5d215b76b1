// Input that a hostile tester would give: malformed UTF-8 at the platform boundary, a zero byte
// in typed text, a planted link where a transcript goes, a field filled to its limit, and texts
// too long to wrap or to read whole.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/consultation.h"
#include "app/hexagram_text.h"
#include "app/reader.h"
#include "console/console.h"
#include "platform/os/files.h"
#include "platform/core/platform.h"
#include "tests/support/speaking_fixture.h"

namespace fs = std::filesystem;
using testing_support::HeadlessTest;
using testing_support::SpeakingTest;

namespace {

namespace hl = plat::headless;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Utf8Test, OnlyShortestFormsOfRealCharactersAreDecoded) {
  struct Case {
    std::string utf8, cp1252;
  } cases[] = {
      {"ol\xC3\xA1 \xE2\x82\xAC", "ol\xE1 \x80"},   // accented letter, euro sign
      {"x\xC0\xAFy", "x??y"},                        // an overlong "/"
      {"a\xC0\x80" "b", "a??b"},                     // an overlong zero byte
      {"\xE0\x80\xAF", "???"},                       // a three-byte overlong "/"
      {"\xF0\x80\x80\xAF", "????"},                  // a four-byte overlong "/"
      {"\xED\xA0\x80", "???"},                       // a surrogate
      {"\xF4\x90\x80\x80", "????"},                  // above U+10FFFF
      {"\xF5\x80", "??"},                            // a byte that never starts a character
      {"\xE2\x82" "A", "?A"},                        // a sequence cut short
      {"\xC3", "?"},                                 // cut short at the end
      {"\xF0\x9F\x98\x80", "?"},                     // a real character Windows-1252 lacks
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "??"},        // the highest characters, well formed
  };
  for (const Case& c : cases) EXPECT_EQ(plat::Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

class UntrustedInputTest : public HeadlessTest {};

TEST_F(UntrustedInputTest, AZeroByteInTypedTextNeverStartsAnExtendedKey) {
  // A zero then "H" would read as the Up key (0, 72) if the zero were taken.
  ASSERT_TRUE(hl::InjectNow(std::string("type a\0Hb", 9)));
  con::OpenConsole();
  EXPECT_EQ(con::ReadKey(), 'a');
  EXPECT_EQ(con::ReadKey(), 'H');
  EXPECT_EQ(con::ReadKey(), 'b');
  EXPECT_FALSE(con::KeyPressed());
}

TEST_F(UntrustedInputTest, ATranscriptNeverGoesThroughAPlantedLink) {
  std::ofstream(root_ / "alvo.txt") << "intacto";
  fs::create_symlink(root_ / "alvo.txt", root_ / "transcricao.txt");
  plat::Shutdown();
  plat::Options o;
  o.frontend = "headless";
  o.transcript = (root_ / "transcricao.txt").string();
  std::string error;
  EXPECT_FALSE(plat::Init(o, error));
  EXPECT_NE(error.find("transcri"), std::string::npos);  // the transcript is named
  EXPECT_EQ(ReadFile(root_ / "alvo.txt"), "intacto");
  // A plain file in its place is written.
  fs::remove(root_ / "transcricao.txt");
  EXPECT_TRUE(plat::Init(o, error)) << error;
}

TEST(ReaderWrapTest, LongLinesAreCutAtBlanksOrAtTheWidthAndNothingIsLost) {
  struct Case {
    std::string line;
    size_t width;
    std::vector<std::string> rows;
  } cases[] = {
      {"", 5, {""}},
      {"abcde", 5, {"abcde"}},
      {"abcdef", 5, {"abcde", "f"}},
      {"ab cd ef", 5, {"ab cd", "ef"}},
      {"ab cdefgh", 5, {"ab", "cdefg", "h"}},
      {" abcdef", 5, {" abcd", "ef"}},
      {"abcde fg", 5, {"abcde", "fg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(app::WrapLine(c.line, c.width), c.rows) << c.line;

  // Lines of megabytes, with and without blanks: every row full but the last, nothing lost.
  for (const std::string& unit : {std::string("x"), std::string("palavra ")}) {
    std::string line;
    while (line.size() < (4u << 20)) line += unit;
    std::vector<std::string> rows = app::WrapLine(line, 79);
    size_t total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_LE(rows[i].size(), 79u);
      if (unit == "x" && i + 1 < rows.size()) {
        ASSERT_EQ(rows[i].size(), 79u);
      }
      total += rows[i].size();
    }
    EXPECT_EQ(total + (unit == "x" ? 0 : rows.size() - 1), line.size()) << unit;
  }
}

class TooLargeTest : public SpeakingTest {};

TEST_F(TooLargeTest, TextsReadWholeHaveACapAndSaySoPastIt) {
  // A sparse file one byte past the cap, and devices and folders that never end or hold no text.
  const fs::path big = root_ / "grande.txt";
  std::ofstream(big).put('x');
  fs::resize_file(big, static_cast<uintmax_t>(plat::kMaxWholeText) + 1);

  EXPECT_FALSE(app::LoadReaderFile(big.string()));
  EXPECT_TRUE(app::ReaderState().tooLarge);
  EXPECT_TRUE(app::ReaderState().rows.empty());
  for (const char* path : {"/dev/zero", "/tmp"}) {
    EXPECT_FALSE(app::LoadReaderFile(path)) << path;
    EXPECT_FALSE(app::ReaderState().tooLarge) << path;
  }

  // A hexagram text past the cap: its own message, and nothing read.
  fs::create_directories(root_ / "textos");
  fs::rename(big, root_ / "textos" / "ICH7.TXT");
  app::InitApplication();
  app::ApplicationState().textFolder = (root_ / "textos").string() + "\\";
  con::OpenConsole();
  EXPECT_FALSE(app::OpenHexagramText(7));
  std::string screen(reinterpret_cast<const char*>(con::ScreenState().chars), 80 * 25);
  EXPECT_NE(screen.find("Arquivo de textos ICH7.TXT grande demais."), std::string::npos);
  EXPECT_TRUE(app::HexagramFileState().lines.empty());
}

TEST_F(TooLargeTest, AFullFieldRefusesATypedCharacterWithABeepInsteadOfLosingItsLastOne) {
  con::OpenConsole();
  Keys({"type abcde", "key Home", "type x", "key End", "type y", "key Enter"});
  std::string text;
  ed::EditField(text, 1, 1, true, 20, 5);
  EXPECT_EQ(text, "abcde");
  Names heard = Heard();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "beep"), 2);
}

}  // namespace
