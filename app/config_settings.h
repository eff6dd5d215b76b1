// The settings that hexafala-config manages: which keys of Arauto.ini, their ranges, how each
// value is said, reading them as the program does and writing them to the user's file.
#pragma once

#include <string>
#include <vector>

namespace app {

// One managed key. Values are kept as the file holds them (Windows-1252 text).
struct Setting {
  const char* section;
  const char* key;
  const char* label;  // said and shown in the menu
  enum Kind { Switch, Number, Choice } kind;
  int min = 0, max = 0;  // Number: the range; a value may also be empty where emptyMeans is set
  std::vector<std::string> choices{};  // Choice: the values allowed, as written in the file
  const char* emptyMeans = nullptr;  // Number: what an empty value means ("automático"), or null
};

// Every managed key, in the order --list gives them.
const std::vector<Setting>& ManagedSettings();
// The managed key "SECTION/KEY" (letter case aside); null when it is not one.
const Setting* FindSetting(const std::string& sectionSlashKey);

// The value the program reads for the key: the user's file, else the shipped one; "" when
// neither has it.
std::string CurrentValue(const std::string& section, const std::string& key);

// The range a numeric value must keep, for the values the others have now: the speech server's
// rate and pitch depend on its kind.
void RangeOf(const Setting& s, const std::vector<std::pair<std::string, std::string>>& pending,
             int& min, int& max);
// Checks a value for the key, with the other values as they will be; false with the message to
// give (the limits said) when it is not allowed.
bool CheckValue(const Setting& s, const std::string& value,
                const std::vector<std::pair<std::string, std::string>>& pending,
                std::string& message);
// How a value is said and shown: "sim", "não", a colour's name, "automático"...
std::string DescribeValue(const Setting& s, const std::string& value);

// A colour index's name, and the contrast of two colour indexes of the console's palette
// (WCAG ratio, 1 to 21).
std::string ColourName(int index);
double ColourContrast(int foreground, int background);
// "contraste de 4,5 para 1".
std::string ContrastText(double ratio);

// The voices this machine has, as the voice item offers them.
struct VoiceChoice {
  std::string name;  // said and shown
  // The keys that make it the voice: TRADUTOR/SAPI, SERVFALA/TIPOSAPI, SERVFALA/VOZ, and
  // BRISATTS/MBROLA_DB for the MBROLA voices.
  std::vector<std::pair<std::string, std::string>> keys;
};
// The built-in voice first, then the system voices (speech-dispatcher), the espeak-ng voices and
// the installed MBROLA voices. listServers: false leaves out the system voices, which must be
// asked of speech-dispatcher (started for that when it does not run).
std::vector<VoiceChoice> AvailableVoices(bool listServers);
// The MBROLA voices (br1, br3, br4) whose database and program are installed.
std::vector<std::string> InstalledMbrolaVoices();
// Which of the choices the values describe; -1 when none does.
int CurrentVoice(const std::vector<VoiceChoice>& voices,
                 const std::vector<std::pair<std::string, std::string>>& values);

// Writes the changes ("SECTION/KEY", value) to the user's file, made from the shipped file when
// it does not exist yet. False with a message when the file cannot be written (nothing is lost).
bool SaveSettings(const std::vector<std::pair<std::string, std::string>>& changes,
                  std::string& message);
// Replaces the user's file with the shipped one.
bool RestoreShippedSettings(std::string& message);

}  // namespace app
