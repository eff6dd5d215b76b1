// The do-nothing server (see servers.h).
#include "engines/servers.h"

namespace eng {

namespace {

bool Open(int, int, int) { return false; }
void Speak(const std::string&) {}
bool IsSpeaking(bool) { return false; }
void Stop() {}
void Close() {}

constexpr ServerOps kNullServer{"none", Open, Speak, IsSpeaking, Stop, Close};

}  // namespace

const ServerOps& NullServer() { return kNullServer; }

}  // namespace eng
