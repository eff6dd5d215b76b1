// Hexafala: a talking I Ching consultation.
#include <cstdio>
#include <string>
#include <vector>

#include "app/consultation.h"
#include "app/program_start.h"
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

namespace {

const char* const kUsage =
    "Uso: hexafala [--frontend=window|terminal|headless] [--script=ARQUIVO] [--transcript=ARQUIVO] "
    "[--seed=N]\n"
    "\n"
    "Hexafala, o I Ching falado: uma consulta com perguntas, moedas e textos lidos em voz "
    "alta.\n"
    "\n"
    "  --frontend=window     a janela do console, na \xE1rea de trabalho (o normal quando h\xE1 "
    "tela)\n"
    "  --frontend=terminal   o console no terminal de texto (o normal sem \xE1rea de trabalho)\n"
    "  --frontend=headless   sem janela e sem som, num rel\xF3gio virtual: as teclas v\xEAm do "
    "roteiro\n"
    "  --script=ARQUIVO      o roteiro de teclas do front end headless (obrigat\xF3rio com "
    "ele)\n"
    "  --transcript=ARQUIVO  onde o front end headless escreve o que mostra e toca\n"
    "  --seed=N              a semente do sorteio das moedas (a mesma semente, as mesmas "
    "moedas)\n"
    "  --help                mostra este texto\n"
    "\n"
    "O front end tamb\xE9m pode ser escolhido na vari\xE1vel de ambiente HEXAFALA_FRONTEND.\n";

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
    app::InitModules();
    app::RunConsultations();
  } catch (const plat::ProgramExit& e) {
    code = e.code;
  }
  plat::Shutdown();
  return code;
}
