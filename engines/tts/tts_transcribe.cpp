// Stress and transcription of the text-to-speech front end (see tts_transcribe.h).
//
// Rules file: one rule a line, left(target)right=output, optionally "|" and a comment; ";"
// starts a comment line. Letters are upper case. Context symbols, right side (scanning onwards
// from the letter after the target): "#" a vowel, "%" the end of the word, "&" a sonorant
// (L M N R Z), "*" a consonant other than L or R follows (not taken), "+" a front vowel
// (E I É Í), "[" the end of the word or a consonant other than H follows (not taken), "\" an
// optional S. Left side (scanning backwards from the letter before the target, the context read
// from its last character): "#" a vowel, "%" the start of the word, "]" a back vowel
// (A O Á Â Ó Ô), "_" the start of the word or a vowel, "|" one of N R S. Any other character
// must be there as written.
#include "engines/tts/tts_transcribe.h"

#include <algorithm>
#include <cstring>

#include "engines/tts/tts_text.h"

namespace eng::tts {

namespace {

Transcribe state;

bool In(char c, const std::string& upperSet) {
  return c != 0 && upperSet.find(UpperChar(c)) != std::string::npos;
}
bool IsVowel(char c) {
  static const std::string set = Cp("AEIOUÀÁÂÃÉÊÌÍÓÔÕÙÚÜ");
  return In(c, set);
}
bool IsConsonant(char c) {
  static const std::string set = Cp("BCDFGHJKLMNPQRSTVWXYZÇÑ");
  return In(c, set);
}
bool IsBackVowel(char c) {
  static const std::string set = Cp("AOÁÂÓÔ");
  return In(c, set);
}
bool IsFrontVowel(char c) {
  static const std::string set = Cp("EIÉÍ");
  return In(c, set);
}
bool IsSonorant(char c) { return In(c, "LMNRZ"); }
bool IsNRS(char c) { return In(c, "NRS"); }

bool MatchRight(const std::string& context, const std::string& w, size_t j) {
  const size_t n = w.size();
  for (char c : context) {
    char here = j < n ? w[j] : '\0';
    switch (c) {
      case '#':
        if (!IsVowel(here)) return false;
        ++j;
        break;
      case '%':
        if (j < n) return false;
        break;
      case '&':
        if (!IsSonorant(here)) return false;
        ++j;
        break;
      case '*':
        if (!IsConsonant(here) || here == 'L' || here == 'R') return false;
        break;
      case '+':
        if (!IsFrontVowel(here)) return false;
        ++j;
        break;
      case '[':
        if (j < n && (!IsConsonant(here) || here == 'H')) return false;
        break;
      case '\\':
        if (here == 'S') ++j;
        break;
      default:
        if (here != c) return false;
        ++j;
    }
  }
  return true;
}

// i: 1 + the index of the letter before the target (0 = the start of the word).
bool MatchLeft(const std::string& context, const std::string& w, size_t i) {
  for (size_t k = context.size(); k-- > 0;) {
    char c = context[k];
    char here = i > 0 ? w[i - 1] : '\0';
    switch (c) {
      case '#':
        if (!IsVowel(here)) return false;
        --i;
        break;
      case '%':
        if (i > 0) return false;
        break;
      case ']':
        if (!IsBackVowel(here)) return false;
        --i;
        break;
      case '_':
        if (i > 0) {
          if (!IsVowel(here)) return false;
          --i;
        }
        break;
      case '|':
        if (!IsNRS(here)) return false;
        --i;
        break;
      default:
        if (i == 0 || here != c) return false;
        --i;
    }
  }
  return true;
}

bool IsPunctuation(char c) { return c != 0 && std::strchr("!(),.:;?", c) != nullptr; }

// A blank or a control character inside a phoneme would split the engine's line; the one blank
// allowed is that of a pause of a given length, "_" + blank + milliseconds ("_ 300").
bool OutputIsSafe(const std::string& output) {
  size_t start = 0;
  for (;;) {
    size_t amp = output.find('&', start);
    std::string ph =
        output.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    bool pause = ph.size() > 2 && ph[0] == '_' && ph[1] == ' ' &&
                 ph.find_first_not_of("0123456789", 2) == std::string::npos;
    if (!pause && std::any_of(ph.begin(), ph.end(),
                              [](char c) { return static_cast<uint8_t>(c) <= ' '; }))
      return false;
    if (amp == std::string::npos) return true;
    start = amp + 1;
  }
}

}  // namespace

Transcribe& TranscribeState() { return state; }

void InitTranscribe() {
  for (auto& list : state.rules) list.clear();
  state.exceptions.clear();
}

bool LoadTranscriptionRules(const std::string& fileName) {
  for (auto& list : state.rules) list.clear();
  std::vector<std::string> lines;
  if (!ReadTextLines(fileName, lines)) return false;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == ';') continue;
    size_t open = line.find('(');
    if (open == std::string::npos) continue;  // not a rule
    size_t close = line.find(')', open + 1);
    if (close == std::string::npos) continue;
    size_t eq = line.find('=', close + 1);
    if (eq == std::string::npos) continue;
    size_t bar = line.find('|', eq + 1);
    Rule r;
    r.left = line.substr(0, std::min<size_t>(open, 5));
    r.target = line.substr(open + 1, std::min<size_t>(close - open - 1, 5));
    r.right = line.substr(close + 1, std::min<size_t>(eq - close - 1, 5));
    r.output = line.substr(eq + 1, bar == std::string::npos ? std::string::npos : bar - eq - 1);
    while (!r.output.empty() && static_cast<uint8_t>(r.output.back()) <= ' ') r.output.pop_back();
    if (r.output.size() > 20) r.output.resize(20);
    if (r.target.empty()) continue;  // it would never move on
    if (!OutputIsSafe(r.output)) continue;
    state.rules[static_cast<uint8_t>(r.target[0])].push_back(r);
  }
  return true;
}

