// The loadable modules (platform/modules/modules.h): the window, espeak-ng, the speech server's client
// and the braille daemon's client are loaded only when first used, and a module that cannot be
// loaded gives the same answers as a missing library or daemon.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/clients/brlapi/brlapi_display.h"
#include "platform/clients/espeak/espeak_voice.h"
#include "platform/core/frontend.h"
#include "platform/modules/modules.h"
#include "platform/core/platform.h"
#include "platform/frontends/sdl/sdl_frontend.h"
#include "platform/clients/speechd/speechd_client.h"

namespace {

namespace fs = std::filesystem;
using plat::modules::Module;

// True when a file under this folder is mapped into the process.
bool MappedUnder(const std::string& folder) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(folder + "/") != std::string::npos) return true;
  }
  return false;
}

// True when a file of this name is mapped into the process.
bool Mapped(const std::string& fileName) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() > fileName.size() &&
        line.compare(line.size() - fileName.size() - 1, std::string::npos, "/" + fileName) == 0)
      return true;
  }
  return false;
}

class ModulesTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("hexafala-modules-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    plat::modules::UseFolderForTests("");
    fs::remove_all(folder_);
  }
  fs::path folder_;
};

// No module in the folder, or files that are not modules: nothing is loaded, the window cannot
// open and says which module it lacks, the engines and the braille display are not available.
TEST_F(ModulesTest, AModuleThatCannotBeLoadedGivesTheMissingLibrarysAnswers) {
  for (bool junk : {false, true}) {
    SCOPED_TRACE(junk ? "files that are not modules" : "no modules");
    if (junk) {
      for (Module m : {Module::Sdl, Module::Espeak, Module::Speechd, Module::Braille})
        std::ofstream(folder_ / plat::modules::FileName(m)) << "not a module\n";
    }
    plat::modules::UseFolderForTests(folder_.string());
    plat::Options options;
    std::string error;
    EXPECT_EQ(plat::Sdl().MakeFrontend(options, error), nullptr);
    EXPECT_NE(error.find("hexafala_sdl.so"), std::string::npos) << error;
    if (junk) {
      EXPECT_NE(error.find(folder_.string()), std::string::npos) << error;
    }
    EXPECT_FALSE(plat::Sdl().Active());
    EXPECT_TRUE(plat::Espeak().PortugueseVoices().empty());
    EXPECT_FALSE(plat::Espeak().Open("roa/pt-BR", 0, -1));
    EXPECT_FALSE(plat::Espeak().Speak("ola"));
    EXPECT_EQ(plat::Espeak().PendingTexts(), 0);
    EXPECT_FALSE(plat::Speechd().Open());
    EXPECT_FALSE(plat::Speechd().Say("ola"));
    EXPECT_FALSE(plat::Speechd().Busy(0));
    setenv("BRLAPI_HOST", "127.0.0.1:59", 1);
    EXPECT_FALSE(plat::Braille().Open(0x400));
    unsetenv("BRLAPI_HOST");
    EXPECT_FALSE(plat::Braille().Connected());
    EXPECT_EQ(plat::Braille().CellCount(), 0);
    for (Module m : {Module::Sdl, Module::Espeak, Module::Speechd, Module::Braille}) {
      std::string why;
      EXPECT_EQ(plat::modules::Load(m, &why), nullptr);
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(plat::modules::IfLoaded(m), nullptr);
    }
    // Nothing of the folder was left mapped.
    EXPECT_FALSE(MappedUnder(folder_.string()));
  }
}

// Asking about a module's state, resetting or closing it never loads it; starting it does, from
// the build folder, once.
TEST_F(ModulesTest, OnlyStartingSomethingLoadsItsModule) {
  plat::modules::UseFolderForTests("");
  if (plat::modules::IfLoaded(Module::Espeak)) GTEST_SKIP() << "loaded by an earlier test";
  plat::Espeak().Init();
  plat::Espeak().Stop();
  plat::Espeak().Close();
  EXPECT_EQ(plat::Espeak().CurrentVoice(), "");
  EXPECT_EQ(plat::Espeak().FirstSamplesMicros(), 0u);
  plat::Speechd().Init();
  plat::Speechd().Cancel();
  EXPECT_FALSE(plat::Speechd().IsOpen());
  plat::Braille().Poll();
  plat::Braille().Close();
  EXPECT_FALSE(plat::Sdl().Active());
  EXPECT_EQ(plat::Sdl().GetWaveTiming().callbacks, 0u);
  for (Module m : {Module::Sdl, Module::Espeak, Module::Speechd, Module::Braille}) {
    EXPECT_EQ(plat::modules::IfLoaded(m), nullptr) << plat::modules::FileName(m);
    EXPECT_FALSE(Mapped(plat::modules::FileName(m))) << plat::modules::FileName(m);
  }
  plat::Espeak().PortugueseVoices();
  const void* ops = plat::modules::IfLoaded(Module::Espeak);
  ASSERT_NE(ops, nullptr);
  EXPECT_TRUE(Mapped("hexafala_espeak.so"));
  EXPECT_EQ(plat::modules::Load(Module::Espeak), ops);
  EXPECT_FALSE(Mapped("hexafala_sdl.so"));
  plat::Espeak().Init();
}

}  // namespace
