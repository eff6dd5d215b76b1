// Recorded prompts and spoken characters (see prompts.h).
#include "speech/prompts.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "console/console.h"
#include "console/wave_engine.h"
#include "engines/server.h"
#include "platform/core/platform.h"
#include "speech/speech.h"

namespace spc {

namespace {

Speech speech;

constexpr uint32_t kSignalRate = 11025;

// Steps 2 to 4 of StopSpeech: everything but the WAV engine.
void StopServerAndWake() {
  speech.stopRequested = true;
  if (speech.serverActive && (eng::ServerIsSpeaking(false) || speech.serverKind == 3)) {
    eng::ServerStop();
  }
  plat::PostMessage(kStopSpeechMessage, 0, 0);
}

}  // namespace

Speech& SpeechState() { return speech; }

void InitPrompts() {
  speech = Speech{};
  // The click's noise comes from its own fixed generator, so that it never depends on how the
  // program seeds its random numbers.
  uint32_t state = 0x2545F491u;
  uint8_t* samples = speech.clickSound + kWavHeaderSize;
  for (size_t i = 0; i < kClickSamples; ++i) {
    if (i < 64) {
      state = state * 1103515245u + 12345u;
      samples[i] = static_cast<uint8_t>(128 + (state >> 16) % 60);
    } else {
      samples[i] = 128;
    }
  }
  BuildWavHeader(speech.clickSound, kClickSamples, kSignalRate, 8, 1);
}

void BuildWavHeader(uint8_t* header, uint32_t dataSize, uint32_t sampleRate,
                    uint16_t bitsPerSample, uint16_t channels) {
  wav::WriteWaveHeader(header, dataSize, sampleRate, bitsPerSample, channels);
}

void WaitServerSpeech() {
  if (!speech.serverPending) return;
  WaitSpeech();
  // Cleared also when a key cut the wait, so later calls return at once.
  speech.serverPending = false;
}

void WaitSpeech() {
  while (IsSpeaking()) plat::WaitMessage();
}

bool IsSpeaking() {
  if (con::SpeechCut()) {
    StopSpeech();
    return false;
  }
  if (speech.serverActive) {
    // The sound first: taking its messages would take the server's poll message too.
    if (wav::IsWavePlaying()) return true;
    bool busy = eng::ServerIsSpeaking(false);
    if (eng::TakeServerLoss()) {
      ServerGivenUp();
      return wav::IsWavePlaying();
    }
    return busy;
  }
  return wav::IsWavePlaying();
}

void StopSpeech() {
  wav::StopWave();
  StopServerAndWake();
}

void CancelSpeech() {
  StopSpeech();
  StopServerAndWake();
}

std::string PromptFile(const std::string& name) {
  if (name.empty()) return std::string();
  const std::string& folder = name[0] == '_' ? speech.commonFolder : speech.promptFolder;
  return folder + name + ".wav";
}

std::string CharSoundFile(uint8_t code) {
  // Codes 0 and 12 pass this test and are looked up like any letter.
  if ((code >= 1 && code <= 11) || (code >= 13 && code <= 31)) return std::string();
  std::string path = speech.letterFolder + "_" + std::to_string(code) + ".wav";
  // Whether a character has its own file is asked of the disk once per letter folder.
  if (speech.knownFolder != speech.letterFolder) {
    speech.knownFolder = speech.letterFolder;
    std::fill(std::begin(speech.characterFileKnown), std::end(speech.characterFileKnown), 0);
  }
  int8_t& known = speech.characterFileKnown[code];
  // The answer is kept, so code 65 asks for "_65.wav" once, and a missing file goes straight to
  // "_unknown.wav" the next time.
  if (known == 0) known = plat::FileExists(path) ? 1 : -1;
  if (known > 0) return path;
  return speech.letterFolder + "_unknown.wav";
}

void PlayPrompt(const std::string& name) {
  WaitServerSpeech();
  if (name.empty()) return;
  wav::PlayWaveFile(PromptFile(name));
}

void SpeakChar(uint8_t code) {
  WaitServerSpeech();
  const std::string file = CharSoundFile(code);
  if (!file.empty()) wav::PlayKeptWaveFile(file);
}

void PlayWaveImageAndWait(const uint8_t* image, size_t size) {
  WaitServerSpeech();
  wav::PlayWaveImage(image, size);
  WaitSpeech();
}

void SpellText(const std::string& text) {
  for (char c : text) {
    if (con::SpeechCut()) return;
    // Code 9 has no sound in CharSoundFile, so a tab needs a prompt to be heard.
    if (c == '\t') {
      PlayPrompt("_FON9");
    } else {
      SpeakChar(static_cast<uint8_t>(c));
    }
  }
}

uint8_t ReadKeyEcho() {
  uint8_t code = con::ReadKey();
  // Comes before the echo, as SpeakChar would otherwise wait for pending server text to end.
  CancelSpeech();
  SpeakChar(code);
  return code;
}

void PauseSpeech(int milliseconds) {
  // 130 ms makes two steps, 100 ms; under 50 ms there is no pause.
  int steps = milliseconds / 50;
  for (int i = 0; i < steps; ++i) {
    if (!con::SpeechCut()) con::Delay(50);
  }
}

void PlayClick() {
  WaitServerSpeech();
  wav::WaveEngine& engine = wav::WaveEngineState();
  bool shorten = engine.ShortenSpeech;
  engine.ShortenSpeech = false;
  BuildWavHeader(speech.clickSound, kClickSamples, kSignalRate, 8, 1);
  wav::LabelNextImage("click");
  wav::PlayWaveImage(speech.clickSound, sizeof speech.clickSound);
  WaitSpeech();
  // Restored only after the wait, so that the setting stays off for the whole click.
  engine.ShortenSpeech = shorten;
}

void PlayBeep() {
  WaitServerSpeech();
  // The beep is not to be cut off by keys typed before it.
  while (con::KeyPressed()) con::ReadKey();
  con::EndSilence();
  constexpr size_t kSamples = 512;
  // One wave of eight samples, about 1378 Hz at 11025 per second; 512 samples last about 46 ms.
  static const uint8_t kPattern[8] = {128, 112, 96, 80, 64, 80, 96, 112};
  uint8_t image[kWavHeaderSize + kSamples];
  for (size_t i = 0; i < kSamples; ++i) image[kWavHeaderSize + i] = kPattern[i % 8];
  // The pattern would end on 112; 128 ends the beep at the rest level, without a step.
  image[kWavHeaderSize + kSamples - 1] = 128;
  BuildWavHeader(image, kSamples, kSignalRate, 8, 1);
  wav::LabelNextImage("beep");
  wav::PlayWaveImage(image, sizeof image);
  WaitSpeech();
}

}  // namespace spc
