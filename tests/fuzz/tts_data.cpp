// Fuzzes the text-to-speech front end's data files and the front end over them: the first byte
// picks which of the four files (transcription rules, exception words, abbreviations, prosody)
// the rest replaces; the other three are the shipped ones, and the diphone list is a small fixed
// one. Fixed texts and the bytes themselves are then turned into phoneme lines. A line that
// mbrola would take as something else (no phoneme, a duration that is not a positive number, a
// pitch point outside 0..100 %) stops the run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engines/tts/tts_driver.h"
#include "engines/tts/tts_normalise.h"
#include "engines/tts/tts_prosody.h"
#include "engines/tts/tts_transcribe.h"

namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"portug.nrl", "portug.exc", "portug.abr", "portug.pro"};

fs::path Work() {
  static const fs::path dir = [] {
    std::random_device rd;
    fs::path d = fs::temp_directory_path() /
                 ("hexafala-fuzz-tts-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(d);
    std::ofstream(d / "portug.dfn") << "_-a\na-_\n_-k\nk-a\na-z\nz-a\na-s\ns-_\n";
    return d;
  }();
  return dir;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Shipped(const char* name) {
  return std::string(HEXAFALA_SOURCE_DIR) + "/data/root/winara/brisatts/" + name;
}

// phoneme duration [position pitch]...
void CheckLine(const std::string& line) {
  if (line.empty() || line[0] == ';') return;
  std::istringstream in(line);
  std::string phoneme;
  Check(static_cast<bool>(in >> phoneme));
  long duration = 0;
  Check(static_cast<bool>(in >> duration) && duration > 0);
  double position, pitch;
  while (in >> position) {
    Check(static_cast<bool>(in >> pitch));
    Check(position >= 0 && position <= 100 && pitch > 0);
  }
  Check(in.eof());
}

void Speak(const std::string& text) {
  for (const std::string& line : eng::TtsFrontEnd(text)) CheckLine(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fs::path work = Work();
  const int which = data[0] % 4;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string paths[4];
  for (int i = 0; i < 4; ++i) paths[i] = Shipped(kFiles[i]);
  paths[which] = (work / kFiles[which]).string();
  std::ofstream(paths[which], std::ios::binary | std::ios::trunc) << bytes;

  eng::InitTtsDriver();
  eng::tts::LoadTranscriptionRules(paths[0]);
  eng::tts::LoadExceptionWords(paths[1]);
  eng::tts::LoadAbbreviations(paths[2]);
  eng::tts::LoadProsody(paths[3]);
  eng::tts::LoadDiphoneList((work / "portug.dfn").string());

  Speak("O Sr. Jo\xE3o comprou 3,5 kg de caf\xE9 por R$ 12,00 no dia 2\xBA de maio?");
  Speak("Ol\xE1! A \xE1gua, o p\xE3o e as m\xE3os; 1.234.567 -- 007 (hexagrama 64).");
  Speak(bytes.substr(0, 400));
  return 0;
}
