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

// Connects (starting the server when the user's session has none running, as its own clients
// do). False when no server answers.
bool SpeechdOpen();
bool SpeechdIsOpen();
// The server's voices for Brazilian Portuguese ("pt-BR"), then for Portuguese ("pt"), in the
// server's order. Asked once per call; the answer can be long with some voice modules.
std::vector<ServerVoice> SpeechdPortugueseVoices();
// True when the server lists any voice at all (so that it has a default voice to speak with).
bool SpeechdHasVoices();
// Chooses the language, the voice (empty: the server's default for the language) and the rate
// (-100..100).
void SpeechdConfigure(const std::string& language, const std::string& voice, int rate);
// Queues a text; returns at once. False when the server refused it.
bool SpeechdSay(const std::string& text);
// True while a text handed over has neither ended nor been cancelled. While that is so, waits for
// at most waitMs for a report of the server or any other message to the window (a key), and
// posts SpeechPollMessage before returning true.
bool SpeechdBusy(int waitMs);
// Cancels what is speaking and everything queued.
void SpeechdCancel();
// Closes the connection (without waiting).
void SpeechdClose();

// Moments of the last exchanges with the server, in microseconds of a steady clock (0 when not
// yet seen), for measurements.
struct SpeechdTimes {
  uint64_t said = 0;           // the last text handed over
  uint64_t begun = 0;          // the server began speaking it
  uint64_t cancelSent = 0;     // the last cancel was sent and acknowledged
  uint64_t cancelled = 0;      // the server reported a text cancelled
};
SpeechdTimes SpeechdLastTimes();
uint64_t SteadyMicros();

// Closes any connection and forgets every counter (for tests and a restarted runtime).
void ResetSpeechd();

}  // namespace plat
