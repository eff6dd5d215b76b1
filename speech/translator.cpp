// The phonetic translator: normalisation, words, exceptions, stress and letter-to-sound rules.
#include "speech/translator.h"

#include <algorithm>

#include "platform/os/files.h"

namespace spc {

namespace {

Translator state;

// Only "a" to "z" change here; codes from 128 up pass through, so accented letters must already
// have been split by NormalizeText.
uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }
uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }
bool IsLowerLetter(uint8_t c) { return c >= 'a' && c <= 'z'; }

// Replacements for codes 128 to 255; nullptr: the character stays itself; "": like a control
// character.
const char* const kHighTable[128] = {
    /*128*/ "ss", "u",  "e'", "a^", "a~", nullptr, nullptr, "ss",
    /*136*/ "e^", nullptr, "e`", nullptr, "i^", "i`", "a~", "a'",
    /*144*/ "e'", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /*152*/ "~",  nullptr, "u",  nullptr, "oe", "",   "z",  "y",
    /*160*/ " ",  "!",  "o'", "u'", nullptr, "nh", "",   nullptr,
    /*168*/ nullptr, nullptr, nullptr, nullptr, nullptr, "",   nullptr, nullptr,
    /*176*/ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "",   nullptr,
    /*184*/ nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "?",
    /*192*/ "a`", "a'", "a^", "a~", "a~", "aa", "ae", "ss",
    /*200*/ "e`", "e'", "e^", "e\"", "i`", "i'", "i^", "i\"",
    /*208*/ "d",  "nh", "o`", "o'", "o^", "o~", "o`", nullptr,
    /*216*/ "oe", "u`", "u'", "u^", "u",  "y",  "th", "ss",
    /*224*/ "a`", "a'", "a^", "a~", "a~", "aa", "ae", "ss",
    /*232*/ "e`", "e'", "e^", "e\"", "i`", "i'", "i^", "i\"",
    /*240*/ "d",  "nh", "o`", "o'", "o^", "o~", "o`", nullptr,
    /*248*/ "oe", "u`", "u'", "u^", "u",  "y",  "th", "y",
};

// The word's character at a 1-based position; 0 outside the word.
uint8_t At(const std::string& w, long pos) {
  // Reading outside the word gives 0, which belongs to no character class, so MarkStress can look
  // ahead or behind without testing the bounds first.
  return (pos >= 1 && pos <= static_cast<long>(w.size())) ? static_cast<uint8_t>(w[pos - 1]) : 0;
}
bool Inside(const std::string& w, long pos) { return pos >= 1 && pos <= static_cast<long>(w.size()); }

bool IsVowelOrMark(uint8_t c) { return IsVowel(c) || IsAccentMark(c); }

// The pattern is read from its last symbol to its first while pos, which starts just before the
// centre, moves towards the word start. No symbol is tried a second way, so the first one that
// fails ends the match.
bool MatchLeft(const std::string& w, const std::string& pattern, long pos) {
  for (size_t k = pattern.size(); k-- > 0;) {
    const uint8_t sym = static_cast<uint8_t>(pattern[k]);
    switch (sym) {
      case '#':
        // The whole run of vowels and marks is taken, so a vowel written to the left of "#" in the
        // pattern can't match afterwards.
        if (!Inside(w, pos) || !IsVowelOrMark(At(w, pos))) return false;
        while (Inside(w, pos) && IsVowelOrMark(At(w, pos))) --pos;
        break;
      case '%':
        if (Inside(w, pos)) return false;
        break;
      case ']':
        // Going left, an accent mark is met before its vowel: "a" takes one position, "a~" takes
        // two.
        if (Inside(w, pos) && IsBackVowel(At(w, pos))) {
          --pos;
        } else if (Inside(w, pos) && IsAccentMark(At(w, pos)) && IsBackVowel(At(w, pos - 1))) {
          pos -= 2;
        } else {
          return false;
        }
        break;
      case '_':
        // Position 0 must be accepted before the vowel tests, which all need a position inside the
        // word. pos stays 0, so a "%" further left still matches.
        if (pos == 0) break;  // the word start
        if (Inside(w, pos) && IsVowel(At(w, pos))) {
          --pos;
        } else if (Inside(w, pos) && IsAccentMark(At(w, pos)) && IsVowel(At(w, pos - 1))) {
          pos -= 2;
        } else {
          return false;
        }
        break;
      case '|': {
        const uint8_t c = Upper(At(w, pos));
        if (!Inside(w, pos) || (c != 'N' && c != 'R' && c != 'S')) return false;
        --pos;
        break;
      }
      default:
        // Only the word's character is upper-cased, so a lower-case letter in a rule's context
        // never matches.
        if (!Inside(w, pos) || Upper(At(w, pos)) != sym) return false;
        --pos;
    }
  }
  return true;
}

