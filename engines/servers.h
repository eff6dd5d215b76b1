// The table of speech servers: one set of operations per server kind. A server fills in every
// operation; the do-nothing server is the one every kind uses until its real server is built.
#pragma once

#include <string>

namespace eng {

struct ServerOps {
  const char* name;
  // Starts the server with a voice number, a rate and a pitch; false when it cannot speak.
  bool (*open)(int voice, int rate, int pitch);
  // Queues text (Windows-1252) to be spoken; returns at once.
  void (*speak)(const std::string& text);
  // True while speech is still sounding; `pump` processes the server's pending events first.
  bool (*isSpeaking)(bool pump);
  // Cuts off speech at once.
  void (*stop)();
  // Waits for the end of speech and closes the server.
  void (*close)();
};

// The server that never opens: every other operation does nothing and it is never speaking.
const ServerOps& NullServer();

// The operations of a server kind: 3 the text-to-speech front end, 4 the older system voices,
// 5, 54 and any other value the newer system voices.
const ServerOps& ServerOpsFor(int kind);

}  // namespace eng
