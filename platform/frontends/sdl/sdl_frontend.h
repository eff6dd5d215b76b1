// The real front end (an SDL2 window and SDL2 audio): what measurements and tools may ask of it.
// The front end itself is made by MakeSdlFrontend (frontend.h) and used through platform.h; this
// header adds only a few read-outs that have no place in the program's own interface.
#pragma once

#include <cstdint>
#include <string>

namespace plat::sdl {

// True while the SDL front end is the one running.
bool Active();

// Chooses SDL's video and audio drivers by name ("dummy", "offscreen", "x11", "disk", ...) for
// the next start of the front end; empty leaves SDL's own choice (or its environment variables).
// Benchmarks use it to run the real audio path where there is neither a display nor a sound card.
void PreferDrivers(const std::string& video, const std::string& audio);

// Asks for a device period of this many frames at the next opening of the waveform device (0:
// the front end's own choice). Benchmarks use it to compare periods.
void PreferPeriodFrames(uint16_t frames);

// Real time in microseconds on the clock the audio thread stamps its periods with.
uint64_t NowMicros();

// The waveform device as seen by its callback thread.
struct WaveTiming {
  uint64_t lastResetUs = 0;     // when WaveOutReset last returned queued blocks (0: never)
  uint64_t soundEndUs = 0;      // when the last period that carried sound stops sounding
  uint64_t callbacks = 0;       // periods produced since the device was opened
  uint32_t periodFrames = 0;    // frames per period
  uint32_t periodUs = 0;        // length of one period
  uint64_t soundStartUs = 0;    // when the first period carrying sound after silence or a reset
                                // was handed to the device (0: never)
  uint64_t underruns = 0;       // periods the callback came too late for (see sdl_audio.cpp)
};
WaveTiming GetWaveTiming();

// The font file the window draws with ("" before the window exists).
std::string FontPath();

}  // namespace plat::sdl
