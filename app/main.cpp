// Hexafala's entry point. Until the consultation is in place, the program opens the console,
// shows the title line, plays the opening prompt when it is installed, and echoes the codes of
// every key until Esc.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/wave_engine.h"
#include "platform/platform.h"
#include "speech/config.h"
#include "speech/prompts.h"

namespace {

void ShowTitle() {
  con::ClrScr();
  con::TextBackground(1);
  con::Out() << "Projeto ARAUTO - HEXAFALA - v 1.2" << std::endl;
  con::TextBackground(0);
  con::Out() << std::endl;
}

void EchoKeys() {
  con::Out() << "Tecle qualquer coisa: cada tecla mostra os seus c\xF3""digos. Esc termina."
             << std::endl;
  for (;;) {
    uint8_t k = con::ReadKey();
    if (k == 27) break;
    if (k == 0) {
      uint8_t code = con::ReadKey();
      con::Out() << "Tecla estendida: 0, " << static_cast<int>(code) << std::endl;
    } else {
      con::Out() << "Tecla: " << static_cast<int>(k);
      if (k >= 32) con::Out() << " '" << static_cast<char>(k) << "'";
      con::Out() << std::endl;
    }
  }
}

void Run() {
  ShowTitle();
  std::string folder = spc::ReadConfigString("HEXAFALA", "DIRHEXAFALA");
  if (folder.empty()) folder = "\\winara\\som\\hexafala";
  if (folder.back() != '\\') folder += '\\';
  spc::Speech().promptFolder = folder;
  std::string common = spc::ReadConfigString("TRADUTOR", "DIRLETRAS");
  if (common.empty()) common = "c:\\winara\\som\\letras";
  if (common.back() != '\\') common += '\\';
  spc::Speech().commonFolder = common;
  spc::PlayPrompt("ICINIC");
  EchoKeys();
  con::CloseConsole();
}

}  // namespace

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
                 "hexafala: unknown argument '%s'\nusage: hexafala [--frontend=window|headless] "
                 "[--script=FILE] [--transcript=FILE] [--seed=N]\n",
                 args[0].c_str());
    return 2;
  }
  if (!plat::Init(options, error)) {
    std::fprintf(stderr, "hexafala: %s\n", error.c_str());
    return 1;
  }
  int code = 0;
  try {
    // Module start, in the order the runtime needs: the sound engine, the speech layer, the
    // console.
    wav::InitWaveEngine();
    spc::InitConfig();
    spc::InitPrompts();
    con::InitConsole();
    Run();
  } catch (const plat::ProgramExit& e) {
    code = e.code;
  }
  plat::Shutdown();
  return code;
}
