// The configuration file: where it is found, the folder shorthands and the legacy fallback.
#include <chrono>
#include <fstream>
#include <string>

#include "platform/core/utf8.h"
#include "platform/os/files.h"
#include "platform/core/platform.h"
#include "platform/os/system.h"
#include "console/config.h"
#include "tests/support/fixture.h"

using testing_support::HeadlessTest;

namespace {

namespace fs = std::filesystem;

class ConfigTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    con::InitConfig();
    program_ = con::ProgramFolder();
    userFolder_ = plat::ProgramPath((root_ / "config").string()) + "\\Arauto";
  }
  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // The user's file (<AppData>\Arauto\Arauto.ini) and the Windows folder's file.
  void UserFile(const std::string& text) { Write(root_ / "config/Arauto/Arauto.ini", text); }
  void WindowsFile(const std::string& text) { Write(root_ / "windows/Arauto.ini", text); }
  std::string program_, userFolder_;
};

TEST_F(ConfigTest, ProgramFolderIsTheExecutablesFolder) {
  EXPECT_EQ(program_, HEXAFALA_BINARY_DIR);
}

TEST_F(ConfigTest, TheUsersFileComesFirstThenTheWindowsFolder) {
  // Neither file: the user's folder all the same, and every key reads as empty.
  EXPECT_EQ(con::FindConfigFolder(), userFolder_);
  EXPECT_EQ(con::ReadConfigString("TRADUTOR", "VELOCIDADE"), "");

  WindowsFile("[TRADUTOR]\r\nVELOCIDADE=4\r\n");
  EXPECT_EQ(con::FindConfigFolder(), "C:\\WINDOWS");
  EXPECT_EQ(con::ReadConfigString("tradutor", "velocidade"), "4");

  // The user's file, found whatever the case of its folder and name.
  Write(root_ / "config/ARAUTO/arauto.INI", "[TRADUTOR]\r\nVELOCIDADE=2\r\n");
  EXPECT_EQ(con::FindConfigFolder(), userFolder_);
  EXPECT_EQ(con::ReadConfigString("TRADUTOR", "VELOCIDADE"), "2");
}

// The configuration is read as UTF-8 when the whole file is valid UTF-8 (the shipped file is),
// else as Windows-1252, as a user's file of an earlier version is: the value is the same.
TEST_F(ConfigTest, AFileInUtf8OrInWindows1252GivesTheSameValues) {
  const std::string want = "C:\\m\xFAsica\\a\xE7\xE3o";
  for (const std::string& file :
       {std::string("\xEF\xBB\xBF[HEXAFALA]\nLEITOR=C:\\m\xC3\xBAsica\\a\xC3\xA7\xC3\xA3o\n"),
        std::string("[HEXAFALA]\r\nLEITOR=C:\\m\xC3\xBAsica\\a\xC3\xA7\xC3\xA3o\r\n"),
        std::string("[HEXAFALA]\r\nLEITOR=C:\\m\xFAsica\\a\xE7\xE3o\r\n"),
        // One byte that is not UTF-8 makes the whole file Windows-1252.
        std::string("; \xE9\n[HEXAFALA]\nLEITOR=C:\\m\xFAsica\\a\xE7\xE3o\n")}) {
    UserFile(file);
    EXPECT_EQ(con::ReadConfigString("HEXAFALA", "LEITOR"), want) << file;
  }
}

// The shipped file is UTF-8 with LF line ends.
TEST(ShippedConfig, IsUtf8WithLineFeeds) {
  std::ifstream in(std::string(HEXAFALA_SOURCE_DIR) + "/data/root/windows/Arauto.ini",
                   std::ios::binary);
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(plat::IsValidUtf8(text));
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.find("configura\xC3\xA7\xC3\xA3o"), std::string::npos);  // accents in UTF-8
}

TEST_F(ConfigTest, LegacyLookupFillsMissingAndEmptyKeysFromTheWindowsFolder) {
  UserFile("[S]\r\nVazia=\r\nPropria=user\r\n");
  WindowsFile("[S]\r\nVazia=win1\r\nAusente=win2\r\nPropria=win3\r\n");
  struct Case {
    bool legacy;
    const char* key;
    const char* expected;
  } cases[] = {
      {false, "Vazia", ""},      {false, "Ausente", ""},    {false, "Propria", "user"},
      {true, "Vazia", "win1"},   {true, "Ausente", "win2"}, {true, "Propria", "user"},
  };
  for (const Case& c : cases) {
    con::ConfigState().legacyLookup = c.legacy;
    EXPECT_EQ(con::ReadConfigString("S", c.key), c.expected) << c.key << " legacy " << c.legacy;
  }
  // Direct reads keep "missing" apart from "empty": a key missing from the user's file comes
  // from the shipped one, whatever the legacy flag says; one missing from both is the default.
  for (bool legacy : {false, true}) {
    con::ConfigState().legacyLookup = legacy;
    EXPECT_EQ(con::ReadConfigDirect("S", "Vazia", "def", 80), "");
    EXPECT_EQ(con::ReadConfigDirect("S", "Ausente", "def", 80), "win2");
    EXPECT_EQ(con::ReadConfigDirect("S", "Ausente", "def", 4), "win");
    EXPECT_EQ(con::ReadConfigDirect("S", "Nenhuma", "def", 80), "def");
  }
  con::InitConfig();
  EXPECT_FALSE(con::ConfigState().legacyLookup);
}

