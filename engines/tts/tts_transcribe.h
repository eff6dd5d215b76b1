// Stress and phonetic transcription of the text-to-speech front end: each word is looked up in
// the exception words, its stressed vowel is found, and context rules from the rules file turn
// its letters into phoneme lines ("&" in a rule's output separates two lines). The stressed
// phoneme line starts with ">"; punctuation becomes pause markers; a final r2 or s2 becomes r or
// z before a word that starts with a vowel.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace eng::tts {

constexpr size_t kMaxExceptions = 15000;

struct Rule {
  std::string left, target, right, output;
};

struct Transcribe {
  std::vector<Rule> rules[256];  // by the first character of the target
  std::vector<std::pair<std::string, std::string>> exceptions;  // (WORD, ALIAS), sorted
};
Transcribe& TranscribeState();
void InitTranscribe();

bool LoadTranscriptionRules(const std::string& fileName);
bool LoadExceptionWords(const std::string& fileName);
// Lines "ccc|word" (intonation code and word) to phoneme lines (see the file's comment).
std::vector<std::string> TranscribeWords(const std::vector<std::string>& contours);

std::string ExceptionLookup(const std::string& word);
bool IsUnstressedWord(const std::string& word);
// 1-based position of the stressed letter, 0 for none.
int StressPosition(const std::string& word);
void ApplyTranscriptionRules(const std::string& word, int stress, std::vector<std::string>& out);
void JoinAcrossWords(std::vector<std::string>& lines);

}  // namespace eng::tts
