// A clean runtime on the headless front end for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/consultation.h"
#include "console/console.h"
#include "platform/frontends/headless/headless.h"
#include "platform/core/platform.h"

namespace testing_support {

// Starts the headless front end and resets every module (app::InitProgram); a temporary data
// root is made and named by HEXAFALA_DATA, and the user's configuration folder points inside it.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("hexafala-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "windows");
    std::filesystem::create_directories(root_ / "config");
    setenv("HEXAFALA_DATA", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    unsetenv("HEXAFALA_REGISTRY");
    plat::Options o;
    o.frontend = "headless";
    std::string error;
    ASSERT_TRUE(plat::Init(o, error)) << error;
    app::InitProgram();
  }
  void TearDown() override {
    plat::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // Runs code that may end the program; returns the exit code, or -1 when it returned normally.
  template <class F>
  int RunProgram(F&& f) {
    try {
      f();
    } catch (const plat::ProgramExit& e) {
      return e.code;
    }
    return -1;
  }
  std::filesystem::path root_;
};

}  // namespace testing_support
