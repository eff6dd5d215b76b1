// Which server speaks for each kind (see servers.h).
#include "engines/servers.h"

#include "engines/tts/tts_driver.h"

namespace eng {

namespace {

const ServerOps& TtsServer() {
  static const ServerOps ops = {"texto-fala", TtsServerOpen, TtsServerSpeak, TtsServerIsSpeaking,
                                TtsServerStop, TtsServerClose};
  return ops;
}

struct Entry {
  int kind;
  const ServerOps& (*ops)();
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

const ServerOps& ServerOpsFor(int kind) {
  for (const Entry& e : kTable) {
    if (e.kind == kind) return e.ops();
  }
  return ServerOpsFor(kDefaultKind);
}

std::vector<std::string> ServerVoiceNames(int kind) {
  const ServerOps& ops = ServerOpsFor(kind);
  if (&ops == &SpeechdServer()) return SpeechdVoiceNames();
  if (&ops == &EspeakServer()) return EspeakVoiceNames();
  return {};
}

}  // namespace eng
