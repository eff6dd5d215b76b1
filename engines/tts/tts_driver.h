// The Portuguese text-to-speech server: the front end (normalisation, tokens and intonation,
// transcription, durations and pitch) turns text into MBROLA phoneme lines, the MBROLA program
// (run by the platform as a child process) turns them into 16-bit audio, and the WAV engine
// plays it, so that a waiting key stops it like every other sound.
//
// The MBROLA voices are used only by running the mbrola program; their data never reaches the
// program's own synthesizer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/speech_poll.h"

namespace eng {

constexpr int kTtsReadSamples = 64000;   // asked of each read
constexpr uint32_t kTtsChunkBytes = 64000;  // audio is played in chunks below this size
constexpr uint32_t kTtsMinChunk = 256;
// The first chunk of an utterance is played once it holds this much (in milliseconds), so that
// the voice is heard at once; each later one may hold four times as much as the one before.
constexpr uint32_t kTtsFirstChunkMs = 100;
// Engine failures (it died, stopped answering or sent endless audio) after which the server is
// given up for the built-in voice.
constexpr int kTtsGiveUpFailures = 3;

// Where the server's data comes from: read once at start-up from section BRISATTS.
struct TtsFiles {
  std::string database = "br4";  // MBROLA_DB
  std::string folder;            // DIR, with its trailing backslash
  std::string base = "portug";   // BASE
  std::string rules, exceptions, abbreviations, prosody, diphones;  // folder + base + extension
};

struct TtsDriver {
  TtsFiles files;
  bool open = false;            // the engine runs and the data files are loaded
  std::string databasePath;     // kept from one open to the next
  double pitchFactor = 1.0;
  double durationFactor = 1.0;
  std::vector<int16_t> staging;  // one read of the engine
  std::vector<uint8_t> image;    // a WAVE header and the samples of the chunk being filled
  uint32_t sampleRate = 0;       // the voice's own rate, from its WAVE header
  // What the last TtsSpeak did, for tools and tests.
  std::vector<std::string> lastLines;  // the lines written to the engine
  int chunksPlayed = 0;
  uint64_t bytesPlayed = 0;
  int recoveries = 0;  // times the engine was started again
  int failures = 0;    // engine failures since the server was opened
  bool lost = false;   // given up after repeated failures: nothing more is asked of the engine
};
TtsDriver& TtsDriverState();
void InitTtsDriver();

// Reads MBROLA_DB, DIR and BASE of section BRISATTS, as at the runtime's reset (the legacy
// lookup on: con::ReadConfigStringAtReset), and forms the five data file names.
void ReadTtsFileSettings();

// The engine.
bool TtsOpen(const std::string& databaseName, const std::string& rulesFile,
             const std::string& exceptionsFile, const std::string& abbreviationsFile,
             const std::string& prosodyFile, const std::string& diphoneFile);
void TtsSetFactors(double pitchFactor, double durationFactor);
// The whole front end: text to MBROLA lines (nothing is synthesized).
std::vector<std::string> TtsFrontEnd(const std::string& text);
// The front end up to the transcription: the phoneme lines, the stressed one marked ">".
std::vector<std::string> TtsPhonemes(const std::string& text);
// Speaks text, handing the audio to the WAV engine as it comes. False when the engine failed
// on the way (it is started again, and the rest of the text goes on) or has been given up
// (TtsDriverState().lost).
bool TtsSpeak(const std::string& text);
bool TtsIsSpeaking();
void TtsStop();
void TtsClose();

}  // namespace eng
