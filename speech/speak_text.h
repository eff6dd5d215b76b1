// Speaking any text: handed to the speech server when one is open, otherwise read piece by piece
// with the built-in voice: runs of letters through the phonetic translator and the diphone
// synthesizer, numbers of up to six digits as recorded number words, other signs by their
// character sounds, with pauses after punctuation. A key press ends it at once (the key is left
// waiting).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spc {

// Speaks the text. With a server, returns once the text is handed over; with the built-in voice,
// once it has been spoken or a key was pressed.
void SpeakText(const std::string& text);

// A letter of a word run, which the built-in voice hands to the translator whole with the blanks
// between its words: "A" to "Z", "a" to "z" and every code from 128 up.
bool IsRunLetter(uint8_t c);

// Speaks the punctuation mark at the start of rest and makes its pause: "(", ")", ":" and ";" the
// colon pause; "," and "-" the comma pause and "." the full-stop pause, when a blank follows.
void SpeakPunctuation(std::string_view rest);

// "a" to "z" become "A" to "Z", and the accented small letters (codes 224 to 255) their capitals
// (code - 32); every other code stays.
std::string UpperCaseAccented(const std::string& text);

}  // namespace spc
