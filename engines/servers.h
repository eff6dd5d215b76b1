// The speech servers, one per kind: each is an object of the SpeechServer interface, and the
// table of server_table.cpp gives the one that serves each kind.
#pragma once

#include <string>
#include <vector>

namespace eng {

class SpeechServer {
 public:
  virtual ~SpeechServer() = default;

  virtual const char* Name() const = 0;
  // Starts the server with a voice number, a rate and a pitch; false when it cannot speak.
  virtual bool Open(int voice, int rate, int pitch) = 0;
  // Queues text (Windows-1252) to be spoken; returns at once.
  virtual void Speak(const std::string& text) = 0;
  // True while speech is still sounding. strict: only while text is still being turned into
  // speech (a server that cannot tell the two apart ignores it).
  virtual bool IsSpeaking(bool strict) = 0;
  // Cuts off speech at once.
  virtual void Stop() = 0;
  // Waits for the end of speech and closes the server.
  virtual void Close() = 0;
  // The voices the server counts, numbered from 1 in this order, as "name (details)"; empty
  // when the server cannot be reached or has none.
  virtual std::vector<std::string> VoiceNames() = 0;
  // Back to the start state, closing whatever is open.
  virtual void Init() = 0;
  // True once the server has stopped answering and has been given up.
  virtual bool Lost() { return false; }
};

// The server that never opens: every other operation does nothing, it is never speaking and it
// has no voices. The server selection's calls go to it while no server is open.
SpeechServer& NullServer();
// The Portuguese text-to-speech front end over mbrola (tts_server.cpp).
SpeechServer& TtsServer();
// The user's system voices through speech-dispatcher (speechd_server.cpp).
SpeechServer& SpeechdServer();
// The espeak-ng voices, played by the WAV engine (espeak_server.cpp).
SpeechServer& EspeakServer();

// The server of a kind: 3 the text-to-speech front end, 4 the older system voices, 5, 54 and
// any other value the newer system voices.
SpeechServer& ServerFor(int kind);
// The voices of a kind's server (SpeechServer::VoiceNames).
std::vector<std::string> ServerVoiceNames(int kind);
// Every server of the table back to its start state, each once.
void InitServers();

}  // namespace eng
