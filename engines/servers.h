// The table of speech servers: one set of operations per server kind. A server fills in every
// operation; the do-nothing server is the one every kind uses until its real server is built.
#pragma once

#include <string>
#include <vector>

namespace eng {

struct ServerOps {
  const char* name;
  // Starts the server with a voice number, a rate and a pitch; false when it cannot speak.
  bool (*open)(int voice, int rate, int pitch);
  // Queues text (Windows-1252) to be spoken; returns at once.
  void (*speak)(const std::string& text);
  // True while speech is still sounding. strict: only while text is still being turned into
  // speech (a server that cannot tell the two apart ignores it).
  bool (*isSpeaking)(bool strict);
  // Cuts off speech at once.
  void (*stop)();
  // Waits for the end of speech and closes the server.
  void (*close)();
};

// The server that never opens: every other operation does nothing and it is never speaking.
const ServerOps& NullServer();
// The user's system voices through speech-dispatcher (speechd_server.cpp).
const ServerOps& SpeechdServer();
// The espeak-ng voices, played by the WAV engine (espeak_server.cpp).
const ServerOps& EspeakServer();

// The voices a server kind counts, numbered from 1 in this order, as "name (details)"; empty
// when the server cannot be reached or has none.
std::vector<std::string> ServerVoiceNames(int kind);
std::vector<std::string> SpeechdVoiceNames();
std::vector<std::string> EspeakVoiceNames();
// Back to the start state, closing whatever is open (InitServerSelection calls them).
void ResetSpeechdServer();
void ResetEspeakServer();

// The operations of a server kind: 3 the text-to-speech front end, 4 the older system voices,
// 5, 54 and any other value the newer system voices.
const ServerOps& ServerOpsFor(int kind);

}  // namespace eng
