// The real front end (an SDL2 window and SDL2 audio), as the SDL module hands it over. The front
// end itself is made by SdlLibrary::MakeFrontend (below) and used through platform.h; the
// module's object also makes the terminal front end's sound and gives a few read-outs for
// measurements and tools that have no place in the program's own interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/frontend.h"

namespace plat::sdl {

// The waveform device as seen by its callback thread (SdlLibrary::GetWaveTiming).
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

}  // namespace plat::sdl

namespace plat {

// Sound without a window (the terminal front end's): SDL audio is started when it is made and
// stopped, with SDL itself, when it is destroyed.
class PlaybackSound : public SoundDevice {
 public:
  // No block is queued on the waveform device.
  virtual bool Idle() = 0;
};

// The SDL module's operations (see modules.h); reached through Sdl().
class SdlLibrary {
 public:
  virtual ~SdlLibrary() = default;

  // The front end, or null with the reason in error.
  virtual std::unique_ptr<Frontend> MakeFrontend(const Options& options, std::string& error) = 0;
  // The terminal front end's sound; wake: the front end, woken when a block is handed back from
  // the audio thread. Null when SDL audio cannot start.
  virtual std::unique_ptr<PlaybackSound> MakePlayback(Frontend& wake) = 0;
  // True while the SDL front end is the one running.
  virtual bool Active() = 0;
  // Chooses SDL's video and audio drivers by name ("dummy", "offscreen", "x11", "disk", ...)
  // for the next start of the front end; empty leaves SDL's own choice (or its environment
  // variables). Benchmarks use it to run the real audio path where there is neither a display
  // nor a sound card.
  virtual void PreferDrivers(const std::string& video, const std::string& audio) = 0;
  // Asks for a device period of this many frames at 11025 per second (the device, at its own
  // rate, gets a period as long) at the next opening of the waveform device (0: the front end's
  // own choice). Benchmarks use it to compare periods.
  virtual void PreferPeriodFrames(uint16_t frames) = 0;
  // The waveform device as seen by its callback thread.
  virtual sdl::WaveTiming GetWaveTiming() = 0;
  // The font file the window draws with ("" before the window exists).
  virtual std::string FontPath() = 0;
};

// The SDL module's object. While the module is not loaded this is the executable's own object:
// the calls that start something (MakeFrontend, MakePlayback, PreferDrivers, PreferPeriodFrames)
// load the module and go on in it, the others answer as when no SDL front end ever ran; when the
// module cannot be loaded there is no window and no SDL sound.
SdlLibrary& Sdl();

}  // namespace plat
