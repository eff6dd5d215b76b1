// Small text helpers shared by the stages of the text-to-speech front end. All text is
// Windows-1252.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng::tts {

// A UTF-8 literal of the source (Latin-1 characters only) in Windows-1252, so that the word
// tables can be written readably.
std::string Cp(std::string_view utf8);

char UpperChar(char c);
char LowerChar(char c);
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
// Removes blanks (and tabs) at both ends.
std::string Trim(std::string_view s);
// Removes blanks and control characters at both ends.
std::string TrimControls(std::string_view s);

// Every line of a text file (a program path), without line ends; false when it cannot be read.
bool ReadTextLines(const std::string& fileName, std::vector<std::string>& lines);

}  // namespace eng::tts
