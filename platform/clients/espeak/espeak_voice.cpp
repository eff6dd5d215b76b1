// espeak-ng in retrieval mode (see espeak_voice.h).
#include "platform/clients/espeak/espeak_voice.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/frontends/headless/headless.h"
#include "platform/modules/module_entry.h"
#include "platform/core/platform.h"
#include "platform/clients/speechd/speechd_client.h"

namespace plat {

namespace {

// Module state. `lock` guards what the library's thread touches.
struct EspeakState {
  bool initialized = false;  // the library is loaded (once per process; it is never unloaded)
  bool usable = false;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int16_t> samples;  // made and not yet taken
  int pending = 0;               // texts queued or being synthesized
  bool stopping = false;         // the synthesis callback asks the library to stop
  uintptr_t generation = 1;      // reports of texts from before the last stop are ignored
  uint64_t firstSamples = 0;     // when its first samples came
  std::string voice;
};

EspeakState& S() {
  static EspeakState state;
  return state;
}

// On the library's thread: keeps the samples, counts finished texts. Returning 1 makes the
// library abandon the text at once (without it a cancel waits until the queue is synthesized).
int OnSynth(short* wav, int count, espeak_EVENT* events) {
  EspeakState& s = S();
  bool wake = false;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.stopping) return 1;
    uintptr_t generation = events ? reinterpret_cast<uintptr_t>(events->user_data) : 0;
    if (generation != s.generation) return 0;
    if (wav != nullptr && count > 0) {
      if (s.firstSamples == 0) s.firstSamples = MonotonicMicros();
      s.samples.insert(s.samples.end(), wav, wav + count);
      wake = true;
    }
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
      if (e->type == espeakEVENT_MSG_TERMINATED && s.pending > 0) {
        --s.pending;
        wake = true;
      }
    }
  }
  if (wake) {
    s.changed.notify_all();
    PostMessage(SpeechPollMessage, 0, 0);
  }
  return 0;
}

bool Start() {
  EspeakState& s = S();
  if (!s.initialized) {
    s.initialized = true;
    // 100 ms buffers: samples reach the sound engine soon after the text is queued.
    s.usable = espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, 100, nullptr, 0) > 0;
    if (s.usable) espeak_SetSynthCallback(OnSynth);
  }
  return s.usable;
}

// An MBROLA voice ("mb/mb-br1") needs its diphone database ("br1").
bool Installed(const char* identifier) {
  if (std::strncmp(identifier, "mb/mb-", 6) != 0) return true;
  std::string db = identifier + 6;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const std::string& path : {"/usr/share/mbrola/" + db, "/usr/share/mbrola/" + db + "/" + db,
                                  "/usr/share/mbrola/voices/" + db}) {
    if (fs::is_regular_file(path, ec)) return true;
  }
  return false;
}

}  // namespace

void EspeakStop();  // the operations are handed over by EspeakModule, at the end

std::vector<EspeakVoice> EspeakPortugueseVoices() {
  std::vector<EspeakVoice> out;
  if (!Start()) return out;
  espeak_VOICE spec{};
  spec.languages = "pt-br";  // Brazilian voices score best, then the other Portuguese ones
  const espeak_VOICE** voices = espeak_ListVoices(&spec);
  for (const espeak_VOICE** v = voices; v && *v; ++v) {
    if ((*v)->identifier == nullptr || !Installed((*v)->identifier)) continue;
    out.push_back({(*v)->name ? (*v)->name : "", (*v)->identifier});
  }
  return out;
}

