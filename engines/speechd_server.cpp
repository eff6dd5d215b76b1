// The user's system voices through speech-dispatcher: server kinds 5, 54 and every kind that is
// not 3 or 4 (see servers.h).
//
// Voice numbers count the server's Brazilian Portuguese voices, then its Portuguese ones, from 1.
// 0 or a number beyond the last one gives the server's default voice for the language at the
// default rate. The rate -10..10 is the server's -100..100 in steps of 10. The pitch is not used.
#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "engines/servers.h"
#include "platform/clients/speechd/speechd_client.h"

namespace eng {

namespace {

constexpr int kPollMs = 20;       // the longest a poll waits for the server
constexpr int kCloseStepMs = 300;  // a close waits for the end of speech in steps of this
constexpr int kCloseLimitMs = 120000;  // a server that never reports the end is not waited for longer

bool Open(int voice, int rate, int /*pitch*/) {
  if (!plat::Speechd().Open()) return false;
  std::vector<plat::ServerVoice> voices = plat::Speechd().PortugueseVoices();
  if (voices.empty() && !plat::Speechd().HasVoices()) {
    plat::Speechd().Close();
    return false;
  }
  std::string language = voices.empty() ? "pt-BR" : voices.front().language;
  std::string name;
  if (voice >= 1 && voice <= static_cast<int>(voices.size())) {
    name = voices[voice - 1].name;
    language = voices[voice - 1].language;
  } else {
    rate = 0;
  }
  plat::Speechd().Configure(language, name, std::clamp(rate, -10, 10) * 10);
  return true;
}

void Speak(const std::string& text) {
  plat::Speechd().Say(text.empty() ? std::string(" ") : text);
}

// With a key waiting the answer is wanted at once: the speech is about to be cut off.
bool IsSpeaking(bool /*strict*/) {
  return plat::Speechd().Busy(con::KeyPressed() ? 0 : kPollMs);
}

void Stop() {
  plat::Speechd().Cancel();
  con::Delay(50);
}

void Close() {
  for (int waited = 0; plat::Speechd().Busy(kPollMs) && waited < kCloseLimitMs;
       waited += kCloseStepMs) {
    con::Delay(kCloseStepMs);
  }
  plat::Speechd().Close();
}

class Speechd final : public SpeechServer {
 public:
  const char* Name() const override { return "speech-dispatcher"; }
  bool Open(int voice, int rate, int pitch) override { return eng::Open(voice, rate, pitch); }
  void Speak(const std::string& text) override { eng::Speak(text); }
  bool IsSpeaking(bool strict) override { return eng::IsSpeaking(strict); }
  void Stop() override { eng::Stop(); }
  void Close() override { eng::Close(); }
  // The connection is dropped by the client when the server stops answering.
  bool Lost() override { return !plat::Speechd().IsOpen(); }

  std::vector<std::string> VoiceNames() override {
    bool wasOpen = plat::Speechd().IsOpen();
    if (!wasOpen && !plat::Speechd().Open()) return {};
    std::vector<std::string> names;
    for (const plat::ServerVoice& v : plat::Speechd().PortugueseVoices()) {
      names.push_back(v.name + " (" + v.language + (v.variant.empty() ? "" : " " + v.variant) +
                      ")");
    }
    if (!wasOpen) plat::Speechd().Close();
    return names;
  }

  void Init() override { plat::Speechd().Init(); }
};

}  // namespace

SpeechServer& SpeechdServer() {
  static Speechd server;
  return server;
}

}  // namespace eng
