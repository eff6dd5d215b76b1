// arauto-fala: speaks a text with the built-in voice as the program reads texts to the user, with
// the same configuration and voice data.
//
//   arauto-fala [--speed=1..5] [--say-marks] [--phonetic] [--trace] [--wav=FILE]
//               [--server[=KIND]] [--list-voices] [--phonemes] [--pho] [--file=FILE | TEXT...]
//   arauto-fala --version | --help
//
// Text is UTF-8 (on the command line and in the file) and is read in Windows-1252 inside; a file
// is spoken line by line. By default each line goes the way of the explanations (the hexagram
// texts read aloud): cut at "," "." ":" ";" into pieces, each piece spoken and followed by its
// pause, the marks themselves not said. --say-marks hands each line whole to the plain text
// reader instead (the way of short messages and of the line editor's reading), which says every
// punctuation mark by its name and makes the speed level's pauses after them.
// --phonetic prints the phonetic string of each line and speaks nothing.
// --trace prints one line for every sound used, in order: "file <name>" (a prompt, number word
// or character file), "unit <name> found|broken|noise|silent" (a unit of the synthesizer),
// "pause <samples>" (at 11025 samples per second). --wav=FILE writes all the audio, pauses
// included, to one WAVE file (8-bit mono, 11025 per second) instead of playing it; the file is
// written as the audio is made, sentence by sentence, so a long text never sits in memory.
// --server speaks through the speech server of the given kind (without a kind: TIPOSAPI of the
// configuration; 3 is the Portuguese text-to-speech server over MBROLA) with the configured VOZ,
// VELOCIDADE and TOM; --list-voices prints the voices of that kind numbered as VOZ counts them,
// and speaks nothing. --phonemes prints the text-to-speech server's phoneme lines (the stressed
// one marked ">") and --pho the lines it writes to MBROLA; both speak nothing.
//
// --version prints the name and version and exits.
//
// Exit codes: 0 spoken; 1 the voice or the audio output cannot start, or a file cannot be read or
// written; 2 wrong arguments.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/magnifier.h"
#include "app/explanations.h"
#include "app/program_start.h"
#include "console/settings.h"
#include "console/wave_engine.h"
#include "console/config.h"
#include "app/consultation.h"
#include "engines/server.h"
#include "engines/servers.h"
#include "engines/tts/tts_driver.h"
#include "platform/os/files.h"
#include "platform/frontends/headless/headless.h"
#include "platform/core/platform.h"
#include "platform/core/report.h"
#include "platform/os/user_files.h"
#include "speech/diphone.h"
#include "speech/prompts.h"
#include "speech/speak_text.h"
#include "speech/speech.h"
#include "speech/translator.h"