// The mirror of MatchLeft: the pattern is read forwards and pos starts at the first character
// after the centre.
bool MatchRight(const std::string& w, const std::string& pattern, long pos) {
  for (const char ch : pattern) {
    const uint8_t sym = static_cast<uint8_t>(ch);
    switch (sym) {
      case '#':
        if (!Inside(w, pos) || !IsVowelOrMark(At(w, pos))) return false;
        while (Inside(w, pos) && IsVowelOrMark(At(w, pos))) ++pos;
        break;
      case '%':
        if (Inside(w, pos)) return false;
        break;
      case '&': {
        const uint8_t c = Upper(At(w, pos));
        if (!Inside(w, pos) || (c != 'L' && c != 'M' && c != 'N' && c != 'R' && c != 'Z'))
          return false;
        ++pos;
        break;
      }
      case '*': {
        const uint8_t c = Upper(At(w, pos));
        // pos stays where it is, so the next pattern symbol tests this same consonant.
        if (!Inside(w, pos) || !IsConsonant(c) || c == 'R' || c == 'L') return false;
        break;
      }
      case '+':
        if (!Inside(w, pos) || !IsFrontVowel(At(w, pos))) return false;
        ++pos;
        if (Inside(w, pos) && IsAccentMark(At(w, pos))) ++pos;
        break;
      case '[':
        // Being outside the word passes; inside it, a vowel, an accent mark or "h" fails. With
        // "nh" after the centre, only the "n" is looked at, so it matches.
        if (Inside(w, pos) && (!IsConsonant(At(w, pos)) || Upper(At(w, pos)) == 'H')) return false;
        break;
      case '\\':
        // Because the "s" is optional, the context "\%" accepts both the word end and a final "s".
        if (Inside(w, pos) && Upper(At(w, pos)) == 'S') ++pos;
        break;
      default:
        if (!Inside(w, pos) || Upper(At(w, pos)) != sym) return false;
        ++pos;
    }
  }
  return true;
}

// Comparing in upper case lets a vowel raised by MarkStress match the same rules as an unstressed
// one.
bool MatchCentre(const std::string& w, const std::string& centre, long pos) {
  for (size_t j = 0; j < centre.size(); ++j) {
    const long p = pos + static_cast<long>(j);
    if (!Inside(w, p) || Upper(At(w, p)) != static_cast<uint8_t>(centre[j])) return false;
  }
  return true;
}

