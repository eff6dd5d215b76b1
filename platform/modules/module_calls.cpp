// The public functions of the loadable modules (sdl_frontend.h, espeak_voice.h,
// speechd_client.h, brlapi_display.h) as the executable has them: each forwards through the
// module's table (module_ops.h). Functions that start something load the module; those that only
// ask about or stop what was started answer from the fresh state while the module is not loaded,
// so that they never load it for nothing. Without the module, every answer is the one given when
// the library or its daemon is missing.
#include <chrono>
#include <cstdlib>

#include "platform/frontends/headless/headless.h"
#include "platform/modules/module_ops.h"
#include "platform/modules/modules.h"
#include "platform/core/platform.h"

namespace plat {

namespace {

using modules::Module;

const SdlOps* Sdl() { return static_cast<const SdlOps*>(modules::Load(Module::Sdl)); }
const SdlOps* SdlIfLoaded() { return static_cast<const SdlOps*>(modules::IfLoaded(Module::Sdl)); }
const EspeakOps* Espeak() {
  return static_cast<const EspeakOps*>(modules::Load(Module::Espeak));
}
const EspeakOps* EspeakIfLoaded() {
  return static_cast<const EspeakOps*>(modules::IfLoaded(Module::Espeak));
}
const SpeechdOps* Speechd() {
  return static_cast<const SpeechdOps*>(modules::Load(Module::Speechd));
}
const SpeechdOps* SpeechdIfLoaded() {
  return static_cast<const SpeechdOps*>(modules::IfLoaded(Module::Speechd));
}
const BrailleOps* Braille() {
  return static_cast<const BrailleOps*>(modules::Load(Module::Braille));
}
const BrailleOps* BrailleIfLoaded() {
  return static_cast<const BrailleOps*>(modules::IfLoaded(Module::Braille));
}

}  // namespace

// ---- The window and the sound on SDL.

std::unique_ptr<Frontend> MakeSdlFrontend(const Options& options, std::string& error) {
  std::string why;
  const SdlOps* ops = static_cast<const SdlOps*>(modules::Load(Module::Sdl, &why));
  if (!ops) {
    error = std::string("a janela do console n\xE3o p\xF4""de ser aberta: o m\xF3""dulo ") +
            modules::FileName(Module::Sdl) + " n\xE3o foi carregado (" + why + ").";
    return nullptr;
  }
  return ops->makeFrontend(options, error);
}

std::unique_ptr<PlaybackSound> MakeSdlPlayback(Frontend& wake) {
  const SdlOps* ops = Sdl();
  return ops ? ops->makePlayback(wake) : nullptr;
}

namespace sdl {

bool Active() {
  const SdlOps* ops = SdlIfLoaded();
  return ops && ops->active();
}

void PreferDrivers(const std::string& video, const std::string& audio) {
  if (const SdlOps* ops = Sdl()) ops->preferDrivers(video, audio);
}

void PreferPeriodFrames(uint16_t frames) {
  if (const SdlOps* ops = Sdl()) ops->preferPeriodFrames(frames);
}

uint64_t NowMicros() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

WaveTiming GetWaveTiming() {
  const SdlOps* ops = SdlIfLoaded();
  return ops ? ops->waveTiming() : WaveTiming{};
}

std::string FontPath() {
  const SdlOps* ops = SdlIfLoaded();
  return ops ? ops->fontPath() : std::string();
}

}  // namespace sdl

// ---- The espeak-ng library.

std::vector<EspeakVoice> EspeakPortugueseVoices() {
  const EspeakOps* ops = Espeak();
  return ops ? ops->portugueseVoices() : std::vector<EspeakVoice>();
}

bool EspeakOpen(const std::string& identifier, int wordsPerMinute, int pitch) {
  const EspeakOps* ops = Espeak();
  return ops && ops->open(identifier, wordsPerMinute, pitch);
}

std::string EspeakCurrentVoice() {
  const EspeakOps* ops = EspeakIfLoaded();
  return ops ? ops->currentVoice() : std::string();
}

int EspeakSampleRate() {
  const EspeakOps* ops = EspeakIfLoaded();
  return ops ? ops->sampleRate() : 22050;
}

bool EspeakSpeak(const std::string& text) {
  const EspeakOps* ops = EspeakIfLoaded();
  return ops && ops->speak(text);
}

int EspeakPendingTexts() {
  const EspeakOps* ops = EspeakIfLoaded();
  return ops ? ops->pendingTexts() : 0;
}

void EspeakTakeSamples(std::vector<int16_t>& out, int waitMs) {
  if (const EspeakOps* ops = EspeakIfLoaded()) ops->takeSamples(out, waitMs);
}

void EspeakStop() {
  if (const EspeakOps* ops = EspeakIfLoaded()) ops->stop();
}

void EspeakClose() {
  if (const EspeakOps* ops = EspeakIfLoaded()) ops->close();
}

uint64_t EspeakFirstSamplesMicros() {
  const EspeakOps* ops = EspeakIfLoaded();
  return ops ? ops->firstSamplesMicros() : 0;
}

void ResetEspeak() {
  if (const EspeakOps* ops = EspeakIfLoaded()) ops->reset();
}

// ---- The speech server's client.

uint64_t SteadyMicros() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool SpeechdOpen() {
  const SpeechdOps* ops = Speechd();
  return ops && ops->open();
}

bool SpeechdIsOpen() {
  const SpeechdOps* ops = SpeechdIfLoaded();
  return ops && ops->isOpen();
}

std::vector<ServerVoice> SpeechdPortugueseVoices() {
  const SpeechdOps* ops = SpeechdIfLoaded();
  return ops ? ops->portugueseVoices() : std::vector<ServerVoice>();
}

bool SpeechdHasVoices() {
  const SpeechdOps* ops = SpeechdIfLoaded();
  return ops && ops->hasVoices();
}

void SpeechdConfigure(const std::string& language, const std::string& voice, int rate) {
  if (const SpeechdOps* ops = SpeechdIfLoaded()) ops->configure(language, voice, rate);
}

bool SpeechdSay(const std::string& text) {
  const SpeechdOps* ops = SpeechdIfLoaded();
  return ops && ops->say(text);
}

bool SpeechdBusy(int waitMs) {
  const SpeechdOps* ops = SpeechdIfLoaded();
  return ops && ops->busy(waitMs);
}

void SpeechdCancel() {
  if (const SpeechdOps* ops = SpeechdIfLoaded()) ops->cancel();
}

void SpeechdClose() {
  if (const SpeechdOps* ops = SpeechdIfLoaded()) ops->close();
}

SpeechdTimes SpeechdLastTimes() {
  const SpeechdOps* ops = SpeechdIfLoaded();
  return ops ? ops->lastTimes() : SpeechdTimes{};
}

void ResetSpeechd() {
  if (const SpeechdOps* ops = SpeechdIfLoaded()) ops->reset();
}

// ---- The braille daemon's client.

namespace brl {

bool Open(uint32_t keyMessage) {
  // The headless front end looks for a display only where BRLAPI_HOST names one: without it the
  // module is not even loaded.
  if (IsHeadless() && !std::getenv("BRLAPI_HOST")) return false;
  const BrailleOps* ops = Braille();
  return ops && ops->open(keyMessage);
}

bool Connected() {
  const BrailleOps* ops = BrailleIfLoaded();
  return ops && ops->connected();
}

int CellCount() {
  const BrailleOps* ops = BrailleIfLoaded();
  return ops ? ops->cellCount() : 0;
}

std::string DisplayName() {
  const BrailleOps* ops = BrailleIfLoaded();
  return ops ? ops->displayName() : std::string();
}

bool WriteDots(const uint8_t* dots, int count) {
  const BrailleOps* ops = BrailleIfLoaded();
  return ops && ops->writeDots(dots, count);
}

void Poll() {
  if (const BrailleOps* ops = BrailleIfLoaded()) ops->poll();
}

bool WaitInput(int ms) {
  const BrailleOps* ops = BrailleIfLoaded();
  return ops && ops->waitInput(ms);
}

uint64_t InputWaits() {
  const BrailleOps* ops = BrailleIfLoaded();
  return ops ? ops->inputWaits() : 0;
}

void Close() {
  if (const BrailleOps* ops = BrailleIfLoaded()) ops->close();
}

}  // namespace brl

}  // namespace plat
