// The sound trace (see sound_trace.h).
#include "speech/sound_trace.h"

#include "console/console.h"
#include "platform/platform.h"
#include "speech/diphone.h"
#include "speech/prompts.h"

namespace spc {

namespace {

void TracePromptFile(const std::string& name) {
  if (!SoundTraceOn() || con::KeyPressed() || name.empty()) return;
  const SpeechState& s = Speech();
  const std::string& folder = name[0] == '_' ? s.commonFolder : s.promptFolder;
  if (plat::FileExists(folder + name + ".wav")) TraceFile(name);
}

// The file SpeakChar will play for a code.
void TraceCharFile(uint8_t code) {
  if (!SoundTraceOn() || con::KeyPressed()) return;
  if ((code >= 1 && code <= 11) || (code >= 13 && code <= 31)) return;
  const std::string& folder = Speech().letterFolder;
  std::string name = "_" + std::to_string(code);
  if (plat::FileExists(folder + name + ".wav")) {
    TraceFile(name);
  } else if (plat::FileExists(folder + "_unknown.wav")) {
    TraceFile("_unknown");
  }
}

}  // namespace

bool SoundTraceOn() { return static_cast<bool>(DiphoneSynth().trace); }

void TraceFile(const std::string& name) {
  DiphoneState& synth = DiphoneSynth();
  if (!synth.trace) return;
  SynthEvent e;
  e.kind = SynthEvent::Kind::File;
  e.name = name;
  synth.trace(e);
}

void TracePause(uint32_t samples) {
  DiphoneState& synth = DiphoneSynth();
  if (!synth.trace) return;
  SynthEvent e;
  e.kind = SynthEvent::Kind::Pause;
  e.samples = samples;
  synth.trace(e);
}

void TracedPrompt(const std::string& name) {
  TracePromptFile(name);
  PlayPrompt(name);
}

void TracedChar(uint8_t code) {
  TraceCharFile(code);
  SpeakChar(code);
}

void TracedSpell(const std::string& text) {
  if (!SoundTraceOn()) return SpellText(text);
  // One character at a time through SpellText itself, each named before it sounds.
  for (char c : text) {
    if (con::KeyPressed()) return;
    if (c == '\t') {
      TracePromptFile("_FON9");
    } else {
      TraceCharFile(static_cast<uint8_t>(c));
    }
    SpellText(std::string(1, c));
  }
}

}  // namespace spc
