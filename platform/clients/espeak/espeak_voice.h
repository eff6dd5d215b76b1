// The espeak-ng synthesizer as a library: it speaks nothing itself, it hands its samples (16-bit
// mono) over to be played by the program's own sound engine. The library is used synchronously,
// on one synthesis thread of this client's own, which takes the queued texts in turn; its samples
// are collected there, and SpeechPollMessage (speech_poll.h) is posted to the console window.
// The library is never entered from two threads at once. Every function here is called from the
// program's thread. Text is Windows-1252 on this side; the library gets UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/speech_poll.h"

namespace plat {

struct EspeakVoice {
  std::string name;        // "Portuguese (Brazil)", "brazil-mbrola-1"...
  std::string identifier;  // "roa/pt-BR", "mb/mb-br1"...
};

// The library's operations, as the espeak-ng module hands them over (see modules.h); reached
// through Espeak().
class EspeakLibrary {
 public:
  virtual ~EspeakLibrary() = default;

  // The Portuguese voices, Brazilian first, in the library's order. The MBROLA voices appear
  // only when their diphone database is installed. Empty when the library cannot start.
  virtual std::vector<EspeakVoice> PortugueseVoices() = 0;
  // Selects a voice (by identifier), the speed in words per minute (0: the voice's own; anything
  // else is kept within 80..450) and the pitch on the library's 0..100 scale (negative: the
  // voice's own). False when the library or the voice cannot be used.
  virtual bool Open(const std::string& identifier, int wordsPerMinute, int pitch) = 0;
  // The identifier of the voice in use ("" when none).
  virtual std::string CurrentVoice() = 0;
  // Samples per second of the voice in use (an MBROLA voice has its own rate).
  virtual int SampleRate() = 0;
  // Queues a text to be synthesized; returns at once.
  virtual bool Speak(const std::string& text) = 0;
  // Texts queued or being synthesized.
  virtual int PendingTexts() = 0;
  // Moves the samples made so far to the end of out. When there are none and texts are
  // pending, waits for at most waitMs first for new samples or any other message to the window
  // (a key).
  virtual void TakeSamples(std::vector<int16_t>& out, int waitMs) = 0;
  // Stops synthesis at once and drops every queued text and sample.
  virtual void Stop() = 0;
  // Stops and leaves the library idle (it stays loaded for the next open).
  virtual void Close() = 0;
  // When the first samples of the last text arrived (MonotonicMicros of platform.h; 0: not
  // yet).
  virtual uint64_t FirstSamplesMicros() = 0;
  // Stops and forgets every counter (for tests and a restarted runtime).
  virtual void Init() = 0;
};

// The espeak-ng module's object. While the module is not loaded this is the executable's own
// object: the calls that start something (PortugueseVoices, Open) load the module and go on in
// it, the others answer as the library's fresh state does; when the module cannot be loaded,
// every answer is the one of a missing library.
EspeakLibrary& Espeak();

}  // namespace plat
