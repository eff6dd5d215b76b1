// The table of operations each loadable module hands to the executable (see modules.h). The
// module's entry point, hexafala_module_ops, is given kModuleAbi and returns its table, or null
// when it was built for another layout of these tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clients/brlapi/brlapi_display.h"
#include "platform/clients/espeak/espeak_voice.h"
#include "platform/core/frontend.h"
#include "platform/frontends/sdl/sdl_frontend.h"
#include "platform/clients/speechd/speechd_client.h"

namespace plat {

constexpr uint32_t kModuleAbi = 1;
constexpr const char* kModuleEntry = "hexafala_module_ops";
using ModuleEntry = const void* (*)(uint32_t abi);

// Sound without a window (the terminal front end's): SDL audio is started when it is made and
// stopped, with SDL itself, when it is destroyed.
class PlaybackSound : public SoundDevice {
 public:
  // No block is queued on the waveform device.
  virtual bool Idle() = 0;
};

// The terminal front end's sound (null when the SDL module cannot be loaded).
std::unique_ptr<PlaybackSound> MakeSdlPlayback(Frontend& wake);

struct SdlOps {
  std::unique_ptr<Frontend> (*makeFrontend)(const Options& options, std::string& error);
  // wake: the front end, woken when a block is handed back from the audio thread.
  std::unique_ptr<PlaybackSound> (*makePlayback)(Frontend& wake);
  bool (*active)();
  void (*preferDrivers)(const std::string& video, const std::string& audio);
  void (*preferPeriodFrames)(uint16_t frames);
  sdl::WaveTiming (*waveTiming)();
  std::string (*fontPath)();
};

struct EspeakOps {
  std::vector<EspeakVoice> (*portugueseVoices)();
  bool (*open)(const std::string& identifier, int wordsPerMinute, int pitch);
  std::string (*currentVoice)();
  int (*sampleRate)();
  bool (*speak)(const std::string& text);
  int (*pendingTexts)();
  void (*takeSamples)(std::vector<int16_t>& out, int waitMs);
  void (*stop)();
  void (*close)();
  uint64_t (*firstSamplesMicros)();
  void (*reset)();
};

struct SpeechdOps {
  bool (*open)();
  bool (*isOpen)();
  std::vector<ServerVoice> (*portugueseVoices)();
  bool (*hasVoices)();
  void (*configure)(const std::string& language, const std::string& voice, int rate);
  bool (*say)(const std::string& text);
  bool (*busy)(int waitMs);
  void (*cancel)();
  void (*close)();
  SpeechdTimes (*lastTimes)();
  void (*reset)();
};

struct BrailleOps {
  bool (*open)(uint32_t keyMessage);
  bool (*connected)();
  int (*cellCount)();
  std::string (*displayName)();
  bool (*writeDots)(const uint8_t* dots, int count);
  void (*poll)();
  bool (*waitInput)(int ms);
  uint64_t (*inputWaits)();
  void (*close)();
};

}  // namespace plat

// Defines a module's entry point, returning the given table.
#define HEXAFALA_MODULE_ENTRY(table)                                                  \
  extern "C" __attribute__((visibility("default"))) const void* hexafala_module_ops( \
      uint32_t abi) {                                                                 \
    return abi == ::plat::kModuleAbi ? static_cast<const void*>(&(table)) : nullptr;  \
  }
