// The user's speech server through speech-dispatcher's client library (see speechd_client.h).
#include "platform/clients/speechd/speechd_client.h"

#include <libspeechd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <strings.h>

#include "platform/frontends/headless/headless.h"
#include "platform/modules/module_entry.h"
#include "platform/core/platform.h"

namespace plat {

namespace {

// Module state. `lock` guards what the library's thread touches: the texts still outstanding
// and the times of the reports.
struct SpeechdState {
  SPDConnection* connection = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  std::set<size_t> outstanding;    // texts handed over, neither ended nor cancelled
  std::set<size_t> finishedEarly;  // reports that came before spd_say returned the text's id
  SpeechdTimes times;
};

SpeechdState& S() {
  static SpeechdState state;
  return state;
}

// Reports of the server, on the library's thread.
void OnEvent(size_t msgId, size_t /*clientId*/, SPDNotificationType type) {
  SpeechdState& s = S();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (type == SPD_EVENT_BEGIN) {
      s.times.begun = MonotonicMicros();
    } else {
      if (type == SPD_EVENT_CANCEL) s.times.cancelled = MonotonicMicros();
      if (s.outstanding.erase(msgId) == 0) s.finishedEarly.insert(msgId);
    }
  }
  s.changed.notify_all();
  PostMessage(SpeechPollMessage, 0, 0);
}

bool SameLanguage(const char* a, const char* b) {
  if (a == nullptr) return false;
  std::string x(a), y(b);
  std::replace(x.begin(), x.end(), '_', '-');
  return strcasecmp(x.c_str(), y.c_str()) == 0;
}

}  // namespace

void SpeechdClose();  // the operations are handed over by SpeechdModule, at the end

bool SpeechdOpen() {
  SpeechdState& s = S();
  if (s.connection != nullptr) SpeechdClose();
  char* error = nullptr;
  SPDConnection* c =
      spd_open2("hexafala", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
  std::free(error);
  if (c == nullptr) return false;
  c->callback_begin = OnEvent;
  c->callback_end = OnEvent;
  c->callback_cancel = OnEvent;
  if (spd_set_notification_on(c, static_cast<SPDNotification>(SPD_BEGIN | SPD_END | SPD_CANCEL)) !=
      0) {
    spd_close(c);
    return false;
  }
  std::lock_guard<std::mutex> guard(s.lock);
  s.connection = c;
  s.outstanding.clear();
  s.finishedEarly.clear();
  return true;
}

bool SpeechdIsOpen() { return S().connection != nullptr; }

namespace {

// Every voice the server lists. Newer servers take the language as a filter; older ones list
// every voice of the current module, which is filtered here.
std::vector<ServerVoice> ListVoices(bool portugueseOnly) {
  std::vector<ServerVoice> out;
  SpeechdState& s = S();
  if (s.connection == nullptr) return out;
  spd_set_language(s.connection, "pt-BR");
  SPDVoice** voices = spd_list_synthesis_voices(s.connection);
  if (voices == nullptr) return out;
  for (const char* language : {"pt-BR", "pt"}) {
    for (SPDVoice** v = voices; *v != nullptr; ++v) {
      if (portugueseOnly && !SameLanguage((*v)->language, language)) continue;
      ServerVoice voice;
      voice.name = Utf8ToCp1252((*v)->name ? (*v)->name : "");
      voice.language = (*v)->language ? (*v)->language : "";
      voice.variant = (*v)->variant ? (*v)->variant : "";
      out.push_back(voice);
    }
    if (!portugueseOnly) break;
  }
  free_spd_voices(voices);
  return out;
}

}  // namespace

std::vector<ServerVoice> SpeechdPortugueseVoices() { return ListVoices(true); }

bool SpeechdHasVoices() { return !ListVoices(false).empty(); }

void SpeechdConfigure(const std::string& language, const std::string& voice, int rate) {
  SpeechdState& s = S();
  if (s.connection == nullptr) return;
  spd_set_language(s.connection, language.c_str());
  if (!voice.empty()) spd_set_synthesis_voice(s.connection, Cp1252ToUtf8(voice).c_str());
  spd_set_voice_rate(s.connection, std::clamp(rate, -100, 100));
}

bool SpeechdSay(const std::string& text) {
  SpeechdState& s = S();
  if (s.connection == nullptr) return false;
  uint64_t now = MonotonicMicros();
  // Priority "message": texts queue (a newer "text" would cut off the one speaking).
  int id = spd_say(s.connection, SPD_MESSAGE, Cp1252ToUtf8(text).c_str());
  if (id < 0) return false;
  std::lock_guard<std::mutex> guard(s.lock);
  s.times.said = now;
  size_t key = static_cast<size_t>(id);
  if (s.finishedEarly.erase(key) == 0) s.outstanding.insert(key);
  // Ids only grow: reports kept for older texts (cancelled ones) are of no more use.
  s.finishedEarly.erase(s.finishedEarly.begin(), s.finishedEarly.lower_bound(key));
  return true;
}

bool SpeechdBusy(int waitMs) {
  SpeechdState& s = S();
  if (s.connection == nullptr) return false;
  auto busy = [&] {
    std::lock_guard<std::mutex> guard(s.lock);
    return !s.outstanding.empty();
  };
  if (!busy()) return false;
  if (headless::Active()) {
    // No real messages to wait for: wait for the server's report itself.
    headless::WaitFollowingClock(s.lock, s.changed, waitMs,
                                 [&] { return s.outstanding.empty(); });
  } else {
    // Every report posts a message, and so does a key: either ends the wait.
    WaitMessage(std::max(0, waitMs));
  }
  if (!busy()) return false;
  PostMessage(SpeechPollMessage, 0, 0);
  return true;
}

void SpeechdCancel() {
  SpeechdState& s = S();
  if (s.connection == nullptr) return;
  spd_cancel(s.connection);
  std::lock_guard<std::mutex> guard(s.lock);
  s.times.cancelSent = MonotonicMicros();
  // What was queued is gone whether or not each text is reported.
  s.outstanding.clear();
  s.finishedEarly.clear();
}

void SpeechdClose() {
  SpeechdState& s = S();
  SPDConnection* c = s.connection;
  if (c == nullptr) return;
  spd_close(c);  // joins the library's thread: no report comes after this
  std::lock_guard<std::mutex> guard(s.lock);
  s.connection = nullptr;
  s.outstanding.clear();
  s.finishedEarly.clear();
}

SpeechdTimes SpeechdLastTimes() {
  SpeechdState& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.times;
}

void InitSpeechd() {
  SpeechdClose();
  SpeechdState& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  s.times = SpeechdTimes{};
}

namespace {

// The object this module hands over.
class SpeechdModule final : public SpeechdLibrary {
 public:
  bool Open() override { return SpeechdOpen(); }
  bool IsOpen() override { return SpeechdIsOpen(); }
  std::vector<ServerVoice> PortugueseVoices() override { return SpeechdPortugueseVoices(); }
  bool HasVoices() override { return SpeechdHasVoices(); }
  void Configure(const std::string& language, const std::string& voice, int rate) override {
    SpeechdConfigure(language, voice, rate);
  }
  bool Say(const std::string& text) override { return SpeechdSay(text); }
  bool Busy(int waitMs) override { return SpeechdBusy(waitMs); }
  void Cancel() override { SpeechdCancel(); }
  void Close() override { SpeechdClose(); }
  SpeechdTimes LastTimes() override { return SpeechdLastTimes(); }
  void Init() override { InitSpeechd(); }
};

}  // namespace

}  // namespace plat

HEXAFALA_MODULE_ENTRY(plat::SpeechdLibrary, plat::SpeechdModule)
