// Server selection (see server.h). The speech servers themselves come later; until then no open
// succeeds and the speech layer keeps its serverActive flag off.
#include "engines/server.h"

namespace eng {

namespace {

ServerSelection selection;

}  // namespace

ServerSelection& ServerState() { return selection; }

void InitServerSelection() { selection = ServerSelection{}; }

bool OpenSpeechServer(int voice, int rate, int pitch, int kind) {
  selection.kind = kind;
  selection.voice = voice;
  selection.rate = rate;
  selection.pitch = pitch;
  ++selection.openRequests;
  return false;
}

void CloseSpeechServer() {}

void ServerSpeak(const std::string& text) { selection.lastText = text; }

}  // namespace eng
