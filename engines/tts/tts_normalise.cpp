// Text normalisation of the text-to-speech front end (see tts_normalise.h).
#include "engines/tts/tts_normalise.h"

#include <cstring>

#include "engines/number_words.h"
#include "engines/tts/tts_text.h"

namespace eng::tts {

namespace {

Normalise state;

const std::vector<std::string>& Words(std::initializer_list<const char*> utf8,
                                      std::vector<std::string>& table) {
  if (table.empty())
    for (const char* w : utf8) table.push_back(Cp(w));
  return table;
}

const std::vector<std::string>& OrdinalUnits() {
  static std::vector<std::string> t;
  return Words({"", "primeiro", "segundo", "terceiro", "quarto", "quinto", "sexto", "sétimo",
                "oitavo", "nono"},
               t);
}
const std::vector<std::string>& OrdinalTens() {
  static std::vector<std::string> t;
  return Words({"", "décimo", "vigésimo", "trigésimo", "quadragésimo", "quinquagésimo",
                "sexagésimo", "septuagésimo", "octagésimo", "nonagésimo"},
               t);
}
const std::vector<std::string>& OrdinalHundreds() {
  static std::vector<std::string> t;
  return Words({"", "centésimo", "ducentésimo", "tricentésimo", "quadrigentésimo",
                "quingentésimo", "seiscentésimo", "septigentésimo", "octigentésimo",
                "nongentésimo"},
               t);
}

// Names of the codes 32..255 ("" for none).
const std::vector<std::string>& Names() {
  static std::vector<std::string> t;
  if (!t.empty()) return t;
  t.assign(256, "");
  auto put = [&](int first, std::initializer_list<const char*> names) {
    for (const char* n : names) t[first++] = Cp(n);
  };
  put(32, {"espaço", "exclamação", "aspas", "sustenido", "cifrão", "porcento", "é comercial",
           "apóstrofo", "abre parênteses", "fecha parênteses", "asterisco", "mais", "vírgula",
           "traço", "ponto", "barra"});
  put(48, {"zéro", "um", "dois", "três", "quatro", "cinco", "seis", "séte", "oito", "nóve"});
  put(58, {"dois pontos", "ponto e vírgula", "menor que", "igual", "maior que", "interrogação",
           "arrôba"});
  std::initializer_list<const char*> letters = {
      "a",   "bê", " sê", " dê", "é",   "éfe", "jê",    "agá",    "i",  "jóta", "cá",  "éle", "ême",
      "êne", "ó",  "pê",  "quê", "érre", "ésse", "tê", "u", "vê", "dábliu", "xis", "ípsilon", "zê"};
  put(65, letters);
  put(97, letters);
  put(91, {"abre colchete", "raiz", "fecha colchete", "circunflexo", "sublinhado", "crase"});
  put(123, {"abre chave", "barra vertical", "fecha chave", "til"});
  put(161, {"exclamação reversa", "centavos de dólar", "libras", "símbolo de moeda", "iene",
            "barra interrompida", "parágrafo", "trema", "copyright", "ordinal feminino",
            "Aspas esquerdas", "negação", "hífen", "Marca registrada", "mácron", "grau",
            "mais ou menos", "elevado ao quadrado", "elevado ao cubo", "acento agudo", "mi", "pi",
            "ponto no meio", "cedilha", "expoente um", "ordinal masculino", "aspas direitas",
            "um quarto", "um meio", "três quartos", "interrogação reversa"});
  put(192, {"A grave", "A agudo", "A circunflexo", "A com til", "A com trema", "A bola", "A É",
            "Cê cedilha", "É grave", "É agudo", "É circunflexo", "É com trema", "I grave",
            "I agudo", "I circunflexo", "I com trema", "Dê cortado", "N com til", "Ó grave",
            "Ó agudo", "Ó circunflexo", "Ó com til", "Ó tremado", "vezes", "Ó cortado", "U grave",
            "U agudo", "U circunflexo", "U com trema"});
  for (int c = 224; c <= 252; ++c) t[c] = t[c - 32];
  return t;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An apostrophe (straight or typographic) after a consonant and before a letter: a mark of the
// romanisation (Ch'ien, K'un) or an elision (d'água), read as part of the word.
bool IsInnerApostrophe(const std::string& text, size_t pos) {
  char c = text[pos];
  if (c != '\'' && c != static_cast<char>(0x92)) return false;
  return pos > 0 && pos + 1 < text.size() && IsConsonantLetter(text[pos - 1]) &&
         IsLetter(text[pos + 1]);
}

}  // namespace

Normalise& NormaliseState() { return state; }

void InitNormalise() { state = Normalise{}; }

bool IsLetter(char ch) {
  unsigned char c = static_cast<unsigned char>(LowerChar(ch));
  if (c >= 'a' && c <= 'z') return true;
  static const std::string accented = Cp("àáâãçéêìíñóôõùúü");
  return c >= 0xE0 && accented.find(static_cast<char>(c)) != std::string::npos;
}

bool IsConsonantLetter(char ch) {
  unsigned char c = static_cast<unsigned char>(LowerChar(ch));
  if (c == 0xE7 || c == 0xF1) return true;  // ç ñ
  return c >= 'a' && c <= 'z' && std::strchr("aeiou", c) == nullptr;
}

bool LoadAbbreviations(const std::string& fileName) {
  state.abbreviations.clear();
  std::vector<std::string> lines;
  if (!ReadTextLines(fileName, lines)) return false;
  for (const std::string& raw : lines) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (state.abbreviations.size() >= kMaxAbbreviations) break;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      state.abbreviations.emplace_back("", line);
      continue;
    }
    std::string expansion = line.substr(eq + 1);
    if (expansion.size() > 999) expansion.resize(999);
    state.abbreviations.emplace_back(Upper(Trim(line.substr(0, eq))), Trim(expansion));
  }
  return true;
}