TEST_F(ConfigTest, ShorthandsExpandToTheProgramConfigurationAndBaseFolders) {
  const std::string longValue(300, 'v');
  UserFile("[T]\r\n"
           "A=@\r\n"
           "B=@\\som\r\n"
           "C=x@\\y\r\n"
           "D=@x\r\n"
           "E=@@\\dados\r\n"
           "F=@\\a@\\b\r\n"
           "G=@@\\x@\\y\r\n"
           "H=@@@\\z\r\n"
           "L=" + longValue + "\r\n");
  const std::string P = program_, CF = userFolder_;
  struct Case {
    const char* key;
    std::string expected;
  } cases[] = {
      {"A", P},
      {"B", P + "\\som"},
      {"C", "x" + P + "\\y"},
      {"D", "@x"},
      {"E", CF + "\\dados"},
      {"F", P + "\\a" + P + "\\b"},
      {"G", CF + "\\x" + P + "\\y"},
      {"H", "@" + CF + "\\z"},
      {"Missing", ""},
      {"L", longValue.substr(0, 254)},
  };
  for (const Case& c : cases) EXPECT_EQ(con::ReadConfigString("T", c.key), c.expected) << c.key;
  // A direct read expands nothing.
  EXPECT_EQ(con::ReadConfigDirect("T", "B", "", 255), "@\\som");
}

TEST_F(ConfigTest, PgmarautoSetsTheBaseFolderAndARecursiveOneIsRefused) {
  const std::string P = program_, CF = userFolder_;
  struct Case {
    std::string pgmarauto;
    std::string expected;  // for the value @\som
  } cases[] = {
      {"D:\\BASE", "D:\\BASE\\som"},
      {"", P + "\\som"},
      {"@", P + "\\som"},
      {"@x", P + "\\som"},                // begins with "@": not a base folder
      {"@@\\base", CF + "\\base\\som"},   // expanded before use
      {"@\\base", P + "\\som"},           // would expand itself: refused
      {"D:\\x@\\y", P + "\\som"},         // the same, further in
  };
  for (const Case& c : cases) {
    UserFile("[ARAUTO]\r\nPGMARAUTO=" + c.pgmarauto + "\r\n[T]\r\nB=@\\som\r\n");
    EXPECT_EQ(con::ReadConfigString("T", "B"), c.expected) << c.pgmarauto;
  }

  // PGMARAUTO missing from the user's file is taken from the Windows folder with legacy lookup.
  UserFile("[T]\r\nB=@\\som\r\n");
  WindowsFile("[ARAUTO]\r\nPGMARAUTO=E:\\W\r\n");
  EXPECT_EQ(con::ReadConfigString("T", "B"), P + "\\som");
  con::ConfigState().legacyLookup = true;
  EXPECT_EQ(con::ReadConfigString("T", "B"), "E:\\W\\som");
}

TEST_F(ConfigTest, AConfigurationFolderThatHoldsAShorthandCannotMakeExpansionEndless) {
  // A user folder whose Linux name has "@@\" in it: inserting it brings the shorthand back.
  fs::path odd = root_ / "c@@\\x";
  fs::create_directories(odd);
  setenv("XDG_CONFIG_HOME", odd.c_str(), 1);
  Write(root_ / "c@@/x/Arauto/Arauto.ini", "[T]\r\nE=@@\\dados\r\n");
  std::string folder = con::FindConfigFolder();
  ASSERT_EQ(folder, plat::ProgramPath(odd.string()) + "\\Arauto");
  std::string value = con::ReadConfigString("T", "E");
  EXPECT_LE(value.size(), (folder.size() + 10) * (con::kMaxExpansions + 1));
  EXPECT_EQ(value.substr(value.size() - 6), "\\dados");
}

// The file is parsed once and kept; a change is seen at the next read, whether the program
// wrote it or something else did behind its back, even with the same size and modification time.
TEST_F(ConfigTest, TheParsedFileIsKeptUntilItChanges) {
  const fs::path user = root_ / "config/Arauto/Arauto.ini";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  UserFile("[T]\r\nA=1\r\n");
  fs::last_write_time(user, old);  // settled: what was read of it can be kept
  const uint64_t reads = plat::ProfileReadCount();
  EXPECT_EQ(con::ReadConfigString("T", "A"), "1");
  EXPECT_EQ(con::ReadConfigString("t", "a"), "1");
  EXPECT_EQ(con::ReadConfigDirect("T", "A", "d", 255), "1");
  EXPECT_EQ(plat::ProfileReadCount() - reads, 1u);

  // Rewritten behind its back: same size, the same old modification time given back.
  UserFile("[T]\r\nA=2\r\n");
  fs::last_write_time(user, old);
  EXPECT_EQ(con::ReadConfigString("T", "A"), "2");

  // Written by the program itself (settings saved), again the same size and time stamp.
  {
    plat::File f;
    ASSERT_TRUE(f.Open(plat::ProgramPath(user.string()), plat::File::ForWrite));
    ASSERT_TRUE(f.Write("[T]\r\nA=3\r\n"));
    ASSERT_TRUE(f.Close());
  }
  fs::last_write_time(user, old);
  EXPECT_EQ(con::ReadConfigString("T", "A"), "3");
  EXPECT_EQ(plat::ProfileReadCount() - reads, 3u);

  // Emptied: a direct read takes the key from the shipped file; removed: the shipped file is
  // the configuration.
  WindowsFile("[T]\r\nA=9\r\n");
  UserFile("");
  EXPECT_EQ(con::ReadConfigDirect("T", "A", "d", 255), "9");
  fs::remove(user);
  EXPECT_EQ(con::ReadConfigString("T", "A"), "9");
  EXPECT_EQ(con::FindConfigFolder(), "C:\\WINDOWS");
}

}  // namespace
