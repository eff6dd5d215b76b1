// Why the built-in voice could not start, told in words: what is missing and where it was looked
// for. Shown when the start-up fails, so that a failed start never passes for a silent success.
#pragma once

#include <string>
#include <vector>

namespace spc {

// The lines (Windows-1252) that explain a failed StartDiphoneSynth result (1: the database or
// its folders, 2: the rules or the exceptions).
std::vector<std::string> DescribeVoiceFailure(int result);

}  // namespace spc