namespace {

// Windows-1252, as every text of the program; it leaves in the locale's encoding.
const char* const kUsage =
    "Uso: arauto-fala [--speed=1..5] [--say-marks] [--phonetic] [--trace] [--wav=ARQUIVO]\n"
    "                 [--server[=TIPO]] [--list-voices] [--phonemes] [--pho]\n"
    "                 [--file=ARQUIVO | TEXTO...]\n"
    "\n"
    "Fala o TEXTO (ou o ARQUIVO, linha por linha) com a voz do Hexafala.\n"
    "\n"
    "  --speed=N        a velocidade da fala, de 1 (lenta) a 5 (r\xE1pida)\n"
    "  --say-marks      diz os sinais de pontua\xE7\xE3o pelo nome\n"
    "  --phonetic       mostra a transcri\xE7\xE3o fon\xE9tica e n\xE3o fala\n"
    "  --trace          mostra cada som usado\n"
    "  --wav=ARQUIVO    grava o som num arquivo WAVE em vez de toc\xE1-lo\n"
    "  --server[=TIPO]  fala pelo servidor de fala desse tipo (sem tipo: TIPOSAPI)\n"
    "  --list-voices    mostra as vozes do servidor e n\xE3o fala\n"
    "  --phonemes       mostra os fonemas do servidor 3 e n\xE3o fala\n"
    "  --pho            mostra as linhas enviadas ao MBROLA e n\xE3o fala\n"
    "  --version        mostra o nome e a vers\xE3o do programa\n"
    "  --help           mostra este texto\n";

// A message on standard error, naming the program (Windows-1252 text).
void Report(const std::string& text) { plat::ReportOnStandardError("arauto-fala: " + text); }

constexpr uint32_t kOutputRate = 11025;

struct Arguments {
  int speed = 0;  // 0: the configured speed
  bool phonetic = false;
  bool sayMarks = false;
  bool trace = false;
  bool phonemes = false, pho = false;
  std::string wav;
  std::string file;
  std::vector<std::string> words;
  bool server = false;     // speak through a speech server
  std::string serverKind;  // empty: the configured kind
  bool listVoices = false;
  bool version = false;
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
        error = "--speed precisa de um n\xEDvel de 1 a 5";
        return false;
      }
      a.speed = v[0] - '0';
    } else if (arg == "--say-marks") {
      a.sayMarks = true;
    } else if (arg == "--phonetic") {
      a.phonetic = true;
    } else if (arg == "--trace") {
      a.trace = true;
    } else if (arg == "--phonemes" || arg == "--pho") {
      (arg == "--pho" ? a.pho : a.phonemes) = true;
    } else if (value("--wav=", v)) {
      if (v.empty()) {
        error = "--wav precisa de um nome de arquivo";
        return false;
      }
      a.wav = v;
    } else if (value("--file=", v)) {
      if (v.empty()) {
        error = "--file precisa de um nome de arquivo";
        return false;
      }
      a.file = v;
    } else if (arg == "--server" || value("--server=", a.serverKind)) {
      a.server = true;
    } else if (arg == "--list-voices") {
      a.listVoices = true;
    } else if (arg == "--version") {
      a.version = true;
      return true;
    } else if (arg == "--help" || arg == "-h") {
      error = "";
      return false;
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      error = "op\xE7\xE3o desconhecida '" + plat::Utf8ToCp1252(arg) + "'";
      return false;
    } else {
      a.words.push_back(arg);
    }
  }
  if (!a.file.empty() && !a.words.empty()) {
    error = "d\xEA --file ou um texto, n\xE3o os dois";
    return false;
  }
  if (a.file.empty() && a.words.empty() && !a.listVoices) {
    error = "nada a falar";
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
  std::string whole, why;
  if (!plat::ReadWholeFile(a.file, static_cast<size_t>(plat::kMaxWholeText), whole, why)) {
    error = "n\xE3o foi poss\xEDvel ler " + plat::Utf8ToCp1252(a.file) + ": " + why;
    return false;
  }
  std::istringstream in(whole);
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

// The WAVE file, written as the audio is made: every block played is placed at the time it
// started, with silence wherever nothing sounded, and the header is completed at the end.
class WaveWriter {
 public:
  ~WaveWriter() {
    if (out_) std::fclose(out_);
  }
  bool Open(const std::string& path) {
    // Never through a symbolic link planted at the name.
    out_ = plat::CreateForWriting(path);
    if (!out_) return false;
    // Large writes: a few system calls for minutes of audio.
    buffer_.resize(1 << 18);
    std::setvbuf(out_, buffer_.data(), _IOFBF, buffer_.size());
    uint8_t header[spc::kWavHeaderSize] = {};
    Write(header, sizeof header);
    return ok_;
  }
  bool IsOpen() const { return out_ != nullptr; }

  // Writes out the blocks played so far and forgets them. Only called when nothing is queued.
  void Drain() {
    if (!out_) return;
    for (const auto& b : plat::headless::PlayedBlocks()) {
      PadTo(b.startUs * kOutputRate / 1000000);
      const plat::WaveFormat& f = b.format;
      if (f.bits == 8 && f.channels == 1 && f.rate == kOutputRate) {
        // The synthesizer's and the recorded prompts' own format: the bytes as they are.
        size_t played = b.reset ? b.playedBytes : b.data.size();
        Put(b.data.data(), std::min(played, b.data.size()));
        continue;
      }
      chunk_.clear();
      AppendBlock(b, chunk_);
      Put(chunk_.data(), chunk_.size());
    }
    plat::headless::ClearRecords();
  }

  // Silence up to the end of the run, then the header.
  bool Finish() {
    Drain();
    PadTo(plat::headless::NowMicros() * kOutputRate / 1000000);
    uint8_t header[spc::kWavHeaderSize];
    spc::BuildWavHeader(header, static_cast<uint32_t>(written_), kOutputRate, 8, 1);
    if (std::fseek(out_, 0, SEEK_SET) != 0) ok_ = false;
    Write(header, sizeof header);
    if (std::fclose(out_) != 0) ok_ = false;
    out_ = nullptr;
    return ok_;
  }

 private:
  void Write(const uint8_t* p, size_t n) {
    if (std::fwrite(p, 1, n, out_) != n) ok_ = false;
  }
  void Put(const uint8_t* p, size_t n) {
    Write(p, n);
    written_ += n;
  }
  void PadTo(uint64_t at) {
    static const std::vector<uint8_t> silence(4096, 128);
    while (written_ < at) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(at - written_, silence.size()));
      Put(silence.data(), n);
    }
  }

  std::vector<char> buffer_;
  std::FILE* out_ = nullptr;
  bool ok_ = true;
  uint64_t written_ = 0;
  std::vector<uint8_t> chunk_;
};

