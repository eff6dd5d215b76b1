// The shell's "open" operation (what would be started, and real starts of harmless programs)
// and the power status read from folders laid out like /sys.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/os/power.h"
#include "platform/os/shell.h"
#include "tests/support/child_output.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CaptureChildOutput;

// Filled by Record and emptied in SetUp and before each table case, so a count of one means
// exactly one start.
std::vector<plat::ShellLaunch> launches;

// Takes the place of the real starter: it notes the launch and reports success without running
// anything, so a test can look at the program, arguments and folder that ShellOpen worked out.
int Record(const plat::ShellLaunch& launch) {
  launches.push_back(launch);
  return plat::kShellOpened;
}

// Gives each test a private data root with a working folder "trabalho" and a do-nothing opener
// script. The shell and power modules hold process-wide state, so both are initialised again
// before and after every test; otherwise a starter or folder set by one test would reach the next.
class ShellPowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes running side by side out of each
    // other's folders.
    root_ = fs::temp_directory_path() /
            ("hexafala-shell-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "trabalho");
    setenv("HEXAFALA_DATA", root_.c_str(), 1);
    // A value inherited from the developer's environment would otherwise decide which power folder
    // is read.
    unsetenv("HEXAFALA_SYSFS");
    plat::InitShell();
    plat::InitPower();
    launches.clear();
    opener_ = Executable(root_ / "opener", "#!/bin/sh\n");
    plat::SetDesktopOpener(opener_);
  }
  void TearDown() override {
    plat::InitShell();
    plat::InitPower();
    fs::remove_all(root_);
  }
  // The stream is a temporary, closed before the permissions change and before any start; Linux
  // refuses to execute a file that is still open for writing. Only the owner gets the execute
  // permission.
  static std::string Executable(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return path.string();
  }
  // Creates a file without execute permission, which is what makes ShellOpen treat it as a
  // document and not as a program.
  static void Plain(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "texto\n";
  }
  fs::path root_;
  std::string opener_;
};

using Args = std::vector<std::string>;

