// A clean speech layer on the headless front end, with short sound files for every character,
// the common prompts, the dialling tones and a few number words, so that the tests can read what
// was heard as a list of names.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/magnifier.h"
#include "editor/line_editor.h"
#include "editor/screen_review.h"
#include "engines/server.h"
#include "platform/frontends/headless/headless.h"
#include "platform/os/power.h"
#include "platform/os/shell.h"
#include "speech/diphone.h"
#include "speech/prompts.h"
#include "speech/speech.h"
#include "speech/translator.h"
#include "tests/support/fixture.h"
#include "tests/support/wav_files.h"

namespace testing_support {

class SpeakingTest : public HeadlessTest {
 protected:
  using Names = std::vector<std::string>;

  void SetUp() override {
    HeadlessTest::SetUp();
    if (HasFatalFailure()) return;
    spc::Speech& s = spc::SpeechState();
    s.promptFolder = "\\som\\hexafala\\";
    s.commonFolder = "\\som\\comum\\";
    s.letterFolder = "\\som\\letras\\";
    for (int code = 0; code < 256; ++code) Put("som/letras/_" + std::to_string(code) + ".wav");
    for (const char* p : {"_DEL", "_APFCPO", "_APICPO", "_CPOAPA", "_FALACI", "_FALDLG", "_VELOC",
                          "_SEMBAT", "_SEMENER", "_FON9", "_FON97", "_FON66", "_hora", "_horas",
                          "_minuto", "_minutos", "_de", "_e", "_primeir", "_Domingo", "_Segunda",
                          "_Terca", "_Quarta", "_Quinta", "_Sexta", "_Sabado", "_Marco"}) {
      Put(std::string("som/comum/") + p + ".wav");
    }
    for (const char* t : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "#", "X"}) {
      Put(std::string("som/letras/dtmf_") + t + ".wav", 1102);  // 100 ms
    }
    for (const char* w : {"_um", "_uma", "_dois", "_duas", "_tres", "_cinco", "_sete", "_dez",
                          "_treze", "_vinte", "_oitenta", "_e", "_mil", "_doze", "_seis"}) {
      Put(std::string("som/letras/") + w + ".wav");
    }
    Put("som/letras/_unknown.wav");
  }

  // A short sound file (10 ms unless told) under the data root.
  void Put(const std::string& relative, size_t samples = 110) {
    WriteBytes(root_ / relative, MakeWav(Samples(samples)));
  }

  // Script lines, each delivered when the program next waits for a key with nothing sounding.
  static void Keys(std::initializer_list<std::string> lines) {
    for (const std::string& l : lines) {
      std::string error;
      ASSERT_TRUE(plat::headless::AddScriptLine(l, &error)) << l << ": " << error;
    }
  }

  // What was heard: file names without folder and ".wav", or "click", "beep", "words _um ...".
  static Names Heard() {
    Names out;
    for (const auto& s : plat::headless::Sounds()) {
      std::string w = s.what;
      size_t slash = w.find_last_of('/');
      if (slash != std::string::npos && w.size() > 4 && w.compare(w.size() - 4, 4, ".wav") == 0) {
        w = w.substr(slash + 1, w.size() - slash - 5);
      }
      out.push_back(w);
    }
    return out;
  }

  // The sound names of a text's characters ("ab" -> "_97", "_98").
  static Names CharSounds(const std::string& text) {
    Names out;
    for (char c : text) out.push_back("_" + std::to_string(static_cast<uint8_t>(c)));
    return out;
  }

  static Names Join(std::initializer_list<Names> parts) {
    Names out;
    for (const Names& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  // A screen row (1-based) as the console holds it.
  static std::string Row(int y) {
    std::string s;
    for (int x = 1; x <= con::kColumns; ++x) s += static_cast<char>(con::CharAt(x, y));
    return s;
  }

  // Writes text at a cell with the given attribute.
  static void WriteAt(int x, int y, const std::string& text, uint8_t attribute = 0x0F) {
    uint8_t& a = con::ScreenState().currentAttribute;
    uint8_t saved = a;
    a = attribute;
    con::GotoXY(x, y);
    con::ConsoleWrite(text);
    a = saved;
  }
};

}  // namespace testing_support