bool LoadExceptionWords(const std::string& fileName) {
  state.exceptions.clear();
  std::vector<std::string> lines;
  if (!ReadTextLines(fileName, lines)) return false;
  for (std::string line : lines) {
    if (line.size() > 255) line.resize(255);
    line = Upper(line);
    if (Trim(line).empty()) continue;
    if (state.exceptions.size() >= kMaxExceptions) break;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;  // a comment or a stray line
    size_t bar = line.find('|', eq + 1);
    std::string alias =
        line.substr(eq + 1, bar == std::string::npos ? std::string::npos : bar - eq - 1);
    state.exceptions.emplace_back(Trim(line.substr(0, eq)), Trim(alias));
  }
  std::stable_sort(state.exceptions.begin(), state.exceptions.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

std::string ExceptionLookup(const std::string& word) {
  std::string w = word, suffix;
  for (;;) {
    auto it = std::lower_bound(state.exceptions.begin(), state.exceptions.end(), w,
                               [](const auto& e, const std::string& k) { return e.first < k; });
    if (it != state.exceptions.end() && it->first == w) return it->second + suffix;
    if (w.empty() || (w.back() != 'S' && w.back() != 'M')) return word;
    suffix.insert(suffix.begin(), w.back());
    w.pop_back();
  }
}

bool IsUnstressedWord(const std::string& w) {
  if (w.size() <= 2) return true;
  static const std::string nao = Cp("NÃO");
  return w == "POR" || w == "DAS" || w == "DOS" || w == "COM" || w == nao || w == "SIM";
}

namespace {

// The stressed position an accent marks (1-based), or 0. An acute or circumflex accent marks the
// stress wherever it stands; a tilde marks it only in a word without one (órgão, bênção, ímã:
// the first syllable; irmão, limões: the tilde's). A grave accent marks a contraction, not the
// stress (àquilo, àquele).
int MarkedStress(const std::string& w) {
  static const std::string marked = Cp("áâéêíóôú");
  static const std::string tilde = Cp("ãõ");
  const int n = static_cast<int>(w.size());
  for (int i = n; i >= 1; --i)
    if (marked.find(w[i - 1]) != std::string::npos) return i;
  for (int i = n; i >= 1; --i)
    if (tilde.find(w[i - 1]) != std::string::npos) return i;
  return 0;
}

const std::string& StressVowels() {
  static const std::string vowels = Cp("aeiouwyü");
  return vowels;
}

bool In(char c, const char* set) { return std::strchr(set, c) != nullptr && c != 0; }
bool StressVowel(char c) { return StressVowels().find(c) != std::string::npos; }

// The states of the walk from the end of a word to its stressed vowel.
enum class Walk { S0, S1, S2, S3, S4, S5, S10, S20, S21, S30, S40 };
constexpr int kWalkOn = -1;  // the walk goes on to the letter before

// One letter of the walk: the letter at pos (1-based) of w in state s; r is the position found
// so far. The stressed position when the walk ends here, otherwise kWalkOn.
int StressStep(const std::string& w, int pos, Walk& s, int& r) {
  const int n = static_cast<int>(w.size());
  const char c = w[pos - 1];
  switch (s) {
    case Walk::S0:
      if (In(c, "aeo")) r = pos, s = Walk::S1;
      else if (c == 'u') r = pos, s = Walk::S10;
      else if (c == 'i') r = pos, s = Walk::S20;
      else if (c == 's') s = Walk::S0;
      // A final -ns is the plural of a final -m and is stressed as it is (jovens, jardins).
      else if (c == 'm' || (c == 'n' && pos + 1 == n && w[n - 1] == 's')) s = Walk::S40;
      else s = Walk::S30;
      return kWalkOn;
    case Walk::S1:
      if (c == 'u') s = Walk::S4;
      // Between two vowels an i is a glide: the vowel before it is stressed (meio, praia,
      // apoio); after a consonant it keeps the stress (dia, rio).
      else if (c == 'i' && pos > 1 && In(w[pos - 2], "aeou") &&
               !(w[pos - 2] == 'u' && pos > 2 && In(w[pos - 3], "gq")))
        return pos - 1;
      else if (StressVowel(c)) return pos;
      else s = Walk::S2;
      return kWalkOn;
    case Walk::S2:
      if (In(c, "aeo")) return pos;
      if (In(c, "iu")) r = pos, s = Walk::S3;
      return kWalkOn;
    case Walk::S3:
      // An i or u before a nasal consonant that closes its syllable (nd, mb, nh) is a syllable
      // of its own (ainda, rainha, moinho), not a glide.
      if (In(c, "aeo")) {
        bool nasalCoda = r + 1 < n && (w[r] == 'n' || w[r] == 'm') && !StressVowel(w[r + 1]);
        return nasalCoda ? r : pos;
      }
      if (c != 'u') return r;
      s = Walk::S5;
      return kWalkOn;
    case Walk::S4:
      if (!In(c, "gq")) return pos + 1;
      r = pos + 2, s = Walk::S2;
      return kWalkOn;
    case Walk::S5:
    case Walk::S21:
      return In(c, "gq") ? pos + 2 : pos + 1;
    case Walk::S10:
      return In(c, "aeio") ? pos : r;
    case Walk::S20:
      // The vowel before a final i takes the stress, but only one: in reais, pessoais the
      // diphthong ai is stressed, not the e or o before it.
      if (In(c, "aeo")) {
        if (r != pos + 1 || w[pos] != 'i') return r;
        r = pos;
        return kWalkOn;
      }
      if (c != 'u') return r;
      s = Walk::S21;
      return kWalkOn;
    case Walk::S30:
      return StressVowel(c) ? pos : kWalkOn;
    case Walk::S40:
      if (In(c, "iou")) return pos;
      if (In(c, "ae")) r = pos, s = Walk::S1;
      else s = Walk::S0;
      return kWalkOn;
  }
  return kWalkOn;
}

}  // namespace

int StressPosition(const std::string& word) {
  const std::string w = Lower(word);
  if (int marked = MarkedStress(w); marked > 0) return marked;
  if (w.find_first_of(StressVowels()) == std::string::npos) return 0;
  Walk s = Walk::S0;
  int r = 0;
  for (int pos = static_cast<int>(w.size()); pos >= 1; --pos) {
    int found = StressStep(w, pos, s, r);
    if (found != kWalkOn) return found;
  }
  return r;
}

namespace {

// Something to sound besides the stress and diaeresis marks.
bool HasSound(const std::string& phoneme) {
  return std::any_of(phoneme.begin(), phoneme.end(), [](char c) {
    return c != '>' && c != static_cast<char>(0xA8);
  });
}

}  // namespace

void ApplyTranscriptionRules(const std::string& w, int stress, std::vector<std::string>& out) {
  size_t p = 0;  // 0-based; the stress position is 1-based
  bool due = stress > 0;
  std::string phoneme;
  while (p < w.size()) {
    const Rule* match = nullptr;
    uint8_t first = static_cast<uint8_t>(w[p]);
    if (first >= 32) {
      for (const Rule& r : state.rules[first]) {
        if (w.compare(p, r.target.size(), r.target) != 0) continue;
        if (!MatchLeft(r.left, w, p)) continue;
        if (!MatchRight(r.right, w, p + r.target.size())) continue;
        match = &r;
        break;
      }
    }
    if (match == nullptr) {
      ++p;
      continue;
    }
    size_t used = std::min<size_t>(match->output.size(), 11);
    for (size_t k = 0; k < used; ++k) {
      if (due && static_cast<int>(p) + 1 >= stress) {
        phoneme += '>';
        due = false;
      }
      char c = match->output[k];
      if (c == '&') {
        // A piece that is only a stress mark (a damaged rule: "&" at the start, "&&") is no
        // phoneme: the mark goes on to the next one.
        if (HasSound(phoneme)) {
          out.push_back(phoneme);
          phoneme.clear();
        }
      } else {
        phoneme += c;
      }
    }
    if (used > 0 && HasSound(phoneme)) {
      out.push_back(phoneme);
      phoneme.clear();
    }
    p += match->target.size();
  }
  if (!HasSound(phoneme)) phoneme.clear();
  out.push_back(phoneme);
}

void JoinAcrossWords(std::vector<std::string>& lines) {
  for (size_t i = 3; i + 1 < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] != ';') continue;
    std::string next = lines[i + 1];
    if (!next.empty() && (next[0] == '>' || next[0] == static_cast<char>(0xA8))) next.erase(0, 1);
    if (next.empty() || std::strchr("aeiouwy", next[0]) == nullptr) continue;
    std::string& last = lines[i - 2];
    if (last == "r2") last = "r";
    else if (last == "s2") last = "z";
  }
}

std::vector<std::string> TranscribeWords(const std::vector<std::string>& contours) {
  std::vector<std::string> out;
  for (const std::string& line : contours) {
    out.push_back(";" + line);
    std::string w = line.size() > 4 ? Upper(line.substr(4)) : "";
    if (w.empty()) {
      out.push_back("__");
      out.push_back("");
    } else if (w[0] == ' ' || IsPunctuation(w[0])) {
      if (w[0] != ' ') out.push_back(std::string("_") + w[0]);
    } else {
      w = ExceptionLookup(w);
      int s = IsUnstressedWord(w) ? 0 : StressPosition(w);
      ApplyTranscriptionRules(w, s, out);
    }
  }
  out.push_back("__");
  JoinAcrossWords(out);
  return out;
}

}  // namespace eng::tts
