// Portuguese cardinal numbers in words (see number_words.h).
#include "engines/number_words.h"

namespace eng {

namespace {

struct WordTable {
  const char* units[10];
  const char* teens[10];
  const char* tens[10];
  const char* hundreds[10];  // [0]: a whole hundred alone, "cem"
};

const WordTable kRecorded = {
    {"zero", "um", "dois", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove"},
    {"dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito",
     "dezenove"},
    {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta",
     "noventa"},
    {"cem", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
     "setecentos", "oitocentos", "novecentos"},
};

const WordTable kText = {
    {"zero", "um", "dois", "tr\xEAs", "quatro", "cinco", "seis", "sete", "oito", "nove"},
    {"dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito",
     "dezenove"},
    {"", "", "vinte", "trinta", "quarenta", "cinq\xFC" "enta", "sessenta", "setenta", "oitenta",
     "noventa"},
    {"cem", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos",
     "setecentos", "oitocentos", "novecentos"},
};

// Scale words of the five groups, trillions first; each ends with a blank.
const char* const kScaleOne[5] = {"trilh\xE3o ", "bilh\xE3o ", "milh\xE3o ", "mil ", ""};
const char* const kScaleMany[5] = {"trilh\xF5" "es ", "bilh\xF5" "es ", "milh\xF5" "es ",
                                   "mil ", ""};

const WordTable& Table(NumberWordSet set) {
  return set == NumberWordSet::Text ? kText : kRecorded;
}

}  // namespace

std::string DigitWord(int digit, NumberWordSet set) {
  return digit >= 0 && digit <= 9 ? Table(set).units[digit] : "";
}

std::string GroupWords(int h, int t, int u, NumberWordSet set, bool& ownJoiner) {
  ownJoiner = false;
  if (h < 0 || h > 9 || t < 0 || t > 9 || u < 0 || u > 9) return "";
  const WordTable& w = Table(set);
  if (h == 0 && t == 0 && u == 0) return "";
  if (h == 1 && t == 0 && u == 0) return w.hundreds[0];
  std::string s;
  if (h != 0) {
    s = w.hundreds[h];
    if (t == 0 && u == 0) return s;
    s += " e ";
    ownJoiner = true;
  }
  if (t == 1) return s + w.teens[u];
  if (t != 0) {
    s += w.tens[t];
    if (u == 0) return s;
    s += " e ";
    ownJoiner = true;
  }
  if (u != 0) s += w.units[u];
  return s;
}

std::string CardinalNumberWords(uint64_t value, NumberWordSet set) {
  if (value == 0) return DigitWord(0, set);
  std::string digits = std::to_string(value);
  if (digits.size() > 15) digits = digits.substr(digits.size() - 15);
  digits = std::string(15 - digits.size(), '0') + digits;
  std::string groups[5];
  bool joinsBefore[5] = {};  // below 100 or a whole hundred: "e" before it when it comes last
  for (int g = 0; g < 5; ++g) {
    int h = digits[3 * g] - '0', t = digits[3 * g + 1] - '0', u = digits[3 * g + 2] - '0';
    bool own = false;
    groups[g] = GroupWords(h, t, u, set, own);
    joinsBefore[g] = h == 0 || (t == 0 && u == 0);
    if (!groups[g].empty() && kScaleOne[g][0] != 0)
      groups[g] += std::string(" ") + (h == 0 && t == 0 && u == 1 ? kScaleOne[g] : kScaleMany[g]);
  }
  int last = -1;
  for (int g = 0; g < 5; ++g)
    if (!groups[g].empty()) last = g;
  if (last < 0) return DigitWord(0, set);  // the last 15 digits are all zeros
  std::string out;
  bool earlier = false;
  for (int g = 0; g <= last; ++g) {
    if (groups[g].empty()) continue;
    if (g == last && earlier && joinsBefore[g]) out += "e ";
    out += groups[g];
    earlier = true;
  }
  if (out.compare(0, 6, "um mil") == 0 && out.compare(0, 7, "um milh") != 0) out.erase(0, 3);
  return out;
}

}  // namespace eng
