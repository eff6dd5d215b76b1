// Prosody of the text-to-speech front end: tokens with their keys, intonation codes, and the
// MBROLA lines (phoneme, duration, pitch point) built from the phoneme list, with a short bridge
// where the voice lacks a diphone. Reads the prosody file (durations, key words, pitch levels and
// intonation patterns) and the voice's diphone list.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace eng::tts {

constexpr size_t kMaxDurations = 100;
constexpr size_t kMaxKeys = 1000;
constexpr size_t kMaxPatterns = 300;

struct Pattern {
  std::string previous, current, next;  // empty: any key
  std::string value;                    // three characters: digits, the first may be "?"
};

struct Prosody {
  std::vector<std::pair<std::string, int>> durations;         // file order
  std::vector<std::pair<std::string, std::string>> keys;      // (WORD, KEY), sorted
  int hertz = 230;
  int levels[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // percent of hertz
  std::vector<Pattern> patterns;
  std::vector<std::string> diphones;  // "P1-P2", in capitals, sorted
  std::string cur;  // the last phoneme of the previous BuildPhonemeLines call
};
Prosody& ProsodyState();
void InitProsody();

// Shows a message box for a faulty file and returns false.
bool LoadProsody(const std::string& fileName);
bool LoadDiphoneList(const std::string& fileName);
bool HasDiphone(const std::string& pair);

std::vector<std::string> SplitTokens(const std::string& text);
std::vector<std::string> AssignContours(const std::vector<std::string>& tokens,
                                        bool usePatterns);
std::vector<std::string> BuildPhonemeLines(const std::vector<std::string>& phonemes,
                                           double pitchFactor, double durationFactor);

std::string KeyLookup(const std::string& word);
int DurationLookup(const std::string& phoneme);

}  // namespace eng::tts
