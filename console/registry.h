// Registry and clock helpers of the console's runtime.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace con {

// The 1-based position of the last occurrence of c in text; 0 when there is none.
int LastCharPos(char c, const std::string& text);

// Reads a registry value given as one path: the key, a backslash, the value name (empty for the
// key's default value). True, with the value's bytes in data, when the value exists and is
// stored with the given type; a path without a backslash fails. data is untouched on failure.
bool ReadRegistryValue(uintptr_t root, const std::string& path, uint32_t type,
                       std::vector<uint8_t>& data);

// Reads a REG_SZ value (see ReadRegistryValue): result := its text without the terminating zero.
// On failure result is left as it was.
bool ReadRegistryString(uintptr_t root, const std::string& path, std::string& result);

// The local date: dayOfWeek 0 = Sunday to 6 = Saturday.
void GetDate(int& year, int& month, int& day, int& dayOfWeek);
// The local time; hundredths = milliseconds div 10.
void GetTime(int& hour, int& minute, int& second, int& hundredths);

}  // namespace con
