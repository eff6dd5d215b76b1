// The Linux system services: program paths, files, profile reads and the registry.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "console/registry.h"
#include "platform/os/files.h"
#include "platform/os/system.h"
#include "tests/support/fixture.h"

using testing_support::HeadlessTest;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Exercises the platform layer and the registry reads against real files laid out below root_. A
// test writes bytes with Put, calls plat or con functions with program-style paths, and compares
// the result with text built on R() or with the bytes Slurp reads back. Program paths are in
// Windows-1252 and Linux paths in UTF-8, so many cases check the conversion as well. Some tests
// change environment variables or the current folder, which belong to the whole process, so the
// order of steps inside a test matters.
class SystemTest : public HeadlessTest {
 protected:
  // Writes bytes to a file under the data root (a Linux path relative to it).
  void Put(const std::string& rel, const std::string& bytes) {
    // rel must not start with "/": joining an absolute path would replace root_ and write outside
    // the data root.
    fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // code under test opens the file. Binary mode and a std::string keep line ends and zero bytes
    // as given.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string Slurp(const fs::path& p) {
    // A missing file reads as an empty string, so comparing with "" cannot tell a missing file
    // from an empty one.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string R() { return root_.string(); }
};

// ---- Paths

TEST_F(SystemTest, ProgramPathsMapUnderTheDataRootMatchingCaseAndStayingInside) {
  Put("windows/Arauto.ini", "");
  Put("winara/hexafala/ich7.txt", "");
  Put("Pasta \xC3\x87\xC3\xA3o/\xC3\x81ria.txt", "");  // "Pasta Ção/Ária.txt" in UTF-8
  Put("dup/ABC", "");
  Put("dup/abc", "");
  Put("odd/\xC5\x81x.txt", "");  // "Łx.txt": no Windows-1252 spelling

  // linux is the part after R(); an empty one means the data root itself. A ".." that would climb
  // above the root stops there, so C:\winara\..\..\..\windows gives /windows. In the zero-byte
  // case the length 30 is 21 characters of path, the zero and 8 characters after it; without the
  // length the literal would end at the zero and the case would test nothing.
  struct Case {
    std::string program, linux;
  } cases[] = {
      {"C:\\WINDOWS\\Arauto.ini", "/windows/Arauto.ini"},
      {"d:\\winara\\HEXAFALA\\ICH7.TXT", "/winara/hexafala/ich7.txt"},
      {"\\winara\\hexafala\\", "/winara/hexafala"},
      {"C:/winara/./HexaFala/../hexafala//ich7.txt", "/winara/hexafala/ich7.txt"},
      {"C:\\..\\..\\etc\\passwd", "/etc/passwd"},
      {"C:\\winara\\..\\..\\..\\windows", "/windows"},
      {"\\..", ""},
      {"C:", ""},
      // Windows-1252 names in any case reach the UTF-8 names on disk.
      {"C:\\PASTA \xC7\xC3O\\\xC1RIA.TXT", "/Pasta \xC3\x87\xC3\xA3o/\xC3\x81ria.txt"},
      // What does not exist keeps the program's spelling, converted to UTF-8.
      {"C:\\winara\\Novo\\N\xC3O.TXT", "/winara/Novo/N\xC3\x83O.TXT"},
      // Several matches: the first in byte order.
      {"C:\\DUP\\Abc", "/dup/ABC"},
      // A name without a Windows-1252 form is never matched through "?".
      {"C:\\odd\\?X.TXT", "/odd/?X.TXT"},
      // A zero byte ends the path.
      {std::string("C:\\windows\\Arauto.ini\0\\..\\..\\x", 30), "/windows/Arauto.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::MapPath(c.program), R() + c.linux) << c.program;

  // Linux absolute paths: matched without regard to case too, ".." applied.
  EXPECT_EQ(plat::MapPath(R() + "/WINDOWS/ARAUTO.INI"), R() + "/windows/Arauto.ini");
  // Backslashes work as separators here too, and the real root in front keeps the path from being
  // placed under the data root a second time.
  EXPECT_EQ(plat::MapPath(R() + "\\winara\\..\\windows"), R() + "/windows");
  // A leading "/" means the Linux root, whereas a leading "\" in the table above means the data
  // root.
  EXPECT_EQ(plat::MapPath("/../tmp"), "/tmp");
  EXPECT_EQ(plat::MapPath(""), "");

  // Relative paths stay relative to the current folder.
  char* previous = getcwd(nullptr, 0);
  // Only EXPECT checks follow until the folder is restored: a failing ASSERT would leave the test
  // early with the process still in root_.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_EQ(plat::MapPath("WINARA\\HEXAFALA\\ICH7.TXT"), "winara/hexafala/ich7.txt");
  // The first ".." has nothing to cancel and stays, x is cancelled by the second, and the third
  // stays as well, which leaves ../../y.
  EXPECT_EQ(plat::MapPath("..\\x\\..\\..\\y"), "../../y");
  // A path that cancels out completely becomes "." and not the empty string.
  EXPECT_EQ(plat::MapPath("a\\.."), ".");
  EXPECT_TRUE(plat::FileExists("winara\\hexafala\\ICH7.txt"));
  ASSERT_EQ(chdir(previous), 0);
  // getcwd with a null buffer allocates the result with malloc, so the caller frees it.
  free(previous);
}

TEST_F(SystemTest, ExistenceTellsFilesFromFoldersAndDataRootFollowsTheEnvironment) {
  Put("winara/hexafala/ich7.txt", "x");
  EXPECT_TRUE(plat::FileExists("C:\\WINARA\\HEXAFALA\\ICH7.TXT"));
  EXPECT_FALSE(plat::FolderExists("C:\\WINARA\\HEXAFALA\\ICH7.TXT"));
  EXPECT_TRUE(plat::FolderExists("\\Winara\\Hexafala"));
  EXPECT_FALSE(plat::FileExists("\\Winara\\Hexafala"));
  EXPECT_FALSE(plat::FileExists("C:\\winara\\hexafala\\ich8.txt"));
  EXPECT_FALSE(plat::FileExists(""));
  // WindowsFolder returns a program path, so it goes through MapPath before it is compared with a
  // Linux one.
  EXPECT_EQ(plat::MapPath(plat::WindowsFolder()), R() + "/windows");

  // Trailing slashes are trimmed; otherwise every path built by appending "/..." would carry
  // doubled separators.
  setenv("HEXAFALA_DATA", (R() + "///").c_str(), 1);
  EXPECT_EQ(plat::DataRoot(), R());

  // A data root that does not exist is passed over for the one laid out by the build.
  setenv("HEXAFALA_DATA", (R() + "/missing").c_str(), 1);
  EXPECT_EQ(plat::DataRoot(), std::string(HEXAFALA_BINARY_DIR) + "/share/hexafala");
  EXPECT_TRUE(plat::FileExists("C:\\WINDOWS\\ARAUTO.INI"));  // the shipped configuration

  std::string module = plat::ModuleFileName();
  // This holds only when the test program runs under this name from the build folder.
  EXPECT_EQ(module, std::string(HEXAFALA_BINARY_DIR) + "/hexafala_tests");
  // ProgramPath converts the other way from MapPath: the UTF-8 pair C3 A7 becomes the single byte
  // E7, and C3 A3 becomes E3.
  EXPECT_EQ(plat::ProgramPath("/tmp/A\xC3\xA7\xC3\xA3o"), "/tmp/A\xE7\xE3o");
}

// ---- Files

TEST_F(SystemTest, FilesWriteAppendAndReadLinesWithEveryLineEnd) {
  plat::File f;
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the "da" would become part of the escape.
  ASSERT_TRUE(f.Open("C:\\Sa\xED" "da.txt", plat::File::ForWrite));  // "Saída.txt"
  EXPECT_TRUE(f.Write("a\r\nb\nc\rd"));
  EXPECT_EQ(f.Read(nullptr, 0), 0u);
  char probe[4];
  EXPECT_EQ(f.Read(probe, sizeof probe), 0u);  // a write-only file reads nothing
  EXPECT_TRUE(f.Close());
  // Close reports whether there was an open file to close, so the second call fails.
  EXPECT_FALSE(f.Close());

  // The name differs in case, accented letter included, yet must reach the file just written. The
  // Slurp below uses the original spelling and would miss the added text if a second file had been
  // created.
  ASSERT_TRUE(f.Open("C:\\SA\xCD" "DA.TXT", plat::File::ForAppend));
  EXPECT_TRUE(f.Write("\r\nlast"));
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(Slurp(root_ / "Sa\xC3\xAD" "da.txt"), "a\r\nb\nc\rd\r\nlast");

  ASSERT_TRUE(f.Open("C:\\sa\xED" "da.txt", plat::File::ForRead));
  // 8 bytes from the first write and 6 from the append; line ends are stored untouched.
  EXPECT_EQ(f.Size(), 14);
  EXPECT_FALSE(f.Write("x"));
  std::vector<std::string> lines;
  std::string line;
  while (f.ReadLine(line)) lines.push_back(line);
  // CR LF, a lone LF and a lone CR each end one line, and CR LF does not yield an empty line in
  // between. The last line needs no line end.
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "last"}));
  EXPECT_FALSE(f.ReadLine(line));

