// The speech servers (voices of the system and the text-to-speech front end), as the speech
// layer sees them.
#pragma once

namespace eng {

// True while a server is still speaking. `pump` asks the server to process its pending events
// first.
bool ServerIsSpeaking(bool pump);
// Cuts off a server's speech.
void ServerStop();

}  // namespace eng
