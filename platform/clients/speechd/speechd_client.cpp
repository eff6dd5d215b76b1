// The user's speech server through speech-dispatcher's client library (see speechd_client.h).
#include "platform/clients/speechd/speechd_client.h"

#include <libspeechd.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <strings.h>

#include "platform/core/bounded_wait.h"
#include "platform/frontends/headless/headless.h"
#include "platform/modules/module_entry.h"
#include "platform/core/platform.h"

namespace plat {

namespace {

// The longest the server may take to connect, and to answer any later request. Every request
// is made on a thread of its own and waited for (a key ends the wait once kKeyGraceMs have
// passed); a server that does not answer in time is given up for the rest of the run: its
// connection is left to the thread that still waits for it, never touched again.
constexpr int kOpenMs = 5000;
constexpr int kRequestMs = 3000;
constexpr int kOpenKeyGraceMs = 1500;
constexpr int kKeyGraceMs = 100;
// A text handed over that the server has neither begun nor finished in this long, with nothing
// else speaking, means that the server speaks no more (its sound output cannot open, say).
constexpr uint64_t kSilentUs = 5000000;

// Module state. `lock` guards what the library's thread touches: the texts still outstanding
// and the times of the reports.
struct SpeechdState {
  SPDConnection* connection = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  std::set<size_t> outstanding;    // texts handed over, neither ended nor cancelled
  std::set<size_t> finishedEarly;  // reports that came before spd_say returned the text's id
  bool speaking = false;           // a text has begun and not yet ended
  uint64_t lastNewsUs = 0;         // the last report, or the last text handed over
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
    s.lastNewsUs = MonotonicMicros();
    if (type == SPD_EVENT_BEGIN) {
      s.times.begun = MonotonicMicros();
      s.speaking = true;
    } else {
      s.speaking = false;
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

// Makes a request of the server where it can be given up. False when it did not answer in time
// (or a key or a request to end came first): the server is then lost.
bool Ask(const std::function<void(SPDConnection*)>& request, int deadlineMs = kRequestMs,
         int keyGraceMs = kKeyGraceMs) {
  SpeechdState& s = S();
  SPDConnection* c = s.connection;
  if (c == nullptr) return false;
  if (RunBounded([c, request] { request(c); }, deadlineMs, keyGraceMs)) return true;
  std::lock_guard<std::mutex> guard(s.lock);
  s.connection = nullptr;  // still in use by the thread that waits for the answer
  s.outstanding.clear();
  s.finishedEarly.clear();
  s.speaking = false;
  return false;
}

}  // namespace

void SpeechdClose();  // the operations are handed over by SpeechdModule, at the end

bool SpeechdOpen() {
  SpeechdState& s = S();
  if (s.connection != nullptr) SpeechdClose();
  // A server that goes away while a request is written must not end the program.
  signal(SIGPIPE, SIG_IGN);
  // The connection is made on a thread of its own: a server that accepts and never answers, or
  // one that is stopped, would keep spd_open2 waiting for ever.
  struct Opening {
    SPDConnection* connection = nullptr;
    bool ready = false;
  };
  auto opening = std::make_shared<Opening>();
  bool answered = RunBounded(
      [opening] {
        char* error = nullptr;
        SPDConnection* c =
            spd_open2("hexafala", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
        std::free(error);
        if (c == nullptr) return;
        c->callback_begin = OnEvent;
        c->callback_end = OnEvent;
        c->callback_cancel = OnEvent;
        if (spd_set_notification_on(
                c, static_cast<SPDNotification>(SPD_BEGIN | SPD_END | SPD_CANCEL)) != 0) {
          spd_close(c);
          return;
        }
        opening->connection = c;
        opening->ready = true;
      },
      kOpenMs, kOpenKeyGraceMs);
  // A connection that comes too late stays with its thread (a half-open one cannot be closed
  // without waiting for the server again).
  if (!answered || !opening->ready) return false;
  std::lock_guard<std::mutex> guard(s.lock);
  s.connection = opening->connection;
  s.outstanding.clear();
  s.finishedEarly.clear();
  s.speaking = false;
  return true;
}

bool SpeechdIsOpen() { return S().connection != nullptr; }

namespace {

// Every voice the server lists. Newer servers take the language as a filter; older ones list
// every voice of the current module, which is filtered here.
std::vector<ServerVoice> ListVoices(bool portugueseOnly) {
  std::vector<ServerVoice> out;
  auto listed = std::make_shared<std::vector<ServerVoice>>();
  bool answered = Ask([listed, portugueseOnly](SPDConnection* c) {
    spd_set_language(c, "pt-BR");
    SPDVoice** voices = spd_list_synthesis_voices(c);
    if (voices == nullptr) return;
    for (const char* language : {"pt-BR", "pt"}) {
      for (SPDVoice** v = voices; *v != nullptr; ++v) {
        if (portugueseOnly && !SameLanguage((*v)->language, language)) continue;
        ServerVoice voice;
        voice.name = Utf8ToCp1252((*v)->name ? (*v)->name : "");
        voice.language = (*v)->language ? (*v)->language : "";
        voice.variant = (*v)->variant ? (*v)->variant : "";
        listed->push_back(voice);
      }
      if (!portugueseOnly) break;
    }
    free_spd_voices(voices);
  });
  if (answered) out = *listed;
  return out;
}

}  // namespace

std::vector<ServerVoice> SpeechdPortugueseVoices() { return ListVoices(true); }

bool SpeechdHasVoices() { return !ListVoices(false).empty(); }

void SpeechdConfigure(const std::string& language, const std::string& voice, int rate) {
  std::string utf8Voice = voice.empty() ? std::string() : Cp1252ToUtf8(voice);
  int clamped = std::clamp(rate, -100, 100);
  Ask([language, utf8Voice, clamped](SPDConnection* c) {
    spd_set_language(c, language.c_str());
    if (!utf8Voice.empty()) spd_set_synthesis_voice(c, utf8Voice.c_str());
    spd_set_voice_rate(c, clamped);
  });
}

bool SpeechdSay(const std::string& text) {
  SpeechdState& s = S();
  if (s.connection == nullptr) return false;
  uint64_t now = MonotonicMicros();
  auto id = std::make_shared<int>(-1);
  std::string utf8 = Cp1252ToUtf8(text);
  // Priority "message": texts queue (a newer "text" would cut off the one speaking).
  if (!Ask([id, utf8](SPDConnection* c) { *id = spd_say(c, SPD_MESSAGE, utf8.c_str()); }))
    return false;
  if (*id < 0) return false;
  std::lock_guard<std::mutex> guard(s.lock);
  s.times.said = now;
  if (s.outstanding.empty()) s.lastNewsUs = now;
  size_t key = static_cast<size_t>(*id);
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
  bool silent;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    silent = !s.speaking && MonotonicMicros() - s.lastNewsUs > kSilentUs;
  }
  if (silent) {
    // Texts wait and nothing begins: the server takes texts but speaks no more.
    SPDConnection* c = s.connection;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      s.connection = nullptr;
          s.outstanding.clear();
      s.finishedEarly.clear();
    }
    RunBounded([c] { spd_close(c); }, kRequestMs, 0);
    return false;
  }
  PostMessage(SpeechPollMessage, 0, 0);
  return true;
}

void SpeechdCancel() {
  SpeechdState& s = S();
  if (s.connection == nullptr) return;
  if (!Ask([](SPDConnection* c) { spd_cancel(c); })) return;
  std::lock_guard<std::mutex> guard(s.lock);
  s.times.cancelSent = MonotonicMicros();
  // What was queued is gone whether or not each text is reported.
  s.outstanding.clear();
  s.finishedEarly.clear();
  s.speaking = false;
}

void SpeechdClose() {
  SpeechdState& s = S();
  SPDConnection* c = s.connection;
  if (c == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.connection = nullptr;
    s.outstanding.clear();
    s.finishedEarly.clear();
    s.speaking = false;
  }
  // Joins the library's thread: no report comes after this, unless the server does not answer
  // the close, when the connection is left to the closing thread.
  RunBounded([c] { spd_close(c); }, kRequestMs, 0);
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
