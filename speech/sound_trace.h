// The speech layer's sound trace: every sound the built-in voice uses (files, synthesizer units,
// pauses), reported in order to the synthesizer's trace observer when one is set
// (DiphoneSynthState().trace). The text and number readers play their files through the traced
// forms below.
#pragma once

#include <cstdint>
#include <string>

namespace spc {

bool SoundTraceOn();
// A prompt, number word or character file, by its base name ("_zero", "_65").
void TraceFile(const std::string& name);
// A pause, in samples at 11025 per second.
void TracePause(uint32_t samples);

// PlayPrompt, SpeakChar and SpellText, naming in the trace each file they will play (a missing
// file, or anything while a key is waiting, is not named, since nothing is heard).
void TracedPrompt(const std::string& name);
void TracedChar(uint8_t code);
void TracedSpell(const std::string& text);

}  // namespace spc
