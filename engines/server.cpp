// The open speech server and the calls that reach it (see server.h).
#include "engines/server.h"

#include "console/console.h"
#include "engines/servers.h"
#include "engines/tts/tts_driver.h"

namespace eng {

namespace {

ServerSelection selection;

}  // namespace

ServerSelection& ServerState() { return selection; }

void InitServerSelection() {
  selection = ServerSelection{};
  ResetSpeechdServer();
  ResetEspeakServer();
  ReadTtsFileSettings();  // the text-to-speech server's data files, from the configuration
}

bool OpenSpeechServer(int voice, int rate, int pitch, int kind) {
  CloseSpeechServer();
  selection.kind = kind;
  selection.voice = voice;
  selection.rate = rate;
  selection.pitch = pitch;
  ++selection.openRequests;
  const ServerOps& ops = ServerOpsFor(kind);
  if (!ops.open(voice, rate, pitch)) return false;
  selection.open = &ops;
  // Whatever the server says as it opens is over before the caller goes on.
  while (ServerIsSpeaking(true)) con::Delay(50);
  return true;
}

void CloseSpeechServer() {
  if (selection.open == nullptr) return;
  const ServerOps* ops = selection.open;
  selection.open = nullptr;
  ops->close();
}

void ServerSpeak(const std::string& text) {
  selection.lastText = text;
  if (selection.open != nullptr) selection.open->speak(text);
}

bool ServerIsSpeaking(bool strict) {
  con::PumpMessages();
  return selection.open != nullptr && selection.open->isSpeaking(strict);
}

void ServerStop() {
  if (selection.open != nullptr) selection.open->stop();
}

}  // namespace eng
