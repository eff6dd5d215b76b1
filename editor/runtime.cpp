#include "editor/runtime.h"

#include "console/console.h"
#include "console/magnifier.h"
#include "console/wave_engine.h"
#include "editor/line_editor.h"
#include "editor/screen_review.h"
#include "engines/server.h"
#include "platform/clients/mbrola/mbrola_process.h"
#include "platform/core/platform.h"
#include "platform/os/power.h"
#include "platform/os/shell.h"
#include "console/config.h"
#include "speech/diphone.h"
#include "speech/speech.h"
#include "speech/translator.h"

namespace ed {

void InitRuntime() {
  plat::InitFileLookups();
  wav::InitWaveEngine();
  con::InitConfig();
  spc::InitTranslator();
  spc::InitDiphoneSynth();
  spc::InitSpeech();  // the prompts too; turns the configuration's legacy lookup on
  plat::InitMbrolaProcess();
  eng::InitServerSelection();  // every server: the text-to-speech one stops its mbrola child
  con::InitConsole();
  con::InitMagnifier();
  InitLineEditor();
  InitScreenReview();
  plat::InitShell();
  plat::InitPower();
}

}  // namespace ed
