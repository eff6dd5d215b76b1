// The open speech server and the calls that reach it (see server.h).
#include "engines/server.h"

#include "console/console.h"
#include "engines/servers.h"

namespace eng {

namespace {

ServerSelection selection;

// The open server, or the do-nothing one.
SpeechServer& Current() { return selection.open ? *selection.open : NullServer(); }

}  // namespace

ServerSelection& ServerSelectionState() { return selection; }

void InitServerSelection() {
  selection = ServerSelection{};
  InitServers();
}

void InitLayer() { InitServerSelection(); }

bool OpenSpeechServer(int voice, int rate, int pitch, int kind) {
  CloseSpeechServer();
  selection.kind = kind;
  selection.voice = voice;
  selection.rate = rate;
  selection.pitch = pitch;
  ++selection.openRequests;
  selection.dropped = false;
  SpeechServer& server = ServerFor(kind);
  if (!server.Open(voice, rate, pitch)) return false;
  selection.open = &server;
  // Whatever the server says as it opens is over before the caller goes on.
  while (ServerIsSpeaking(true)) con::Delay(50);
  if (selection.open == nullptr) {  // it stopped answering meanwhile
    selection.lost = false;
    return false;
  }
  return true;
}

void CloseSpeechServer() {
  if (selection.open == nullptr) return;
  SpeechServer* server = selection.open;
  selection.open = nullptr;
  server->Close();
}

void ServerSpeak(const std::string& text) {
  selection.lastText = text;
  Current().Speak(text);
}

bool ServerIsSpeaking(bool strict) {
  con::PumpMessages();
  if (selection.open == nullptr) return false;
  bool speaking = selection.open->IsSpeaking(strict);
  if (selection.open->Lost()) {
    selection.open = nullptr;  // its client has dropped it already
    selection.lost = true;
    return false;
  }
  return speaking;
}

bool TakeServerLoss() {
  bool lost = selection.lost;
  selection.lost = false;
  return lost;
}

void ServerStop() {
  Current().Stop();
}

void DropSpeechServer() {
  selection.open = nullptr;
  selection.dropped = true;
}

bool ServerDropped() { return selection.dropped; }

}  // namespace eng
