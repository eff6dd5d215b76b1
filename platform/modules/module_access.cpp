// The executable's side of the loadable modules: the accessors Sdl(), Espeak(), Speechd() and
// Braille(), and the objects they give while a module is not loaded. Those objects answer from
// the fresh state of the module, so that asking about or stopping what was never started does
// not load anything; the calls that start something load the module and go on in its object.
// Without the module, every answer is the one given when the library or its daemon is missing.
#include <cstdlib>

#include "platform/clients/brlapi/brlapi_display.h"
#include "platform/clients/espeak/espeak_voice.h"
#include "platform/clients/speechd/speechd_client.h"
#include "platform/core/platform.h"
#include "platform/frontends/headless/headless.h"
#include "platform/frontends/sdl/sdl_frontend.h"
#include "platform/modules/modules.h"

namespace plat {

namespace {

using modules::Module;

template <class Library>
Library* Loaded(Module m) {
  return static_cast<Library*>(modules::IfLoaded(m));
}

template <class Library>
Library* Load(Module m, std::string* error = nullptr) {
  return static_cast<Library*>(modules::Load(m, error));
}

// Made once and never destroyed, like the modules' own objects: an audio thread may still ask
// while the process ends.
template <class Absent>
Absent& Kept() {
  static Absent* object = new Absent;
  return *object;
}

class AbsentSdl final : public SdlLibrary {
 public:
  std::unique_ptr<Frontend> MakeFrontend(const Options& options, std::string& error) override {
    std::string why;
    SdlLibrary* sdl = Load<SdlLibrary>(Module::Sdl, &why);
    if (!sdl) {
      error = std::string("a janela do console n\xE3o p\xF4""de ser aberta: o m\xF3""dulo ") +
              modules::FileName(Module::Sdl) + " n\xE3o foi carregado (" + why + ").";
      return nullptr;
    }
    return sdl->MakeFrontend(options, error);
  }
  std::unique_ptr<PlaybackSound> MakePlayback(Frontend& wake) override {
    SdlLibrary* sdl = Load<SdlLibrary>(Module::Sdl);
    return sdl ? sdl->MakePlayback(wake) : nullptr;
  }
  bool Active() override { return false; }
  void PreferDrivers(const std::string& video, const std::string& audio) override {
    if (SdlLibrary* sdl = Load<SdlLibrary>(Module::Sdl)) sdl->PreferDrivers(video, audio);
  }
  void PreferPeriodFrames(uint16_t frames) override {
    if (SdlLibrary* sdl = Load<SdlLibrary>(Module::Sdl)) sdl->PreferPeriodFrames(frames);
  }
  sdl::WaveTiming GetWaveTiming() override { return sdl::WaveTiming{}; }
  std::string FontPath() override { return std::string(); }
};

class AbsentEspeak final : public EspeakLibrary {
 public:
  std::vector<EspeakVoice> PortugueseVoices() override {
    EspeakLibrary* espeak = Load<EspeakLibrary>(Module::Espeak);
    return espeak ? espeak->PortugueseVoices() : std::vector<EspeakVoice>();
  }
  bool Open(const std::string& identifier, int wordsPerMinute, int pitch) override {
    EspeakLibrary* espeak = Load<EspeakLibrary>(Module::Espeak);
    return espeak && espeak->Open(identifier, wordsPerMinute, pitch);
  }
  std::string CurrentVoice() override { return std::string(); }
  int SampleRate() override { return 22050; }
  bool Speak(const std::string&) override { return false; }
  int PendingTexts() override { return 0; }
  void TakeSamples(std::vector<int16_t>&, int) override {}
  void Stop() override {}
  void Close() override {}
  uint64_t FirstSamplesMicros() override { return 0; }
  void Init() override {}
};

class AbsentSpeechd final : public SpeechdLibrary {
 public:
  bool Open() override {
    SpeechdLibrary* speechd = Load<SpeechdLibrary>(Module::Speechd);
    return speechd && speechd->Open();
  }
  bool IsOpen() override { return false; }
  std::vector<ServerVoice> PortugueseVoices() override { return {}; }
  bool HasVoices() override { return false; }
  void Configure(const std::string&, const std::string&, int) override {}
  bool Say(const std::string&) override { return false; }
  bool Busy(int) override { return false; }
  void Cancel() override {}
  void Close() override {}
  SpeechdTimes LastTimes() override { return SpeechdTimes{}; }
  void Init() override {}
};

class AbsentBraille final : public BrailleLibrary {
 public:
  bool Open(uint32_t keyMessage) override {
    if (!BrailleWanted()) return false;  // not even loaded
    BrailleLibrary* braille = Load<BrailleLibrary>(Module::Braille);
    return braille && braille->Open(keyMessage);
  }
  bool Connected() override { return false; }
  int CellCount() override { return 0; }
  std::string DisplayName() override { return std::string(); }
  bool WriteDots(const uint8_t*, int) override { return false; }
  void Poll() override {}
  bool WaitInput(int) override { return false; }
  uint64_t InputWaits() override { return 0; }
  void Close() override {}
};

}  // namespace

SdlLibrary& Sdl() {
  SdlLibrary* sdl = Loaded<SdlLibrary>(Module::Sdl);
  return sdl ? *sdl : Kept<AbsentSdl>();
}

EspeakLibrary& Espeak() {
  EspeakLibrary* espeak = Loaded<EspeakLibrary>(Module::Espeak);
  return espeak ? *espeak : Kept<AbsentEspeak>();
}

SpeechdLibrary& Speechd() {
  SpeechdLibrary* speechd = Loaded<SpeechdLibrary>(Module::Speechd);
  return speechd ? *speechd : Kept<AbsentSpeechd>();
}

BrailleLibrary& Braille() {
  BrailleLibrary* braille = Loaded<BrailleLibrary>(Module::Braille);
  return braille ? *braille : Kept<AbsentBraille>();
}

bool BrailleWanted() { return !IsHeadless() || std::getenv("BRLAPI_HOST") != nullptr; }

}  // namespace plat
