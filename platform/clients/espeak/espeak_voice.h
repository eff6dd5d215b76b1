// The espeak-ng synthesizer as a library, in retrieval mode: it speaks nothing itself, it hands
// its samples (16-bit mono) over to be played by the program's own sound engine. The library
// synthesizes on its own thread; there the samples are only collected, and SpeechPollMessage
// (speech_poll.h) is posted to the console window. Every call is made from the program's
// thread. Text is Windows-1252 on this side; the library gets UTF-8.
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

// The Portuguese voices, Brazilian first, in the library's order. The MBROLA voices appear only
// when their diphone database is installed. Empty when the library cannot start.
std::vector<EspeakVoice> EspeakPortugueseVoices();

// Selects a voice (by identifier), the speed in words per minute (0: the voice's own) and the
// pitch on the library's 0..100 scale (negative: the voice's own). False when the library or
// the voice cannot be used.
bool EspeakOpen(const std::string& identifier, int wordsPerMinute, int pitch);
// The identifier of the voice in use ("" when none).
std::string EspeakCurrentVoice();
// Samples per second of the voice in use (an MBROLA voice has its own rate).
int EspeakSampleRate();
// Queues a text to be synthesized; returns at once.
bool EspeakSpeak(const std::string& text);
// Texts queued or being synthesized.
int EspeakPendingTexts();
// Moves the samples made so far to the end of out. When there are none and texts are pending,
// waits for at most waitMs first for new samples or any other message to the window (a key).
void EspeakTakeSamples(std::vector<int16_t>& out, int waitMs);
// Stops synthesis at once and drops every queued text and sample.
void EspeakStop();
// Stops and leaves the library idle (it stays loaded for the next open).
void EspeakClose();

// When the first samples of the last text arrived (SteadyMicros of speechd_client.h; 0: not
// yet).
uint64_t EspeakFirstSamplesMicros();

// Stops and forgets every counter (for tests and a restarted runtime).
void ResetEspeak();

}  // namespace plat