bool EspeakOpen(const std::string& identifier, int wordsPerMinute, int pitch) {
  if (!Start()) return false;
  EspeakStop();
  EspeakState& s = S();
  if (espeak_SetVoiceByName(identifier.c_str()) != EE_OK) {
    // The identifier is a path under the voices folder; the name works too.
    std::string base = identifier.substr(identifier.rfind('/') + 1);
    if (espeak_SetVoiceByName(base.c_str()) != EE_OK) return false;
  }
  espeak_SetParameter(espeakRATE, wordsPerMinute > 0 ? wordsPerMinute : espeakRATE_NORMAL, 0);
  if (pitch >= 0) espeak_SetParameter(espeakPITCH, std::min(pitch, 100), 0);
  espeak_VOICE* current = espeak_GetCurrentVoice();
  std::lock_guard<std::mutex> guard(s.lock);
  s.voice = current && current->identifier ? current->identifier : identifier;
  return true;
}

std::string EspeakCurrentVoice() {
  EspeakState& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.voice;
}

int EspeakSampleRate() {
  int rate = S().usable ? espeak_ng_GetSampleRate() : 0;
  return rate > 0 ? rate : 22050;
}

bool EspeakSpeak(const std::string& text) {
  EspeakState& s = S();
  if (!s.usable) return false;
  std::string utf8 = Cp1252ToUtf8(text);
  uintptr_t generation;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.pending;
    generation = s.generation;
    s.firstSamples = 0;
  }
  espeak_ERROR r = espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                                espeakCHARS_UTF8 | espeakENDPAUSE, nullptr,
                                reinterpret_cast<void*>(generation));
  if (r != EE_OK) {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.pending > 0) --s.pending;
    return false;
  }
  return true;
}

int EspeakPendingTexts() {
  EspeakState& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.pending;
}

void EspeakTakeSamples(std::vector<int16_t>& out, int waitMs) {
  EspeakState& s = S();
  auto starved = [&] {
    std::lock_guard<std::mutex> guard(s.lock);
    return s.samples.empty() && s.pending > 0;
  };
  if (waitMs > 0 && starved()) {
    if (headless::Active()) {
      // No real messages to wait for: wait for the library itself.
      headless::WaitFollowingClock(s.lock, s.changed, waitMs,
                                   [&] { return !s.samples.empty() || s.pending == 0; });
    } else {
      // New samples post a message, and so does a key: either ends the wait.
      WaitMessage(waitMs);
    }
  }
  std::lock_guard<std::mutex> guard(s.lock);
  out.insert(out.end(), s.samples.begin(), s.samples.end());
  s.samples.clear();
}

void EspeakStop() {
  EspeakState& s = S();
  if (!s.usable) return;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.stopping = true;
  }
  espeak_Cancel();
  std::lock_guard<std::mutex> guard(s.lock);
  s.stopping = false;
  ++s.generation;
  s.pending = 0;
  s.samples.clear();
}

void EspeakClose() {
  EspeakStop();
  EspeakState& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.voice.clear();
}

uint64_t EspeakFirstSamplesMicros() {
  EspeakState& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.firstSamples;
}

void InitEspeak() {
  EspeakClose();
  EspeakState& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.firstSamples = 0;
}

namespace {

// The object this module hands over.
class EspeakModule final : public EspeakLibrary {
 public:
  std::vector<EspeakVoice> PortugueseVoices() override { return EspeakPortugueseVoices(); }
  bool Open(const std::string& identifier, int wordsPerMinute, int pitch) override {
    return EspeakOpen(identifier, wordsPerMinute, pitch);
  }
  std::string CurrentVoice() override { return EspeakCurrentVoice(); }
  int SampleRate() override { return EspeakSampleRate(); }
  bool Speak(const std::string& text) override { return EspeakSpeak(text); }
  int PendingTexts() override { return EspeakPendingTexts(); }
  void TakeSamples(std::vector<int16_t>& out, int waitMs) override {
    EspeakTakeSamples(out, waitMs);
  }
  void Stop() override { EspeakStop(); }
  void Close() override { EspeakClose(); }
  uint64_t FirstSamplesMicros() override { return EspeakFirstSamplesMicros(); }
  void Init() override { InitEspeak(); }
};

}  // namespace

}  // namespace plat

HEXAFALA_MODULE_ENTRY(plat::EspeakLibrary, plat::EspeakModule)
