// hexafala-leitor: the talking text reader that Hexafala opens for the full commentary.
//   hexafala-leitor [--frontend=window|headless] [--script=FILE] [--transcript=FILE] FILE
#include <cstdio>
#include <string>
#include <vector>

#include "app/consultation.h"
#include "app/reader.h"
#include "console/console.h"
#include "console/wave_engine.h"
#include "platform/platform.h"
#include "console/config.h"
#include "speech/prompts.h"
#include "speech/diphone.h"
#include "speech/speech.h"
#include "speech/translator.h"
#include "editor/line_editor.h"
#include "speech/speak_text.h"
#include "speech/speech.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  plat::Options options;
  std::string error;
  if (!plat::ParseOptions(args, options, error) || args.size() != 1) {
    std::fprintf(stderr,
                 "usage: hexafala-leitor [--frontend=window|terminal|headless] FILE\n%s%s",
                 error.c_str(), error.empty() ? "" : "\n");
    return 2;
  }
  if (!plat::Init(options, error)) {
    std::fprintf(stderr, "hexafala-leitor: %s\n", error.c_str());
    return 1;
  }
  int code = 0;
  try {
    app::InitModules();
    std::string folder = app::PromptFolderSetting();
    // The file name comes from the command line: a Linux path.
    std::string file = plat::Utf8ToCp1252(args[0]);
    bool loaded = app::LoadReaderFile(file);
    spc::StartSpeech(0, folder);
    if (!loaded) {
      con::ClrScr();
      app::WriteLn("Arquivo n\xE3o encontrado: " + file);
      spc::SpeakText("Arquivo n\xE3o encontrado");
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
