// First stage of the text-to-speech front end: rewrites any text into words the later stages
// can transcribe (numbers, ordinals, abbreviations, words without vowels, symbols). Punctuation
// that carries prosody stays.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace eng::tts {

constexpr size_t kMaxAbbreviations = 2000;

struct Normalise {
  std::vector<std::pair<std::string, std::string>> abbreviations;  // (KEY, expansion), file order
};
Normalise& NormaliseState();
void InitNormalise();

// Reads the abbreviations file (lines KEY=expansion; ";" comments). Lines beyond the 2000th
// entry are ignored. False when the file cannot be read.
bool LoadAbbreviations(const std::string& fileName);
std::string NormaliseText(const std::string& text);

std::string AbbreviationLookup(const std::string& word);
std::string CardinalWords(uint64_t value);
std::string OrdinalWords(char gender, uint64_t value);
// Reads the number at pos (0-based, a digit) and moves pos past it.
std::string NumberWords(const std::string& text, size_t& pos);
std::string ReadWord(const std::string& text, size_t& pos);
std::string CharName(uint8_t code);

bool IsLetter(char c);
bool IsConsonantLetter(char c);

}  // namespace eng::tts
