// The text-to-speech driver (see tts_driver.h).
//
// The engine is one long-lived mbrola child process. The lines of an utterance are written one
// by one and the audio that is ready is taken after each; a flush follows the last line, and
// the audio is taken until the engine reports the utterance's end (from the stream itself, so
// nothing is waited for beyond the audio). Audio is gathered into chunks that are handed to the
// WAV engine as soon as they are full: a short first one, so that the voice starts at once,
// then larger ones of under 64000 bytes. When the engine fails it is started again and the rest
// of the utterance goes on; after repeated failures it is given up. A key that cuts the speech
// also drops the engine's work: a busy engine is replaced by a fresh one.
#include "engines/tts/tts_driver.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/registry.h"
#include "console/wave_engine.h"
#include "engines/tts/tts_normalise.h"
#include "engines/tts/tts_prosody.h"
#include "engines/tts/tts_text.h"
#include "engines/tts/tts_transcribe.h"
#include "platform/clients/mbrola/mbrola_process.h"
#include "platform/core/platform.h"
#include "console/config.h"

namespace eng {

namespace {

TtsDriver driver;

constexpr size_t kHeaderSize = 44;
const char* const kDefaultFolder = "\\winara\\brisatts\\";
const char* const kFallbackDatabase = "c:\\winara\\brisatts\\br4";

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The 44-byte header of 16-bit mono audio at the voice's rate.
void FillHeader(uint8_t* h, uint32_t dataBytes, uint32_t rate) {
  std::memcpy(h, "RIFF", 4);
  PutLe32(h + 4, dataBytes + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLe32(h + 16, 16);
  PutLe16(h + 20, 1);
  PutLe16(h + 22, 1);
  PutLe32(h + 24, rate);
  PutLe32(h + 28, rate * 2);
  PutLe16(h + 32, 2);
  PutLe16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutLe32(h + 40, dataBytes);
}

// Starts the engine for the database; false when it cannot be run or refuses the database.
bool StartEngine() {
  if (!plat::MbrolaStart(driver.databasePath)) return false;
  driver.sampleRate = plat::MbrolaSampleRate();
  return true;
}

// The engine failed: it is started again, or given up after repeated failures.
void Recover() {
  ++driver.recoveries;
  ++driver.failures;
  plat::MbrolaKill();
  if (driver.failures >= kTtsGiveUpFailures || !plat::MbrolaReset()) driver.lost = true;
}

void FreeFrontEndTables() {
  tts::InitTranscribe();
  tts::ProsodyState().diphones.clear();
}

// Plays the gathered chunk; false when a waiting key has stopped the sound.
bool PlayChunk(uint32_t& accumulated) {
  if (accumulated == 0) return true;
  if (plat::MbrolaSampleRate() != 0) driver.sampleRate = plat::MbrolaSampleRate();
  FillHeader(driver.image.data(), accumulated, driver.sampleRate);
  wav::LabelNextImage("tts");
  wav::PlayWaveImage(driver.image.data(), kHeaderSize + accumulated);
  ++driver.chunksPlayed;
  driver.bytesPlayed += accumulated;
  accumulated = 0;
  return !(wav::WaveEngineState().StopOnKey && con::KeyPressed());
}

// Adds n bytes of audio to the chunk, playing the chunk first when it would reach the chunk
// size, and the chunk with them when it has reached its limit. False when a key stopped the
// sound.
bool Gather(const int16_t* audio, uint32_t n, uint32_t& accumulated, uint32_t& limit) {
  bool going = true;
  if (accumulated + n >= kTtsChunkBytes) going = PlayChunk(accumulated);
  std::memcpy(driver.image.data() + kHeaderSize + accumulated, audio, n);
  accumulated += n;
  if (going && accumulated >= limit) {
    going = PlayChunk(accumulated);
    limit = std::min(limit * 4, kTtsChunkBytes);
  }
  return going;
}

}  // namespace

TtsDriver& TtsDriverState() { return driver; }

void InitTtsDriver() {
  plat::MbrolaKill();
  driver = TtsDriver{};
  tts::InitNormalise();
  tts::InitTranscribe();
  tts::InitProsody();
}

void ReadTtsFileSettings() {
  TtsFiles& f = driver.files;
  f = TtsFiles{};
  f.database = con::ReadConfigStringAtReset("BRISATTS", "MBROLA_DB");
  f.folder = con::ReadConfigStringAtReset("BRISATTS", "DIR");
  f.base = con::ReadConfigStringAtReset("BRISATTS", "BASE");
  if (f.database.empty()) f.database = "br4";
  if (f.folder.empty()) {
    std::string registered;
    if (con::ReadRegistryString(plat::HKEY_LOCAL_MACHINE,
                                "SOFTWARE\\TCTS\\Mbrola\\databases\\BR4\\", registered) &&
        registered.size() >= 3) {
      f.folder = registered.substr(0, registered.size() - 3);
    } else {
      f.folder = kDefaultFolder;
    }
  }
  if (f.base.empty()) f.base = "portug";
  if (f.folder.empty() || (f.folder.back() != '\\' && f.folder.back() != '/')) f.folder += '\\';
  std::string stem = f.folder + f.base;
  f.rules = stem + ".nrl";
  f.exceptions = stem + ".exc";
  f.abbreviations = stem + ".abr";
  f.prosody = stem + ".pro";
  f.diphones = stem + ".dfn";
}

bool TtsOpen(const std::string& databaseName, const std::string& rulesFile,
             const std::string& exceptionsFile, const std::string& abbreviationsFile,
             const std::string& prosodyFile, const std::string& diphoneFile) {
  driver.open = false;
  driver.failures = 0;
  driver.lost = false;
  auto orDefault = [](const std::string& name, const char* def) {
    return name.empty() ? std::string(def) : name;
  };
  // The database registered under its name; else where the system keeps its MBROLA voices.
  std::string path;
  if (!con::ReadRegistryString(plat::HKEY_LOCAL_MACHINE,
                               "SOFTWARE\\TCTS\\Mbrola\\databases\\" + databaseName + "\\",
                               path) ||
      path.empty()) {
    std::string name = tts::Lower(databaseName);
    std::string system = "/usr/share/mbrola/" + name + "/" + name;
    path = !name.empty() && name.find('/') == std::string::npos && name.find('\\') ==
                                                                       std::string::npos &&
                   plat::FileExists(system)
               ? system
               : "";
  }
  if (!path.empty()) driver.databasePath = path;
  if (driver.databasePath.empty()) driver.databasePath = kFallbackDatabase;

  if (!StartEngine()) return false;
  driver.staging.assign(kTtsReadSamples, 0);
  driver.image.assign(kHeaderSize + 2 * kTtsReadSamples, 0);

  FreeFrontEndTables();
  if (!tts::LoadTranscriptionRules(orDefault(rulesFile, "portug.nrl")) ||
      !tts::LoadExceptionWords(orDefault(exceptionsFile, "portug.exc")))
    return false;
  if (!tts::LoadAbbreviations(orDefault(abbreviationsFile, "portug.abr"))) return false;
  if (!tts::LoadProsody(orDefault(prosodyFile, "portug.pro")) ||
      !tts::LoadDiphoneList(orDefault(diphoneFile, "portug.dfn")))
    return false;
  driver.open = true;
  return true;
}

void TtsSetFactors(double pitchFactor, double durationFactor) {
  driver.pitchFactor = pitchFactor;
  driver.durationFactor = durationFactor;
}

std::vector<std::string> TtsPhonemes(const std::string& text) {
  std::string normal = tts::NormaliseText(text);
  return tts::TranscribeWords(tts::AssignContours(tts::SplitTokens(normal), true));
}

std::vector<std::string> TtsFrontEnd(const std::string& text) {
  return tts::BuildPhonemeLines(TtsPhonemes(text), driver.pitchFactor, driver.durationFactor);
}

namespace {

// One utterance on its way through the engine: its lines, the audio gathered so far and
// whether it goes on (false once a key stopped it).
struct Utterance {
  const std::vector<std::string>& lines;
  uint32_t accumulated = 0;
  uint32_t limit = 0;
  bool going = true;
  uint64_t gathered = 0;  // samples of this utterance gathered so far
  uint64_t skip = 0;      // samples an engine started again makes once more, dropped

