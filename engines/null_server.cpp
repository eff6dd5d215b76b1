// The do-nothing server (see servers.h).
#include "engines/servers.h"

namespace eng {

namespace {

class Null final : public SpeechServer {
 public:
  const char* Name() const override { return "none"; }
  bool Open(int, int, int) override { return false; }
  void Speak(const std::string&) override {}
  bool IsSpeaking(bool) override { return false; }
  void Stop() override {}
  void Close() override {}
  std::vector<std::string> VoiceNames() override { return {}; }
  void Init() override {}
};

}  // namespace

SpeechServer& NullServer() {
  static Null server;
  return server;
}

}  // namespace eng