// The sentences of a line, each with the blank that follows it: the explanations' way of
// speaking treats every mark on its own, so a line spoken sentence by sentence sounds the same
// as the line spoken whole, and the audio can be written out in between.
std::vector<std::string> Sentences(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '.' && (i + 1 == line.size() || line[i + 1] == ' ')) {
      out.push_back(line.substr(from, i + 1 - from));
      from = i + 1;
    }
  }
  if (from < line.size()) out.push_back(line.substr(from));
  return out;
}

// --phonemes and --pho: the text-to-speech server's lines for each line of text.
int PrintTtsLines(const Arguments& a, const std::vector<std::string>& lines) {
  int code = 0;
  if (!eng::TtsServer().Open(0, 0, 0)) {
    Report("o servidor de texto para fala n\xE3o p\xF4""de ser aberto (o mbrola, a sua voz ou "
           "os arquivos de dados de " + eng::TtsDriverState().files.folder + ")");
    code = 1;
  }
  for (const std::string& line : code == 0 ? lines : std::vector<std::string>{})
    for (const std::string& l : a.pho ? eng::TtsFrontEnd(line) : eng::TtsPhonemes(line))
      std::printf("%s\n", plat::Cp1252ToUtf8(l).c_str());
  eng::TtsClose();
  spc::EndSpeech();
  return code;
}

// What the synthesizer's start would answer, found by looking at its folders and files only:
// 0 all there, 1 a folder or a database file missing, 2 the rules or the exceptions missing.
// `folder` gets the diphone folder.
int VoiceFilesMissing(std::string& folder) {
  std::string letters = con::ReadConfigDirect("TRADUTOR", "dirLetras", "", 80);
  folder = con::ReadConfigDirect("TRADUTOR", "DIRDIFONES", "c:\\winara\\som\\difones", 80);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  const std::string base = folder + spc::DiphoneSynthState().databaseName;
  if (letters.empty() || !plat::FolderExists(letters) || !plat::FolderExists(folder) ||
      !plat::FileExists(base + ".IND") || !plat::FileExists(base + ".DIF")) {
    return 1;
  }
  if (!plat::FileExists(folder + "regras.rgr") || !plat::FileExists(folder + "portug.exc")) {
    return 2;
  }
  return 0;
}

