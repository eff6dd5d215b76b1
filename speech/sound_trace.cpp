// The sound trace (see sound_trace.h).
#include "speech/sound_trace.h"

#include "console/console.h"
#include "platform/core/platform.h"
#include "speech/diphone.h"
#include "speech/prompts.h"

namespace spc {

namespace {

// Names a file that is about to play by its base name, when it is there to be heard.
void TraceExistingFile(const std::string& path) {
  if (path.empty() || !plat::FileExists(path)) return;
  const size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".wav") == 0) name.resize(name.size() - 4);
  TraceFile(name);
}

// The file PlayPrompt will play for a name.
void TracePromptFile(const std::string& name) {
  if (!SoundTraceOn() || con::SpeechCut()) return;
  TraceExistingFile(PromptFile(name));
}

// The file SpeakChar will play for a code.
void TraceCharFile(uint8_t code) {
  if (!SoundTraceOn() || con::SpeechCut()) return;
  TraceExistingFile(CharSoundFile(code));
}

}  // namespace

bool SoundTraceOn() { return static_cast<bool>(DiphoneSynthState().trace); }

void TraceFile(const std::string& name) {
  DiphoneSynth& synth = DiphoneSynthState();
  if (!synth.trace) return;
  SynthEvent e;
  e.kind = SynthEvent::Kind::File;
  e.name = name;
  synth.trace(e);
}

void TracePause(uint32_t samples) {
  DiphoneSynth& synth = DiphoneSynthState();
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
    if (con::SpeechCut()) return;
    if (c == '\t') {
      TracePromptFile("_FON9");
    } else {
      TraceCharFile(static_cast<uint8_t>(c));
    }
    SpellText(std::string(1, c));
  }
}

}  // namespace spc