  // Takes all the audio that is ready; the last read's result.
  int Take() {
    for (;;) {
      int n = plat::MbrolaRead(driver.staging.data(), kTtsReadSamples);
      if (n <= 0) return n;
      uint32_t drop = static_cast<uint32_t>(std::min<uint64_t>(skip, static_cast<uint64_t>(n)));
      skip -= drop;
      uint32_t kept = static_cast<uint32_t>(n) - drop;
      if (kept == 0) continue;
      gathered += kept;
      if (!Gather(driver.staging.data() + drop, kept * 2, accumulated, limit)) {
        going = false;
        return 0;
      }
    }
  }

  // The audio taken until the engine reports the end of the utterance; false when the engine
  // failed on the way.
  bool TakeToTheEnd() {
    while (going) {
      int r = Take();
      if (!going || r == plat::kMbrolaEnd) break;
      if (r == plat::kMbrolaDead) return false;
      plat::MbrolaWaitEnd end = plat::MbrolaWait();
      if (end == plat::MbrolaWaitEnd::Key || end == plat::MbrolaWaitEnd::Stopped) going = false;
      if (end == plat::MbrolaWaitEnd::Hung) return false;
    }
    return true;
  }

  // One attempt at the whole utterance; false when the engine failed on the way.
  bool Attempt() {
    for (size_t i = 0; i < lines.size() && going; ++i) {
      const bool last = i + 1 == lines.size();
      if (lines[i].empty() && !last) continue;
      if (driver.lastLines.size() < lines.size()) driver.lastLines.push_back(lines[i]);
      if (!plat::MbrolaWrite(lines[i])) {
        if (!con::KeyPressed()) return false;
        going = false;  // a key ended the wait for room in the engine's input
        return true;
      }
      if (Take() == plat::kMbrolaDead) return false;
    }
    if (!going) return true;
    if (!plat::MbrolaFlush()) {
      if (!con::KeyPressed()) return false;
      going = false;
      return true;
    }
    return TakeToTheEnd();
  }
};

}  // namespace

bool TtsSpeak(const std::string& text) {
  if (tts::TrimControls(text).empty()) return true;
  driver.lastLines.clear();
  driver.chunksPlayed = 0;
  driver.bytesPlayed = 0;
  if (driver.image.empty() || driver.lost) return false;  // never opened, or given up
  std::vector<std::string> lines = TtsFrontEnd(text);

  wav::WaveEngine& engine = wav::WaveEngineState();
  const bool raise = engine.RaiseRate, shorten = engine.ShortenSpeech;
  engine.RaiseRate = false;
  engine.ShortenSpeech = false;

  bool ok = true;
  if (!plat::MbrolaReset()) {
    Recover();
    ok = false;
  }
  const uint32_t rate = driver.sampleRate != 0 ? driver.sampleRate : 16000;
  Utterance u{lines};
  u.limit = std::max(kTtsMinChunk, rate * 2 * kTtsFirstChunkMs / 1000);
  // An engine that fails is started again and the utterance made once more, the part already
  // gathered dropped, until the engine is given up.
  while (!driver.lost && !u.Attempt()) {
    Recover();
    ok = false;
    u.skip = u.gathered;
  }
  if (u.going && u.accumulated > 0) {
    if (u.accumulated < kTtsMinChunk) {
      std::memset(driver.image.data() + kHeaderSize + u.accumulated, 0,
                  kTtsMinChunk - u.accumulated);
      u.accumulated = kTtsMinChunk;
    }
    PlayChunk(u.accumulated);
  }
  // A key stopped the sound: the rest is not wanted.
  if (!u.going && !driver.lost && !plat::MbrolaReset()) driver.lost = true;

  engine.RaiseRate = raise;
  engine.ShortenSpeech = shorten;
  return ok && !driver.lost;
}

bool TtsIsSpeaking() { return wav::IsWavePlaying(); }

void TtsStop() { wav::StopWave(); }

void TtsClose() {
  FreeFrontEndTables();
  plat::MbrolaClose();
  driver.open = false;
}

}  // namespace eng
