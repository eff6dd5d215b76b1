// Which server speaks for each kind (see servers.h). Kinds whose server is not built in yet are
// served by the do-nothing server: no open succeeds and the built-in voice speaks.
#include "engines/servers.h"

#include "engines/tts_driver.h"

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
    {3, TtsServer},    // the Portuguese text-to-speech front end over mbrola
    {4, NullServer},   // the older system voices
    {5, NullServer},   // the newer system voices
    {54, NullServer},  // the newer system voices
};
constexpr int kDefaultKind = 5;

}  // namespace

const ServerOps& ServerOpsFor(int kind) {
  for (const Entry& e : kTable) {
    if (e.kind == kind) return e.ops();
  }
  return ServerOpsFor(kDefaultKind);
}

}  // namespace eng