TEST_F(ShellPowerTest, ParametersSplitByTheQuotingRule) {
  const struct {
    std::string parameters;
    Args args;
  } cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"C:\\Program Files\\x\" -f", {"C:\\Program Files\\x", "-f"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\" x", {"", "x"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"C:\\dir\\ \\\\server", {"C:\\dir\\", "\\\\server"}},
      {"$(rm -rf x); echo `id` | cat", {"$(rm", "-rf", "x);", "echo", "`id`", "|", "cat"}},
      {"\"unterminated here", {"unterminated here"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::SplitParameters(c.parameters), c.args) << c.parameters;
  }

  // Quoting gives every argument back unchanged.
  for (const std::string& a : {std::string(""), std::string("plain"), std::string("two words"),
                               std::string("C:\\my dir\\"), std::string("q\"uo\"te"),
                               std::string("end \""), std::string("\\\"mix \\"),
                               std::string("tab\there")}) {
    // The hard inputs are the empty string, which must come back as one empty argument and not as
    // none, and a text ending in a backslash, which must not swallow the closing quote.
    EXPECT_EQ(plat::SplitParameters(plat::QuoteParameter(a)), Args{a}) << a;
  }
}

TEST_F(ShellPowerTest, WhatTheOpenOperationStarts) {
  // From here to the end of the test nothing really runs, so the scripts below need no useful
  // content.
  plat::SetShellStarter(Record);
  const std::string work = (root_ / "trabalho").string();
  const std::string tool = Executable(root_ / "trabalho" / "ferramenta", "#!/bin/sh\n");
  const std::string sub = Executable(root_ / "trabalho" / "Sub" / "Prog", "#!/bin/sh\n");
  const std::string top = Executable(root_ / "bin" / "topo", "#!/bin/sh\n");
  Plain(root_ / "trabalho" / "carta.doc");
  fs::create_directories(root_ / "trabalho" / "pasta");
  // The place of "true" differs between systems, so the expected path is looked up instead of
  // written down.
  const std::string onPath = plat::FindOnPath("true");
  ASSERT_FALSE(onPath.empty());

  const struct {
    std::string file, parameters, folder;
    // A bare name found nowhere gives SE_ERR_FNF. A missing folder, whether in the file's own path
    // or as the working folder, gives SE_ERR_PNF, even when the program itself exists.
    int result;
    // The first entry is the full path of the program started, so for documents and links it is
    // the opener.
    Args args;  // empty: nothing started
    bool document;
  } cases[] = {
      // A bare program name: in the working folder first, then on $PATH.
      {"ferramenta", "a \"b c\"", work, plat::kShellOpened, {tool, "a", "b c"}, false},
      {"true", "", work, plat::kShellOpened, {onPath}, false},
      // A relative path in the working folder, letter case forgiven.
      {"sub\\prog", "", work, plat::kShellOpened, {sub}, false},
      // Drive letters are the data root.
      {"C:\\BIN\\topo", "x", work, plat::kShellOpened, {top, "x"}, false},
      {"ferramenta", "", "C:\\trabalho", plat::kShellOpened, {tool}, false},
      // Documents and folders go to the desktop's opener; their parameters are not used.
      {"carta.doc", "ignorado", work, plat::kShellOpened, {opener_, work + "/carta.doc"}, true},
      {"pasta", "", work, plat::kShellOpened, {opener_, work + "/pasta"}, true},
      // Web links.
      {"www.exemplo.org", "", work, plat::kShellOpened, {opener_, "http://www.exemplo.org"}, true},
      {"HTTPS://EXEMPLO.ORG", "", work, plat::kShellOpened, {opener_, "HTTPS://EXEMPLO.ORG"}, true},
      {"mailto:a@b.org", "", work, plat::kShellOpened, {opener_, "mailto:a@b.org"}, true},
      // Failures.
      {"", "", work, plat::SE_ERR_FNF, {}, false},
      {"nenhum-programa-assim", "", work, plat::SE_ERR_FNF, {}, false},
      {"nada\\prog", "", work, plat::SE_ERR_PNF, {}, false},
      {"ferramenta", "", work + "/nao-existe", plat::SE_ERR_PNF, {}, false},
  };
  for (const auto& c : cases) {
    launches.clear();
    EXPECT_EQ(plat::ShellOpen(c.file, c.parameters, c.folder), c.result) << c.file;
    // A failed open must not have reached the starter, and there is no launch to look at further.
    if (c.args.empty()) {
      EXPECT_TRUE(launches.empty()) << c.file;
      continue;
    }
    // Stops the test here because the lines below index the first launch.
    ASSERT_EQ(launches.size(), 1u) << c.file;
    EXPECT_EQ(launches[0].args, c.args) << c.file;
    EXPECT_EQ(launches[0].program, c.args[0]) << c.file;
    EXPECT_EQ(launches[0].document, c.document) << c.file;
    // The folder must arrive as a native path even in the case that passes it as "C:\trabalho".
    EXPECT_EQ(fs::path(launches[0].folder), fs::path(work)) << c.file;
  }

  // Without an opener, documents and links cannot be opened.
  plat::SetDesktopOpener((root_ / "no-opener").string());
  launches.clear();
  // The document exists in the working folder, so this failure comes from the opener alone and
  // must not be reported as a missing file.
  EXPECT_EQ(plat::ShellOpen("carta.doc", "", work), plat::SE_ERR_NOASSOC);
  EXPECT_EQ(plat::ShellOpen("www.exemplo.org", "", work), plat::SE_ERR_NOASSOC);
  EXPECT_TRUE(launches.empty());
}

TEST_F(ShellPowerTest, ProgramsReallyStartWithExactlyTheirArguments) {
  // A program whose name holds blanks, quotes and shell signs; it prints its folder and its
  // arguments, one a line.
  const fs::path odd = root_ / "a dir" / "it's \"my\" prog;$(touch pwned)&|.sh";
  // Printing each argument in its own brackets shows where one ends and the next begins, which a
  // plain echo would hide.
  const std::string program =
      Executable(odd, "#!/bin/sh\npwd\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  const std::string work = (root_ / "trabalho").string();
  int result = 0;
  std::string out = CaptureChildOutput([&] {
    result = plat::ShellOpen(program, "\"$(id)\" ;ls `x` \"a b\"", work);
  });
  EXPECT_EQ(result, plat::kShellOpened);
  // The first line is the output of pwd and proves the working folder. The quoted "a b" stays one
  // argument, while $(id) and `x` arrive as plain text; a shell in between would have replaced
  // them.
  EXPECT_EQ(out, work + "\n[$(id)]\n[;ls]\n[`x`]\n[a b]\n");
  // The program's own name contains $(touch pwned). Had the path passed through a shell, that file
  // would have appeared in one of these two folders.
  EXPECT_FALSE(fs::exists(root_ / "a dir" / "pwned"));
  EXPECT_FALSE(fs::exists(root_ / "trabalho" / "pwned"));
  // The program's parent is not this process: no finished child is left to collect.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  // waitpid also returns -1 for other errors; ECHILD says that this process has no children at
  // all, neither running nor finished.
  EXPECT_EQ(errno, ECHILD);

  EXPECT_EQ(plat::ShellOpen("/bin/true", "", ""), plat::kShellOpened);
  // A file marked executable that the system cannot run.
  Executable(root_ / "trabalho" / "falso", "not a program\n");
  // The file has neither a #! line nor a binary header, so the system refuses to execute it. The
  // refusal has to travel back to the caller as a result, and the file must not be run as a shell
  // script instead.
  EXPECT_EQ(plat::ShellOpen("falso", "", work), plat::SE_ERR_BADFORMAT);
}

TEST_F(ShellPowerTest, DocumentsReallyGoToTheOpener) {
  const std::string work = (root_ / "trabalho").string();
  // This overwrites the script at the path SetUp already registered, so the opener need not be set
  // again. The shell's printf repeats its format for every argument, so a single output line also
  // proves a single argument.
  opener_ = Executable(root_ / "opener", "#!/bin/sh\nprintf 'open [%s]\\n' \"$@\"\n");
  Plain(root_ / "trabalho" / "carta.doc");
  int result = 0;
  std::string out = CaptureChildOutput([&] { result = plat::ShellOpen("carta.doc", "", work); });
  EXPECT_EQ(result, plat::kShellOpened);
  EXPECT_EQ(out, "open [" + work + "/carta.doc]\n");
}

TEST_F(ShellPowerTest, AProgramWhoseInterpreterMayNotRunIsDenied) {
  // Even the superuser may not run a file without any execute permission.
  const fs::path interpreter = root_ / "interpretador";
  std::ofstream(interpreter) << "nothing\n";
  fs::permissions(interpreter, fs::perms::owner_read | fs::perms::owner_write);
  const std::string work = (root_ / "trabalho").string();
  // The script itself is executable; the refusal comes from the interpreter named in its #! line,
  // and is reported differently from a file of unknown format.
  Executable(root_ / "trabalho" / "script", "#!" + interpreter.string() + "\n");
  EXPECT_EQ(plat::ShellOpen("script", "", work), plat::SE_ERR_ACCESSDENIED);
}

// A power supply folder: name -> property -> value.
using Supplies = std::map<std::string, std::map<std::string, std::string>>;

// Builds a small sysfs tree from the table. The old tree is removed first, or a battery from the
// previous case would still be counted; with no supplies an empty power_supply folder remains.
void LayOut(const fs::path& sysfs, const Supplies& supplies) {
  fs::path folder = sysfs / "class" / "power_supply";
  fs::remove_all(sysfs);
  fs::create_directories(folder);
  for (const auto& [name, properties] : supplies) {
    fs::create_directories(folder / name);
    for (const auto& [property, value] : properties) {
      // Each value ends in a line break, as in the real sysfs, so the reader has to cope with it.
      std::ofstream(folder / name / property) << value << "\n";
    }
  }
}

TEST_F(ShellPowerTest, PowerStatusFromThePowerSupplyFolders) {
  const Supplies acOn = {{"AC", {{"type", "Mains"}, {"online", "1"}}}};
  const Supplies acOff = {{"AC", {{"type", "Mains"}, {"online", "0"}}}};
  auto battery = [](const std::string& capacity, const std::string& status) {
    return std::map<std::string, std::string>{
        {"type", "Battery"}, {"present", "1"}, {"capacity", capacity}, {"status", status}};
  };
  // Takes the supplies by value, so acOn and acOff stay unchanged for the other cases. Calls can
  // be nested to add a second battery.
  auto with = [](Supplies s, const std::string& name, std::map<std::string, std::string> p) {
    s[name] = std::move(p);
    return s;
  };
  const struct {
    const char* what;
    Supplies supplies;
    // For ac, 1 is mains, 0 is battery and 255 is unknown. In flag, 128 is no battery, 255 is
    // unknown, and 8 is added while charging; the level part is 1 at 87, 0 at 50 to 60, 2 at 20
    // and 4 at 3. Two batteries are weighed by energy: (30 + 50) / (100 + 50) gives 53, not the 65
    // that averaging their capacities would give.
    int ac, flag, percent;
  } cases[] = {
      {"nothing at all (a desktop)", {}, 1, 128, 255},
      {"mains, no battery", acOn, 1, 128, 255},
      {"on mains, charging", with(acOn, "BAT0", battery("87", "Charging")), 1, 1 | 8, 87},
      {"on battery at 87 %", with(acOff, "BAT0", battery("87", "Discharging")), 0, 1, 87},
      {"battery alone, discharging", {{"BAT0", battery("20", "Discharging")}}, 0, 2, 20},
      {"battery alone, full", {{"BAT0", battery("100", "Full")}}, 1, 1, 100},
      {"battery alone, unknown", {{"BAT0", battery("60", "Unknown")}}, 255, 0, 60},
      {"critical", with(acOff, "BAT0", battery("3", "Discharging")), 0, 4, 3},
      {"in between", with(acOn, "BAT0", battery("50", "Not charging")), 1, 0, 50},
      {"a mouse's battery is not the system's",
       with(acOn, "hidpp_battery_0",
            {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "40"}}),
       1, 128, 255},
      {"an empty bay", with(acOn, "BAT0", {{"type", "Battery"}, {"present", "0"}}), 1, 128, 255},
      {"charge instead of capacity",
       with(acOff, "BAT0",
            {{"type", "Battery"}, {"charge_now", "3000"}, {"charge_full", "4000"}}),
       0, 1, 75},
      {"two batteries added up by energy",
       with(with(acOff, "BAT0",
                 {{"type", "Battery"}, {"capacity", "30"}, {"energy_now", "30"},
                  {"energy_full", "100"}}),
            "BAT1",
            {{"type", "Battery"}, {"capacity", "100"}, {"energy_now", "50"},
             {"energy_full", "50"}}),
       0, 0, 53},
      {"no charge to be read", with(acOn, "BAT0", {{"type", "Battery"}}), 1, 255, 255},
      {"a USB power line", {{"usb", {{"type", "USB_C"}, {"online", "1"}}},
                            {"BAT0", battery("90", "Charging")}},
       1, 1 | 8, 90},
  };
  const fs::path sysfs = root_ / "sys";
  plat::SetSysfsRoot(sysfs.string());
  for (const auto& c : cases) {
    LayOut(sysfs, c.supplies);
    // A new object for each case, so no result of the previous one can be mistaken for this one's.
    plat::PowerStatus s;
    ASSERT_TRUE(plat::GetSystemPowerStatus(s));
    EXPECT_EQ(s.acLineStatus, c.ac) << c.what;
    EXPECT_EQ(s.batteryFlag, c.flag) << c.what;
    EXPECT_EQ(s.batteryLifePercent, c.percent) << c.what;
  }

  // Without a setting, $HEXAFALA_SYSFS names the folder; a missing folder has no battery.
  plat::InitPower();
  // The charge of 42 occurs nowhere in the table, so reading it proves that this folder was used
  // and not the earlier one.
  LayOut(root_ / "other", with(acOff, "BAT1", battery("42", "Discharging")));
  setenv("HEXAFALA_SYSFS", (root_ / "other").c_str(), 1);
  plat::PowerStatus s;
  plat::GetSystemPowerStatus(s);
  EXPECT_EQ(s.batteryLifePercent, 42);
  setenv("HEXAFALA_SYSFS", (root_ / "missing").c_str(), 1);
  // There is no InitPower between the two readings: the variable has to be looked up at each call,
  // and the 42 left in s overwritten.
  plat::GetSystemPowerStatus(s);
  EXPECT_EQ(s.batteryFlag, 128);
  EXPECT_EQ(s.acLineStatus, 1);
  // The environment belongs to the whole process and outlives the fixture.
  unsetenv("HEXAFALA_SYSFS");
}

}  // namespace
