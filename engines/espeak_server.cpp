// The espeak-ng voices: server kind 4 (see servers.h). The library synthesizes in the
// background; its samples are played by the WAV engine on the chosen output device, so that a
// waiting key stops them as it stops every other sound.
//
// Voice numbers count the library's Portuguese voices, Brazilian first (the MBROLA ones when
// their databases are installed), from 1; 0 counts as 1 and a number beyond the last gives the
// last. The rate is the speed in words per minute (0, or below: the voice's own; the library
// keeps it within 80..450). The pitch is in Hz: 50 Hz and below are the library's pitch 0, each
// 2 Hz more one step, 250 Hz and above its pitch 100 (0 keeps the voice's own).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/wave_engine.h"
#include "engines/servers.h"
#include "platform/clients/espeak/espeak_voice.h"
#include "platform/core/bounded_wait.h"
#include "platform/core/platform.h"

namespace eng {

namespace {

constexpr int kPollMs = 20;
constexpr size_t kChunkSamples = wav::kBlockSize / 2;  // one block of the WAV engine
constexpr int kFirstSamplesMs = 2000;  // the longest the first samples of a text are waited for

// Module state.
struct EspeakServerState {
  bool open = false;
  std::vector<int16_t> samples;  // taken from the library, not yet handed to the WAV engine
  bool audioActive = false;      // samples of ours are waiting or sounding
  uint32_t rate = 22050;
};

EspeakServerState state;

int PitchFromHz(int hz) { return hz == 0 ? -1 : (std::clamp(hz, 50, 250) - 50) / 2; }

// Takes what the library has made and queues it on the WAV engine, as far as its slots allow.
// Not entered again from the messages it pumps.
void Feed(bool mayWait) {
  static bool feeding = false;
  if (feeding) return;
  feeding = true;
  struct Done {
    ~Done() { feeding = false; }
  } done;
  // Waits only when nothing of ours sounds (a returning block must be handed its successor at
  // once) and no key waits (the speech is about to be cut off).
  bool idle = state.samples.empty() && wav::WaveEngineState().inFlight == 0;
  plat::Espeak().TakeSamples(state.samples, mayWait && idle && !con::KeyPressed() ? kPollMs : 0);
  wav::WaveEngine& engine = wav::WaveEngineState();
  if (!state.samples.empty() && engine.inFlight < wav::kSlotCount &&
      !(engine.StopOnKey && con::KeyPressed())) {
    size_t room = static_cast<size_t>(wav::kSlotCount - engine.inFlight) * kChunkSamples;
    size_t n = std::min(room, state.samples.size());
    std::vector<uint8_t> image(44 + n * 2);
    wav::WriteWaveHeader(image.data(), static_cast<uint32_t>(n * 2), state.rate, 16, 1);
    std::memcpy(image.data() + 44, state.samples.data(), n * 2);
    state.samples.erase(state.samples.begin(), state.samples.begin() + static_cast<long>(n));
    // The voice has its own speed: the engine's speed-ups are for recorded speech.
    bool shorten = engine.ShortenSpeech, raise = engine.RaiseRate;
    engine.ShortenSpeech = engine.RaiseRate = false;
    wav::LabelNextImage("server");
    wav::PlayWaveImage(image.data(), image.size());
    engine.ShortenSpeech = shorten;
    engine.RaiseRate = raise;
  }
  state.audioActive = !state.samples.empty() || wav::WaveEngineState().inFlight > 0;
  // With blocks of ours in flight their return wakes a waiting program; otherwise this message
  // does, after the poll above has waited for the library.
  if (!state.audioActive && plat::Espeak().PendingTexts() > 0) {
    plat::PostMessage(plat::SpeechPollMessage, 0, 0);
  }
}

bool Open(int voice, int rate, int pitch) {
  std::vector<plat::EspeakVoice> voices = plat::Espeak().PortugueseVoices();
  if (voices.empty()) return false;
  size_t index = static_cast<size_t>(std::max(voice, 1));
  index = std::min(index, voices.size()) - 1;
  if (!plat::Espeak().Open(voices[index].identifier, std::max(rate, 0), PitchFromHz(pitch))) {
    return false;
  }
  state = EspeakServerState{};
  state.open = true;
  state.rate = static_cast<uint32_t>(plat::Espeak().SampleRate());
  // Samples are handed over also while the program waits for a key after a text.
  con::ScreenState().speechPollHandler = [] { Feed(false); };
  return true;
}

void Speak(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (!state.open || first == std::string::npos) return;
  std::string t = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') t += '.';
  if (wav::WaveEngineState().StopOnKey && con::KeyPressed()) return;
  plat::Espeak().Speak(t);
  // The first samples come soon; until they are queued nothing sounds, and a program that goes
  // on to wait for a key would not know that speech is under way (a scripted run would go on at
  // once). The wait is short and ends on a key.
  plat::WaitBounded(
      [] {
        plat::Espeak().TakeSamples(state.samples, 0);
        return !state.samples.empty() || plat::Espeak().PendingTexts() == 0;
      },
      kFirstSamplesMs);
  Feed(false);
}

// strict: text is still being synthesized; otherwise also while its samples are sounding.
bool IsSpeaking(bool strict) {
  if (!state.open) return false;
  Feed(true);
  bool pending = plat::Espeak().PendingTexts() > 0;
  return strict ? pending : pending || state.audioActive;
}

void Stop() {
  plat::Espeak().Stop();
  state.samples.clear();
  if (state.audioActive) wav::StopWave();
  state.audioActive = false;
}

void Close() {
  Stop();
  plat::Espeak().Close();
  state = EspeakServerState{};
  con::ScreenState().speechPollHandler = nullptr;
}

class Espeak final : public SpeechServer {
 public:
  const char* Name() const override { return "espeak-ng"; }
  bool Open(int voice, int rate, int pitch) override { return eng::Open(voice, rate, pitch); }
  void Speak(const std::string& text) override { eng::Speak(text); }
  bool IsSpeaking(bool strict) override { return eng::IsSpeaking(strict); }
  void Stop() override { eng::Stop(); }
  void Close() override { eng::Close(); }

  std::vector<std::string> VoiceNames() override {
    std::vector<std::string> names;
    for (const plat::EspeakVoice& v : plat::Espeak().PortugueseVoices()) {
      names.push_back(v.name + " (" + v.identifier + ")");
    }
    return names;
  }

  void Init() override {
    plat::Espeak().Init();
    state = EspeakServerState{};
    con::ScreenState().speechPollHandler = nullptr;
  }
};

}  // namespace

SpeechServer& EspeakServer() {
  static Espeak server;
  return server;
}

}  // namespace eng
