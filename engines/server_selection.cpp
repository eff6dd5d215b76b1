// Server selection (see server.h). The speech servers themselves come later; until then no open
// succeeds and the speech layer keeps its serverActive flag off.
#include "engines/server.h"
#include "engines/tts_driver.h"  // kind 3 until the table of server operations arrives
#include "console/console.h"

namespace eng {

namespace {

ServerSelection selection;

}  // namespace

ServerSelection& ServerState() { return selection; }

void InitServerSelection() {
  selection = ServerSelection{};
  ReadTtsFileSettings();
}

bool OpenSpeechServer(int voice, int rate, int pitch, int kind) {
  selection.kind = kind;
  selection.voice = voice;
  selection.rate = rate;
  selection.pitch = pitch;
  ++selection.openRequests;
  if (kind != 3 || !TtsServerOpen(voice, rate, pitch)) return false;
  while (ServerIsSpeaking(true)) con::Delay(50);
  return true;
}

void CloseSpeechServer() {
  if (selection.kind == 3) TtsServerClose();
}

void ServerSpeak(const std::string& text) {
  selection.lastText = text;
  if (selection.kind == 3) TtsServerSpeak(text);
}

}  // namespace eng
