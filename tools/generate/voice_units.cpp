// Which units the built-in voice asks for, and how many of them its database answers.
//
//     voice_units inventory --rules=FILE --exceptions=FILE --out=FILE [CORPUS...]
//     voice_units coverage  --rules=FILE --exceptions=FILE --database=FOLDER [--letters=FOLDER]
//                           [--missing=N] [CORPUS...]
//
// CORPUS arguments: "--cp1252 FILE..." (plain texts in Windows-1252, such as the hexagram texts),
// "--utf8 FILE..." (plain texts or word lists in UTF-8), "--catalogue FILE..." (the prompt
// catalogue: name, tab, words; "#" comments; "[[...]]" phoneme passages are skipped). Every line is
// cut into runs of letters and blanks, as the text reader does, and each run goes through the
// phonetic translator and a dry run of the synthesizer, which names every unit it would play.
//
// inventory: the synthesizer runs with an empty database, so it asks for every unit a text needs
// and for every piece those units break into. The list written holds every piece (so that a
// missing unit can always be broken into something), a fixed set of single vowels, consonants and
// diphthongs, every consonant-vowel syllable, and then the units asked for most often, up to the index's 2001 records; names
// longer than 8 characters cannot be stored and are left to the break-up. One line per unit:
// name, tab, the number of times a text asked for it.
//
// coverage: the synthesizer runs with the database of FOLDER and every unit asked for by a text
// is counted as found at once, found after breaking up, turned (partly) into noise, or (partly)
// silent. The exit code is 0 whatever the figures.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/platform.h"
#include "speech/diphone.h"
#include "speech/speak_text.h"
#include "speech/translator.h"

namespace {

struct Corpus {
  std::vector<std::string> lines;  // Windows-1252
  size_t words = 0;
};

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

std::string StripPhonemePassages(const std::string& s) {
  std::string out;
  size_t p = 0;
  while (p < s.size()) {
    size_t open = s.find("[[", p);
    if (open == std::string::npos) {
      out += s.substr(p);
      break;
    }
    out += s.substr(p, open - p);
    size_t close = s.find("]]", open + 2);
    if (close == std::string::npos) break;
    p = close + 2;
  }
  return out;
}

bool AddFile(Corpus& corpus, const std::string& kind, const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) {
    std::cerr << "voice_units: cannot read " << path << "\n";
    return false;
  }
  for (std::string& line : lines) {
    if (kind == "--catalogue") {
      if (line.empty() || line[0] == '#') continue;
      size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      line = StripPhonemePassages(line.substr(tab + 1));
    }
    if (kind != "--cp1252") line = plat::Utf8ToCp1252(line);
    corpus.lines.push_back(line);
  }
  return true;
}

// The runs of letters and blanks of a line, as the text reader hands them to the translator.
std::vector<std::string> WordRuns(const std::string& line, size_t& words) {
  std::vector<std::string> runs;
  std::string run;
  bool inWord = false;
  for (char ch : line) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (spc::IsRunLetter(c) || c == ' ') {
      run += ch;
      if (spc::IsRunLetter(c) && !inWord) ++words;
      inWord = spc::IsRunLetter(c);
    } else {
      if (!run.empty()) runs.push_back(run);
      run.clear();
      inWord = false;
    }
  }
  if (!run.empty()) runs.push_back(run);
  return runs;
}

// Runs every line through the translator and the synthesizer's dry run.
void SpeakCorpus(const Corpus& corpus, size_t& words) {
  words = 0;
  for (const std::string& line : corpus.lines) {
    for (const std::string& run : WordRuns(line, words)) {
      spc::SpeakPhonetic(spc::TranslateToPhonetic(run), 0);
    }
  }
}

// Single units that the break-up falls back on; they are always in the database.
const char* const kBaseUnits[] = {
    "$A",     "$E",     "$I",     "$O",     "$U",     "$ACIRC", "$ECIRC", "$OCIRC", "$ATIL",
    "$ETIL",  "$ITIL",  "$OTIL",  "$UTIL",  "$ICIRC", "$UCIRC", "$W",     "$Y",     "$B",
    "$D",     "$F",     "$G",     "$J",     "$K",     "$L",     "$M",     "$N",     "$P",
    "$R",     "$S",     "$T",     "$V",     "$X",     "$Z",     "$RR",    "$NH",    "$LY",
    "$DJ",    "$TCH",   "$KS",    "$KW",    "$GW",    "$NN",    "$AY",    "$AW",    "$EY",
    "$EW",    "$IW",    "$OY",    "$OW",    "$UY",    "$EYCIRC", "$EWCIRC", "$OYCIRC",
    "$OWCIRC", "$AWTIL", "$AYTIL", "$EYTIL", "$OYTIL", "$UYTIL",
};

