// Measures of the Portuguese text-to-speech server over MBROLA:
//   diphones   every line of the 64 hexagram texts spoken on the headless front end; the share
//              of diphones the engine reports missing from the voice;
//   keys       key-to-silence on the real audio path (SDL's dummy drivers, real time): a second
//              thread posts a key at a random moment while a long text is being spoken, and the
//              time until the device stops producing its sound is taken.
//
// usage: bench_tts_measure [--cuts=N] [--diphones-only|--keys-only]
// Needs the mbrola program and its br4 voice (scripts/deps.sh installs them).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/post_key.h"
#include "console/console.h"
#include "console/wave_engine.h"
#include "engines/server.h"
#include "engines/servers.h"
#include "engines/tts/tts_driver.h"
#include "platform/os/files.h"
#include "platform/frontends/headless/headless.h"
#include "platform/clients/mbrola/mbrola_process.h"
#include "platform/core/platform.h"
#include "platform/frontends/sdl/sdl_frontend.h"

namespace {

bool Start(const std::string& frontend) {
  plat::Options options;
  options.frontend = frontend;
  std::string error;
  if (!plat::Init(options, error)) {
    std::printf("%s front end: %s\n", frontend.c_str(), error.c_str());
    return false;
  }
  wav::InitWaveEngine();
  con::InitConsole();
  con::OpenConsole();
  eng::InitServerSelection();
  eng::InitTtsDriver();
  eng::ReadTtsFileSettings();
  if (!eng::TtsServer().Open(0, 0, 0)) {
    std::printf("the text-to-speech server cannot be opened (mbrola, br4 or the data files)\n");
    plat::Shutdown();
    return false;
  }
  return true;
}

void Diphones() {
  if (!Start("headless")) return;
  plat::MbrolaCountersState() = {};
  int texts = 0;
  uint64_t words = 0;
  for (int n = 1; n <= 64; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "\\winara\\hexafala\\ICH%d.TXT", n);
    plat::File f;
    if (!f.Open(name, plat::File::ForRead)) continue;
    ++texts;
    std::string line;
    while (f.ReadLine(line)) {
      bool inWord = false;
      for (char c : line) {
        bool blank = c == ' ' || c == '\t';
        if (!blank && !inWord) ++words;
        inWord = !blank;
      }
      eng::TtsSpeak(line);
      plat::headless::ClearRecords();
    }
  }
  const plat::MbrolaCounters& c = plat::MbrolaCountersState();
  std::printf("diphones: %d texts, %llu words, %llu phoneme lines, %llu missing diphones = "
              "%.3f%% (target < 0.5%%)\n",
              texts, static_cast<unsigned long long>(words),
              static_cast<unsigned long long>(c.linesWritten),
              static_cast<unsigned long long>(c.unknownDiphones),
              c.linesWritten ? 100.0 * c.unknownDiphones / c.linesWritten : 0.0);
  eng::TtsClose();
  plat::Shutdown();
}

void Keys(int cuts) {
  plat::Sdl().PreferDrivers("dummy", "dummy");
  if (!Start("window")) return;
  std::string text;
  for (int i = 0; i < 8; ++i)
    text += "O vento sopra sobre o lago, e o s\xE1" "bio observa as mudan\xE7" "as do c\xE9u. ";
  std::mt19937 rng(2468);
  std::uniform_int_distribution<uint32_t> delay(100, 2500);
  std::vector<double> ms;
  int unmeasured = 0;
  for (int i = 0; i < cuts; ++i) {
    uint64_t keyUs = 0;
    std::thread key(PostKeyLater<uint64_t>, delay(rng), uint8_t{13}, std::ref(keyUs));
    eng::TtsServer().Speak(text);
    while (eng::TtsServer().IsSpeaking(false)) plat::WaitMessage(5);
    key.join();
    plat::sdl::WaveTiming t = plat::Sdl().GetWaveTiming();
    plat::Sleep(2 * t.periodUs / 1000 + 2);
    t = plat::Sdl().GetWaveTiming();
    if (t.soundEndUs >= keyUs && keyUs != 0) ms.push_back((t.soundEndUs - keyUs) / 1000.0);
    else ++unmeasured;
    while (con::KeyPressed()) con::ReadKey();
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * (ms.size() - 1) + 0.5))]; };
  if (ms.empty()) {
    std::printf("keys: nothing measured\n");
  } else {
    std::printf("key-to-silence, text-to-speech server, real path: n=%zu min %.2f p50 %.2f p95 "
                "%.2f max %.2f ms (%d not measured); target p95 <= 20 ms: %s\n",
                ms.size(), at(0), at(0.5), at(0.95), at(1), unmeasured,
                at(0.95) <= 20 ? "met" : "NOT met");
  }
  eng::TtsServer().Close();
  plat::Shutdown();
}

}  // namespace

int main(int argc, char** argv) {
  int cuts = 40;
  bool diphones = true, keys = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // atoi gives 0 for text that is not a number, which the lower bound turns into one cut.
    if (a.rfind("--cuts=", 0) == 0) cuts = std::max(1, std::atoi(a.c_str() + 7));
    else if (a == "--diphones-only") keys = false;
    else if (a == "--keys-only") diphones = false;
    else {
      std::fprintf(stderr, "usage: %s [--cuts=N] [--diphones-only|--keys-only]\n", argv[0]);
      return 2;
    }
  }
  try {
    // Each measure shuts the platform down when it ends, which lets the next one start it with
    // another front end.
    if (diphones) Diphones();
    if (keys) Keys(cuts);
  } catch (const plat::ProgramExit& e) {
    std::printf("the program ended early (code %d)\n", e.code);
    return 1;
  }
  return 0;
}
