// Dialling tones, the battery announcement and opening links, on the headless front end, with a
// recording starter in place of real processes.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/wave_engine.h"
#include "speech/announcements.h"
#include "tests/support/child_output.h"
#include "tests/support/speaking_fixture.h"

using testing_support::SpeakingTest;

namespace {

namespace fs = std::filesystem;
namespace hl = plat::headless;

std::vector<plat::ShellLaunch> launches;

int Record(const plat::ShellLaunch& launch) {
  launches.push_back(launch);
  return plat::kShellOpened;
}

class AnnouncementsTest : public SpeakingTest {
 protected:
  void SetUp() override {
    SpeakingTest::SetUp();
    if (HasFatalFailure()) return;
    hl::ClearRecords();
    launches.clear();
    plat::SetShellStarter(Record);
    savedFolder_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(savedFolder_);
    SpeakingTest::TearDown();
  }
  void WriteConfig(const std::string& text) {
    fs::create_directories(root_ / "config" / "Arauto");
    std::ofstream(root_ / "config" / "Arauto" / "Arauto.ini") << text;
  }
  std::string Executable(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  fs::path savedFolder_;
};

TEST_F(AnnouncementsTest, DialTonesWithTheirPausesAtTheirOwnPitch) {
  wav::WaveEngineState().RaiseRate = true;
  spc::PlayDialTones("1a2,*# ");
  EXPECT_TRUE(wav::WaveEngineState().RaiseRate);  // given back
  EXPECT_EQ(Heard(), (Names{"dtmf_1", "dtmf_2", "dtmf_X", "dtmf_#"}));
  const auto& s = hl::Sounds();
  ASSERT_EQ(s.size(), 4u);
  auto gapMs = [&](size_t i) {
    return static_cast<double>(s[i].startUs - s[i - 1].startUs) / 1000;
  };
  // Each tone (100 ms) is followed by 100 ms of silence; the comma adds a second.
  EXPECT_NEAR(gapMs(1), 200, 5);
  EXPECT_NEAR(gapMs(2), 1200, 5);
  EXPECT_NEAR(gapMs(3), 200, 5);
  for (const auto& b : hl::PlayedBlocks()) EXPECT_EQ(b.format.rate, 11025u);
}

TEST_F(AnnouncementsTest, BatteryStatus) {
  using Supplies = std::vector<std::pair<std::string, std::string>>;  // file -> content
  const struct {
    const char* what;
    Supplies files;
    Names heard;
  } cases[] = {
      {"no battery, on mains", {{"AC/type", "Mains"}, {"AC/online", "1"}}, {"_SEMBAT"}},
      {"on mains at 87 %",
       {{"AC/type", "Mains"}, {"AC/online", "1"}, {"BAT0/type", "Battery"},
        {"BAT0/capacity", "87"}, {"BAT0/status", "Charging"}},
       {"words _oitenta _e _sete", "_37"}},
      {"on battery at 87 %",
       {{"AC/type", "Mains"}, {"AC/online", "0"}, {"BAT0/type", "Battery"},
        {"BAT0/capacity", "87"}, {"BAT0/status", "Discharging"}},
       {"words _oitenta _e _sete", "_37", "_SEMENER"}},
  };
  for (const auto& c : cases) {
    fs::path folder = root_ / "sys" / c.what;
    for (const auto& [file, content] : c.files) {
      fs::create_directories((folder / "class/power_supply" / file).parent_path());
      std::ofstream(folder / "class/power_supply" / file) << content << "\n";
    }
    plat::SetSysfsRoot(folder.string());
    hl::ClearRecords();
    spc::SpeakBatteryStatus();
    EXPECT_EQ(Heard(), c.heard) << c.what;
  }
}

TEST_F(AnnouncementsTest, WhatALinkOpens) {
  fs::path work = root_ / "trabalho";
  fs::create_directories(work);
  fs::current_path(work);
  const std::string browser = Executable(root_ / "programas" / "navegador");
  const std::string editor = Executable(root_ / "programas" / "editor");
  const std::string opener = Executable(root_ / "programas" / "abridor");
  const std::string here = Executable(work / "ferramenta.exe");
  const std::string onRoot = Executable(root_ / "prog" / "outra.exe");
  std::ofstream(work / "carta.doc") << "texto";
  std::ofstream(work / "nota.txt") << "texto";
  fs::create_directories(root_ / "docs");
  std::ofstream(root_ / "docs" / "carta.doc") << "texto";
  plat::SetDesktopOpener(opener);
  WriteConfig("[ARAUTO]\nPROG.HTM=" + browser + "\nPROG.DOC=" + editor + "\n");

  using Args = std::vector<std::string>;
  const struct {
    std::string text;
    Args args;
  } cases[] = {
      {"http://exemplo.org/a?b=1&c=2", {browser, "http://exemplo.org/a?b=1&c=2"}},
      {"https://exemplo.org", {browser, "https://exemplo.org"}},
      {"www.exemplo.org", {browser, "www.exemplo.org"}},
      // In capitals the link is not known as one: its "extension" has no program, so the shell
      // opens it as it is.
      {"HTTP://EXEMPLO.ORG", {opener, "HTTP://EXEMPLO.ORG"}},
      // A program with a drive letter runs unchanged; a bare one from the working folder.
      {"C:\\PROG\\outra.exe", {onRoot}},
      {"ferramenta.exe", {here}},
      {"FERRAMENTA.EXE", {here}},
      // A document with a configured program is its parameter; without one, the desktop opens it.
      {"carta.doc", {editor, "carta.doc"}},
      {"C:\\docs\\carta.doc", {editor, (root_ / "docs" / "carta.doc").string()}},
      {"nota.txt", {opener, (work / "nota.txt").string()}},
  };
  for (const auto& c : cases) {
    launches.clear();
    spc::OpenLink(c.text);
    ASSERT_EQ(launches.size(), 1u) << c.text;
    EXPECT_EQ(launches[0].args, c.args) << c.text;
    EXPECT_EQ(fs::path(launches[0].folder), work) << c.text;
  }

  // An empty PROG.HTM leaves nothing to start: nothing happens, nothing is said.
  WriteConfig("[ARAUTO]\nPROG.HTM=\n");
  launches.clear();
  hl::ClearRecords();
  spc::OpenLink("http://exemplo.org");
  EXPECT_TRUE(launches.empty());
  EXPECT_TRUE(hl::Sounds().empty());
}

TEST_F(AnnouncementsTest, AConfiguredProgramWithOddCharactersStartsExactlySo) {
  // A real process: the configured browser's name holds blanks, quotes and shell signs; it
  // prints its arguments, one a line.
  plat::SetShellStarter(nullptr);
  fs::path odd = root_ / "my progs" / "nav \"x\";$(touch pwned)|&.sh";
  fs::create_directories(odd.parent_path());
  std::ofstream(odd) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n";
  fs::permissions(odd, fs::perms::owner_all);
  WriteConfig("[ARAUTO]\nPROG.HTM=" + odd.string() + "\n");
  fs::current_path(root_);
  std::string out = testing_support::CaptureChildOutput(
      [] { spc::OpenLink("http://x.org/?q=$(id);echo&b=`ls`"); });
  EXPECT_EQ(out, "[http://x.org/?q=$(id);echo&b=`ls`]\n");
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
  EXPECT_FALSE(fs::exists(odd.parent_path() / "pwned"));
}

}  // namespace