// Splits text into lines (CR LF, LF or a lone CR end a line) and hands each to f.
template <class F>
void ForEachLine(const std::string& text, F&& f) {
  size_t start = 0;
  const size_t n = text.size();
  // A line break at the very end adds no empty line, but a blank line between others is handed on
  // as an empty string.
  while (start < n) {
    size_t end = start;
    while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
    f(text.substr(start, end - start));
    // Steps onto the LF of a CR LF pair, so that the pair doesn't count as two line ends.
    if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

// Reads a whole file by program path; false when it cannot be opened.
bool ReadWholeFile(const std::string& programPath, std::string& text) {
  text.clear();
  plat::File file;
  if (!file.Open(programPath, plat::File::ForRead)) return false;
  char buffer[8192];
  for (;;) {
    const size_t got = file.Read(buffer, sizeof buffer);
    if (got == 0) break;
    text.append(buffer, got);
    // Tested after each block, so reading stops at most one buffer past the limit.
    if (static_cast<int64_t>(text.size()) > plat::kMaxWholeText) {  // refused, not read whole
      text.clear();
      return false;
    }
  }
  return true;
}

// Parses one rule line; false when the line does not have the form of a rule. cut tells
// whether a part was longer than its maximum (it is then cut).
bool ParseRule(const std::string& line, Rule& rule, bool& cut) {
  // The delimiters are searched in order, each after the one before. "X(AB)%=c|note" gives left
  // "X", centre "AB", right "%" and output "c". Blanks are not trimmed from the parts.
  const size_t open = line.find('(');
  if (open == std::string::npos) return false;
  const size_t close = line.find(')', open + 1);
  if (close == std::string::npos) return false;
  const size_t equals = line.find('=', close + 1);
  if (equals == std::string::npos) return false;
  rule.left = line.substr(0, std::min(open, kMaxRuleContext));
  rule.centre = line.substr(open + 1, std::min(close - open - 1, kMaxRuleCentre));
  rule.right = line.substr(close + 1, std::min(equals - close - 1, kMaxRuleContext));
  // "|" is sought only after the "=", since before it the same character is a left context symbol.
  size_t end = line.find('|', equals + 1);
  if (end == std::string::npos) end = line.size();
  rule.output = line.substr(equals + 1, std::min(end - equals - 1, kMaxRuleOutput));
  cut = open > kMaxRuleContext || close - open - 1 > kMaxRuleCentre ||
        equals - close - 1 > kMaxRuleContext || end - equals - 1 > kMaxRuleOutput;
  if (rule.centre.empty()) return false;
  const uint8_t first = static_cast<uint8_t>(rule.centre[0]);
  // This range keeps the index code - 32 within 0 to 63, the size of ruleLists. It also refuses a
  // centre that starts with a lower-case letter.
  return first >= 32 && first <= 95;
}

// Changes the text in place and adds nothing: "ba" becomes "bA". Output without a vowel stays as
// it is.
void AppendUpperFirstVowel(std::string& out) {
  for (char& ch : out) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (IsVowel(c)) {
      ch = static_cast<char>(Upper(c));
      return;
    }
  }
}

}  // namespace

Translator& TranslatorState() { return state; }

void InitTranslator() { state = Translator(); }

bool IsVowel(uint8_t c) {
  switch (c) {
    case 'A': case 'E': case 'I': case 'O': case 'U':
    case 'a': case 'e': case 'i': case 'o': case 'u':
      return true;
    default:
      return false;
  }
}
bool IsConsonant(uint8_t c) {
  const uint8_t u = Upper(c);
  return u >= 'A' && u <= 'Z' && !IsVowel(u);
}
bool IsLetter(uint8_t c) { return IsVowel(c) || IsConsonant(c); }
bool IsAccentMark(uint8_t c) {
  return c == '"' || c == '\'' || c == '^' || c == '`' || c == '~';
}
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsSeparator(uint8_t c) {
  return c == ' ' || c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?';
}
bool IsWordChar(uint8_t c) { return IsLetter(c) || IsAccentMark(c); }
bool IsFrontVowel(uint8_t c) { return c == 'E' || c == 'I' || c == 'e' || c == 'i'; }
bool IsBackVowel(uint8_t c) { return c == 'A' || c == 'O' || c == 'a' || c == 'o'; }

