// What the consultation and the reader do alike before their first screen: the command line's
// options, the usage text, the headless front end's script check and the front end's start.
#pragma once

#include <string>
#include <vector>

#include "platform/core/platform.h"

namespace app {

struct ProgramStart {
  std::string program;  // the name errors and the usage are given under
  std::string usage;    // printed for --help
  // Checks what is left of the command line once the options are taken out; returns false with
  // the message to give when it is wrong.
  bool (*checkRest)(const std::vector<std::string>& rest, std::string& message);
};

// The program's name and the version of this build, as "hexafala 1.2.3".
std::string VersionLine(const std::string& program);

// The usage text with the front-end options every program takes put in place of its "%s".
std::string UsageWithOptions(const std::string& usage);

// Takes the options out of argv and starts the front end. Returns -1 when the program goes on
// (rest holds the arguments that are not options), otherwise the exit code to end with: 0 after
// --help or --version, 2 for wrong arguments (said on standard error), 1 when the front end cannot start.
int StartProgram(const ProgramStart& start, int argc, char** argv, plat::Options& options,
                 std::vector<std::string>& rest);

}  // namespace app
