// arauto-fala: speaks a text with the built-in voice exactly as the program reads text, with the
// same configuration and voice data.
//
//   arauto-fala [--speed=1..5] [--phonetic] [--trace] [--wav=FILE] [--file=FILE | TEXT...]
//
// Text is UTF-8 (on the command line and in the file) and is read in Windows-1252 inside; a file
// is spoken line by line. --phonetic prints the phonetic string of each line and speaks nothing.
// --trace prints one line for every sound used, in order: "file <name>" (a prompt, number word
// or character file), "unit <name> found|broken|noise|silent" (a unit of the synthesizer),
// "pause <samples>" (at 11025 samples per second). --wav=FILE writes all the audio, pauses
// included, to one WAVE file (8-bit mono, 11025 per second) instead of playing it.
//
// Exit codes: 0 spoken; 1 the voice or the audio output cannot start, or a file cannot be read or
// written; 2 wrong arguments.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/magnifier.h"
#include "console/wave_engine.h"
#include "engines/server.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "console/config.h"
#include "speech/diphone.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"
#include "speech/speech.h"
#include "speech/translator.h"

namespace {

const char* const kUsage =
    "usage: arauto-fala [--speed=1..5] [--phonetic] [--trace] [--wav=FILE] "
    "[--file=FILE | TEXT...]\n";

constexpr uint32_t kOutputRate = 11025;

struct Arguments {
  int speed = 0;  // 0: the configured speed
  bool phonetic = false;
  bool trace = false;
  std::string wav;
  std::string file;
  std::vector<std::string> words;
};

bool ParseArguments(int argc, char** argv, Arguments& a, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* prefix, std::string& out) {
      std::string p = prefix;
      if (arg.compare(0, p.size(), p) != 0) return false;
      out = arg.substr(p.size());
      return true;
    };
    std::string v;
    if (arg == "--") {
      for (++i; i < argc; ++i) a.words.push_back(argv[i]);
    } else if (value("--speed=", v)) {
      if (v.size() != 1 || v[0] < '1' || v[0] > '5') {
        error = "--speed takes a level from 1 to 5";
        return false;
      }
      a.speed = v[0] - '0';
    } else if (arg == "--phonetic") {
      a.phonetic = true;
    } else if (arg == "--trace") {
      a.trace = true;
    } else if (value("--wav=", v)) {
      if (v.empty()) {
        error = "--wav needs a file name";
        return false;
      }
      a.wav = v;
    } else if (value("--file=", v)) {
      if (v.empty()) {
        error = "--file needs a file name";
        return false;
      }
      a.file = v;
    } else if (arg == "--help" || arg == "-h") {
      error = "";
      return false;
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      error = "unknown option '" + arg + "'";
      return false;
    } else {
      a.words.push_back(arg);
    }
  }
  if (!a.file.empty() && !a.words.empty()) {
    error = "give either --file or a text, not both";
    return false;
  }
  if (a.file.empty() && a.words.empty()) {
    error = "nothing to speak";
    return false;
  }
  return true;
}

// The lines to speak, in Windows-1252.
bool ReadText(const Arguments& a, std::vector<std::string>& lines, std::string& error) {
  if (a.file.empty()) {
    std::string text;
    for (const std::string& w : a.words) text += (text.empty() ? "" : " ") + w;
    lines.push_back(plat::Utf8ToCp1252(text));
    return true;
  }
  std::ifstream in(a.file, std::ios::binary);
  if (!in) {
    error = "cannot read " + a.file;
    return false;
  }
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    lines.push_back(plat::Utf8ToCp1252(line));
  }
  return true;
}

// One block's samples as 8-bit mono at the output rate, covering the time it sounded.
void AppendBlock(const plat::headless::PlayedBlock& b, std::vector<uint8_t>& out) {
  const plat::WaveFormat& f = b.format;
  uint32_t frameBytes = static_cast<uint32_t>(f.bits / 8) * f.channels;
  if (frameBytes == 0 || f.rate == 0) return;
  uint32_t played = b.reset ? b.playedBytes : static_cast<uint32_t>(b.data.size());
  if (played > b.data.size()) played = static_cast<uint32_t>(b.data.size());
  uint64_t frames = played / frameBytes;
  uint64_t outFrames = frames * kOutputRate / f.rate;
  for (uint64_t i = 0; i < outFrames; ++i) {
    uint64_t src = i * f.rate / kOutputRate;
    const uint8_t* frame = b.data.data() + src * frameBytes;
    int sum = 0;
    for (int c = 0; c < f.channels; ++c) {
      if (f.bits == 16) {
        int16_t s = static_cast<int16_t>(frame[2 * c] | (frame[2 * c + 1] << 8));
        sum += (s >> 8) + 128;
      } else {
        sum += frame[c];
      }
    }
    out.push_back(static_cast<uint8_t>(sum / f.channels));
  }
}

