// Starting and ending the speech layer (see speech.h).
#include "speech/speech.h"

#include <algorithm>
#include <ostream>

#include "console/console.h"
#include "platform/core/platform.h"
#include "console/magnifier.h"
#include "console/settings.h"
#include "console/wave_engine.h"
#include "engines/server.h"
#include "console/config.h"
#include "platform/core/report.h"
#include "speech/diphone.h"
#include "speech/prompts.h"
#include "speech/translator.h"
#include "speech/speak_text.h"
#include "speech/voice_failure.h"

namespace spc {

namespace {

SpeechSettings settings;

const char* const kDefaultCommonFolder = "c:\\winara\\som\\letras";

// A configuration value read as a whole number.
struct Number {
  int32_t value = 0;  // the number read so far (0 when there is none)
  bool whole = false;  // every character belonged to the number (false for an empty value)
  bool any = false;    // at least one digit was read
};

Number ReadNumber(const std::string& text) {
  Number n;
  int stop = 0;
  n.value = con::ConvertWholeNumber(text, stop);
  n.whole = stop == 0 && !text.empty();
  std::string used = stop == 0 ? text : text.substr(0, static_cast<size_t>(stop) - 1);
  n.any = n.whole;
  for (char c : used) n.any = n.any || (c >= '0' && c <= '9');
  return n;
}

Number ConfigNumber(const std::string& section, const std::string& key) {
  return ReadNumber(con::ReadConfigString(section, key));
}

// A switch is on when its value is not empty and does not begin with N or n.
bool ConfigSwitch(const std::string& section, const std::string& key) {
  std::string v = con::ReadConfigString(section, key);
  return !v.empty() && v[0] != 'N' && v[0] != 'n';
}

// The number when the whole value is one, else the default.
int NumberOr(const std::string& section, const std::string& key, int def) {
  Number n = ConfigNumber(section, key);
  return n.whole ? n.value : def;
}

// A colour index: the number read when it is one from 0 to 15, else the default. A value that
// is missing or has no number at all also takes the default, so that the magnified line never
// comes out black on black for want of a setting.
int ColourOr(const std::string& key, int def) {
  Number n = ConfigNumber("BAIXAVISAO", key);
  if (!n.any || n.value < 0 || n.value > 15) return def;
  return n.value;
}

std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string Trimmed(const std::string& s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

void ApplyLowVision() {
  std::string factorText = con::ReadConfigString("BAIXAVISAO", "AMPLIACAO");
  int factor = 0;
  if (!factorText.empty()) {
    Number n = ReadNumber(factorText);
    factor = (!n.whole || n.value < 0 || n.value > 10) ? kDefaultMagnification : n.value;
  }
  con::SetMagnifierColours(ColourOr("CORLETRA", 14), ColourOr("CORFUNDO", 6),
                           ColourOr("CORCURSOR", 3));
  if (factor != 0) {
    con::OpenConsole();
    con::CreateMagnifierFont(1, factor);
  }
}

void SelectDevice() {
  Number n = ReadNumber(Trimmed(con::ReadConfigString("TRADUTOR", "DEVICE_ID")));
  int device = n.whole ? n.value : 0;
  if (device < 0) device = -1;  // the system's default device
  settings.device = device;
  wav::SelectWaveDevice(device);
}

void ApplyLevelSettings() {
  const std::string level = std::to_string(settings.speedLevel);
  auto key = [&](const char* name) { return std::string(name) + level; };
  // Lengths in samples (11,025 a second) and pauses in milliseconds are kept within their
  // ranges (a negative length counts as 0).
  auto samples = [](int v) { return std::clamp(v, 0, kMaxSettingSamples); };
  auto pause = [](int v) { return std::clamp(v, 0, kMaxSettingPauseMs); };

  DiphoneSynth& synth = DiphoneSynthState();
  synth.cut = samples(ConfigNumber("SINTETIZADOR", key("CORTEFON")).value);
  synth.minimum = samples(NumberOr("SINTETIZADOR", key("SOBRAFON"), 0));
  synth.wordPause = samples(NumberOr("SINTETIZADOR", key("INTERPAL"), 0));

  wav::WaveEngine& engine = wav::WaveEngineState();
  engine.ShortenSpeech = ConfigSwitch("SINTETIZADOR", key("CORTAFALA"));
  engine.RaiseRate = ConfigSwitch("SINTETIZADOR", key("RAPIDINHO"));

  settings.fullStopPause =
      pause(NumberOr("SINTETIZADOR", key("PAUSAPONTO"), kDefaultFullStopPause));
  settings.commaPause = pause(NumberOr("SINTETIZADOR", key("PAUSAVIRG"), kDefaultCommaPause));
  settings.colonPause =
      pause(NumberOr("SINTETIZADOR", key("PAUSADOISPONTOS"), kDefaultColonPause));
}

[[noreturn]] void SynthesizerFailed(int result) {
  // Told on standard error too, with what is missing and where it was looked for; the program
  // then ends with a failure code, also when the window is closed instead of pressing Enter.
  for (const std::string& line : DescribeVoiceFailure(result)) plat::ReportOnStandardError(line);
  con::SetExitCode(1);
  con::Out() << "Erro de inicializa\xE7\xE3o: " << result << std::endl;
  con::Out() << "Banco de dados de voz: " << DiphoneSynthState().databaseName << std::endl;
  CloseDiphoneSynth();
  con::ReadLine();
  con::CloseConsole();
}

// Opens the audio device in the format of the prompts; when it cannot be opened the user is told
// (a blind user would otherwise only hear silence), and the program goes on.
void CheckSoundDevice() {
  // Opened directly (no wait for sound, no message pump: the console need not exist yet).
  wav::WaveEngine& engine = wav::WaveEngineState();
  int r = 0;
  if (!engine.deviceOpen) {
    engine.format = plat::WaveFormat{11025, 8, 1};
    r = wav::OpenWaveDevice();
  }
  if (r == 0) {
    settings.soundProblem.clear();
    return;
  }
  if (!settings.soundProblem.empty()) return;  // said once (a change of speed starts again)
  settings.soundProblem = "O som n\xE3o pode tocar: o dispositivo de \xE1udio n\xE3o abriu (" +
                          plat::WaveOutErrorText(r) + ")." +
                          (settings.consoleWarning ? " O programa continua, mas sem a voz." : "");
  // Once per session: the reader that Hexafala starts does not say it again.
  if (plat::SoundWarningGiven()) return;
  plat::NoteSoundWarningGiven();
  if (settings.consoleWarning) con::Out() << settings.soundProblem << std::endl;
  plat::ReportError(settings.soundProblem);
  if (SpeechState().serverActive) eng::ServerSpeak(settings.soundProblem);
  plat::MessageBox(settings.soundProblem, plat::ProgramName() + ": sem som");
}

void OpenServer() {
  std::string sapi = con::ReadConfigString("TRADUTOR", "SAPI");
  if (sapi.empty() || sapi[0] == 'N' || sapi[0] == 'n') return;
  int voice = std::clamp(ConfigNumber("SERVFALA", "VOZ").value, 0, kMaxServerVoice);
  int rate = std::clamp(ConfigNumber("SERVFALA", "VELOCIDADE").value, -10, 450);
  int pitch = std::clamp(ConfigNumber("SERVFALA", "TOM").value, -10, 1000);
  int kind = ConfigNumber("SERVFALA", "TIPOSAPI").value;
  if (kind != 4 && rate > 10) rate = 0;
  SpeechState().serverActive = eng::OpenSpeechServer(voice, rate, pitch, kind);
  SpeechState().serverKind = kind;
}

}  // namespace

SpeechSettings& SpeechSettingsState() { return settings; }

void InitSpeech() {
  InitPrompts();
  con::ConfigState().legacyLookup = true;
  settings = SpeechSettings{};
}

void InitLayer() {
  InitTranslator();
  InitDiphoneSynth();
  InitSpeech();
}

void StartSpeech(int level, const std::string& folder) {
  ApplyLowVision();

  std::string legacy = con::ReadConfigString("ARAUTO", "LEGADO");
  con::ConfigState().legacyLookup = !legacy.empty() && (legacy[0] == 'S' || legacy[0] == 's');

  if (level < 1) {
    // At the program's start (not at a change of speed, which keeps what F4 made of it): ECO=N
    // starts with the echo of typed characters off.
    level = ConfigNumber("TRADUTOR", "VELOCIDADE").value;
    std::string echo = con::ReadConfigString("TRADUTOR", "ECO");
    settings.echoTyping = echo.empty() || (echo[0] != 'N' && echo[0] != 'n');
  }
  SelectDevice();
  if (level < 1 || level > 5) level = kDefaultSpeedLevel;
  settings.speedLevel = level;
  ApplyLevelSettings();

  int result = StartDiphoneSynth();
  if (result != 0) SynthesizerFailed(result);

  Speech& speech = SpeechState();
  speech.promptFolder = WithBackslash(folder);
  std::string common = con::ReadConfigString("TRADUTOR", "DIRLETRAS");
  speech.commonFolder = WithBackslash(common.empty() ? kDefaultCommonFolder : common);
  speech.serverActive = false;
  OpenServer();
  CheckSoundDevice();
  settings.started = true;
}

void EndSpeech() {
  WaitSpeech();
  StopSpeech();
  Speech& speech = SpeechState();
  if (speech.serverActive) {
    eng::CloseSpeechServer();
    speech.serverActive = false;
  }
  CloseDiphoneSynth();
  settings.started = false;
}

void ServerGivenUp() {
  Speech& speech = SpeechState();
  if (!speech.serverActive) return;
  speech.serverActive = false;
  speech.serverPending = false;
  plat::ReportError(kServerLostMessage);
  std::string unsaid = eng::ServerSelectionState().lastText;
  SpeakText(kServerLostMessage);
  if (!unsaid.empty()) SpeakText(unsaid);
}

void ChangeSpeechSpeed(int level) {
  EndSpeech();
  StartSpeech(level, SpeechState().promptFolder);
}

}  // namespace spc
