// Hexafala: a talking I Ching consultation.
#include <cstdio>
#include <string>
#include <vector>

#include "app/consultation.h"
#include "app/program_start.h"
#include "app/reader.h"
#include "console/console.h"
#include "console/wave_engine.h"
#include "platform/core/platform.h"
#include "platform/os/shell.h"
#include "console/config.h"
#include "speech/prompts.h"
#include "speech/diphone.h"
#include "speech/speech.h"
#include "speech/translator.h"
#include "editor/line_editor.h"

namespace {

const std::string kUsage = app::UsageWithOptions(
    "Uso: hexafala [--frontend=window|terminal|headless] [--script=ARQUIVO] [--transcript=ARQUIVO] "
    "[--seed=N]\n"
    "\n"
    "Hexafala, o I Ching falado: uma consulta com perguntas, moedas e textos lidos em voz "
    "alta.\n"
    "\n"
    "%s"
    "  --seed=N              a semente do sorteio das moedas (a mesma semente, as mesmas "
    "moedas)\n"
    "  --version             mostra o nome e a vers\xE3o do programa\n"
    "  --help                mostra este texto\n"
    "\n"
    "O front end tamb\xE9m pode ser escolhido na vari\xE1vel de ambiente HEXAFALA_FRONTEND.\n");

}  // namespace

int main(int argc, char** argv) {
  plat::Options options;
  std::vector<std::string> rest;
  const app::ProgramStart start{"hexafala", kUsage, [](const std::vector<std::string>& rest,
                                                      std::string& message) {
    if (rest.empty()) return true;
    message = "argumento desconhecido '" + plat::Utf8ToCp1252(rest[0]) +
              "'\nUse --help para ver as op\xE7\xF5""es.";
    return false;
  }};
  if (int code = app::StartProgram(start, argc, argv, options, rest); code >= 0) return code;
  int code = 0;
  try {
    app::InitProgram();
    app::RunConsultations();
  } catch (const plat::ProgramExit& e) {
    code = e.code;
  }
  plat::Shutdown();
  return code;
}