// Every consonant before every vowel, and every vowel before a final r, s, z or l: units that
// ordinary texts need, listed whether or not the corpus happened to ask for them, so that text
// the program has never seen still finds its syllables whole.
std::vector<std::string> SyllableUnits() {
  static const char* const kOnsets[] = {"B", "D", "F", "G", "J", "K", "L", "LY", "M",
                                        "N", "NH", "P", "R", "RR", "S", "T", "V", "X",
                                        "Z", "DJ", "TCH", "KS", "KW", "GW"};
  static const char* const kVowels[] = {"A", "ACIRC", "ATIL", "E", "ECIRC", "ETIL", "I",
                                        "ITIL", "O", "OCIRC", "OTIL", "U", "UTIL"};
  std::vector<std::string> units;
  for (const char* c : kOnsets) {
    for (const char* v : kVowels) {
      std::string name = std::string("$") + c + v;
      if (name.size() <= spc::kMaxUnitName) units.push_back(name);
    }
  }
  for (const char* v : {"A", "E", "I", "O", "U"}) {
    for (const char* coda : {"R", "S", "Z", "L"}) units.push_back(std::string("$") + v + coda);
  }
  return units;
}

int Usage() {
  std::cerr << "usage: voice_units inventory|coverage --rules=FILE --exceptions=FILE "
               "[--out=FILE] [--database=FOLDER] [--letters=FOLDER] [--missing=N] "
               "[--cp1252|--utf8|--catalogue FILE...]...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string mode = argv[1];
  if (mode != "inventory" && mode != "coverage") return Usage();
  std::string rules, exceptions, out, database, letters;
  size_t showMissing = 20;
  Corpus corpus;
  std::string kind = "--cp1252";
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* prefix, std::string& target) {
      size_t n = std::string(prefix).size();
      if (a.compare(0, n, prefix) != 0) return false;
      target = a.substr(n);
      return true;
    };
    std::string number;
    if (value("--rules=", rules) || value("--exceptions=", exceptions) || value("--out=", out) ||
        value("--database=", database) || value("--letters=", letters)) {
      continue;
    }
    if (value("--missing=", number)) {
      showMissing = static_cast<size_t>(std::stoul(number));
    } else if (a == "--cp1252" || a == "--utf8" || a == "--catalogue") {
      kind = a;
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else if (!AddFile(corpus, kind, a)) {
      return 1;
    }
  }
  if (rules.empty() || exceptions.empty()) return Usage();
  if (mode == "inventory" && out.empty()) return Usage();
  if (mode == "coverage" && database.empty()) return Usage();

  // Absolute Linux paths are taken as they are by the runtime's file functions.
  if (!spc::LoadRules(rules) || !spc::LoadExceptions(exceptions)) {
    std::cerr << "voice_units: cannot load " << rules << " or " << exceptions << "\n";
    return 1;
  }

  spc::InitDiphoneSynth();
  spc::DiphoneSynth& synth = spc::DiphoneSynthState();
  synth.dryRun = true;
  if (!letters.empty()) synth.letterFolder = letters + "/";

  if (mode == "inventory") {
    std::map<std::string, size_t> asked;  // units a text asked for, with how often
    std::set<std::string> pieces;         // units a break-up asked for
    synth.trace = [&](const spc::SynthEvent& e) {
      if (e.kind != spc::SynthEvent::Kind::Unit || e.name.empty() || e.name[0] != '$') return;
      if (e.depth == 0) {
        ++asked[e.name];
      } else {
        pieces.insert(e.name);
      }
    };
    size_t words = 0;
    SpeakCorpus(corpus, words);

    std::set<std::string> chosen(std::begin(kBaseUnits), std::end(kBaseUnits));
    for (const std::string& p : pieces) {
      if (p.size() <= spc::kMaxUnitName) chosen.insert(p);
    }
    for (const std::string& u : SyllableUnits()) chosen.insert(u);
    std::vector<std::pair<std::string, size_t>> byCount(asked.begin(), asked.end());
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    size_t tooLong = 0, leftOut = 0;
    for (const auto& [name, count] : byCount) {
      if (name.size() > spc::kMaxUnitName) {
        ++tooLong;
      } else if (chosen.size() < spc::kMaxIndexRecords) {
        chosen.insert(name);
      } else if (!chosen.count(name)) {
        ++leftOut;
      }
    }
    if (chosen.size() > spc::kMaxIndexRecords) {
      std::cerr << "voice_units: the pieces alone are " << chosen.size() << " units\n";
      return 1;
    }
    std::ofstream f(out, std::ios::trunc);
    for (const std::string& name : chosen) {
      auto it = asked.find(name);
      f << name << '\t' << (it == asked.end() ? 0 : it->second) << '\n';
    }
    if (!f) {
      std::cerr << "voice_units: cannot write " << out << "\n";
      return 1;
    }
    std::cout << "voice_units: " << corpus.lines.size() << " lines, " << words << " words; "
              << asked.size() << " different units asked for, " << chosen.size()
              << " listed; " << tooLong << " longer than 8 characters and " << leftOut
              << " rare ones left to the break-up\n";
    return 0;
  }

  // coverage
  std::vector<uint8_t> indexBytes, dataBytes;
  {
    std::ifstream ind(database + "/REDIRER2.IND", std::ios::binary);
    std::ifstream dif(database + "/REDIRER2.DIF", std::ios::binary);
    if (!ind || !dif) {
      std::cerr << "voice_units: no REDIRER2.IND/.DIF in " << database << "\n";
      return 1;
    }
    indexBytes.assign(std::istreambuf_iterator<char>(ind), {});
    dataBytes.assign(std::istreambuf_iterator<char>(dif), {});
  }
  if (!spc::LoadDiphoneDatabase(indexBytes, dataBytes)) {
    std::cerr << "voice_units: the index in " << database << " is not valid\n";
    return 1;
  }

  enum Class { AtOnce, AfterBreakUp, Noise, Silent };
  size_t counts[4] = {0, 0, 0, 0};
  size_t filesFound = 0, filesMissing = 0;
  std::map<std::string, size_t> missing[4];  // units not found at once, by class
  bool open = false;
  std::string current;
  Class worst = AtOnce;
  auto close = [&] {
    if (!open) return;
    ++counts[worst];
    if (worst != AtOnce) ++missing[worst][current];
    open = false;
  };
  synth.trace = [&](const spc::SynthEvent& e) {
    if (e.kind == spc::SynthEvent::Kind::Pause) return;
    bool character = e.name.empty() || e.name[0] == '_';
    if (e.depth == 0 && character) {
      close();
      if (e.kind == spc::SynthEvent::Kind::File) {
        ++filesFound;
      } else {
        ++filesMissing;
      }
      return;
    }
    if (e.depth == 0) {
      close();
      open = true;
      current = e.name;
      worst = e.outcome == spc::UnitOutcome::Found    ? AtOnce
              : e.outcome == spc::UnitOutcome::Broken ? AfterBreakUp
              : e.outcome == spc::UnitOutcome::Noise  ? Noise
                                                      : Silent;
      return;
    }
    if (e.outcome == spc::UnitOutcome::Silent) worst = Silent;
    if (e.outcome == spc::UnitOutcome::Noise && worst != Silent) worst = Noise;
  };
  size_t words = 0;
  SpeakCorpus(corpus, words);
  close();

  size_t total = counts[0] + counts[1] + counts[2] + counts[3];
  auto percent = [&](size_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", total ? 100.0 * static_cast<double>(n) / total : 0.0);
    return std::string(buf);
  };
  std::cout << "Unit coverage over " << corpus.lines.size() << " lines, " << words << " words, "
            << synth.index.size() << " units in the database\n"
            << "  units asked for:          " << total << "\n"
            << "  found at once:            " << counts[AtOnce] << " (" << percent(counts[AtOnce])
            << ")\n"
            << "  found after breaking up:  " << counts[AfterBreakUp] << " ("
            << percent(counts[AfterBreakUp]) << ")\n"
            << "  with noise:               " << counts[Noise] << " (" << percent(counts[Noise])
            << ")\n"
            << "  with silence:             " << counts[Silent] << " (" << percent(counts[Silent])
            << ")\n"
            << "  spelled characters:       " << filesFound + filesMissing << " (" << filesMissing
            << " without a sound file)\n";
  static const char* const kClassName[] = {"", "broken up", "noise", "silent"};
  for (int c = AfterBreakUp; c <= Silent; ++c) {
    std::vector<std::pair<std::string, size_t>> list(missing[c].begin(), missing[c].end());
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (list.empty() || showMissing == 0) continue;
    std::cout << "  most frequent " << kClassName[c] << ":";
    for (size_t i = 0; i < list.size() && i < showMissing; ++i) {
      std::cout << " " << list[i].first << "(" << list[i].second << ")";
    }
    std::cout << "\n";
  }
  return 0;
}
