// No speech server is built into the program yet: none ever speaks, and there is nothing to
// stop. The speech layer keeps its serverActive flag off, so these answer only for completeness.
#include "engines/server.h"

namespace eng {

bool ServerIsSpeaking(bool /*pump*/) { return false; }

void ServerStop() {}

}  // namespace eng
