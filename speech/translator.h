// The phonetic translator: Portuguese text (Windows-1252) to the phonetic string that the diphone
// synthesizer reads.
//
// The text is normalised (an accented letter becomes its base letter followed by an accent mark,
// "ç" becomes "ss", control characters become a blank, a NUL and a blank), cut into words, each
// word is replaced by its alias when it is in the exceptions table (also after taking off final
// "s" and "m" letters, which are then put back), its stressed vowel is upper-cased by the stress
// rule, and it is translated by context-sensitive letter-to-sound rules read from a rules file.
// Words made only of consonants or separators (abbreviations, punctuation) and characters that
// no rule covers are spelled: "_" followed by the character, played from its character sound.
//
// Phonetic string: for each word "[" + rule outputs joined by "/" + "]"; for a spelled word one
// "[ /_c]" per character c. The voice's alphabet is described in data/voice/ALFABETO.txt.
//
// Rules file, one rule per line ("; ..." is a comment):
//     left ( centre ) right = output | comment
// left, centre and right are at most 5 characters, output at most 11 (longer parts are cut).
// Letters are written in upper case; the centre's first character (code 32 to 95) selects the
// list the rule belongs to, and the first rule of that list whose centre and contexts match wins.
// Lines without "(", ")" or "=", with an empty centre or with a centre outside codes 32 to 95
// are refused (counted, and otherwise ignored). Context symbols:
//     #  (both)  one or more vowels or accent marks
//     %  (both)  the position is outside the word; nothing consumed
//     &  (right) one of l m n r z
//     *  (right) a consonant other than r and l; not consumed
//     +  (right) e or i, and an accent mark after it if there is one
//     [  (right) the word end, or a consonant other than h; not consumed
//     \  (right) an s when there is one; always matches
//     ]  (left)  a or o, with an accent mark after it if there is one
//     _  (left)  the word start (nothing consumed), or a vowel with its accent mark if any
//     |  (left)  one of n r s
// Any other character must equal the word's character (upper-cased) at that place.
//
// Exceptions file, one pair per line (at most 252 characters): word=alias, optionally followed by
// "|" and a comment. Both are in the normalised form (lower case, accent marks after vowels, "ç"
// written "ss"); an upper-case vowel in the alias marks the stress. Empty lines are skipped;
// lines without "=", with an empty word or alias, or longer than 252 characters are refused. At
// most 15000 pairs are kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace spc {

constexpr size_t kMaxWordLength = 255;
constexpr size_t kMaxExceptions = 15000;
constexpr size_t kMaxExceptionLine = 252;
constexpr size_t kMaxRuleContext = 5;
constexpr size_t kMaxRuleCentre = 5;
constexpr size_t kMaxRuleOutput = 11;
constexpr int kRuleListCount = 64;  // centre first characters 32 (blank) to 95 ("_")

struct Rule {
  std::string left;
  std::string centre;
  std::string right;
  std::string output;
};

// The translator's loaded data: the rules and the exceptions, and what their loads refused.
struct Translator {
  // One list per centre first character (code - 32), in file order.
  std::array<std::vector<Rule>, kRuleListCount> ruleLists;
  // (word, alias) pairs sorted by word in byte order.
  std::vector<std::pair<std::string, std::string>> exceptions;
  // Lines refused by the last load (comments and skipped empty exception lines not counted).
  int refusedRuleLines = 0;
  int refusedExceptionLines = 0;
  int cutRuleLines = 0;  // rules taken with a part cut to its maximum length
};

// A word of the text being translated, as NextWord takes it.
struct Word {
  std::string text;  // its characters in order (position 1 of the word is text[0])
  int vowelCount = 0;
  bool accentFlag = false;  // the word has an accent mark other than the diaeresis
};

Translator& TranslatorState();
// Back to the state at program start: no rules, no exceptions.
void InitTranslator();

// Character classes (single-byte codes).
bool IsVowel(uint8_t c);        // A E I O U a e i o u
bool IsConsonant(uint8_t c);    // B C D F G H J K L M N P Q R S T V W X Y Z, either case
bool IsLetter(uint8_t c);
bool IsAccentMark(uint8_t c);   // " ' ^ ` ~
bool IsDigit(uint8_t c);
bool IsSeparator(uint8_t c);    // blank ! , . : ; ?
bool IsWordChar(uint8_t c);     // letters and accent marks
bool IsFrontVowel(uint8_t c);   // E I e i
bool IsBackVowel(uint8_t c);    // A O a o

// The text with its characters normalised (see above).
std::string NormalizeText(const std::string& text);

// Takes the next word of s from position (0-based) into word, with its vowel count and accent
// flag, and moves position past it; false when only blanks are left. A word longer than
// kMaxWordLength characters is cut there and the rest starts the next word.
bool NextWord(const std::string& s, size_t& position, Word& word);
// Replaces the word by its alias from the loaded exceptions, also after taking off final "s" and
// "m" letters.
void LookupException(std::string& word);
// Upper-cases the word's stressed vowel when no accent mark tells the stress.
void MarkStress(Word& word);
// Appends the word translated by the loaded rules, or spelled.
void ApplyRules(const std::string& word, std::string& result);
void SpellWord(const std::string& word, std::string& result);

// Empties the rule lists and the exceptions table, then reads the rules. False when the file
// cannot be opened.
bool LoadRules(const std::string& programPath);
// The same from the text of a rules file held in memory.
void LoadRulesText(const std::string& text);
// Replaces the exceptions table with the pairs of the file and sorts it. False when the file
// cannot be opened (the table is then empty).
bool LoadExceptions(const std::string& programPath);
void LoadExceptionsText(const std::string& text);
void FreeRules();

std::string TranslateToPhonetic(const std::string& text);

}  // namespace spc
