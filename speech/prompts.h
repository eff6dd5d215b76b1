// Recorded prompts, character sounds and the speak / stop / wait primitives of the speech layer.
//
// A prompt is played to its end before the call returns; a key press silences all speech at once
// and is never consumed, so that the key is then read as the user's answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace spc {

constexpr uint32_t kStopSpeechMessage = 1024 + 99;  // wakes a wait for a window message
constexpr size_t kWavHeaderSize = 44;
constexpr size_t kClickSamples = 256;

// The speech layer's state.
struct Speech {
  std::string promptFolder;  // the program's own prompts (ends with "\" when not empty)
  std::string commonFolder;  // the common prompts, names beginning with "_" (ends with "\")
  std::string letterFolder;  // character sounds, number words, dialling tones (ends with "\")
  bool serverActive = false;   // a speech server was opened at start-up
  bool serverPending = true;   // text went to the server and its end was not waited for
  bool stopRequested = false;  // set by StopSpeech; ends the built-in text loop
  int serverKind = 5;
  // The click: a WAVE header, 64 samples of noise in 128..187, then 192 samples of silence.
  uint8_t clickSound[kWavHeaderSize + kClickSamples] = {};
  // Whether each character's sound file is in the letter folder (0 not looked for yet, 1 there,
  // -1 missing), for the folder named in knownFolder: installed files do not come and go while
  // the program runs, so each is looked for once rather than at every key and every mark read.
  std::string knownFolder;
  int8_t characterFileKnown[256] = {};
};

Speech& SpeechState();

// Resets the state (folders empty, serverPending on, serverActive off, serverKind 5) and builds
// the click from a fixed pseudo-random sequence, the same in every run.
void InitPrompts();

// Plays folder + name + ".wav" (commonFolder for names beginning with "_", else promptFolder).
void PlayPrompt(const std::string& name);
// The files PlayPrompt and SpeakChar play, chosen in one place for playing and for the sound
// trace. A prompt whose name starts with "_" is in the common folder, any other in the prompt
// folder; "" for an empty name. A character's own sound, or "_unknown.wav" when it has none;
// "" for the control codes that are never spoken (1 to 11 and 13 to 31).
std::string PromptFile(const std::string& name);
std::string CharSoundFile(uint8_t code);
// Plays letterFolder + "_" + code + ".wav", or "_unknown.wav" when there is none. Codes 1 to 11
// and 13 to 31 are silent.
void SpeakChar(uint8_t code);
// True while recorded sound or server speech is sounding; false at once when a key is waiting,
// after cutting everything off (the key stays waiting).
bool IsSpeaking();
// While IsSpeaking: wait for the next window message.
void WaitSpeech();
void StopSpeech();
void CancelSpeech();
void WaitServerSpeech();
void PlayWaveImageAndWait(const uint8_t* image, size_t size);
// Speaks a text character by character; a tab is the prompt "_FON9". Stops when a key waits.
void SpellText(const std::string& text);
// Reads a key and speaks it.
uint8_t ReadKeyEcho();
// A pause of ms div 50 steps of 50 ms; a waiting key ends it.
void PauseSpeech(int milliseconds);
void PlayClick();
void PlayBeep();
// Fills the canonical 44-byte header of a PCM WAVE image.
void BuildWavHeader(uint8_t* header, uint32_t dataSize, uint32_t sampleRate,
                    uint16_t bitsPerSample, uint16_t channels);

}  // namespace spc
