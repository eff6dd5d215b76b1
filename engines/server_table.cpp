// Which server speaks for each kind (see servers.h).
#include "engines/servers.h"

namespace eng {

namespace {

struct Entry {
  int kind;
  SpeechServer& (*server)();
};

// 5 and 54 both name the newer system voices; both stay listed so that stored configurations
// keep their meaning. Kinds not in the table are served as 5.
constexpr Entry kTable[] = {
    {3, TtsServer},       // the Portuguese text-to-speech front end over mbrola
    {4, EspeakServer},    // the older system voices: espeak-ng
    {5, SpeechdServer},   // the newer system voices: speech-dispatcher
    {54, SpeechdServer},  // the newer system voices: speech-dispatcher
};
constexpr int kDefaultKind = 5;

}  // namespace

SpeechServer& ServerFor(int kind) {
  for (const Entry& e : kTable) {
    if (e.kind == kind) return e.server();
  }
  return ServerFor(kDefaultKind);
}

std::vector<std::string> ServerVoiceNames(int kind) { return ServerFor(kind).VoiceNames(); }

void InitServers() {
  std::vector<SpeechServer*> done;
  for (const Entry& e : kTable) {
    SpeechServer* server = &e.server();
    bool seen = false;
    for (SpeechServer* s : done) seen = seen || s == server;
    if (seen) continue;
    done.push_back(server);
    server->Init();
  }
}

}  // namespace eng
