// The speech servers on the real front end (SDL's dummy audio and video drivers, real time, no
// sound card needed):
//   espeak-ng   ServerSpeak to the library's first samples and to the first block on the audio
//               device; a key posted at a random moment of the speech to the moment the device
//               stops producing it (the device period in flight included);
//   speech-     a private speech-dispatcher with a paced test voice: ServerSpeak to the server's
//   dispatcher  BEGIN report; a key posted while it speaks to the cancel being acknowledged by the
//               server, and to its CANCEL report.
//
// usage: bench_speech_servers [--runs=N]
// Prints min / p50 / p95 / max in milliseconds for each measure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/post_key.h"
#include "bench/stats.h"
#include "console/console.h"
#include "console/wave_engine.h"
#include "engines/server.h"
#include "platform/clients/espeak/espeak_voice.h"
#include "platform/core/platform.h"
#include "platform/frontends/sdl/sdl_frontend.h"
#include "platform/clients/speechd/speechd_client.h"
#include "tests/support/private_speechd.h"

namespace {

const char* const kText =
    "Quando a sorte muda, o s\xE1\x62io espera com paci\xEAncia e observa o caminho que se abre.";

// The speech layer's wait: a waiting key stops the sound and the server's speech.
void SpeakUntilKeyOrEnd() {
  for (;;) {
    if (con::KeyPressed()) {
      wav::StopWave();
      if (eng::ServerIsSpeaking(false)) eng::ServerStop();
      return;
    }
    if (!wav::IsWavePlaying() && !eng::ServerIsSpeaking(false)) return;
    plat::WaitMessage();
  }
}

void DrainKeys() {
  while (con::KeyPressed()) con::ReadKey();
}

void Espeak(int runs) {
  Stats toSamples, toDevice, toSilence;
  if (!eng::OpenSpeechServer(1, 0, 0, 4)) {
    std::printf("espeak-ng: no Portuguese voice\n");
    return;
  }
  std::mt19937 rng(777);
  std::uniform_int_distribution<uint32_t> delay(300, 2500);
  for (int i = 0; i < runs; ++i) {
    DrainKeys();
    uint64_t t0 = plat::MonotonicMicros();
    eng::ServerSpeak(kText);
    while (wav::WaveEngineState().inFlight == 0 && eng::ServerIsSpeaking(false)) plat::WaitMessage();
    uint64_t queued = plat::MonotonicMicros();
    uint64_t first = plat::Espeak().FirstSamplesMicros();
    if (first >= t0) toSamples.Add((first - t0) / 1000.0);
    toDevice.Add((queued - t0) / 1000.0);
    uint64_t keyUs = 0;
    std::thread key(PostKeyLater<uint64_t>, delay(rng), uint8_t{13}, std::ref(keyUs));
    SpeakUntilKeyOrEnd();
    key.join();
    SpeakUntilKeyOrEnd();  // a key that came after the end: nothing to cut
    plat::sdl::WaveTiming t = plat::Sdl().GetWaveTiming();
    plat::Sleep(2 * t.periodUs / 1000 + 2);
    t = plat::Sdl().GetWaveTiming();
    if (t.soundEndUs >= keyUs && t.lastResetUs >= keyUs) {
      toSilence.Add((t.soundEndUs - keyUs) / 1000.0);
    }
    DrainKeys();
  }
  eng::CloseSpeechServer();
  toSamples.Print("espeak-ng: ServerSpeak to first samples", 44);
  toDevice.Print("espeak-ng: ServerSpeak to first block queued", 44);
  toSilence.Print("espeak-ng: key to silence", 44);
}

void Speechd(int runs) {
  testing_support::PrivateSpeechd server("bench");
  std::string home = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/../config";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  server.WriteConfig(home);
  Stats toBegin, toCancelSent, toCancelled;
  if (!eng::OpenSpeechServer(1, 0, 0, 5)) {
    std::printf("speech-dispatcher: cannot be started\n");
    return;
  }
  std::mt19937 rng(999);
  std::uniform_int_distribution<uint32_t> delay(100, 900);
  for (int i = 0; i < runs; ++i) {
    DrainKeys();
    plat::SpeechdTimes before = plat::Speechd().LastTimes();
    eng::ServerSpeak(kText);  // about 1.8 s with the test voice
    uint64_t keyUs = 0;
    std::thread key(PostKeyLater<uint64_t>, delay(rng), uint8_t{13}, std::ref(keyUs));
    SpeakUntilKeyOrEnd();
    key.join();
    // Let the CANCEL report come in.
    for (int w = 0; w < 200 && plat::Speechd().LastTimes().cancelled <= keyUs; ++w) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    plat::SpeechdTimes t = plat::Speechd().LastTimes();
    if (t.begun > before.begun && t.begun >= t.said) toBegin.Add((t.begun - t.said) / 1000.0);
    if (t.cancelSent >= keyUs) toCancelSent.Add((t.cancelSent - keyUs) / 1000.0);
    if (t.cancelled >= keyUs) toCancelled.Add((t.cancelled - keyUs) / 1000.0);
    DrainKeys();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  eng::CloseSpeechServer();
  toBegin.Print("speech-dispatcher: ServerSpeak to BEGIN", 44);
  toCancelSent.Print("speech-dispatcher: key to cancel acknowledged", 44);
  toCancelled.Print("speech-dispatcher: key to CANCEL report", 44);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 40;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--runs=", 0) == 0) {
      runs = std::max(1, std::atoi(a.c_str() + 7));
    } else {
      std::fprintf(stderr, "usage: %s [--runs=N]\n", argv[0]);
      return 2;
    }
  }
  plat::Sdl().PreferDrivers("dummy", "dummy");
  plat::Options options;
  options.frontend = "window";
  std::string error;
  if (!plat::Init(options, error)) {
    std::printf("real front end: %s\n", error.c_str());
    return 1;
  }
  wav::InitWaveEngine();
  con::InitConsole();
  con::OpenConsole();
  eng::InitServerSelection();
  try {
    Espeak(runs);
    Speechd(runs);
  } catch (const plat::ProgramExit& e) {
    return e.code;
  }
  eng::InitServerSelection();
  plat::Shutdown();
  return 0;
}
