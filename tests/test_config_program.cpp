// The settings program's file work: keys changed in the text of Arauto.ini with everything else
// kept, the file written whole beside the old one, and the values it checks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/config_settings.h"
#include "platform/os/profile_write.h"
#include "tests/support/fixture.h"
#include "tests/support/privileges.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

TEST(ProfileEdit, ChangesOnlyTheKeysAndKeepsEverythingElse) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<plat::ProfileChange> changes;
    std::string expected;
  };
  const std::string shipped =
      "; comment\n[TRADUTOR]\n; VELOCIDADE: 1 to 5\nVelocidade = 3\n; SAPI=S uses a server\n"
      ";SAPI=N\n\n[VIDEO]\n;CORLETRA=15\nFONTE=x\n";
  const Case cases[] = {
      {"a key's value, the key's spelling and the blank before = kept", shipped,
       {{"tradutor", "VELOCIDADE", "4"}},
       "; comment\n[TRADUTOR]\n; VELOCIDADE: 1 to 5\nVelocidade =4\n; SAPI=S uses a server\n"
       ";SAPI=N\n\n[VIDEO]\n;CORLETRA=15\nFONTE=x\n"},
      {"a missing key after the comment that shows it", shipped,
       {{"TRADUTOR", "SAPI", "S"}, {"VIDEO", "CORLETRA", "14"}},
       "; comment\n[TRADUTOR]\n; VELOCIDADE: 1 to 5\nVelocidade = 3\n; SAPI=S uses a server\n"
       ";SAPI=N\nSAPI=S\n\n[VIDEO]\n;CORLETRA=15\nCORLETRA=14\nFONTE=x\n"},
      {"a missing key without a comment after the section's last line", shipped,
       {{"TRADUTOR", "ECO", "N"}},
       "; comment\n[TRADUTOR]\n; VELOCIDADE: 1 to 5\nVelocidade = 3\n; SAPI=S uses a server\n"
       ";SAPI=N\nECO=N\n\n[VIDEO]\n;CORLETRA=15\nFONTE=x\n"},
      {"a missing section at the end, after a blank line", "[A]\nx=1",
       {{"SERVFALA", "TIPOSAPI", "4"}}, "[A]\nx=1\n\n[SERVFALA]\nTIPOSAPI=4\n"},
      {"an empty file", "", {{"S", "K", "v"}}, "[S]\nK=v\n"},
      {"CR LF line ends kept and used for new lines", "[A]\r\nx=1\r\n",
       {{"A", "x", "2"}, {"A", "y", "3"}}, "[A]\r\nx=2\r\ny=3\r\n"},
      {"only the first section of a name and the first line of a key",
       "[A]\nx=1\nx=9\n[A]\nx=5\n", {{"A", "x", "2"}}, "[A]\nx=2\nx=9\n[A]\nx=5\n"},
      {"a removed key loses its first line only", "[A]\nx=1\n;x=0\ny=2\n",
       {{"A", "x", "", true}}, "[A]\n;x=0\ny=2\n"},
      {"a UTF-8 file stays UTF-8", "\xEF\xBB\xBF[A]\n; op\xC3\xA7\xC3\xA3o\nx=1\n",
       {{"A", "x", "n\xE3o"}}, "\xEF\xBB\xBF[A]\n; op\xC3\xA7\xC3\xA3o\nx=n\xC3\xA3o\n"},
      {"a Windows-1252 file stays Windows-1252", "[A]\n; op\xE7\xE3o\nx=1\n",
       {{"A", "x", "n\xE3o"}}, "[A]\n; op\xE7\xE3o\nx=n\xE3o\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::EditProfileText(c.text, c.changes), c.expected);
  }
}

class ProfileFileTest : public testing_support::HeadlessTest {};

TEST_F(ProfileFileTest, IsWrittenWholeFromTheShippedFileKeepingItsModeAndNeverThroughALink) {
  const fs::path shipped = root_ / "windows" / "Arauto.ini";
  WriteText(shipped, "[TRADUTOR]\r\n;VELOCIDADE=3\r\n");
  const fs::path user = root_ / "config" / "Arauto" / "Arauto.ini";
  std::string error;
  ASSERT_TRUE(plat::WriteProfileFile(user.string(), shipped.string(),
                                     {{"TRADUTOR", "VELOCIDADE", "5"}}, error))
      << error;
  EXPECT_EQ(Read(user), "[TRADUTOR]\r\n;VELOCIDADE=3\r\nVELOCIDADE=5\r\n");
  EXPECT_EQ(Read(shipped), "[TRADUTOR]\r\n;VELOCIDADE=3\r\n");

  // The file's own mode is kept, and no temporary file is left beside it.
  ASSERT_EQ(chmod(user.c_str(), 0600), 0);
  ASSERT_TRUE(plat::WriteProfileFile(user.string(), shipped.string(),
                                     {{"TRADUTOR", "VELOCIDADE", "2"}}, error));
  struct stat st;
  ASSERT_EQ(stat(user.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(user.parent_path()), fs::directory_iterator()),
            1);

  // A link planted at the name is refused, and what it points to is left alone.
  const fs::path target = root_ / "other.txt";
  WriteText(target, "keep");
  fs::remove(user);
  fs::create_symlink(target, user);
  EXPECT_FALSE(plat::WriteProfileFile(user.string(), shipped.string(),
                                      {{"TRADUTOR", "VELOCIDADE", "1"}}, error));
  EXPECT_NE(error.find("link simb\xF3lico"), std::string::npos) << error;
  EXPECT_EQ(Read(target), "keep");
  EXPECT_TRUE(fs::is_symlink(user));
}

