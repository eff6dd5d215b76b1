// Key-to-silence: the time from a key reaching the message queue until the audio device has
// stopped producing the sound the key cut (the device period in flight included), over many
// cuts at random moments of a long sound played by the WAV engine.
//
// Two cases for each front end:
//   queued     a 3-second sound (11 blocks): every block is on the device and the engine
//              waits for messages while it plays (as PlayWaveFile does at the end of a file);
//   streaming  a 20-second sound: the engine is still handing over blocks, waiting for a free
//              slot in steps of Delay(10), which does not look at the keyboard while it sleeps.
// Front ends:
//   headless   virtual time: the key is a script line timed at the chosen moment; the sound
//              stops at the device reset (plat::headless::LastResetUs);
//   real       SDL's dummy audio driver (paced in real time, no sound card needed) and its dummy
//              video driver: a second thread posts the key; the sound ends when the last period
//              that carried sound has been played out.
//
// usage: bench_key_to_silence [--cuts=N] [--headless-only|--real-only]
// Prints, for each case, min / p50 / p95 / max in milliseconds. Target: p95 <= 20 ms on the
// real front end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/consultation.h"
#include "console/console.h"
#include "console/wave_engine.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/sdl_frontend.h"

namespace {

constexpr uint32_t kRate = 11025;

// A long 8-bit mono tone (a sound whose every sample is audible).
std::vector<uint8_t> LongSound(uint32_t seconds) {
  std::vector<uint8_t> s(kRate * seconds);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>((i / 12) % 2 ? 96 : 160);
  return s;
}

struct Stats {
  std::vector<double> ms;
  int unmeasured = 0;  // cuts where the key came before the sound reached the device
  void Add(double v) { ms.push_back(v); }
  double At(double q) const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(q * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
  }
  void Print(const char* name) const {
    if (ms.empty()) {
      std::printf("%-34s no cuts measured\n", name);
      return;
    }
    std::printf("%-34s n=%3zu  min %6.2f  p50 %6.2f  p95 %6.2f  max %6.2f ms", name, ms.size(),
                At(0), At(0.5), At(0.95), At(1));
    if (unmeasured) std::printf("  (%d not measured)", unmeasured);
    std::printf("\n");
  }
};

bool Start(const std::string& frontend, std::string& error) {
  plat::Options options;
  options.frontend = frontend;
  if (!plat::Init(options, error)) return false;
  app::InitModules();
  con::OpenConsole();
  return true;
}

void DrainKeys() {
  while (con::KeyPressed()) con::ReadKey();
}

// ---- Headless: virtual time.

void Headless(int cuts, uint32_t seconds, uint32_t maxDelayMs, Stats& out) {
  std::string error;
  if (!Start("headless", error)) {
    std::printf("headless front end: %s\n", error.c_str());
    return;
  }
  std::mt19937 rng(12345);
  std::uniform_int_distribution<uint32_t> delay(20, maxDelayMs);
  std::vector<uint8_t> sound = LongSound(seconds);
  for (int i = 0; i < cuts; ++i) {
    plat::headless::ClearRecords();
    uint64_t keyUs = (plat::headless::NowMicros() / 1000 + delay(rng)) * 1000;
    plat::headless::AddScriptLine("@" + std::to_string(keyUs / 1000) + " key Enter");
    wav::PlayWaveData(sound.data(), static_cast<uint32_t>(sound.size()), kRate, 8, 1);
    while (wav::IsWavePlaying()) plat::WaitMessage();
    uint64_t silentUs = plat::headless::LastResetUs();
    if (silentUs >= keyUs) out.Add(static_cast<double>(silentUs - keyUs) / 1000.0);
    else ++out.unmeasured;
    DrainKeys();
  }
  plat::Shutdown();
}

// ---- Real: SDL's dummy drivers, real time.

void PostKeyLater(uint32_t delayMs, uint64_t& keyUs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  plat::Message m;
  m.message = plat::WM_CHAR;
  m.wParam = 13;
  m.hasKeyState = true;
  keyUs = plat::sdl::NowMicros();
  plat::PostMessage(m);
}

bool Real(int cuts, uint32_t seconds, uint32_t maxDelayMs, Stats& out, Stats& software) {
  plat::sdl::PreferDrivers("dummy", "dummy");
  std::string error;
  if (!Start("window", error)) {
    std::printf("real front end: %s\n", error.c_str());
    return false;
  }
  std::mt19937 rng(54321);
  std::uniform_int_distribution<uint32_t> delay(20, maxDelayMs);
  std::vector<uint8_t> sound = LongSound(seconds);
  bool ok = true;
  for (int i = 0; i < cuts && ok; ++i) {
    uint64_t keyUs = 0;
    std::thread key(PostKeyLater, delay(rng), std::ref(keyUs));
    int r = wav::PlayWaveData(sound.data(), static_cast<uint32_t>(sound.size()), kRate, 8, 1);
    while (wav::IsWavePlaying()) plat::WaitMessage();
    key.join();
    if (r != 0) {
      std::printf("real front end: the audio device did not open (code %d)\n", r);
      ok = false;
      break;
    }
    // Let the device run two more periods, so that the period after the reset has been made.
    plat::sdl::WaveTiming t = plat::sdl::GetWaveTiming();
    plat::Sleep(2 * t.periodUs / 1000 + 2);
    t = plat::sdl::GetWaveTiming();
    if (t.soundEndUs >= keyUs && t.lastResetUs >= keyUs) {
      out.Add(static_cast<double>(t.soundEndUs - keyUs) / 1000.0);
      software.Add(static_cast<double>(t.lastResetUs - keyUs) / 1000.0);
    } else {
      ++out.unmeasured;
    }
    DrainKeys();
  }
  if (ok) {
    plat::sdl::WaveTiming t = plat::sdl::GetWaveTiming();
    std::printf("real front end: device period %u frames = %.2f ms\n", t.periodFrames,
                t.periodUs / 1000.0);
  }
  plat::Shutdown();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int cuts = 200;
  bool headless = true, real = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--cuts=", 0) == 0) {
      cuts = std::max(1, std::atoi(a.c_str() + 7));
    } else if (a == "--headless-only") {
      real = false;
    } else if (a == "--real-only") {
      headless = false;
    } else {
      std::fprintf(stderr, "usage: %s [--cuts=N] [--headless-only|--real-only]\n", argv[0]);
      return 2;
    }
  }
  std::printf("key-to-silence: key posted at a random moment of an 11025 Hz sound\n");
  try {
    if (headless) {
      Stats queued, streaming;
      Headless(cuts, 3, 1500, queued);
      Headless(cuts, 20, 1500, streaming);
      queued.Print("headless, queued (3 s sound)");
      streaming.Print("headless, streaming (20 s sound)");
    }
    if (real) {
      Stats queued, queuedSw, streaming, streamingSw;
      if (Real(cuts, 3, 500, queued, queuedSw)) Real(cuts / 2, 20, 500, streaming, streamingSw);
      queued.Print("real, queued: to silence");
      queuedSw.Print("real, queued: to the reset");
      streaming.Print("real, streaming: to silence");
      streamingSw.Print("real, streaming: to the reset");
      if (!queued.ms.empty())
        std::printf("target p95 <= 20 ms on the real front end (queued): %s\n",
                    queued.At(0.95) <= 20 ? "met" : "NOT met");
    }
  } catch (const plat::ProgramExit& e) {
    std::printf("the program ended early (code %d)\n", e.code);
    return 1;
  }
  return 0;
}
