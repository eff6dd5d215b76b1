// The Portuguese text-to-speech front end over mbrola: server kind 3 (see servers.h). The
// front end's stages and the driver of the mbrola program are in tts/; the data files come from
// section BRISATTS of the configuration, read when the server is reset.
//
// The voice number is not used; the rate and the pitch give the factors of the durations and of
// the pitch.
#include <string>
#include <vector>

#include "console/console.h"
#include "engines/server.h"
#include "engines/servers.h"
#include "engines/tts/tts_driver.h"
#include "platform/core/platform.h"
#include "platform/core/speech_poll.h"

namespace eng {

namespace {

class Tts final : public SpeechServer {
 public:
  const char* Name() const override { return "texto-fala"; }

  bool Open(int /*voice*/, int rate, int pitch) override {
    const TtsFiles& f = TtsDriverState().files;
    bool ok = TtsOpen(f.database, f.rules, f.exceptions, f.abbreviations, f.prosody, f.diphones);
    TtsSetFactors((pitch + 11) / 11.0, 0.8 - rate / 15.0);
    return ok;
  }

  void Speak(const std::string& text) override {
    TtsSpeak(text);
    if (TtsDriverState().lost) {
      // Given up: the engine is closed and the server dropped, so that the speech layer speaks
      // this text and the rest with the built-in voice.
      TtsClose();
      DropSpeechServer();
    }
    plat::PostMessage(plat::SpeechPollMessage, 0, 0);
  }

  void Stop() override {
    TtsStop();
    plat::PostMessage(plat::SpeechPollMessage, 0, 0);
  }

  bool IsSpeaking(bool /*strict*/) override {
    bool r = TtsIsSpeaking();
    if (con::KeyPressed()) {
      Stop();
      r = false;
    }
    plat::PostMessage(plat::SpeechPollMessage, 0, 0);
    return r;
  }

  void Close() override {
    while (IsSpeaking(false)) con::Delay(500);
    Stop();
    TtsClose();
  }

  std::vector<std::string> VoiceNames() override { return {}; }

  // Stops the mbrola child, if one runs, and reads the data file settings afresh.
  void Init() override {
    InitTtsDriver();
    ReadTtsFileSettings();
  }
};

}  // namespace

SpeechServer& TtsServer() {
  static Tts server;
  return server;
}

}  // namespace eng
