// Starting a program of ours from its command line (see program_start.h).
#include "app/program_start.h"

namespace app {

int StartProgram(const ProgramStart& start, int argc, char** argv, plat::Options& options,
                 std::vector<std::string>& rest) {
  rest.assign(argv + 1, argv + argc);
  options.program = start.program;
  for (const std::string& a : rest) {
    if (a == "--help" || a == "-h") {
      plat::PrintText(start.usage);
      return 0;
    }
  }
  std::string error;
  if (!plat::ParseOptions(rest, options, error)) {
    plat::ReportError(error + "\nUse --help para ver as op\xE7\xF5""es.");
    return 2;
  }
  if (!start.checkRest(rest, error)) {
    plat::ReportError(error);
    return 2;
  }
  if (plat::ChosenFrontend(options) == "headless" && options.script.empty()) {
    plat::ReportError(
        "o front end headless precisa de um roteiro de teclas: --script=ARQUIVO (e, para ver o "
        "que o programa mostra e toca, --transcript=ARQUIVO)");
    return 2;
  }
  if (!plat::Init(options, error)) {
    plat::ReportError(error);
    return 1;
  }
  return -1;
}

}  // namespace app
