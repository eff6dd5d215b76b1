// Portuguese cardinal numbers in words: one grammar, two sets of words. The recorded set is the
// words of the number sound files (no accents but in the scale words: tres, cinquenta, milhão);
// the text set is written Portuguese for the text-to-speech front end (três, cinqüenta). Text is
// Windows-1252.
#pragma once

#include <cstdint>
#include <string>

namespace eng {

enum class NumberWordSet { Recorded, Text };

// The word of one digit, 0 to 9 ("zero" to "nove").
std::string DigitWord(int digit, NumberWordSet set);

// The words of one group of three digits (each 0 to 9); empty for 000. ownJoiner is set when the
// words hold their own " e " (cento e um, vinte e dois).
std::string GroupWords(int hundreds, int tens, int units, NumberWordSet set, bool& ownJoiner);

// The last 15 digits of the value in words, masculine. Scale words end with a blank ("dois
// mil "). Before the last group "e " is put when an earlier group was not empty and the last
// group is below 100 or a whole hundred (mil e um, mil e duzentos, dois mil e vinte e quatro;
// mil duzentos e trinta e quatro); "um mil" at the start is "mil".
std::string CardinalNumberWords(uint64_t value, NumberWordSet set);

}  // namespace eng
