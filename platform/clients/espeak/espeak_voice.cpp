// espeak-ng in retrieval mode (see espeak_voice.h).
#include "platform/clients/espeak/espeak_voice.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/bounded_wait.h"
#include "platform/frontends/headless/headless.h"
#include "platform/modules/module_entry.h"
#include "platform/core/platform.h"
#include "platform/clients/speechd/speechd_client.h"

namespace plat {

namespace {

constexpr int kSlowestWpm = 80, kFastestWpm = 450;

// Module state. `lock` guards what the synthesis thread touches; `library` is held by whoever is
// inside the library (the synthesis thread during a text, the program's thread to choose a voice).
struct EspeakState {
  bool initialized = false;  // the library is loaded (once per process; it is never unloaded)
  bool usable = false;
  std::mutex library;
  std::mutex lock;
  std::condition_variable changed;  // samples, a text's end
  std::condition_variable work;     // a text queued
  std::deque<std::pair<std::string, uintptr_t>> queue;  // UTF-8 texts and their generation
  std::vector<int16_t> samples;  // made and not yet taken
  int pending = 0;               // texts queued or being synthesized
  uintptr_t generation = 1;      // texts and samples from before the last stop are dropped
  uint64_t firstSamples = 0;     // when its first samples came
  std::string voice;
  std::thread synthesis;
};

// Never destroyed: the synthesis thread runs until the process ends.
EspeakState& S() {
  static EspeakState& state = *new EspeakState;
  return state;
}

// On the synthesis thread, inside espeak_Synth: keeps the samples of the current generation.
// Returning 1 makes the library abandon the text at once (after a stop).
int OnSynth(short* wav, int count, espeak_EVENT* events) {
  EspeakState& s = S();
  uintptr_t generation = events ? reinterpret_cast<uintptr_t>(events->user_data) : 0;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (generation != s.generation) return 1;
    if (wav == nullptr || count <= 0) return 0;
    if (s.firstSamples == 0) s.firstSamples = MonotonicMicros();
    s.samples.insert(s.samples.end(), wav, wav + count);
  }
  s.changed.notify_all();
  WakeBoundedWait();
  PostMessage(SpeechPollMessage, 0, 0);
  return 0;
}

void SynthesisLoop() {
  EspeakState& s = S();
  for (;;) {
    std::pair<std::string, uintptr_t> job;
    {
      std::unique_lock<std::mutex> guard(s.lock);
      s.work.wait(guard, [&] { return !s.queue.empty(); });
      job = std::move(s.queue.front());
      s.queue.pop_front();
    }
    {
      std::lock_guard<std::mutex> inside(s.library);
      bool current;
      {
        std::lock_guard<std::mutex> guard(s.lock);
        current = job.second == s.generation;
      }
      if (current)
        espeak_Synth(job.first.c_str(), job.first.size() + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8 | espeakENDPAUSE, nullptr,
                     reinterpret_cast<void*>(job.second));
    }
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (job.second == s.generation && s.pending > 0) --s.pending;
    }
    s.changed.notify_all();
    WakeBoundedWait();
    PostMessage(SpeechPollMessage, 0, 0);
  }
}

bool Start() {
  EspeakState& s = S();
  if (!s.initialized) {
    s.initialized = true;
    // Synchronous: espeak_Synth returns when the text is made, having handed its samples in
    // 100 ms buffers, so that they reach the sound engine soon after the text is queued.
    s.usable = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, 0) > 0;
    if (s.usable) {
      espeak_SetSynthCallback(OnSynth);
      try {
        s.synthesis = std::thread(SynthesisLoop);
        s.synthesis.detach();
      } catch (const std::system_error&) {
        s.usable = false;
      }
    }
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
  EspeakState& s = S();
  std::lock_guard<std::mutex> inside(s.library);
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
  std::lock_guard<std::mutex> inside(s.library);
  if (espeak_SetVoiceByName(identifier.c_str()) != EE_OK) {
    // The identifier is a path under the voices folder; the name works too.
    std::string base = identifier.substr(identifier.rfind('/') + 1);
    if (espeak_SetVoiceByName(base.c_str()) != EE_OK) return false;
  }
  int rate = wordsPerMinute > 0 ? std::clamp(wordsPerMinute, kSlowestWpm, kFastestWpm)
                                : static_cast<int>(espeakRATE_NORMAL);
  espeak_SetParameter(espeakRATE, rate, 0);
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
  {
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.pending;
    s.firstSamples = 0;
    s.queue.emplace_back(Cp1252ToUtf8(text), s.generation);
  }
  s.work.notify_one();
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
  // A new generation: the text being made is abandoned at its next buffer, and what is queued
  // is dropped by the synthesis thread.
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.generation;
  s.queue.clear();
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
