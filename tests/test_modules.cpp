// The loadable modules (platform/modules/modules.h): the window, espeak-ng, the speech server's client
// and the braille daemon's client are loaded only when first used, and a module that cannot be
// loaded gives the same answers as a missing library or daemon.
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// A module is loaded only from a folder and a file that no one but the superuser and this user
// may change, and only when the file is whole; any other is taken as missing, without running
// any of its code, and the program goes on.
TEST_F(ModulesTest, APlantedOrDamagedModuleIsTakenAsMissing) {
  const fs::path real = fs::path(HEXAFALA_BINARY_DIR) / "hexafala_espeak.so";
  ASSERT_TRUE(fs::is_regular_file(real));
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    const char* folder;  // under the test's folder
    mode_t folderMode, parentMode, fileMode;
    bool otherOwner;     // the folder belongs to another user (only a superuser can make one)
    uintmax_t bytes;     // of the real module; 0 for all of it
    const char* reason;  // in the error; null: the module loads
  };
  const Case cases[] = {
      {"a folder anyone may write", "m", 0777, 0755, 0644, false, 0, "written by other users"},
      {"a file anyone may write", "m", 0755, 0755, 0666, false, 0, "written by other users"},
      {"a folder its group may write", "m", 0775, 0755, 0644, false, 0, "written by other users"},
      {"a folder under one anyone may write", "p/m", 0755, 0777, 0644, false, 0,
       "written by other users"},
      {"a folder of another user", "m", 0755, 0755, 0644, true, 0, "belongs to another user"},
      {"the first 4 KiB of a module", "m", 0755, 0755, 0644, false, 4096, "cut short"},
      {"the module less its last byte", "m", 0755, 0755, 0644, false, fs::file_size(real) - 1,
       "cut short"},
      {"a whole module in a folder of this user", "p/m", 0755, 0755, 0644, false, 0, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherOwner && !root) continue;
    const fs::path top = folder_ / std::to_string(n++);
    const fs::path folder = top / c.folder;
    fs::create_directories(folder);
    const fs::path file = folder / "hexafala_espeak.so";
    if (c.bytes == 0) {
      fs::copy_file(real, file);
    } else {
      std::ifstream in(real, std::ios::binary);
      std::string head(c.bytes, '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      std::ofstream(file, std::ios::binary) << head;
    }
    ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    if (folder.parent_path() != top) {
      ASSERT_EQ(chmod(folder.parent_path().c_str(), c.parentMode), 0);
    }
    if (c.otherOwner) {
      ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }

    plat::modules::UseFolderForTests(folder.string());
    std::string why;
    const void* ops = plat::modules::Load(Module::Espeak, &why);
    if (c.reason) {
      EXPECT_EQ(ops, nullptr);
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
      EXPECT_FALSE(MappedUnder(folder.string()));
      // What wants the module answers as without the library.
      EXPECT_TRUE(plat::Espeak().PortugueseVoices().empty());
    } else {
      EXPECT_NE(ops, nullptr) << why;
      EXPECT_TRUE(MappedUnder(folder.string()));
    }
  }
  // The program goes on: the build folder's own module still loads.
  plat::modules::UseFolderForTests("");
  std::string why;
  EXPECT_NE(plat::modules::Load(Module::Sdl, &why), nullptr) << why;
}

}  // namespace
