// The fixed tables of the consultation: trigrams, hexagram numbers and names, line positions.
#pragma once

#include <cstdint>

namespace app {

// Trigram patterns, bottom line first: C a whole line, Q a broken one.
extern const char* const kTrigramPatterns[8];
// The trigram descriptions shown on the screen.
extern const char* const kTrigramNames[8];
// Hexagram number by lower trigram (row) and upper trigram (column).
extern const uint8_t kHexagramTable[64];
// Hexagram names by number, 1 to 64 (index 0 unused). Windows-1252.
extern const char* const kHexagramNames[65];
// Ordinals of the line positions, 1 to 6 (index 0 unused).
extern const char* const kPositionWords[7];
extern const char* const kPositionPrompts[7];

// The index of a trigram pattern ("CCC" ... "CCQ"), the first that matches; -1 when none does.
int FindTrigram(const char* pattern);
// True when line `position` (1 = bottom) of hexagram `number` is whole (yang).
bool HexagramLineIsWhole(int number, int position);

}  // namespace app
