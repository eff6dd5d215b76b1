// Dialling tones, the battery state and opening links (see announcements.h).
#include "speech/announcements.h"

#include <cstdint>

#include "console/console.h"
#include "console/wave_engine.h"
#include "platform/core/platform.h"
#include "platform/os/power.h"
#include "platform/os/shell.h"
#include "console/config.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"

namespace spc {

namespace {

constexpr size_t kLongestLink = 255;
constexpr uint16_t kAfterTone = 100;       // milliseconds of silence after each tone
constexpr uint16_t kDiallingPause = 1000;  // a comma

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A whole path: a drive letter and ":", a backslash, or a Linux path.
bool IsWholePath(const std::string& s) {
  if (s.empty()) return false;
  if (s[0] == '\\' || s[0] == '/') return true;
  // No separator is required after the colon: "C:tool.exe" counts as whole and does not get the
  // current folder put before it.
  return s.size() >= 2 && IsLetter(s[0]) && s[1] == ':';
}

}  // namespace

void PlayDialTones(const std::string& text) {
  wav::WaveEngine& engine = wav::WaveEngineState();
  bool raiseRate = engine.RaiseRate;
  engine.RaiseRate = false;
  for (char ch : UpperCaseAccented(text)) {
    if ((ch >= '0' && ch <= '9') || ch == '#' || ch == '*') {
      std::string name = ch == '*' ? std::string("X") : std::string(1, ch);
      wav::PlayKeptWaveFile(SpeechState().letterFolder + "dtmf_" + name + ".wav");
      WaitSpeech();
      con::Delay(kAfterTone);
    } else if (ch == ',') {
      con::Delay(kDiallingPause);
    }
  }
  engine.RaiseRate = raiseRate;
}

void SpeakBatteryStatus() {
  plat::PowerStatus power;
  plat::GetSystemPowerStatus(power);
  if (power.batteryFlag == plat::kNoSystemBattery) {
    PlayPrompt("_SEMBAT");
  } else {
    SpeakText(std::to_string(power.batteryLifePercent) + "%");
  }
  // Tested apart from the battery flag, so this prompt can follow either of the announcements
  // above.
  if (power.acLineStatus == plat::kAcOffline) PlayPrompt("_SEMENER");
}

void OpenLink(const std::string& text) {
  std::string t = text.substr(0, kLongestLink);
  std::string folder = plat::CurrentFolder();
  std::string program, parameters;
  // Links are tested first because they contain dots too, and would otherwise be sorted by the
  // three characters after the first one.
  if (StartsWith(t, "http://") || StartsWith(t, "https://") || StartsWith(t, "www.")) {
    program = con::ReadConfigString("ARAUTO", "PROG.HTM");
    parameters = t;
  } else {
    // "report.html" gives "HTM" and "archive.tar.gz" gives "TAR". Without a dot the name's own
    // first three characters serve, so "readme" gives "REA".
    size_t dot = t.find('.');
    std::string extension =
        UpperCaseAccented(dot == std::string::npos ? t.substr(0, 3) : t.substr(dot + 1, 3));
    if (extension == "EXE" || extension == "COM") {
      if (IsWholePath(t)) {
        program = t;
      } else {
        // A root folder such as "C:\" already ends in a separator, and a second one is not added.
        bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
        program = folder + (separated ? "" : "\\") + t;
      }
    } else {
      program = con::ReadConfigString("ARAUTO", "PROG." + extension);
      // With no program configured, the document itself is handed to the shell and the parameters
      // stay empty.
      if (program.empty()) {
        program = t;
      } else if (IsWholePath(t)) {
        // A document named by a whole program path reaches its program as a path it can open.
        parameters = plat::QuoteParameter(plat::ProgramPath(plat::MapPath(t)));
      } else {
        parameters = t;
      }
    }
  }
  WaitSpeech();
  plat::ShellOpen(program, parameters, folder);
  WaitSpeech();
}

}  // namespace spc