// Every block played, placed at the time it started; silence wherever nothing sounded, up to
// the end of the run.
std::vector<uint8_t> CollectAudio() {
  std::vector<uint8_t> out;
  for (const auto& b : plat::headless::PlayedBlocks()) {
    uint64_t at = b.startUs * kOutputRate / 1000000;
    if (at > out.size()) out.resize(at, 128);
    AppendBlock(b, out);
  }
  uint64_t end = plat::headless::NowMicros() * kOutputRate / 1000000;
  if (end > out.size()) out.resize(end, 128);
  return out;
}

bool WriteWave(const std::string& path, const std::vector<uint8_t>& samples) {
  uint8_t header[spc::kWavHeaderSize];
  spc::BuildWavHeader(header, static_cast<uint32_t>(samples.size()), kOutputRate, 8, 1);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(samples.data()),
            static_cast<std::streamsize>(samples.size()));
  out.close();
  return static_cast<bool>(out);
}

int Run(const Arguments& a, const std::vector<std::string>& lines) {
  wav::InitWaveEngine();
  eng::InitServerSelection();
  con::InitMagnifier();
  spc::InitTranslator();
  spc::InitDiphoneSynth();
  spc::InitSpeech();
  con::InitConsole();

  // The voice is tried on its own first, so that a voice that cannot start is reported here
  // rather than in a console window.
  int r = spc::StartDiphoneSynth();
  std::string folder = spc::DiphoneSynth().diphoneFolder;
  spc::CloseDiphoneSynth();
  if (r != 0) {
    std::fprintf(stderr,
                 "arauto-fala: the voice cannot start (error %d): voice database %s%s%s\n", r,
                 folder.empty() ? "" : plat::Cp1252ToUtf8(folder).c_str(),
                 spc::DiphoneSynth().databaseName.c_str(),
                 r == 2 ? ", or its rules (regras.rgr) or exceptions (portug.exc)" : "");
    return 1;
  }
  spc::SpeechSetup().consoleWarning = false;  // no console here: standard error and a box
  spc::StartSpeech(a.speed, "");
  if (!spc::SpeechSetup().soundProblem.empty()) {
    spc::EndSpeech();
    return 1;
  }
  // Always the built-in voice, even where the configuration names a speech server.
  if (spc::Speech().serverActive) {
    eng::CloseSpeechServer();
    spc::Speech().serverActive = false;
  }

  if (a.phonetic) {
    for (const std::string& line : lines)
      std::printf("%s\n", plat::Cp1252ToUtf8(spc::TranslateToPhonetic(line)).c_str());
    spc::EndSpeech();
    return 0;
  }
  if (a.trace) {
    spc::DiphoneSynth().trace = [](const spc::SynthEvent& e) {
      std::printf("%s\n", plat::Cp1252ToUtf8(spc::FormatSynthEvent(e)).c_str());
    };
  }
  for (const std::string& line : lines) spc::SpeakText(line);
  spc::EndSpeech();
  spc::DiphoneSynth().trace = nullptr;
  std::fflush(stdout);

  if (!a.wav.empty() && !WriteWave(a.wav, CollectAudio())) {
    std::fprintf(stderr, "arauto-fala: cannot write %s\n", a.wav.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments a;
  std::string error;
  if (!ParseArguments(argc, argv, a, error)) {
    if (!error.empty()) std::fprintf(stderr, "arauto-fala: %s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  std::vector<std::string> lines;
  if (!ReadText(a, lines, error)) {
    std::fprintf(stderr, "arauto-fala: %s\n", error.c_str());
    return 1;
  }

  // Written to a file or not played at all: the headless front end, whose audio device records
  // every block on a virtual clock. Played: the real audio output.
  plat::Options options;
  options.program = "arauto-fala";
  options.frontend = (!a.wav.empty() || a.phonetic) ? "headless" : "window";
  if (!plat::Init(options, error)) {
    std::fprintf(stderr, "arauto-fala: no audio output can be used (%s); use --wav=FILE\n",
                 error.c_str());
    return 1;
  }
  int code = 0;
  try {
    code = Run(a, lines);
  } catch (const plat::ProgramExit& e) {
    code = e.code;
  }
  plat::Shutdown();
  return code;
}
