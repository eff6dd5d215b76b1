// Starting and ending the speech layer: the speech settings of the configuration file, the
// low-vision magnifier switch, the audio device, the built-in synthesizer, the prompt folders and
// the optional speech server.
#pragma once

#include <string>

namespace spc {

constexpr int kDefaultSpeedLevel = 3;
constexpr int kDefaultFullStopPause = 250;  // milliseconds
constexpr int kDefaultCommaPause = 150;
constexpr int kDefaultColonPause = 200;
constexpr int kDefaultMagnification = 3;  // for a factor that is not a number or out of 0..10
// The ranges of the numeric settings (a value outside is taken as the nearest end).
constexpr int kMaxSettingSamples = 11025;  // CORTEFONn, SOBRAFONn, INTERPALn: one second
constexpr int kMaxSettingPauseMs = 5000;   // PAUSAPONTOn, PAUSAVIRGn, PAUSADOISPONTOSn
constexpr int kMaxServerVoice = 999;       // SERVFALA VOZ

// The speech layer's own settings (the folders and the server flags are in SpeechState(), prompts.h).
struct SpeechSettings {
  int speedLevel = kDefaultSpeedLevel;  // 1 (slow) to 5 (fast)
  // Pauses of SpeakText at punctuation, in milliseconds.
  int fullStopPause = kDefaultFullStopPause;
  int commaPause = kDefaultCommaPause;
  int colonPause = kDefaultColonPause;
  int device = 0;  // the audio output device chosen at the last start (-1: the system's default)
  // The line editor's settings, kept here so that they outlive one edit.
  bool echoTyping = true;        // typed characters are spoken
  bool replaceOnFirstKey = true;  // the first key of an edit replaces a proposed text
  bool started = false;           // between StartSpeech and EndSpeech
  // When the audio device cannot be opened at the start, StartSpeech says so (console, standard
  // error, a message box, and the speech server when one is open); soundProblem keeps the
  // message. A tool without a console turns consoleWarning off.
  bool consoleWarning = true;
  std::string soundProblem;
};

SpeechSettings& SpeechSettingsState();

// Module start: the prompts' state (folders empty, no server, the click built), the legacy
// configuration lookup on, and the settings above at their start values.
void InitSpeech();
// This layer's modules back to their start state: the phonetic translator, the diphone
// synthesizer and the speech layer itself (InitSpeech).
void InitLayer();

// Starts the speech layer. level: the speed 1 to 5, or below 1 for the configured speed
// (TRADUTOR/VELOCIDADE); anything else outside 1..5 gives 3. folder: the folder of the program's
// own prompts (a backslash is added when missing; empty stays empty).
//
// Settings read (a missing key takes the default):
//   TRADUTOR     VELOCIDADE (3), DEVICE_ID (0), DIRLETRAS (c:\winara\som\letras), SAPI (no server)
//   SINTETIZADOR per speed level n: CORTEFONn (0), SOBRAFONn (0), INTERPALn (0),
//                CORTAFALAn and RAPIDINHOn (off), PAUSAPONTOn (250), PAUSAVIRGn (150),
//                PAUSADOISPONTOSn (200)
//   SERVFALA     VOZ, VELOCIDADE, TOM, TIPOSAPI (only when SAPI asks for a server)
//   ARAUTO       LEGADO (S: look missing keys up in the Windows folder's file too)
//   BAIXAVISAO   AMPLIACAO (no magnification), CORLETRA (14), CORFUNDO (6), CORCURSOR (3)
//
// When the built-in synthesizer cannot start, the console shows the error and the voice
// database's name, waits for Enter and the program ends.
void StartSpeech(int level, const std::string& folder);

// Waits for the end of speech, stops it, closes the speech server and the synthesizer.
// StartSpeech may be called again afterwards.
void EndSpeech();

// The message said when the speech server stops answering in the middle of a run.
constexpr const char* kServerLostMessage =
    "O servidor de voz parou de responder; a fala continua com a voz do programa.";

// Called when the speech server open since the start stopped answering and was given up: from
// now on the built-in voice speaks. Says kServerLostMessage once (on standard error and in the
// built-in voice), then the text the server was given last, which it may not have said.
void ServerGivenUp();

// Restarts speech with a new speed level (0: the configured one), every setting read afresh.
void ChangeSpeechSpeed(int level);

}  // namespace spc