std::string AbbreviationLookup(const std::string& word) {
  std::string key = Upper(word);
  for (const auto& [k, expansion] : state.abbreviations)
    if (k == key) return expansion;
  return "";
}

std::string CardinalWords(uint64_t value) {
  return CardinalNumberWords(value, NumberWordSet::Text);
}

std::string OrdinalWords(char gender, uint64_t value) {
  if (value == 0) return "zero";
  if (value >= 2000) return CardinalWords(value);
  auto form = [&](std::string w) {
    if (gender == 'f' && !w.empty()) w.back() = 'a';
    return w;
  };
  std::string out;
  auto add = [&](const std::string& w) { out += (out.empty() ? "" : " ") + form(w); };
  if (value / 1000 != 0) add(Cp("milésimo"));
  if ((value / 100) % 10 != 0) add(OrdinalHundreds()[(value / 100) % 10]);
  if ((value / 10) % 10 != 0) add(OrdinalTens()[(value / 10) % 10]);
  if (value % 10 != 0) add(OrdinalUnits()[value % 10]);
  return Trim(out);
}

std::string NumberWords(const std::string& text, size_t& pos) {
  const size_t n = text.size();
  // Digit strings with dashes (telephone numbers, codes) are read out one by one.
  size_t end = pos;
  bool dashed = false;
  while (end < n && (IsDigit(text[end]) || text[end] == '-')) dashed |= text[end++] == '-';
  if (dashed) {
    std::string out;
    for (size_t i = pos; i < end; ++i)
      out += text[i] == '-' ? Cp(" traço") : " " + DigitWord(text[i] - '0', NumberWordSet::Text);
    pos = end;
    return out;
  }
  std::string prefix;
  while (pos + 1 < n && text[pos] == '0' && IsDigit(text[pos + 1])) {
    prefix += "zero ";
    ++pos;
  }
  uint64_t value = 0;
  int count = 0;
  while (pos < n && count < 15) {
    if (IsDigit(text[pos])) {
      value = value * 10 + static_cast<uint64_t>(text[pos++] - '0');
      ++count;
    } else if (text[pos] == '.' && pos + 3 < n && IsDigit(text[pos + 1]) &&
               IsDigit(text[pos + 2]) && IsDigit(text[pos + 3]) &&
               (pos + 4 == n || !IsDigit(text[pos + 4]))) {
      ++pos;  // a thousands separator
    } else {
      break;
    }
  }
  auto at = [&](size_t i) -> char { return i < n ? text[i] : '\0'; };
  char c = at(pos);
  if (c == static_cast<char>(0xBA)) {
    ++pos;
    return OrdinalWords('m', value);
  }
  if (c == static_cast<char>(0xAA)) {
    ++pos;
    return OrdinalWords('f', value);
  }
  if ((c == 'o' || c == 'a') && at(pos + 1) == '.') {
    pos += 2;
    return OrdinalWords(c == 'o' ? 'm' : 'f', value);
  }
  if ((c == 'o' || c == 'a') && at(pos + 1) == 's' && at(pos + 2) == '.') {
    pos += 3;
    return OrdinalWords(c == 'o' ? 'm' : 'f', value) + "s";
  }
  return prefix + CardinalWords(value);
}

