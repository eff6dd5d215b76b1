// Starting a program of ours from its command line (see program_start.h).
#include "app/program_start.h"

namespace app {

namespace {

// A pointer to a literal is set up before any run-time initialisation, so the kUsage strings of
// other source files can already use it while they are being built.
const char* const kFrontendOptions =
    "  --frontend=window     a janela do console, na \xE1rea de trabalho (o normal quando h\xE1 "
    "tela)\n"
    "  --frontend=terminal   o console no terminal de texto (o normal sem \xE1rea de trabalho)\n"
    "  --frontend=headless   sem janela e sem som, num rel\xF3gio virtual: as teclas v\xEAm do "
    "roteiro\n"
    "  --script=ARQUIVO      o roteiro de teclas do front end headless (obrigat\xF3rio com "
    "ele)\n"
    "  --transcript=ARQUIVO  onde o front end headless escreve o que mostra e toca\n";

}  // namespace

std::string VersionLine(const std::string& program) {
  return program + " " + HEXAFALA_VERSION + "\n";
}

std::string UsageWithOptions(const std::string& usage) {
  std::string text = usage;
  // Only the first "%s" is replaced; a text without one comes back unchanged.
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, kFrontendOptions);
  return text;
}

int StartProgram(const ProgramStart& start, int argc, char** argv, plat::Options& options,
                 std::vector<std::string>& rest) {
  rest.assign(argv + 1, argv + argc);
  options.program = start.program;
  for (const std::string& a : rest) {
    if (a == "--help" || a == "-h") {
      plat::PrintText(start.usage);
      return 0;
    }
    if (a == "--version") {
      plat::PrintText(VersionLine(start.program));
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
