// The text reader's keys: what the moving keys do, and the README's key table against the
// reader's own table.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/reader.h"
#include "console/config.h"
#include "console/console.h"
#include "platform/clients/atspi/atspi_window.h"
#include "tests/support/speaking_fixture.h"

namespace {

using testing_support::SpeakingTest;

class ReaderTest : public SpeakingTest {
 protected:
  // Two short paragraphs, then one long one: rows 0-1, 3-4 and 6-39.
  void WriteText() {
    std::string text = "a1\r\na2\r\n\r\nb1\r\nb2\r\n\r\n";
    for (int i = 6; i < 40; ++i) text += "c" + std::to_string(i) + "\r\n";
    testing_support::WriteBytes(root_ / "leitura.txt", std::vector<uint8_t>(text.begin(), text.end()));
  }
};

TEST_F(ReaderTest, MovingKeysSetTheRowBeingRead) {
  WriteText();
  struct Case {
    std::vector<std::string> keys;  // each a script line's key; Esc closes the reader after them
    int row;
  };
  const Case cases[] = {
      {{"Home"}, 0},
      {{"End"}, 39},
      {{"Home", "Down"}, 1},
      {{"Home", "Down", "Up"}, 0},
      {{"Home", "Up"}, 0},
      {{"End", "Down"}, 39},
      {{"Home", "PgDn"}, 23},
      {{"End", "PgDn"}, 39},
      {{"End", "PgUp"}, 16},
      {{"Home", "PgUp"}, 0},
      {{"Home", "Ctrl+Down"}, 3},
      {{"Home", "Ctrl+Down", "Ctrl+Down"}, 6},
      {{"Home", "Ctrl+Down", "Ctrl+Down", "Ctrl+Up"}, 3},
      {{"Home", "Down", "F5", "x"}, 1},  // keys of no meaning leave the row alone
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& k : c.keys) trace += k + " ";
    SCOPED_TRACE(trace);
    app::InitReader();
    ASSERT_TRUE(app::LoadReaderFile("\\leitura.txt"));
    ASSERT_EQ(app::ReaderState().rows.size(), 40u);
    for (const std::string& k : c.keys) {
      Keys({k.size() == 1 ? "type " + k : "key " + k});
    }
    Keys({"key Esc"});
    EXPECT_EQ(RunProgram([] { app::RunReader(); }), -1);  // Esc returned from the reader
    EXPECT_EQ(app::ReaderState().current, c.row);
  }
}