std::string ReadWord(const std::string& text, size_t& pos) {
  size_t start = pos;
  bool allConsonants = true;
  std::string word;
  while (pos < text.size()) {
    char c = text[pos];
    if (IsLetter(c)) {
      if (!IsConsonantLetter(c)) allConsonants = false;
      word += c;
      ++pos;
    } else if (c == '-' && pos > start && IsLetter(text[pos - 1])) {
      word += c;
      ++pos;
    } else if (IsInnerApostrophe(text, pos)) {
      ++pos;  // a mark of the romanisation (Ch'ien, K'un): the word goes on without it
    } else {
      break;
    }
  }
  if (allConsonants) {
    bool abbreviation = pos < text.size() && text[pos] == '.' && !AbbreviationLookup(word).empty();
    if (!abbreviation) {
      std::string spelled;
      for (char c : word) spelled += " " + CharName(static_cast<uint8_t>(c));
      word = spelled;
    }
  }
  return word;
}

std::string CharName(uint8_t code) { return Names()[code]; }

std::string NormaliseText(const std::string& input) {
  std::string text = input.size() == 1 ? CharName(static_cast<uint8_t>(input[0])) : input;
  const size_t n = text.size();
  auto at = [&](size_t i) -> char { return i < n ? text[i] : '\0'; };
  static const std::string kept = " !(),.:;?";
  std::string out;
  size_t pos = 0;
  while (pos < n) {
    char c = text[pos];
    if (c == '-' && pos > 0 && at(pos - 1) == ' ' && at(pos + 1) == ' ') {
      out += ",";
      ++pos;
    } else if (c == '-' && IsDigit(at(pos + 1))) {
      out += "menos ";
      ++pos;
    } else if (IsDigit(c)) {
      out += " " + NumberWords(text, pos) + " ";
      while (pos + 1 < n && (text[pos] == ',' || text[pos] == '.') && IsDigit(text[pos + 1])) {
        out += Cp(text[pos] == ',' ? "vírgula " : "ponto ");
        ++pos;
        out += NumberWords(text, pos) + " ";
      }
    } else if (IsLetter(c)) {
      std::string w = ReadWord(text, pos);
      std::string expansion;
      if (at(pos) == '.' && at(pos + 1) == ' ' && !(expansion = AbbreviationLookup(w)).empty()) {
        out += expansion;
        ++pos;
      } else {
        out += w;
      }
    } else if (c == '.' && at(pos + 1) == '.' && at(pos + 2) == '.') {
      out += "... ";
      pos += 3;
    } else if (c == '.' && pos + 1 < n && text[pos + 1] != ' ') {
      out += " " + CharName('.') + " ";
      ++pos;
    } else if (kept.find(c) != std::string::npos) {
      out += c;
      ++pos;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      ++pos;
    } else {
      out += " " + CharName(static_cast<uint8_t>(c)) + " ";
      ++pos;
    }
  }
  return out;
}

}  // namespace eng::tts
