// No speech server is built into the program yet: none ever speaks, and there is nothing to
// stop. The speech layer keeps its serverActive flag off, so these answer only for completeness.
#include "engines/server.h"
#include "engines/tts_driver.h"  // kind 3 until the table of server operations arrives

namespace eng {

bool ServerIsSpeaking(bool strict) {
  return ServerState().kind == 3 && TtsServerIsSpeaking(strict);
}

void ServerStop() {
  if (ServerState().kind == 3) TtsServerStop();
}

}  // namespace eng