  // Read continues exactly where ReadLine stopped, through the line buffer.
  ASSERT_TRUE(f.Rewind());
  ASSERT_TRUE(f.ReadLine(line));
  char rest[64] = {};
  // ReadLine consumed "a" and its CR LF, 3 of the 14 bytes, so 11 remain even if more had already
  // been buffered.
  EXPECT_EQ(f.Read(rest, sizeof rest), 11u);
  EXPECT_EQ(std::string(rest, 11), "b\nc\rd\r\nlast");
  EXPECT_TRUE(f.Close());

  EXPECT_TRUE(plat::DeleteFile("C:\\SA\xCD" "DA.TXT"));
  EXPECT_FALSE(plat::DeleteFile("C:\\SA\xCD" "DA.TXT"));
  EXPECT_FALSE(f.Open("C:\\SA\xCD" "DA.TXT", plat::File::ForRead));
}

// A replacement killed at any point (SIGKILL: no close, no clean-up) leaves the old file whole
// and nothing beside it; one that is closed takes its place with the old file's permissions.
TEST_F(SystemTest, AReplacementKilledMidwayLeavesTheOldFileWhole) {
  const fs::path file = root_ / "salvo.txt";
  const std::string old = "conteudo antigo\r\n";
  int probe = open(root_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  const bool unnamedFiles = probe >= 0;
  if (probe >= 0) close(probe);
  for (int cut : {0, 1, 5000, 200000}) {  // bytes of the new content written before the kill
    Put("salvo.txt", old);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      plat::File f;
      if (!f.Open("C:\\salvo.txt", plat::File::ForReplace)) _exit(3);
      std::string part(static_cast<size_t>(cut), 'n');
      if (!f.Write(part)) _exit(4);
      raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << cut << " " << status;
    EXPECT_EQ(Slurp(file), old) << cut;
    // Nothing of the new content is left beside it (where the file system has unnamed files).
    for (const auto& e : fs::directory_iterator(root_)) {
      if (unnamedFiles) {
        EXPECT_NE(e.path().filename().string().rfind(".salvo.txt", 0), 0u) << e.path();
      }
    }
  }
  plat::File f;
  ASSERT_TRUE(f.Open("C:\\salvo.txt", plat::File::ForReplace));
  ASSERT_TRUE(f.Write("novo"));
  EXPECT_EQ(Slurp(file), old);  // until the close
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(Slurp(file), "novo");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SystemTest, WritesRefuseSymbolicLinksAndOnlyRegularFilesOpen) {
  Put("target.txt", "precious");
  fs::create_symlink(root_ / "target.txt", root_ / "planted.txt");
  // The link's target does not exist, so an open that followed the link with creation allowed
  // would make nowhere.txt.
  fs::create_symlink(root_ / "nowhere.txt", root_ / "dangling.txt");
  plat::File f;
  for (plat::File::Mode mode : {plat::File::ForWrite, plat::File::ForAppend}) {
    EXPECT_FALSE(f.Open("C:\\planted.txt", mode));
    EXPECT_FALSE(f.Open("C:\\dangling.txt", mode));
  }
  // A refusal that came after truncating the file would still return false, so the content is
  // checked too.
  EXPECT_EQ(Slurp(root_ / "target.txt"), "precious");
  EXPECT_FALSE(fs::exists(root_ / "nowhere.txt"));
  // Reading through a link is harmless and allowed.
  ASSERT_TRUE(f.Open("C:\\planted.txt", plat::File::ForRead));
  f.Close();

  // A folder or a named pipe is refused at once (the pipe must not make the open wait).
  ASSERT_EQ(mkfifo((root_ / "pipe").c_str(), 0600), 0);
  // Opening a pipe normally waits for the other end, and no other end exists here, so a regression
  // would show as a hang and not as a failed check.
  for (plat::File::Mode mode :
       {plat::File::ForRead, plat::File::ForWrite, plat::File::ForAppend}) {
    EXPECT_FALSE(f.Open("C:\\windows", mode));
    EXPECT_FALSE(f.Open("C:\\pipe", mode));
    // A failed Open leaves the object closed, so it can be used again at once.
    EXPECT_FALSE(f.IsOpen());
  }
  // Opening for writing creates the file but not the folders above it.
  EXPECT_FALSE(f.Open("C:\\no\\such\\folder\\x.txt", plat::File::ForWrite));
  EXPECT_FALSE(plat::DeleteFile("C:\\windows"));
}

// ---- Profile reads

TEST_F(SystemTest, ProfileReadsFollowTheIniRules) {
  // The s suffix keeps the whole literal, including the zero byte in "Zero"; without it the file
  // would end at "ab". The text also has a byte order mark, a section header without its bracket,
  // all three line ends and a last line with none.
  Put("cfg/teste.ini",
      "\xEF\xBB\xBF; coment\xE1rio\r\n"
      "[Video]\r\n"
      "  CorLetra =  12  \r\n"
      "Vazio=\r\n"
      "Dup=first\r\n"
      "Dup=second\r\n"
      ";Comentada=x\r\n"
      "sem igual\r\n"
      "Longa=0123456789\r\n"
      "Zero=ab\0cd\r\n"
      "[VIDEO]\r\n"
      "Outra=y\r\n"
      "[\xC7\xC3O]\r\n"
      "Chave=acentuada\n"
      "[Sem fim\r"
      "k=v"s);
  const std::string file = "C:\\CFG\\TESTE.INI";
  // size counts the terminating zero, as a C buffer would: "0123456789" with size 5 gives "0123",
  // and sizes 1 and 0 give nothing. The default is cut the same way, so "defaultlong" with size 4
  // gives "def".
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    size_t size;
    std::string expected;
  } cases[] = {
      {"VIDEO", "CORLETRA", "d", 255, "12"},
      {"video", "vazio", "d", 255, ""},      // present and empty: not the default
      {"VIDEO", "AUSENTE", "d  ", 255, "d"},  // the default, trailing blanks removed
      {"AUSENTE", "CorLetra", "d", 255, "d"},
      {"Video", "Dup", "d", 255, "first"},
      {"Video", "Comentada", "d", 255, "d"},
      {"Video", "sem igual", "d", 255, "d"},
      {"Video", "Longa", "d", 5, "0123"},
      {"Video", "Longa", "d", 1, ""},
      {"Video", "Longa", "d", 0, ""},
      {"Video", "Ausente", "defaultlong", 4, "def"},
      {"Video", "Zero", "d", 255, "ab"},
      {"Video", "Outra", "d", 255, "d"},  // only the first section of a name is searched
      {"\xE7\xE3o", "CHAVE", "d", 255, "acentuada"},
      {"Sem fim", "K", "d", 255, "v"},
      {"", "k", "d", 255, "d"},
      {"Video", "", "d", 255, "d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::GetPrivateProfileString(c.section, c.key, c.def, file, c.size), c.expected)
        << c.section << "/" << c.key << "/" << c.size;
  }
  EXPECT_EQ(plat::GetPrivateProfileString("Video", "CorLetra", "d", "C:\\cfg\\none.ini", 255), "d");

  // A bare file name is looked for in the Windows folder.
  Put("windows/Outro.ini", "[A]\nB=c\n");
  EXPECT_EQ(plat::GetPrivateProfileString("a", "b", "d", "OUTRO.INI", 255), "c");
  // A path with a folder is taken literally, so the file in the Windows folder is not found.
  EXPECT_EQ(plat::GetPrivateProfileString("a", "b", "d", "C:\\OUTRO.INI", 255), "d");
}

TEST_F(SystemTest, ProfileReadsSurviveHugeBinaryAndOddFiles) {
  std::string huge = "[S]\nx=" + std::string(200000, 'a') + "\ny=2\n";
  Put("huge.ini", huge);
  EXPECT_EQ(plat::GetPrivateProfileString("S", "x", "d", "C:\\huge.ini", 255),
            std::string(254, 'a'));
  // The rest of an overlong line is dropped up to its line end, so the next key is still read as a
  // line of its own.
  EXPECT_EQ(plat::GetPrivateProfileString("S", "y", "d", "C:\\huge.ini", 255), "2");
  // The buffer is larger than the value, so the line limit does the cutting, and "x=" uses two
  // characters of it.
  EXPECT_EQ(plat::GetPrivateProfileString("S", "x", "d", "C:\\huge.ini", 1 << 20).size(),
            plat::kMaxProfileLine - 2);

  std::string noise;
  // A fixed seed gives the same noise on each run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition, and the shift avoids the low bits, which repeat quickly in
  // such a generator.
  uint32_t seed = 12345;
  for (int i = 0; i < 100000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(seed >> 16));
  }
  // The line end before "[S]" closes whatever line the noise left open, so the header starts a
  // line.
  Put("noise.ini", noise + "\n[S]\nk=found");
  EXPECT_EQ(plat::GetPrivateProfileString("S", "k", "d", "C:\\noise.ini", 255), "found");

  Put("truncated.ini", "[S]\nk=val");
  EXPECT_EQ(plat::GetPrivateProfileString("S", "k", "d", "C:\\truncated.ini", 255), "val");
  Put("open.ini", "[S");
  EXPECT_EQ(plat::GetPrivateProfileString("S", "k", "d", "C:\\open.ini", 255), "d");

  ASSERT_EQ(mkfifo((root_ / "windows" / "pipe.ini").c_str(), 0600), 0);
  EXPECT_EQ(plat::GetPrivateProfileString("S", "k", "d", "pipe.ini", 255), "d");
  EXPECT_EQ(plat::GetPrivateProfileString("S", "k", "d", "C:\\windows", 255), "d");
}