TEST_F(ProfileFileTest, AFolderThatCannotBeWrittenLosesNothing) {
  const fs::path folder = root_ / "config" / "Arauto";
  fs::create_directories(folder);
  const fs::path user = folder / "Arauto.ini";
  WriteText(user, "[TRADUTOR]\nVELOCIDADE=3\n");
  ASSERT_TRUE(plat::GiveToUnprivilegedUser(root_.string()));
  ASSERT_TRUE(plat::GiveToUnprivilegedUser(folder.string()));
  ASSERT_TRUE(plat::GiveToUnprivilegedUser(user.string()));
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  int result = plat::RunUnprivileged([&] {
    std::string error;
    bool ok = plat::WriteProfileFile(user.string(), "", {{"TRADUTOR", "VELOCIDADE", "5"}}, error);
    return !ok && error.find("permiss\xE3o negada") != std::string::npos ? 0 : 1;
  });
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Read(user), "[TRADUTOR]\nVELOCIDADE=3\n");
}

class ConfigSettingsTest : public testing_support::HeadlessTest {};

TEST_F(ConfigSettingsTest, ValuesAreCheckedAgainstTheirRangesAndTheServerKind) {
  struct Case {
    const char* key;
    const char* value;
    std::vector<std::pair<std::string, std::string>> others;
    bool allowed;
  };
  const Case cases[] = {
      {"TRADUTOR/VELOCIDADE", "5", {}, true},
      {"TRADUTOR/VELOCIDADE", "6", {}, false},
      {"TRADUTOR/VELOCIDADE", "0", {}, false},
      {"TRADUTOR/VELOCIDADE", "3x", {}, false},
      {"tradutor/velocidade", "1", {}, true},
      {"SERVFALA/VELOCIDADE", "-10", {{"SERVFALA/TIPOSAPI", "5"}}, true},
      {"SERVFALA/VELOCIDADE", "200", {{"SERVFALA/TIPOSAPI", "5"}}, false},
      {"SERVFALA/VELOCIDADE", "200", {{"SERVFALA/TIPOSAPI", "4"}}, true},
      {"SERVFALA/VELOCIDADE", "0", {{"SERVFALA/TIPOSAPI", "4"}}, true},
      {"SERVFALA/VELOCIDADE", "50", {{"SERVFALA/TIPOSAPI", "4"}}, false},
      {"SERVFALA/VELOCIDADE", "451", {{"SERVFALA/TIPOSAPI", "4"}}, false},
      {"SERVFALA/TOM", "-2147483648", {}, false},
      {"VIDEO/CORLETRA", "15", {}, true},
      {"VIDEO/CORLETRA", "16", {}, false},
      {"VIDEO/ALTURALETRA", "", {}, true},
      {"VIDEO/ALTURALETRA", "4", {}, false},
      {"TRADUTOR/ECO", "n", {}, true},
      {"TRADUTOR/ECO", "talvez", {}, false},
      {"SERVFALA/TIPOSAPI", "4", {}, true},
      {"SERVFALA/TIPOSAPI", "7", {}, false},
      {"VIDEO/CURSOR", "bloco", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const app::Setting* s = app::FindSetting(c.key);
    ASSERT_NE(s, nullptr);
    std::string message;
    EXPECT_EQ(app::CheckValue(*s, c.value, c.others, message), c.allowed) << message;
    if (!c.allowed) {
      EXPECT_NE(message.find(s->label), std::string::npos) << message;
    }
  }
  EXPECT_EQ(app::FindSetting("HEXAFALA/LEITOR"), nullptr);  // not one it changes
  // White on black, the console's own colours.
  EXPECT_NEAR(app::ColourContrast(15, 0), 21.0, 0.01);
}

TEST(ConfigSettingsText, ColoursAreNamedAndTheirContrastSaid) {
  EXPECT_EQ(app::ContrastText(21.0), "contraste de 21 para 1");
  EXPECT_EQ(app::ContrastText(4.54), "contraste de 4,5 para 1");
  EXPECT_EQ(app::ColourName(14), "amarelo");
}

}  // namespace
