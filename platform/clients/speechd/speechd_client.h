// The user's speech server (speech-dispatcher), reached through its client library. One
// connection at a time. The library reports the start, end and cancelling of each text on its own
// thread; those reports only update counters here and post SpeechPollMessage to the console
// window, so that a program waiting for a message polls again. Every call is made from the
// program's thread. Text is Windows-1252 on this side; the server gets UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/speech_poll.h"

namespace plat {

struct ServerVoice {
  std::string name;      // the server's name of the voice (Windows-1252)
  std::string language;  // e.g. "pt-BR"
  std::string variant;
};

// Moments of the last exchanges with the server, in microseconds of a steady clock (0 when not
// yet seen), for measurements.
struct SpeechdTimes {
  uint64_t said = 0;           // the last text handed over
  uint64_t begun = 0;          // the server began speaking it
  uint64_t cancelSent = 0;     // the last cancel was sent and acknowledged
  uint64_t cancelled = 0;      // the server reported a text cancelled
};

// The client library's operations, as the speech-dispatcher module hands them over (see
// modules.h); reached through Speechd().
class SpeechdLibrary {
 public:
  virtual ~SpeechdLibrary() = default;

  // Connects (starting the server when the user's session has none running, as its own clients
  // do). False when no server answers within a few seconds, or a key or a request to end comes
  // first (after a grace of a second and a half, which a server that answers needs at most).
  virtual bool Open() = 0;
  // False also once the server has been given up: a request it did not answer within a few
  // seconds, or texts it took and never began speaking (its sound output cannot open, say).
  virtual bool IsOpen() = 0;
  // The server's voices for Brazilian Portuguese ("pt-BR"), then for Portuguese ("pt"), in the
  // server's order. Asked once per call; the answer can be long with some voice modules.
  virtual std::vector<ServerVoice> PortugueseVoices() = 0;
  // True when the server lists any voice at all (so that it has a default voice to speak with).
  virtual bool HasVoices() = 0;
  // Chooses the language, the voice (empty: the server's default for the language) and the
  // rate (-100..100).
  virtual void Configure(const std::string& language, const std::string& voice, int rate) = 0;
  // Queues a text; returns at once. False when the server refused it.
  virtual bool Say(const std::string& text) = 0;
  // True while a text handed over has neither ended nor been cancelled. While that is so, waits
  // for at most waitMs for a report of the server or any other message to the window (a key),
  // and posts SpeechPollMessage before returning true.
  virtual bool Busy(int waitMs) = 0;
  // Cancels what is speaking and everything queued.
  virtual void Cancel() = 0;
  // Closes the connection (without waiting).
  virtual void Close() = 0;
  virtual SpeechdTimes LastTimes() = 0;
  // Closes any connection and forgets every counter (for tests and a restarted runtime).
  virtual void Init() = 0;
};

// The speech-dispatcher module's object. While the module is not loaded this is the
// executable's own object: Open loads the module and goes on in it, the other calls answer as a
// client that never connected; when the module cannot be loaded, every answer is the one of a
// server that cannot be reached.
SpeechdLibrary& Speechd();

}  // namespace plat