// The window's title says what the reader shows: the commentary's first line for the program's
// temporary file, the file's name for any other.
TEST_F(ReaderTest, TheTitleNamesWhatTheReaderShows) {
  const std::string text = "\r\n  23 - PO / DESINTEGRA\xC7\xC3O  \r\nJulgamento\r\n";
  for (const char* name : {"$.$$$", "consulta.txt"})
    testing_support::WriteBytes(root_ / name, std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_TRUE(app::LoadReaderFile("\\$.$$$"));
  EXPECT_EQ(app::ReaderTitle(), "Hexafala - Leitor - 23 - PO / DESINTEGRA\xC7\xC3O");
  ASSERT_TRUE(app::LoadReaderFile("\\consulta.txt"));
  EXPECT_EQ(app::ReaderTitle(), "Hexafala - Leitor - consulta.txt");
}

// The reader reads UTF-8, and a file that is not valid UTF-8 as Windows-1252 (a file of an
// earlier version): the rows are the same.
TEST_F(ReaderTest, AUtf8OrAWindows1252FileShowsTheSameText) {
  const std::vector<std::string> want = {"Ol\xE1, a\xE7\xE3o", "", "fim \x80"};
  for (const std::string& text : {std::string("Ol\xC3\xA1, a\xC3\xA7\xC3\xA3o\n\nfim \xE2\x82\xAC\n"),
                                  std::string("\xEF\xBB\xBFOl\xC3\xA1, a\xC3\xA7\xC3\xA3o\r\n\r\nfim \xE2\x82\xAC"),
                                  std::string("Ol\xE1, a\xE7\xE3o\r\n\r\nfim \x80\r\n")}) {
    testing_support::WriteBytes(root_ / "texto.txt", std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(app::LoadReaderFile("\\texto.txt"));
    EXPECT_EQ(app::ReaderState().rows, want) << text;
  }
}

// The README's table of the reader's keys names exactly the keys of the reader's table.
// Opened, the reader reads on from the top until a key stops it; a screen reader that has the
// text reads on by its own command instead, and the reader stays on the first row.
TEST_F(ReaderTest, ReadingOnIsLeftToAScreenReaderThatHasTheText) {
  WriteText();
  std::filesystem::create_directories(root_ / "config" / "Arauto");
  std::ofstream(root_ / "config" / "Arauto" / "Arauto.ini", std::ios::binary)
      << "[LEITORDETELA]\r\nFALA=LEITOR\r\n";
  struct Case {
    int screenReader;
    bool readsOn;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenReader);
    con::InitConfig();
    plat::atspi::AssumeScreenReaderForTests(c.screenReader);
    app::InitReader();
    ASSERT_TRUE(app::LoadReaderFile("\\leitura.txt"));
    Keys({"key Esc"});
    EXPECT_EQ(RunProgram([] { app::RunReader(); }), -1);
    plat::atspi::AssumeScreenReaderForTests(-2);
    if (c.readsOn)
      EXPECT_GT(app::ReaderState().current, 0);
    else
      EXPECT_EQ(app::ReaderState().current, 0);
  }
}

// What the reader only speaks (its help) is shown on the status row while a screen reader has
// the text, which reads the screen; otherwise it is spoken and the status row stays.
TEST_F(ReaderTest, TheHelpIsShownForAScreenReaderThatHasTheText) {
  WriteText();
  std::filesystem::create_directories(root_ / "config" / "Arauto");
  std::ofstream(root_ / "config" / "Arauto" / "Arauto.ini", std::ios::binary)
      << "[LEITORDETELA]\r\nFALA=LEITOR\r\n";
  for (int screenReader : {0, 1}) {
    SCOPED_TRACE(screenReader);
    con::InitConfig();
    plat::atspi::AssumeScreenReaderForTests(screenReader);
    app::InitReader();
    ASSERT_TRUE(app::LoadReaderFile("\\leitura.txt"));
    Keys({"key Home", "key F1", "key Esc"});
    EXPECT_EQ(RunProgram([] { app::RunReader(); }), -1);
    plat::atspi::AssumeScreenReaderForTests(-2);
    std::string status(reinterpret_cast<const char*>(&con::ScreenState().chars[24 * 80]), 80);
    EXPECT_EQ(status.rfind("Setas: linha", 0) == 0, screenReader == 1) << status;
  }
}

TEST(ReaderKeys, TheReadmeTableListsEveryKey) {
  std::ifstream in(std::string(HEXAFALA_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in);
  std::string line;
  while (std::getline(in, line) && line.find("### The text reader") != 0) {
  }
  std::set<std::string> tableKeys;  // the keys of the table's first column
  std::string tableText;            // the whole table, for keys its second column names
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind("|", 0) != 0) {
      if (inTable) break;
      continue;
    }
    inTable = true;
    if (line.find("---") != std::string::npos || line.find("| key |") == 0) continue;
    tableText += line + "\n";
    std::string first = line.substr(2, line.find(" |", 2) - 2);
    for (std::string sep : {" / ", " or "}) {
      for (size_t p; (p = first.find(sep)) != std::string::npos;) first.replace(p, sep.size(), "\n");
    }
    std::istringstream names(first);
    for (std::string name; std::getline(names, name);) tableKeys.insert(name);
  }
  ASSERT_FALSE(tableKeys.empty());

  std::set<std::string> readerKeys;
  for (const app::ReaderKey& k : app::ReaderKeys()) {
    readerKeys.insert(k.name);
    // Named somewhere in the table, as a whole word.
    bool named = false;
    for (size_t p = tableText.find(k.name); p != std::string::npos && !named;
         p = tableText.find(k.name, p + 1)) {
      auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+'; };
      size_t end = p + std::string(k.name).size();
      named = (p == 0 || !isNameChar(tableText[p - 1])) &&
              (end >= tableText.size() || !isNameChar(tableText[end]));
    }
    EXPECT_TRUE(named) << k.name << " is missing from the README's reader table";
  }
  for (const std::string& name : tableKeys) {
    EXPECT_TRUE(readerKeys.count(name)) << name << " is in the README's table but not a reader key";
  }
}

}  // namespace
