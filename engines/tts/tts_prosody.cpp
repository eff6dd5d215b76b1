// Prosody of the text-to-speech front end (see tts_prosody.h).
//
// Prosody file, three sections, each read from the start of the file:
//   [DURAÇÃO]   phoneme=milliseconds
//   [CHAVES]    WORD=KK (a two-character key)
//   [PROSÓDIA]  HERTZ=base pitch; TABHERTZ=ten levels in percent of it; and patterns
//               previous|current|next=ccc (keys, empty = any; ccc: levels for the start, the
//               stressed phoneme and the end of the word; "?" = the last level of the word
//               before)
// Lines starting with ";" or "*" are comments; a line starting with "[" ends a section.
#include "engines/tts/tts_prosody.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engines/tts/tts_normalise.h"
#include "engines/tts/tts_text.h"
#include "platform/core/platform.h"

namespace eng::tts {

namespace {

Prosody state;

bool Fail(const std::string& message) {
  plat::MessageBox(message, "");
  return false;
}

bool ParseInt(const std::string& text, int& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  if (*end != 0 || v < -100000 || v > 100000) return false;
  value = static_cast<int>(v);
  return true;
}

// The lines of a section: from the line after its header up to the next "[" line.
bool Section(const std::vector<std::string>& lines, const std::string& header,
             std::vector<std::string>& body) {
  body.clear();
  size_t i = 0;
  while (i < lines.size() && Trim(lines[i]) != header) ++i;
  if (i == lines.size()) return false;
  for (++i; i < lines.size(); ++i) {
    std::string t = Trim(lines[i]);
    if (!t.empty() && t[0] == '[') break;
    if (t.empty() || t[0] == ';' || t[0] == '*') continue;
    body.push_back(t);
  }
  return true;
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '2' || c == '@' || c == '_';
}

// The phoneme of a line, without its stress and lengthening marks.
std::string Bare(std::string line) {
  const char umlaut = static_cast<char>(0xA8);
  while (!line.empty() && (line[0] == '>' || line[0] == umlaut)) line.erase(0, 1);
  return line;
}

bool IsFullVowel(const std::string& p) {
  return !p.empty() && (p == "@" || std::strchr("aeiou", p[0]) != nullptr);
}

// The index of the last phoneme line of the word starting at `first` that is heard as a
// vowel: a vowel, or a w or y that does not follow one (the final o and e of caro, tarde; the
// glide of pai, mão is no syllable of its own). The end of the word when it has none.
size_t LastSyllable(const std::vector<std::string>& lines, size_t first) {
  size_t last = std::string::npos, end = first;
  std::string before;
  for (size_t i = first; i < lines.size() && !lines[i].empty(); ++i) {
    std::string p = Bare(lines[i]);
    if (IsFullVowel(p) || ((p == "w" || p == "y") && !IsFullVowel(before))) last = i;
    before = p;
    end = i;
  }
  return last == std::string::npos ? end : last;
}

}  // namespace

Prosody& ProsodyState() { return state; }

void InitProsody() { state = Prosody{}; }

namespace {

// [DURAÇÃO]: "phoneme=milliseconds" lines; a duration that is not a number is 100 ms, with a
// message.
bool ReadDurations(const std::vector<std::string>& body) {
  const std::string phonemeError = Cp("Configuração da prosódia: fonema errado: ");
  for (const std::string& line : body) {
    size_t eq = line.find('=');
    if (eq == std::string::npos || state.durations.size() >= kMaxDurations)
      return Fail(phonemeError + line);
    std::string phoneme = Trim(line.substr(0, eq)).substr(0, 2);
    int ms = 100;
    if (!ParseInt(line.substr(eq + 1), ms)) {
      plat::MessageBox(phonemeError + line, "");
      ms = 100;
    }
    state.durations.emplace_back(phoneme, ms);
  }
  return true;
}

// [CHAVES]: "word=key" lines, the key two letters; kept sorted by word.
bool ReadKeys(const std::vector<std::string>& body, const std::string& keyError) {
  for (const std::string& line : body) {
    size_t eq = line.find('=');
    if (eq == std::string::npos || state.keys.size() >= kMaxKeys) return Fail(keyError + line);
    std::string key = Upper(Trim(line.substr(eq + 1))).substr(0, 2);
    if (key.size() != 2) return Fail(keyError + line);
    state.keys.emplace_back(Upper(Trim(line.substr(0, eq))), key);
  }
  std::stable_sort(state.keys.begin(), state.keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

// TABHERTZ=: the ten pitch levels, separated by commas (raw is the line as written).
bool ReadLevels(const std::string& rest, const std::string& raw, const std::string& keyError) {
  int count = 0;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t comma = rest.find(',', start);
    std::string item =
        rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int v = 0;
    if (!ParseInt(item, v) || v < 0) return Fail(keyError + raw);
    if (count < 10) state.levels[count] = v;
    ++count;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (count < 10) return Fail(keyError + raw);
  return true;
}

// "previous|current|next=value": a pattern of keys and its three-digit value ("?" may open it).
bool ReadPattern(const std::string& line, const std::string& raw, const std::string& keyError) {
  size_t eq = line.find('=');
  if (eq == std::string::npos || state.patterns.size() >= kMaxPatterns)
    return Fail(keyError + raw);
  Pattern p;
  std::string keys = Trim(line.substr(0, eq));
  std::string* parts[3] = {&p.previous, &p.current, &p.next};
  size_t start = 0;
  for (int k = 0; k < 3 && start <= keys.size(); ++k) {
    size_t bar = keys.find('|', start);
    *parts[k] = Trim(keys.substr(start, bar == std::string::npos ? std::string::npos
                                                                  : bar - start))
                    .substr(0, 3);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  p.value = Trim(line.substr(eq + 1));
  bool good = p.value.size() == 3;
  for (size_t k = 0; good && k < 3; ++k)
    good = (p.value[k] >= '0' && p.value[k] <= '9') || (k == 0 && p.value[k] == '?');
  if (!good) return Fail(keyError + raw);
  state.patterns.push_back(p);
  return true;
}

// [PROSÓDIA]: HERTZ=, TABHERTZ= and the patterns. Without TABHERTZ every level is 0 and no
// pitch point is written.
bool ReadProsody(const std::vector<std::string>& body, const std::string& keyError) {
  for (const std::string& raw : body) {
    std::string line = Upper(raw);
    bool good = true;
    if (line.compare(0, 6, "HERTZ=") == 0) {
      if (!ParseInt(line.substr(6), state.hertz) || state.hertz <= 0) return Fail(keyError + raw);
    } else if (line.compare(0, 9, "TABHERTZ=") == 0) {
      good = ReadLevels(line.substr(9), raw, keyError);
    } else {
      good = ReadPattern(line, raw, keyError);
    }
    if (!good) return false;
  }
  return true;
}

}  // namespace

bool LoadProsody(const std::string& fileName) {
  std::string cur = state.cur;
  std::vector<std::string> diphones = std::move(state.diphones);
  state = Prosody{};
  state.cur = cur;
  state.diphones = std::move(diphones);
  std::vector<std::string> lines, body;
  if (!ReadTextLines(fileName, lines)) return Fail(Cp("Configuração da prosódia não foi achada"));

  if (!Section(lines, Cp("[DURAÇÃO]"), body))
    return Fail(Cp("Duração dos difones errada ou ausente"));
  if (!ReadDurations(body)) return false;

  if (!Section(lines, "[CHAVES]", body)) return Fail(Cp("Prosódia: palavras chaves ausentes"));
  const std::string keyError = Cp("Configuração da prosódia: chave errada: ");
  if (!ReadKeys(body, keyError)) return false;

  if (!Section(lines, Cp("[PROSÓDIA]"), body))
    return Fail(Cp("Prosódia: especificações ausentes"));
  return ReadProsody(body, keyError);
}

bool LoadDiphoneList(const std::string& fileName) {
  state.diphones.clear();
  std::vector<std::string> lines;
  if (!ReadTextLines(fileName, lines)) return false;
  for (const std::string& raw : lines) {
    std::string line = TrimControls(raw);
    if (line.empty() || line[0] == '!' || line[0] == '*' || line[0] == ';') continue;
    size_t i = 0;
    while (i < line.size() && IsNameChar(line[i])) ++i;
    std::string first = line.substr(0, i);
    while (i < line.size() && !IsNameChar(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && IsNameChar(line[j])) ++j;
    state.diphones.push_back(Upper(first + "-" + line.substr(i, j - i)));
  }
  // Kept in capitals, so that a lookup compares them as they are (a copy of each name at every
  // comparison made one long line slow down every utterance).
  std::sort(state.diphones.begin(), state.diphones.end());
  return true;
}

bool HasDiphone(const std::string& pair) {
  return std::binary_search(state.diphones.begin(), state.diphones.end(), Upper(pair));
}

std::string KeyLookup(const std::string& word) {
  std::string w = Upper(word);
  auto it = std::lower_bound(state.keys.begin(), state.keys.end(), w,
                             [](const auto& e, const std::string& k) { return e.first < k; });
  return it != state.keys.end() && it->first == w ? it->second : "";
}

int DurationLookup(const std::string& phoneme) {
  for (const auto& [p, ms] : state.durations)
    if (p == phoneme) return ms;
  return 100;
}

std::vector<std::string> SplitTokens(const std::string& text) {
  std::vector<std::string> tokens = {"[--]"};
  size_t pos = 0;
  const size_t n = text.size();
  while (pos < n) {
    while (pos < n && text[pos] == ' ') ++pos;
    if (pos >= n) break;
    std::string key, word;
    if (text[pos] == '.' && pos + 1 < n && text[pos + 1] == '.') {
      key = ".-";
      while (pos < n && text[pos] == '.') ++pos;
      word = ".";
    } else if (!IsLetter(text[pos])) {
      key = std::string(2, text[pos]);
      word = std::string(1, text[pos]);
      ++pos;
    } else {
      size_t start = pos;
      while (pos < n && IsLetter(text[pos])) ++pos;
      word = text.substr(start, pos - start);
      key = KeyLookup(word);
      if (key.empty()) key = "XX";
    }
    tokens.push_back("[" + key + "]" + word);
    if (word[0] == '!' || word[0] == '.' || word[0] == '?') tokens.push_back("[--]");
  }
  return tokens;
}

std::vector<std::string> AssignContours(const std::vector<std::string>& tokens,
                                        bool usePatterns) {
  std::vector<std::string> out;
  char last = '5';
  auto key = [](const std::string& t) { return t.size() >= 3 ? t.substr(1, 2) : std::string(); };
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string pk = i > 0 ? key(tokens[i - 1]) : "";
    std::string ck = key(tokens[i]);
    std::string nk = i + 1 < tokens.size() ? key(tokens[i + 1]) : "";
    std::string v;
    if (usePatterns) {
      for (const Pattern& p : state.patterns) {
        if ((p.previous.empty() || p.previous == pk) && (p.current.empty() || p.current == ck) &&
            (p.next.empty() || p.next == nk)) {
          v = p.value;
          break;
        }
      }
    }
    if (!v.empty() && v[0] == '?') v[0] = last;
    if (v.empty()) v = "555";
    last = v[2];
    out.push_back(v + "|" + (tokens[i].size() > 4 ? tokens[i].substr(4) : ""));
  }
  return out;
}

std::vector<std::string> BuildPhonemeLines(const std::vector<std::string>& phonemes,
                                           double pitchFactor, double durationFactor) {
  std::vector<std::string> out;
  int percent = 100;
  std::string code = "555";
  int stressState = 0;
  size_t wordLength = 0;
  size_t endPoint = std::string::npos;  // the line that carries the word's end point
  std::string prev = "_";
  std::string& cur = state.cur;
  const char umlaut = static_cast<char>(0xA8);

  auto bridge = [&]() {
    if (cur.empty()) return;
    if (!HasDiphone(prev + "-" + cur)) {
      if (prev == "r2" && HasDiphone("r2-_")) out.push_back("_ 50");
      else out.push_back(HasDiphone(prev + "-y") ? "y 50" : "_ 50");
    }
    prev = cur;
  };
  auto level = [&](char digit) { return state.levels[(digit >= '0' && digit <= '9') ? digit - '0' : 5]; };

  for (size_t i = 0; i < phonemes.size(); ++i) {
    std::string line = phonemes[i];
    // The word's end point goes on its last syllable, where it is heard, rather than on a final
    // consonant or glide.
    bool endOfWord = endPoint != std::string::npos
                         ? i == endPoint
                         : i + 1 == phonemes.size() || phonemes[i + 1].empty();
    if (line.empty()) {
      percent = 100;
      endPoint = std::string::npos;
      cur.clear();
      out.push_back("");
      continue;
    }
    if (line[0] == ';' && line.size() >= 5 && line[4] == '|') {
      code = line.substr(1, 3);
      line = ";" + line.substr(5);
      wordLength = line.size();
      stressState = 0;
      endPoint = LastSyllable(phonemes, i + 1);
      bridge();
      out.push_back(line);
      continue;
    }
    if (line[0] == '>') {
      percent = 145;
      line.erase(0, 1);
      if (!line.empty() && line[0] == umlaut) line.erase(0, 1);
      stressState = 2;
    } else if (line[0] == umlaut) {
      line.erase(0, 1);
      percent = 100;
    }
    std::string phoneme;
    int d = 100;
    if (!line.empty() && line[0] == '_') {
      if (line == "_") {
        d = 100;
      } else if (line[1] == ' ') {
        d = std::atoi(line.c_str() + 2);
      } else {
        d = DurationLookup(line);
      }
      phoneme = "_";
    } else {
      phoneme = line;
      d = DurationLookup(line);
      if (stressState < 2) {
        if (wordLength > 13) d = d * 80 / 100;
        else if (wordLength > 9) d = d * 90 / 100;
      }
    }
    cur = phoneme;
    long ms = static_cast<long>(std::trunc(d * percent * durationFactor)) / 100;
    if (ms < 1) ms = 1;  // the engine gives up on a phoneme of no length
    line = phoneme + " " + std::to_string(ms);
    int lv = 0, position = 0;
    if (stressState == 0) {
      lv = level(code[0]), position = 50, stressState = 1;
    } else if (stressState == 2) {
      lv = level(code[1]), position = 80, stressState = 3;
    } else if (stressState == 3 && endOfWord) {
      lv = level(code[2]), position = 50;
    }
    auto addPoint = [&](int pointLevel, int at) {
      if (pointLevel == 0) return;
      long hz = static_cast<long>(std::trunc(pointLevel * pitchFactor * state.hertz)) / 100;
      line += " " + std::to_string(at) + " " + std::to_string(hz);
    };
    addPoint(lv, position);
    // A stressed last syllable followed by a glide or consonants (pão, mar): the end point
    // closes the vowel itself, where the movement is heard.
    bool lastLine = i + 1 == phonemes.size() || phonemes[i + 1].empty();
    if (stressState == 3 && position == 80 && endOfWord && !lastLine)
      addPoint(level(code[2]), 100);
    bridge();
    out.push_back(line);
  }
  return out;
}

}  // namespace eng::tts