// ---- The registry

TEST_F(SystemTest, AppDataComesFromTheXdgConfigFolderOrHome) {
  // The part after the last backslash is the value's name, and what comes before it is the key.
  const std::string shellFolders =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\AppData";
  std::string value = "unchanged";
  ASSERT_TRUE(con::ReadRegistryString(plat::HKEY_CURRENT_USER, shellFolders, value));
  EXPECT_EQ(value, R() + "/config");

  std::vector<uint8_t> raw;
  ASSERT_TRUE(con::ReadRegistryValue(plat::HKEY_CURRENT_USER, shellFolders, plat::REG_SZ, raw));
  EXPECT_EQ(raw.size(), R().size() + 8);  // "/config" and the terminating zero
  EXPECT_EQ(raw.back(), 0);

  // Copied into a string because the pointer from getenv may not survive the setenv below.
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  setenv("HOME", (R() + "/casa/").c_str(), 1);
  ASSERT_TRUE(con::ReadRegistryString(plat::HKEY_CURRENT_USER, shellFolders, value));
  // The relative XDG path is ignored and HOME takes over, its trailing slash not doubled.
  EXPECT_EQ(value, R() + "/casa/.config");
  setenv("HOME", savedHome.c_str(), 1);

  // Not under the other root, and not without the value name's backslash.
  EXPECT_FALSE(con::ReadRegistryString(plat::HKEY_LOCAL_MACHINE, shellFolders, value));
  EXPECT_FALSE(con::ReadRegistryString(plat::HKEY_CURRENT_USER, "AppData", value));
}

