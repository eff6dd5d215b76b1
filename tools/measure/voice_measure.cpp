// Listen-free figures of the built-in voice on a text, at each of the five speed levels.
//
//     voice_measure --voice=FOLDER --config=Arauto.ini --text=FILE [--peer-words=N] [--baseline]
//                   [--detail]
//
// FOLDER holds REDIRER2.IND/.DIF, regras.rgr and portug.exc; the configuration gives the
// per-level settings of section SINTETIZADOR (CORTEFONn, SOBRAFONn, INTERPALn); the text is
// UTF-8, read line by line, its runs of letters spoken as the text reader hands them over.
// Printed: the share of joins inside a word with a silent gap of 5 ms or more (and how many of
// those are the closure of a voiceless stop), dips deeper than 30 dB before a vowel unit, the
// stressed / unstressed syllable length, syllables per second (word pauses included, pauses at
// punctuation not), the length of the text against level 1, hard cuts per second, and how near
// the voice's words are to espeak-ng's: the N most frequent words of the text of four letters
// or more (100 unless told; 0 leaves this out), each spoken on its own by the voice and by
// espeak-ng's pt-br voice at its own rate, compared by their cepstral frames along a dynamic time
// warp; the figure is the mean over the words of the distance to espeak-ng's same word over the
// distance to its nearest other word (lower is nearer; 1, no nearer than another word); beside
// it the same against espeak-ng's words in 8-bit samples, the format of the voice's units.
// --baseline also gives the figure of espeak-ng's own words spoken as the voice's units are (on one
// flat pitch at rate 190, then also in 8-bit samples, against espeak-ng's words as they are and
// in 8-bit samples), about the floor a voice made of such units can reach. With --detail,
// the sounds that end in a hard cut at level 5, the joins with a gap, and the words farthest from
// espeak-ng's (with the word each is nearer to).
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/core/platform.h"
#include "speech/diphone.h"
#include "speech/speak_text.h"
#include "speech/translator.h"
#include "tools/measure/voice_measures.h"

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

// espeak-ng's pt-br rendering of each word (UTF-8), at 11025 samples per second.
std::vector<short> peerSamples;
int CollectPeer(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0) peerSamples.insert(peerSamples.end(), wav, wav + count);
  return 0;
}

