// The window's sound device for real, on SDL's disk audio driver: what it writes to its file is
// what a sound card would be handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "app/consultation.h"
#include "console/console.h"
#include "console/wave_engine.h"
#include "platform/core/platform.h"
#include "platform/frontends/sdl/sdl_frontend.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What the device was handed of one sound, told apart by its level: how long it sounded and its
// zero crossings per second, and where it began (frames).
struct Heard {
  size_t frames = 0, crossings = 0, first = SIZE_MAX;
  double Seconds(double rate) const { return static_cast<double>(frames) / rate; }
  double CrossingsPerSecond(double rate) const {
    return frames ? static_cast<double>(crossings) * rate / static_cast<double>(frames) : 0;
  }
};

// 16-bit stereo samples at `rate` in 5 ms windows: a window whose loudest sample is above
// `split` belongs to the loud sound, one between 1000 and `split` to the quiet one.
void Listen(const std::vector<int16_t>& s, double rate, int split, Heard& loud, Heard& quiet) {
  const size_t frames = s.size() / 2, window = static_cast<size_t>(rate / 200);
  for (size_t at = 0; at + window <= frames; at += window) {
    int peak = 0;
    size_t crossings = 0;
    for (size_t i = at; i < at + window; ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(s[2 * i])));
      if (i > 0 && (s[2 * (i - 1)] < 0) != (s[2 * i] < 0)) ++crossings;
    }
    if (peak < 1000) continue;
    Heard& h = peak > split ? loud : quiet;
    h.frames += window;
    h.crossings += crossings;
    h.first = std::min(h.first, at);
  }
}

}  // namespace

// Sounds in the program's formats one after the other: SDL's device is opened once (its period
// count goes on through the change of format), and each sound reaches it converted, at its own
// pitch, length and level.
TEST(SdlSoundTest, FormatsFollowEachOtherOnOneDeviceConverted) {
  const fs::path dir = fs::path(testing::TempDir()) / ("sdl-sound-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "device.raw";
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);  // no need to wait a whole period between periods
  plat::Sdl().PreferDrivers("dummy", "disk");
  plat::Options options;
  options.frontend = "window";
  std::string error;
  ASSERT_TRUE(plat::Init(options, error)) << error;
  app::InitProgram();
  con::OpenConsole();

  // A 500 Hz tone in 8 bits at 11025 per second, then a 1000 Hz one in 16 bits at 22050.
  std::vector<uint8_t> low(11025 / 5);
  for (size_t i = 0; i < low.size(); ++i)
    low[i] = static_cast<uint8_t>(
        128 + std::lround(100 * std::sin(2 * std::numbers::pi * 500 * i / 11025.0)));
  std::vector<int16_t> high(22050 / 5);
  for (size_t i = 0; i < high.size(); ++i)
    high[i] = static_cast<int16_t>(
        std::lround(12000 * std::sin(2 * std::numbers::pi * 1000 * i / 22050.0)));

  ASSERT_EQ(wav::PlayWaveData(low.data(), static_cast<uint32_t>(low.size()), 11025, 8, 1), 0);
  while (wav::IsWavePlaying()) plat::WaitMessage();
  const plat::sdl::WaveTiming first = plat::Sdl().GetWaveTiming();
  ASSERT_EQ(wav::PlayWaveData(reinterpret_cast<const uint8_t*>(high.data()),
                              static_cast<uint32_t>(high.size() * 2), 22050, 16, 1),
            0);
  while (wav::IsWavePlaying()) plat::WaitMessage();
  const plat::sdl::WaveTiming second = plat::Sdl().GetWaveTiming();
  EXPECT_GT(second.callbacks, first.callbacks) << "the device was opened again";
  const double rate = 1e6 * second.periodFrames / second.periodUs;
  plat::Shutdown();

  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  // The first at 100/128 of full scale, the second at 12000/32768.
  Heard low8, high16;
  Listen(samples, rate, 18000, low8, high16);
  EXPECT_LT(low8.first, high16.first);
  EXPECT_NEAR(low8.CrossingsPerSecond(rate), 1000, 50);
  EXPECT_NEAR(high16.CrossingsPerSecond(rate), 2000, 100);
  EXPECT_NEAR(low8.Seconds(rate), 0.2, 0.015);
  EXPECT_NEAR(high16.Seconds(rate), 0.2, 0.015);
  fs::remove_all(dir);
}
