// Hexafala: a talking I Ching consultation.
#include <cstdio>
#include <string>
#include <vector>

#include "app/consultation.h"
#include "app/reader.h"
#include "console/console.h"
#include "console/wave_engine.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "console/config.h"
#include "speech/prompts.h"
#include "speech/diphone.h"
#include "speech/speech.h"
#include "speech/translator.h"
#include "editor/line_editor.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  plat::Options options;
  std::string error;
  if (!plat::ParseOptions(args, options, error)) {
    std::fprintf(stderr, "hexafala: %s\n", error.c_str());
    return 2;
  }
  if (!args.empty()) {
    std::fprintf(stderr,
                 "hexafala: unknown argument '%s'\nusage: hexafala "
                 "[--frontend=window|terminal|headless] [--script=FILE] [--transcript=FILE] "
                 "[--seed=N]\n",
                 args[0].c_str());
    return 2;
  }
  if (!plat::Init(options, error)) {
    std::fprintf(stderr, "hexafala: %s\n", error.c_str());
    return 1;
  }
  int code = 0;
  try {
    app::InitModules();
    app::RunConsultations();
  } catch (const plat::ProgramExit& e) {
    code = e.code;
  }
  plat::Shutdown();
  return code;
}
