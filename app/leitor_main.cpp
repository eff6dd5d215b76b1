// hexafala-leitor: the talking text reader that Hexafala opens for the full commentary.
//   hexafala-leitor [--frontend=window|terminal|headless] [--script=FILE] [--transcript=FILE] FILE
#include <cstdio>
#include <string>
#include <vector>

#include "app/consultation.h"
#include "app/program_start.h"
#include "app/reader.h"
#include "console/console.h"
#include "console/wave_engine.h"
#include "platform/os/files.h"
#include "platform/core/platform.h"
#include "console/config.h"
#include "speech/prompts.h"
#include "speech/diphone.h"
#include "speech/speech.h"
#include "speech/translator.h"
#include "editor/line_editor.h"
#include "speech/speak_text.h"
#include "speech/speech.h"

namespace {

const std::string kUsage = app::UsageWithOptions(
    "Uso: hexafala-leitor [--frontend=window|terminal|headless] [--script=ARQUIVO] "
    "[--transcript=ARQUIVO] ARQUIVO\n"
    "\n"
    "O leitor de textos falado do Hexafala: mostra o ARQUIVO e o l\xEA em voz alta desde o "
    "in\xED""cio; qualquer tecla para a leitura, F1 d\xE1 a ajuda e Esc fecha.\n"
    "\n"
    "%s"
    "  --version             mostra o nome e a vers\xE3o do programa\n"
    "  --help                mostra este texto\n");

}  // namespace

int main(int argc, char** argv) {
  plat::Options options;
  std::vector<std::string> args;
  const app::ProgramStart start{"hexafala-leitor", kUsage, [](const std::vector<std::string>& rest,
                                                             std::string& message) {
    if (rest.size() == 1) return true;
    message = (rest.empty() ? std::string("falta o arquivo a ler")
                            : "um arquivo s\xF3, n\xE3o " + std::to_string(rest.size())) +
              "\nUso: hexafala-leitor [--frontend=window|terminal|headless] ARQUIVO "
              "(--help para ver as op\xE7\xF5""es)";
    return false;
  }};
  if (int code = app::StartProgram(start, argc, argv, options, args); code >= 0) return code;
  int code = 0;
  try {
    app::InitProgram();
    std::string folder = app::PromptFolderSetting();
    // The file name comes from the command line: a Linux path.
    std::string file = plat::Utf8ToCp1252(args[0]);
    bool loaded = app::LoadReaderFile(file);
    con::SetConsoleTitle(app::ReaderTitle());
    spc::StartSpeech(0, folder);
    if (!loaded) {
      const bool tooLarge = app::ReaderState().tooLarge;
      const std::string what = tooLarge ? "Arquivo grande demais" : "Arquivo n\xE3o encontrado";
      if (tooLarge)
        plat::ReportError(file + " passa de " + std::to_string(plat::kMaxWholeText >> 20) +
                          " MiB");
      con::ClrScr();
      app::WriteLn(what + ": " + file);
      spc::SpeakText(what);
      while (spc::IsSpeaking()) plat::WaitMessage();
      code = 1;
    } else {
      app::RunReader();
    }
    spc::EndSpeech();
    con::CloseConsole();
  } catch (const plat::ProgramExit& e) {
    if (code == 0) code = e.code;
  }
  plat::Shutdown();
  return code;
}
