// Numbers, the time of day and the date in recorded Portuguese words.
//
// A number is first written out in words (NumberToWords); each word is then one sound file in the
// letter folder, and the sounds of all the words are joined into one continuous sound
// (SpeakNumberWords), so that no gap is heard between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace spc {

// The most sample bytes one joined word sound holds; also the most taken from one word file.
constexpr size_t kWordSoundBytes = 30000;

// The words of a group of exactly three digit characters ("000" to "999"); empty for "000".
// ownConnective is set when the words hold their own " e " (cento e um, vinte e dois).
std::string ThreeDigitWords(const std::string& group, bool& ownConnective);

// The number in Portuguese words, masculine, without accents but for the scale words (milhão,
// milhões, ...); scale words end with a blank ("dois mil "). Numbers of more than 15 digits keep
// their last 15; a negative number is written as its magnitude.
std::string NumberToWords(int64_t n);

// The file name (without folder and ".wav") of one number word: "ã" -> "a", "õ" -> "o",
// "dezessete" -> "dezeset", "_" in front, cut to 8 characters.
std::string NumberWordFileName(const std::string& word);

// Speaks the words (separated by blanks) as one joined sound made of the words' files in the
// letter folder, and returns when it has been heard or cut by a key. With feminine on, a last word
// "um" or "dois" is heard as "uma" or "duas". A missing or unusable word file is skipped.
void SpeakNumberWords(const std::string& words, bool feminine);

// The hours (feminine: uma hora, duas horas) and, unless 0, the minutes.
void SpeakHoursMinutes(int hours, int minutes);
// The current time.
void SpeakTime();
// The weekday, the day (the first is "primeiro"), the month and the year (2000 to 2099 in full;
// other years by their last two digits).
void SpeakDayMonthYear(int day, int month, int year);
// The current date.
void SpeakDate();
// 0 = Sunday to 6 = Saturday (Gregorian calendar).
int DayOfWeekIndex(int day, int month, int year);

}  // namespace spc