std::string NormalizeText(const std::string& text) {
  std::string t = text;
  std::string out;
  out.reserve(t.size() + t.size() / 4);
  const size_t n = t.size();
  auto at = [&](size_t i) -> uint8_t { return i < n ? static_cast<uint8_t>(t[i]) : 0; };
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = at(i);
    const uint8_t before = i > 0 ? at(i - 1) : 0;
    const uint8_t after = at(i + 1);
    if (c == 'W' || c == 'w') {
      if (IsLetter(before) || IsLetter(after)) c = 'u';
    } else if (c == 'Y' || c == 'y') {
      const bool aloneBefore = i == 0 || before == ' ';
      const bool aloneAfter = i + 1 >= n || after == ' ';
      if (IsLetter(before) || IsLetter(after) || (aloneBefore && aloneAfter)) c = 'i';
    } else if (c == '\'' && IsConsonant(before) && (IsLetter(after) || after >= 128)) {
      // After a consonant an apostrophe is no accent mark: an elision (d'água) or a mark of
      // the romanisation (Ch'ien, K'un); the word goes on without it.
      continue;
    }
    t[i] = static_cast<char>(c);

    const char* replacement = nullptr;
    if (c >= 128) {
      replacement = kHighTable[c - 128];
      if (replacement != nullptr && replacement[0] == '\0') c = 0;  // treated as a control code
    }
    if (c < 32) {
      out += ' ';
      out += '\0';
      out += ' ';
    } else if (replacement != nullptr) {
      out += replacement;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool NextWord(const std::string& s, size_t& position, Word& word) {
  while (position < s.size() && s[position] == ' ') ++position;
  if (position >= s.size()) return false;
  word = Word{};
  // Lower case is needed because from MarkStress on an upper-case vowel means stress; capitals in
  // the text must not look like it.
  uint8_t c = Lower(static_cast<uint8_t>(s[position]));
  // Anything but a letter becomes a one-character word, even an accent mark with no letter before
  // it: "~a" gives "~" and then "a".
  if (!IsLetter(c)) {
    word.text += static_cast<char>(c);
    ++position;
    return true;
  }
  while (IsWordChar(c) && word.text.size() < kMaxWordLength) {
    word.text += static_cast<char>(c);
    if (IsVowel(c)) ++word.vowelCount;
    // The diaeresis doesn't tell the stress, so a word with only that mark still goes through
    // MarkStress.
    if (IsAccentMark(c) && c != '"') word.accentFlag = true;
    ++position;
    if (position >= s.size()) break;
    c = Lower(static_cast<uint8_t>(s[position]));
  }
  return true;
}

// Tries the word as it stands, then shorter by one final "s" or "m" at a time. If "casas" is not
// listed but "casa" is, the result is the alias of "casa" plus "s".
void LookupException(std::string& word) {
  const auto& table = state.exceptions;
  std::string w = word;
  std::string suffix;
  while (!w.empty()) {
    // The binary search relies on the byte order that LoadExceptionsText leaves. Among equal words
    // it finds the first one.
    auto it = std::lower_bound(
        table.begin(), table.end(), w,
        [](const std::pair<std::string, std::string>& e, const std::string& key) {
          return e.first < key;
        });
    if (it != table.end() && it->first == w) {
      // An alias that would pass the word limit with its suffix is not used; the word stays
      // unchanged and the search still ends.
      if (it->second.size() + suffix.size() <= kMaxWordLength) word = it->second + suffix;
      return;
    }
    const char last = w.back();
    if (last != 's' && last != 'm') return;
    // Letters come off from the end, so each goes to the front of the suffix to keep the original
    // order.
    suffix.insert(suffix.begin(), last);
    w.pop_back();
  }
}

namespace {

bool IsAEO(uint8_t c) { return c == 'a' || c == 'e' || c == 'o'; }
bool IsIU(uint8_t c) { return c == 'i' || c == 'u'; }
bool IsGQ(uint8_t c) { return c == 'g' || c == 'q'; }

// One step of the stress machine, which reads the word from its end: the state after the
// lower-case letter at p (1-based) in state st. 6 and 7 end the walk.
int StressStep(int st, const std::string& w, long p) {
  const uint8_t c = At(w, p);
  switch (st) {
    case 0:
      if (IsAEO(c)) return 5;
      if (IsIU(c)) return 3;
      if (c == 'l' || c == 'n' || c == 'r' || c == 'x' || c == 'z') return 1;
      if (c == 'm') return 2;
      if (c == 's') return 4;
      return st;
    case 1:
      return IsVowel(c) ? 6 : st;
    case 2:
      if (c == 'a' || c == 'e') return 5;
      if (IsIU(c)) return 3;
      if (c == 'o') return 6;
      return st;
    case 3:
      if (IsConsonant(c)) return 7;
      if (At(w, p - 1) == 'u' && IsGQ(At(w, p - 2))) return 7;
      return 6;
    case 4:
      if (IsAEO(c)) return 5;
      if (IsIU(c)) return 3;
      return st;
    case 5:
      if (IsAEO(c)) return 6;
      if (IsIU(c)) return 8;
      return st;
    case 8: {
      const uint8_t c2 = At(w, p + 2), c3 = At(w, p + 3);
      const bool closes = (c2 == 'n' && c3 == 'h') || (c2 == 'r' && c3 == 'r') ||
                          (IsConsonant(c3) && c3 != 'h' && c3 != 'H');
      if (IsConsonant(c)) return 7;
      if (c == 'u' && IsGQ(At(w, p - 1))) return 7;
      if ((c2 == 'l' || c2 == 'm' || c2 == 'n' || c2 == 'r' || c2 == 'z') && closes) return 7;
      return 6;
    }
    default:
      return st;
  }
}

}  // namespace

void MarkStress(Word& word) {
  if (word.accentFlag || word.vowelCount == 0) return;
  std::string& w = word.text;
  const long n = static_cast<long>(w.size());
  if (word.vowelCount == 1 && (n == 0 || w.back() != 'l')) return;

  auto mark = [&](long pos) {
    if (Inside(w, pos) && IsLowerLetter(At(w, pos))) w[pos - 1] = static_cast<char>(Upper(At(w, pos)));
  };
  int st = 0;
  for (long p = n; p >= 0; --p) {
    if (st == 6) return mark(p + 1);
    if (st == 7) return mark(p + 2);
    if (p == 0) return;
    if (IsLowerLetter(At(w, p))) st = StressStep(st, w, p);
  }
}

void ApplyRules(const std::string& w, std::string& result) {
  result += '[';
  const long n = static_cast<long>(w.size());
  long pos = 1;
  while (pos <= n) {
    const uint8_t c = Upper(At(w, pos));
    // Used when no rule matches: the character is spelled and one position is passed.
    std::string output = " /_";
    output += static_cast<char>(c);
    long advance = 1;
    // The marks "`" and "~" lie outside this range and have no list, so a rule must take them in
    // the centre together with their vowel, or they are spelled.
    if (c >= 32 && c <= 95) {
      // The first match wins, so in the file a special rule must stand before a more general one
      // with the same first centre character.
      for (const Rule& rule : state.ruleLists[c - 32]) {
        if (MatchCentre(w, rule.centre, pos) && MatchLeft(w, rule.left, pos - 1) &&
            MatchRight(w, rule.right, pos + static_cast<long>(rule.centre.size()))) {
          output = rule.output;
          // At least 1, since ParseRule refuses an empty centre; otherwise the loop would not move
          // on.
          advance = static_cast<long>(rule.centre.size());
          break;
        }
      }
    }
    const uint8_t raw = At(w, pos);
    // Carries the stress into the output. Only the character at pos, the first of the centre, is
    // examined.
    if (IsVowel(raw) && raw == Upper(raw)) AppendUpperFirstVowel(output);
    result += output;
    pos += advance;
    if (pos <= n) result += '/';
  }
  result += ']';
}

// Each character gets its own brackets: "bc" gives "[ /_b][ /_c]".
void SpellWord(const std::string& word, std::string& result) {
  for (const char c : word) {
    result += "[ /_";
    result += c;
    result += ']';
  }
}

void LoadRulesText(const std::string& text) {
  FreeRules();
  state.exceptions.clear();
  state.refusedRuleLines = 0;
  state.cutRuleLines = 0;
  ForEachLine(text, [](const std::string& line) {
    // A comment is recognised only when ";" is the line's first character. An empty line is not
    // skipped but counted as refused.
    if (!line.empty() && line[0] == ';') return;
    Rule rule;
    bool cut = false;
    if (!ParseRule(line, rule, cut)) {
      ++state.refusedRuleLines;
      return;
    }
    if (cut) ++state.cutRuleLines;
    // Each rule goes to the end of its own list, wherever it stands in the file.
    state.ruleLists[static_cast<uint8_t>(rule.centre[0]) - 32].push_back(std::move(rule));
  });
}

bool LoadRules(const std::string& programPath) {
  std::string text;
  const bool opened = ReadWholeFile(programPath, text);
  // Runs even when the file could not be read: the empty text then leaves neither rules nor
  // exceptions from an earlier load.
  LoadRulesText(text);
  return opened;
}

void LoadExceptionsText(const std::string& text) {
  auto& table = state.exceptions;
  table.clear();
  state.refusedExceptionLines = 0;
  ForEachLine(text, [](const std::string& line) {
    auto& table = state.exceptions;
    // Lines after the table is full are passed over without being counted as refused.
    if (line.empty() || table.size() >= kMaxExceptions) return;
    const size_t equals = line.find('=');
    // The length limit covers the whole line, including any comment after "|".
    if (line.size() > kMaxExceptionLine || equals == std::string::npos || equals == 0) {
      ++state.refusedExceptionLines;
      return;
    }
    size_t end = line.find('|', equals + 1);
    if (end == std::string::npos) end = line.size();
    if (end == equals + 1) {
      ++state.refusedExceptionLines;
      return;
    }
    table.emplace_back(line.substr(0, equals), line.substr(equals + 1, end - equals - 1));
  });
  // LookupException needs this order. A stable sort keeps repeated words in file order, so the
  // first pair given for a word is the one used.
  std::stable_sort(table.begin(), table.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool LoadExceptions(const std::string& programPath) {
  std::string text;
  const bool opened = ReadWholeFile(programPath, text);
  LoadExceptionsText(text);
  return opened;
}

void FreeRules() {
  for (auto& list : state.ruleLists) {
    list.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back.
    list.shrink_to_fit();
  }
}

std::string TranslateToPhonetic(const std::string& text) {
  std::string result;
  const std::string s = NormalizeText(text);
  size_t position = 0;
  Word word;
  while (NextWord(s, position, word)) {
    // The alias goes in before the stress is marked, so that both the stress rule and the letter
    // rules work on the replacement.
    LookupException(word.text);
    MarkStress(word);
    const std::string& w = word.text;
    // NUL is neither a consonant nor a separator, so the test below would not choose spelling for
    // it.
    bool spell = !w.empty() && w[0] == '\0';
    if (!spell) {
      // "dr." is cut into "dr" and ".", and both are spelled: "[ /_d][ /_r][ /_.]". A digit goes
      // to ApplyRules instead, where a rule may cover it.
      spell = std::all_of(w.begin(), w.end(), [](char ch) {
        return IsConsonant(static_cast<uint8_t>(ch)) || IsSeparator(static_cast<uint8_t>(ch));
      });
    }
    if (spell) SpellWord(w, result);
    else ApplyRules(w, result);
  }
  return result;
}

}  // namespace spc
