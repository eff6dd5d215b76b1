// The speech servers (voices of the system and the text-to-speech front end), as the speech
// layer sees them: one server is open at a time, chosen by its kind, and every call goes to the
// server of that kind (see servers.h).
#pragma once

#include <string>

namespace eng {

class SpeechServer;

// Server selection: which server kind was asked for, and what it was asked to do.
// Kinds: 3 the text-to-speech front end, 4 the older system voices, 54 and any other value the
// newer system voices.
struct ServerSelection {
  int kind = 5;  // SpeechServerKind: set by OpenSpeechServer, kept after a failed open
  // The last open request and the last text handed over (for diagnostics and tests).
  int voice = 0, rate = 0, pitch = 0;
  int openRequests = 0;
  std::string lastText;
  // The server that is open; null when none is.
  SpeechServer* open = nullptr;
  bool dropped = false;  // the server gave up (DropSpeechServer) since it was opened
  // The open server stopped answering and was closed; the speech layer has not yet been told
  // (TakeServerLoss).
  bool lost = false;
};

ServerSelection& ServerSelectionState();
// The start state; every server is reset (InitServers), which closes one left open.
void InitServerSelection();
// This layer back to its start state: the server selection and every server.
void InitLayer();

// Opens the server of the given kind; false when none can be opened, and the speech layer then
// speaks with its built-in synthesizer. A server already open is closed first. After an open
// that succeeds, returns once whatever the server says while opening has been said.
bool OpenSpeechServer(int voice, int rate, int pitch, int kind);
// Closes the open server, if any.
void CloseSpeechServer();
// Hands text to the open server, which speaks it on its own while the program goes on.
void ServerSpeak(const std::string& text);
// True while the open server is still speaking; the program's pending messages are dispatched
// first. strict: only while text is still being turned into speech (see servers.h). False when
// no server is open.
bool ServerIsSpeaking(bool strict);
// Cuts off the open server's speech.
void ServerStop();
// Called by a server that has given up (its engine failed again and again): it is no longer
// open, without being asked to close, and ServerDropped tells the speech layer, which then
// speaks with its built-in synthesizer.
void DropSpeechServer();
bool ServerDropped();
// True once after the open server stopped answering and was given up (ServerIsSpeaking finds
// it): from then on no server is open.
bool TakeServerLoss();

}  // namespace eng
