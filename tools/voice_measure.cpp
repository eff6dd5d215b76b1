// Listen-free figures of the built-in voice on a text, at each of the five speed levels.
//
//     voice_measure --voice=FOLDER --config=Arauto.ini --text=FILE [--detail]
//
// FOLDER holds REDIRER2.IND/.DIF, regras.rgr and portug.exc; the configuration gives the
// per-level settings of section SINTETIZADOR (CORTEFONn, SOBRAFONn, INTERPALn); the text is
// UTF-8, read line by line, its runs of letters spoken as the text reader hands them over.
// Printed: the share of joins inside a word with a silent gap of 5 ms or more (and how many of
// those are the closure of a voiceless stop), dips deeper than 30 dB before a vowel unit, the
// stressed / unstressed syllable length, syllables per second (word pauses included, pauses at
// punctuation not), the length of the text against level 1, and hard cuts per second; with
// --detail, the sounds that end in a hard cut at level 5.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/core/platform.h"
#include "speech/diphone.h"
#include "speech/translator.h"
#include "tools/voice_measures.h"

namespace {

bool ReadBytes(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), {});
  return true;
}

// Section SINTETIZADOR of an INI file (Windows-1252 or UTF-8; only ASCII keys are read).
std::map<std::string, int> SynthSettings(const std::string& path) {
  std::map<std::string, int> out;
  std::ifstream f(path, std::ios::binary);
  std::string line;
  bool in = false;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      in = line == "[SINTETIZADOR]";
      continue;
    }
    size_t eq = line.find('=');
    if (in && eq != std::string::npos) out[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  }
  return out;
}

bool IsRunLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128; }

std::vector<std::string> Runs(const std::vector<std::string>& lines) {
  std::vector<std::string> runs;
  for (const std::string& line : lines) {
    std::string run;
    for (char ch : line + "\n") {
      uint8_t c = static_cast<uint8_t>(ch);
      if (IsRunLetter(c) || c == ' ') {
        run += ch;
      } else if (!run.empty()) {
        runs.push_back(run);
        run.clear();
      }
    }
  }
  return runs;
}