// flat: on one pitch at rate 190, as the voice's units are rendered (after a first call at the
// voice's own settings: the settings stay).
bool PeerRenderings(const std::vector<std::string>& words, bool flat,
                    std::vector<std::vector<double>>& out) {
  static int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  if (rate <= 0 || espeak_SetVoiceByName("pt-br") != EE_OK) return false;
  espeak_SetSynthCallback(CollectPeer);
  if (flat) {
    espeak_SetParameter(espeakRANGE, 0, 0);
    espeak_SetParameter(espeakPITCH, 45, 0);
    espeak_SetParameter(espeakRATE, 190, 0);
  }
  for (const std::string& w : words) {
    peerSamples.clear();
    espeak_Synth(w.c_str(), w.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    std::vector<double> s;
    if (rate == 2 * static_cast<int>(spc::kSynthRate)) {
      // Every second sample after a low-pass at a quarter of the rate (windowed sinc).
      const int half = 15;
      std::vector<double> taps;
      double sum = 0;
      for (int n = -half; n <= half; ++n) {
        double x = n * 0.5 * 3.14159265358979323846;
        double t = (n == 0 ? 1.0 : std::sin(x) / x) * (0.54 + 0.46 * std::cos(3.14159265358979323846 * n / (half + 1)));
        taps.push_back(t);
        sum += t;
      }
      for (size_t i = 0; i < peerSamples.size(); i += 2) {
        double acc = 0;
        for (int t = -half; t <= half; ++t) {
          long j = static_cast<long>(i) + t;
          if (j >= 0 && j < static_cast<long>(peerSamples.size())) acc += taps[static_cast<size_t>(t + half)] * peerSamples[static_cast<size_t>(j)];
        }
        s.push_back(acc / sum);
      }
    } else {
      s.assign(peerSamples.begin(), peerSamples.end());
    }
    out.push_back(std::move(s));
  }
  return rate == 2 * static_cast<int>(spc::kSynthRate) || rate == static_cast<int>(spc::kSynthRate);
}

// Samples in 8 bits, as the voice's database holds them: the loudest sample at 120 steps.
std::vector<double> EightBit(std::vector<double> s) {
  double peak = 1;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  for (double& v : s) v = std::clamp(std::round(v * 120 / peak), -128.0, 127.0);
  return s;
}

// "title:" and the n most frequent of the counted names, the most frequent first, on one line.
void PrintMostFrequent(const char* title, const std::map<std::string, int>& counts, size_t n) {
  std::vector<std::pair<int, std::string>> list;
  for (const auto& [name, k] : counts) list.push_back({-k, name});
  std::sort(list.begin(), list.end());
  std::printf("%s:", title);
  for (size_t i = 0; i < list.size() && i < n; ++i)
    std::printf(" %s x%d;", list[i].second.c_str(), -list[i].first);
  std::printf("\n");
}

// The n most frequent words of four letters or more, the most frequent first (ties in byte order).
std::vector<std::string> FrequentWords(const std::vector<std::string>& words, size_t n) {
  std::map<std::string, int> counts;
  for (std::string w : words) {
    if (w.size() < 4) continue;
    for (char& c : w) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    ++counts[w];
  }
  std::vector<std::pair<int, std::string>> list;
  for (const auto& [w, k] : counts) list.push_back({-k, w});
  std::sort(list.begin(), list.end());
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size() && i < n; ++i) out.push_back(list[i].second);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string voice, config, textPath;
  bool detail = false;
  size_t peerWords = 100;
  bool baseline = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--voice=", 0) == 0) {
      voice = a.substr(8);
    } else if (a.rfind("--config=", 0) == 0) {
      config = a.substr(9);
    } else if (a == "--detail") {
      detail = true;
    } else if (a == "--baseline") {
      baseline = true;
    } else if (a.rfind("--peer-words=", 0) == 0) {
      peerWords = static_cast<size_t>(std::atoi(a.c_str() + 13));
    } else if (a.rfind("--text=", 0) == 0) {
      textPath = a.substr(7);
    } else {
      std::cerr << "usage: voice_measure --voice=FOLDER --config=Arauto.ini --text=FILE "
                   "[--peer-words=N] [--baseline] [--detail]\n";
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
  const std::vector<std::string> runs = voice_measures::Runs(lines);
  const std::vector<std::string> phoneticRuns = voice_measures::Phonetics(runs);
  const std::vector<std::string> phoneticWords = voice_measures::Phonetics(Words(runs));
  size_t syllables = 0;
  for (const std::string& p : phoneticRuns) syllables += voice_measures::Syllables(p);
  const std::vector<std::string> stressWords = {"papa", "mama", "nana", "tata", "dada",
                                                "lala", "vava", "fafa", "gaga", "zaza",
                                                "caca", "baba"};

  // The words compared with espeak-ng's, and espeak-ng's frames of them.
  const std::vector<std::string> dtwWords = FrequentWords(Words(runs), peerWords);
  std::vector<voice_measures::Frames> peerFrames, peerFrames8;
  if (!dtwWords.empty()) {
    std::vector<std::string> utf8;
    for (const std::string& w : dtwWords) utf8.push_back(plat::Cp1252ToUtf8(w));
    std::vector<std::vector<double>> rendered;
    if (!PeerRenderings(utf8, false, rendered)) {
      std::cerr << "voice_measure: espeak-ng's pt-br voice cannot be used\n";
      return 1;
    }
    for (const auto& r : rendered) {
      peerFrames.push_back(voice_measures::CepstralFrames(r));
      peerFrames8.push_back(voice_measures::CepstralFrames(EightBit(r)));
    }
    if (baseline) {
      rendered.clear();
      PeerRenderings(utf8, true, rendered);
      std::vector<voice_measures::Frames> flat;
      for (const auto& r : rendered) flat.push_back(voice_measures::CepstralFrames(r));
      std::vector<double> ratios = voice_measures::SameOverNearestWrong(flat, peerFrames);
      double mean = 0;
      for (double r : ratios) mean += r / static_cast<double>(ratios.size());
      std::printf("espeak-ng's words on one flat pitch at rate 190 against its own: %.3f\n", mean);
      // The same words in 8-bit samples (each word's loudest sample at 120 steps), as the
      // voice's database holds them.
      flat.clear();
      for (const auto& r : rendered) flat.push_back(voice_measures::CepstralFrames(EightBit(r)));
      ratios = voice_measures::SameOverNearestWrong(flat, peerFrames);
      mean = 0;
      for (double r : ratios) mean += r / static_cast<double>(ratios.size());
      std::printf("the same in 8-bit samples: %.3f\n", mean);
      ratios = voice_measures::SameOverNearestWrong(flat, peerFrames8);
      mean = 0;
      for (double r : ratios) mean += r / static_cast<double>(ratios.size());
      std::printf("the same against espeak-ng's own in 8-bit samples: %.3f\n", mean);
    }
  }
  const std::vector<std::string> dtwPhonetics = voice_measures::Phonetics(dtwWords);
  auto oursFrames = [&] {
    std::vector<voice_measures::Frames> frames;
    for (const std::string& p : dtwPhonetics) {
      voice_measures::Run run = voice_measures::Speak({p});
      std::vector<double> s(run.audio.begin(), run.audio.end());
      for (double& v : s) v -= 128;
      frames.push_back(voice_measures::CepstralFrames(s));
    }
    return frames;
  };

  std::map<std::string, int> settings = SynthSettings(config);
  std::printf("%zu text runs, %zu words, %zu syllables\n", runs.size(), Words(runs).size(),
              syllables);
  std::printf("level  gaps-at-joins  not-closure  vowel-dips>30dB  stress  syll/s  length  "
              "hard-cuts/s  dtw-same/nearest (of %zu words; against 8 bits)\n", dtwWords.size());
  double firstLength = 0;
  for (int level = 1; level <= 5; ++level) {
    spc::DiphoneSynth& synth = spc::DiphoneSynthState();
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
    double dtw = 0, dtw8 = 0;
    if (!dtwWords.empty()) {
      const std::vector<voice_measures::Frames> ours = oursFrames();
      std::vector<double> ratios = voice_measures::SameOverNearestWrong(ours, peerFrames);
      for (double r : ratios) dtw += r / static_cast<double>(std::max<size_t>(ratios.size(), 1));
      ratios = voice_measures::SameOverNearestWrong(ours, peerFrames8);
      for (double r : ratios) dtw8 += r / static_cast<double>(std::max<size_t>(ratios.size(), 1));
    }
    std::printf("%5d  %5.1f%% of %-5zu  %5.1f%%      %5.1f%% of %-4zu   %5.2f  %6.2f  %6.3f  %6.3f       %5.3f  %5.3f\n",
                level, 100.0 * static_cast<double>(j.gaps) / std::max<size_t>(j.joins, 1), j.joins,
                100.0 * static_cast<double>(j.gaps - j.closureGaps) / std::max<size_t>(j.joins, 1),
                100.0 * static_cast<double>(j.deepDips) / std::max<size_t>(j.vowelJoins, 1),
                j.vowelJoins, stress, static_cast<double>(syllables) / seconds,
                seconds / firstLength,
                static_cast<double>(voice_measures::HardCuts(text)) / speechSeconds, dtw, dtw8);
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
    PrintMostFrequent("hard cuts at level 5", counts, 15);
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
    PrintMostFrequent("gaps that are not closures at level 5", counts, 20);
    // Joins before a vowel unit with a dip deeper than 30 dB, at level 5.
    counts.clear();
    for (size_t i : voice_measures::Joins(words)) {
      const auto& s = words.sounds[i];
      if (voice_measures::StartsWithVowel(s.name) && voice_measures::DipAt(words, s.start) > 30) {
        ++counts[words.sounds[i - 1].name + "+" + s.name];
      }
    }
    PrintMostFrequent("dips deeper than 30 dB before a vowel unit at level 5", counts, 20);
    if (!dtwWords.empty()) {
      std::vector<size_t> nearest;
      std::vector<double> ratios =
          voice_measures::SameOverNearestWrong(oursFrames(), peerFrames, &nearest);
      std::vector<std::pair<double, std::string>> far;
      for (size_t i = 0; i < ratios.size(); ++i) {
        far.push_back({-ratios[i], plat::Cp1252ToUtf8(dtwWords[i]) + " " + dtwPhonetics[i] +
                                       " (nearer " + plat::Cp1252ToUtf8(dtwWords[nearest[i]]) + ")"});
      }
      std::sort(far.begin(), far.end());
      std::printf("words farthest from espeak-ng's at level 5:");
      for (size_t i = 0; i < far.size() && i < 15; ++i)
        std::printf(" %s %.2f;", far[i].second.c_str(), -far[i].first);
      std::printf("\n");
    }
  }
  std::printf("(not-closure: the share of joins with a gap that is not the closure of a voiceless "
              "stop)\n");
  return 0;
}