TEST_F(SystemTest, OtherRegistryValuesComeFromTheOverrideFile) {
  // Unlike the profile files above, this text is UTF-8. Each value carries a type before its data,
  // "@" names a key's default value, and roots may be written long or short in any case.
  const std::string text =
      "; registry override\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\databases\\BR4]\r\n"
      "@=sz:C:\\winara\\brisatts\\br4\r\n"
      "[hklm\\software\\Teste\\]\r\n"
      "Texto = sz:  ol\xC3\xA1  \r\n"
      "Vazio=sz:\r\n"
      "Exp=expand_sz:%HOME%\\x\r\n"
      "Num=DWORD:0x10\r\n"
      "Bin=binary:01,ff 7\r\n"
      "Ruim=dword:99999999999\r\n"
      "Ruim=dword:5\r\n"
      "Nada=texto:x\r\n"
      "[HKEY_SOMEWHERE\\Software\\Teste]\r\n"
      "Outro=sz:no\r\n"
      "[HKCU\\Software\\Teste]\r\n"
      "Outro=sz:yes\r\n";
  std::string regFile = R() + "/reg.ini";
  std::ofstream(regFile, std::ios::binary) << text;
  setenv("HEXAFALA_REGISTRY", regFile.c_str(), 1);

  const uintptr_t HKLM = plat::HKEY_LOCAL_MACHINE;
  std::string s = "unchanged";
  // The trailing backslash leaves an empty value name, which selects the "@" value.
  ASSERT_TRUE(con::ReadRegistryString(HKLM, "SOFTWARE\\Vendor\\databases\\BR4\\", s));
  EXPECT_EQ(s, "C:\\winara\\brisatts\\br4");
  ASSERT_TRUE(con::ReadRegistryString(HKLM, "Software\\TESTE\\texto", s));
  EXPECT_EQ(s, "ol\xE1");
  // An empty value counts as found, and s loses the text of the previous read.
  ASSERT_TRUE(con::ReadRegistryString(HKLM, "Software\\Teste\\Vazio", s));
  EXPECT_EQ(s, "");

  // REG_EXPAND_SZ is not a string for ReadRegistryString; the result stays as it was.
  s = "unchanged";
  EXPECT_FALSE(con::ReadRegistryString(HKLM, "Software\\Teste\\Exp", s));
  EXPECT_EQ(s, "unchanged");
  std::vector<uint8_t> raw;
  ASSERT_TRUE(con::ReadRegistryValue(HKLM, "Software\\Teste\\Exp", plat::REG_EXPAND_SZ, raw));
  // The variable is left unexpanded; the ninth byte is the terminating zero.
  EXPECT_EQ(std::string(raw.begin(), raw.end()), std::string("%HOME%\\x\0", 9));

  ASSERT_TRUE(con::ReadRegistryValue(HKLM, "Software\\Teste\\Num", plat::REG_DWORD, raw));
  // 0x10 is 16, stored as four bytes with the lowest first.
  EXPECT_EQ(raw, (std::vector<uint8_t>{16, 0, 0, 0}));
  ASSERT_TRUE(con::ReadRegistryValue(HKLM, "Software\\Teste\\Bin", plat::REG_BINARY, raw));
  // Commas and blanks both separate bytes, and one hex digit is enough.
  EXPECT_EQ(raw, (std::vector<uint8_t>{1, 0xFF, 7}));
  ASSERT_TRUE(con::ReadRegistryValue(HKLM, "Software\\Teste\\Ruim", plat::REG_DWORD, raw));
  // 99999999999 does not fit in 32 bits, so that line is passed over and the later line of the
  // same name supplies the 5.
  EXPECT_EQ(raw, (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_FALSE(con::ReadRegistryValue(HKLM, "Software\\Teste\\Nada", plat::REG_SZ, raw));
  // Outro exists only under an unknown root and under HKCU, and neither may leak into HKLM.
  EXPECT_FALSE(con::ReadRegistryString(HKLM, "Software\\Teste\\Outro", s));
  ASSERT_TRUE(con::ReadRegistryString(plat::HKEY_CURRENT_USER, "Software\\Teste\\Outro", s));
  EXPECT_EQ(s, "yes");

  // Without HEXAFALA_REGISTRY the file is <AppData>/hexafala/registry.ini.
  unsetenv("HEXAFALA_REGISTRY");
  EXPECT_FALSE(con::ReadRegistryString(HKLM, "Software\\Teste\\Texto", s));
  fs::create_directories(root_ / "config" / "hexafala");
  // The same lookup succeeds right after the copy, so an earlier miss must not be remembered.
  fs::copy_file(regFile, root_ / "config" / "hexafala" / "registry.ini");
  EXPECT_TRUE(con::ReadRegistryString(HKLM, "Software\\Teste\\Texto", s));
}

TEST(RegistryHelpers, LastCharPosIsOneBasedAndZeroWhenAbsent) {
  // In a\b\c the backslashes stand at positions 2 and 4, and the last one counts.
  EXPECT_EQ(con::LastCharPos('\\', "a\\b\\c"), 4);
  EXPECT_EQ(con::LastCharPos('\\', "\\"), 1);
  EXPECT_EQ(con::LastCharPos('\\', "abc"), 0);
  EXPECT_EQ(con::LastCharPos('\\', ""), 0);
}

TEST_F(SystemTest, DateAndTimeComeFromTheClock) {
  plat::headless::SetClock(2024, 3, 10, 13, 45, 7);  // a Sunday
  // 987 milliseconds become 98 hundredths: the division cuts and does not round.
  plat::headless::Advance(987);
  int year, month, day, dayOfWeek, hour, minute, second, hundredths;
  con::GetDate(year, month, day, dayOfWeek);
  con::GetTime(hour, minute, second, hundredths);
  EXPECT_EQ((std::vector<int>{year, month, day, dayOfWeek}), (std::vector<int>{2024, 3, 10, 0}));
  EXPECT_EQ((std::vector<int>{hour, minute, second, hundredths}),
            (std::vector<int>{13, 45, 7, 98}));
  // A Saturday, which with the Sunday above covers both ends of the 0 to 6 range.
  plat::headless::SetClock(2024, 3, 16, 0, 0, 0);
  con::GetDate(year, month, day, dayOfWeek);
  EXPECT_EQ(dayOfWeek, 6);
}

}  // namespace