int Run(const Arguments& a, const std::vector<std::string>& lines) {
  app::InitProgram();

  // The voice's files are looked for first, so that a voice that cannot start is reported here
  // rather than in a console window (the speech start-up then loads them once).
  std::string folder;
  int r = VoiceFilesMissing(folder);
  if (r != 0) {
    Report("a voz n\xE3o pode come\xE7""ar (erro " + std::to_string(r) + "): a base de voz " +
           folder + spc::DiphoneSynthState().databaseName +
           (r == 2 ? ", ou as suas regras (regras.rgr) ou exce\xE7\xF5""es (portug.exc)" : ""));
    return 1;
  }
  spc::SpeechSettingsState().consoleWarning = false;  // no console here: standard error and a box
  spc::StartSpeech(a.speed, "");
  if (!spc::SpeechSettingsState().soundProblem.empty()) {
    spc::EndSpeech();
    return 1;
  }
  // The built-in voice unless a server is asked for, even where the configuration names one.
  if (spc::SpeechState().serverActive) {
    eng::CloseSpeechServer();
    spc::SpeechState().serverActive = false;
  }
  if (a.server || a.listVoices) {
    auto number = [](const std::string& section, const std::string& key) {
      int stop = 0;
      return static_cast<int>(con::ConvertWholeNumber(con::ReadConfigString(section, key), stop));
    };
    int kind = a.serverKind.empty() ? number("SERVFALA", "TIPOSAPI")
                                    : std::atoi(a.serverKind.c_str());
    if (a.listVoices) {
      std::vector<std::string> voices = eng::ServerVoiceNames(kind);
      for (size_t i = 0; i < voices.size(); ++i)
        std::printf("%zu %s\n", i + 1, plat::Cp1252ToUtf8(voices[i]).c_str());
      spc::EndSpeech();
      return voices.empty() ? 1 : 0;
    }
    int rate = number("SERVFALA", "VELOCIDADE");
    if (kind != 4 && rate > 10) rate = 0;
    spc::SpeechState().serverActive = eng::OpenSpeechServer(number("SERVFALA", "VOZ"), rate,
                                                       number("SERVFALA", "TOM"), kind);
    spc::SpeechState().serverKind = kind;
    if (!spc::SpeechState().serverActive) {
      Report("o servidor de fala do tipo " + std::to_string(kind) + " n\xE3o pode ser usado");
      spc::EndSpeech();
      return 1;
    }
  }

  if (a.phonemes || a.pho) return PrintTtsLines(a, lines);
  if (a.phonetic) {
    for (const std::string& line : lines)
      std::printf("%s\n", plat::Cp1252ToUtf8(spc::TranslateToPhonetic(line)).c_str());
    spc::EndSpeech();
    return 0;
  }
  if (a.trace) {
    spc::DiphoneSynthState().trace = [](const spc::SynthEvent& e) {
      std::printf("%s\n", plat::Cp1252ToUtf8(spc::FormatSynthEvent(e)).c_str());
    };
  }
  WaveWriter wave;
  if (!a.wav.empty() && !wave.Open(a.wav)) {
    spc::EndSpeech();
    Report("n\xE3o foi poss\xEDvel gravar " + plat::Utf8ToCp1252(a.wav));
    return 1;
  }
  for (const std::string& line : lines) {
    if (a.sayMarks) {
      spc::SpeakText(line);
      spc::WaitSpeech();
      wave.Drain();
      continue;
    }
    for (const std::string& sentence : Sentences(line)) {
      app::SpeakWithPauses(sentence);
      spc::WaitSpeech();
      wave.Drain();
    }
  }
  spc::EndSpeech();
  spc::DiphoneSynthState().trace = nullptr;
  std::fflush(stdout);

  if (wave.IsOpen() && !wave.Finish()) {
    Report("n\xE3o foi poss\xEDvel gravar " + plat::Utf8ToCp1252(a.wav));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments a;
  std::string error;
  if (!ParseArguments(argc, argv, a, error)) {
    if (error.empty()) {
      plat::PrintText(kUsage);
      return 0;
    }
    Report(error + "\nUse --help para ver as op\xE7\xF5""es.");
    return 2;
  }
  if (a.version) {
    plat::PrintText(app::VersionLine("arauto-fala"));
    return 0;
  }
  std::vector<std::string> lines;
  if (!ReadText(a, lines, error)) {
    Report(error);
    return 1;
  }

  // Written to a file or not played at all: the headless front end, whose audio device records
  // every block on a virtual clock. Played: the audio device alone, with no window or terminal
  // needed (over SSH, on the Linux console, in tmux).
  plat::Options options;
  options.program = "arauto-fala";
  options.frontend =
      (!a.wav.empty() || a.phonetic || a.listVoices || a.phonemes || a.pho) ? "headless"
                                                                            : "playback";
  if (!plat::Init(options, error)) {
    Report("nenhuma sa\xED""da de som pode ser usada (" + error + "); use --wav=ARQUIVO");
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