std::vector<std::string> Words(const std::vector<std::string>& runs) {
  std::vector<std::string> words;
  for (const std::string& r : runs) {
    std::string w;
    for (char ch : r + " ") {
      if (ch == ' ') {
        if (!w.empty()) words.push_back(w);
        w.clear();
      } else {
        w += ch;
      }
    }
  }
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  std::string voice, config, textPath;
  bool detail = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--voice=", 0) == 0) {
      voice = a.substr(8);
    } else if (a.rfind("--config=", 0) == 0) {
      config = a.substr(9);
    } else if (a == "--detail") {
      detail = true;
    } else if (a.rfind("--text=", 0) == 0) {
      textPath = a.substr(7);
    } else {
      std::cerr << "usage: voice_measure --voice=FOLDER --config=Arauto.ini --text=FILE\n";
      return 2;
    }
  }
  std::vector<uint8_t> indexBytes, dataBytes;
  if (!ReadBytes(voice + "/REDIRER2.IND", indexBytes) ||
      !ReadBytes(voice + "/REDIRER2.DIF", dataBytes)) {
    std::cerr << "voice_measure: no database in " << voice << "\n";
    return 1;
  }
  spc::InitDiphoneSynth();
  if (!spc::LoadDiphoneDatabase(indexBytes, std::move(dataBytes)) ||
      !spc::LoadRules(voice + "/regras.rgr") || !spc::LoadExceptions(voice + "/portug.exc")) {
    std::cerr << "voice_measure: the voice in " << voice << " cannot be loaded\n";
    return 1;
  }
  std::vector<std::string> lines;
  {
    std::ifstream f(textPath, std::ios::binary);
    if (!f) {
      std::cerr << "voice_measure: cannot read " << textPath << "\n";
      return 1;
    }
    std::string line;
    while (std::getline(f, line)) lines.push_back(plat::Utf8ToCp1252(line));
  }
  const std::vector<std::string> runs = Runs(lines);
  const std::vector<std::string> phoneticRuns = voice_measures::Phonetics(runs);
  const std::vector<std::string> phoneticWords = voice_measures::Phonetics(Words(runs));
  size_t syllables = 0;
  for (const std::string& p : phoneticRuns) syllables += voice_measures::Syllables(p);
  const std::vector<std::string> stressWords = {"papa", "mama", "nana", "tata", "dada",
                                                "lala", "vava", "fafa", "gaga", "zaza",
                                                "caca", "baba"};

  std::map<std::string, int> settings = SynthSettings(config);
  std::printf("%zu text runs, %zu words, %zu syllables\n", runs.size(), Words(runs).size(),
              syllables);
  std::printf("level  gaps-at-joins  not-closure  vowel-dips>30dB  stress  syll/s  length  "
              "hard-cuts/s\n");
  double firstLength = 0;
  for (int level = 1; level <= 5; ++level) {
    spc::DiphoneState& synth = spc::DiphoneSynth();
    std::string digit = std::to_string(level);
    synth.cut = settings["CORTEFON" + digit];
    synth.minimum = settings["SOBRAFON" + digit];
    synth.wordPause = settings["INTERPAL" + digit];

    voice_measures::Run text = voice_measures::Speak(phoneticRuns);
    voice_measures::Run words = voice_measures::Speak(phoneticWords);
    voice_measures::JoinFigures j = voice_measures::MeasureJoins(words);
    double seconds = static_cast<double>(text.audio.size()) / spc::kSynthRate;
    if (level == 1) firstLength = seconds;
    double speechSeconds = 0;
    for (const auto& s : text.sounds) speechSeconds += static_cast<double>(s.length) / spc::kSynthRate;
    double stress = voice_measures::StressRatio(stressWords);
    std::printf("%5d  %5.1f%% of %-5zu  %5.1f%%      %5.1f%% of %-4zu   %5.2f  %6.2f  %6.3f  %6.3f\n",
                level, 100.0 * static_cast<double>(j.gaps) / std::max<size_t>(j.joins, 1), j.joins,
                100.0 * static_cast<double>(j.gaps - j.closureGaps) / std::max<size_t>(j.joins, 1),
                100.0 * static_cast<double>(j.deepDips) / std::max<size_t>(j.vowelJoins, 1),
                j.vowelJoins, stress, static_cast<double>(syllables) / seconds,
                seconds / firstLength,
                static_cast<double>(voice_measures::HardCuts(text)) / speechSeconds);
  }
  if (detail) {
    // Which sounds end in a hard cut at level 5, most frequent first.
    std::map<std::string, int> counts;
    voice_measures::Run text = voice_measures::Speak(phoneticRuns);
    for (size_t i = 0; i < text.sounds.size(); ++i) {
      const auto& s = text.sounds[i];
      bool last = i + 1 == text.sounds.size() || text.sounds[i + 1].afterPause;
      if (s.length > voice_measures::kEdgeWindow &&
          voice_measures::HardCutAt(text, s.start + s.length)) {
        ++counts[s.name + (last ? " (before a pause)" : "")];
      }
    }
    std::vector<std::pair<int, std::string>> list;
    for (const auto& [name, n] : counts) list.push_back({-n, name});
    std::sort(list.begin(), list.end());
    std::printf("hard cuts at level 5:");
    for (size_t i = 0; i < list.size() && i < 15; ++i)
      std::printf(" %s x%d;", list[i].second.c_str(), -list[i].first);
    std::printf("\n");
    // Joins inside words with a gap that is not a closure, at level 5.
    counts.clear();
    voice_measures::Run words = voice_measures::Speak(phoneticWords);
    for (size_t i : voice_measures::Joins(words)) {
      const auto& s = words.sounds[i];
      if (voice_measures::GapAt(words, s.start) >= voice_measures::kGapSamples &&
          !voice_measures::StartsWithClosure(s.name)) {
        ++counts[words.sounds[i - 1].name + "+" + s.name];
      }
    }
    list.clear();
    for (const auto& [name, n] : counts) list.push_back({-n, name});
    std::sort(list.begin(), list.end());
    std::printf("gaps that are not closures at level 5:");
    for (size_t i = 0; i < list.size() && i < 20; ++i)
      std::printf(" %s x%d;", list[i].second.c_str(), -list[i].first);
    std::printf("\n");
  }
  std::printf("(not-closure: the share of joins with a gap that is not the closure of a voiceless "
              "stop)\n");
  return 0;
}
