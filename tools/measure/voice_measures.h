// Listen-free measures of the built-in voice, taken on the synthesizer's own output: where the
// units of a word join, how they join, and how long stressed and unstressed syllables last.
// Used by the voice's tests and by tools/measure/voice_measure.
//
// A run speaks phonetic strings with the synthesizer's output hook and trace set, and keeps the
// samples together with the place of every sound in them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "speech/diphone.h"
#include "speech/speak_text.h"
#include "speech/translator.h"

namespace voice_measures {

// The runs of letters and blanks of Windows-1252 lines, as the text reader hands them to the
// translator (a line's end ends a run).
inline std::vector<std::string> Runs(const std::vector<std::string>& lines) {
  std::vector<std::string> runs;
  for (const std::string& line : lines) {
    std::string run;
    for (char ch : line + "\n") {
      uint8_t c = static_cast<uint8_t>(ch);
      if (spc::IsRunLetter(c) || c == ' ') {
        run += ch;
      } else if (!run.empty()) {
        runs.push_back(run);
        run.clear();
      }
    }
  }
  return runs;
}

constexpr size_t kGapSamples = 55;    // 5 ms: a silent gap at a join at least this long counts
constexpr size_t kLevelWindow = 55;   // 5 ms windows for the level around a join
constexpr size_t kEdgeWindow = 28;    // 2.5 ms at the very edge of a unit
constexpr int kSilentStep = 2;        // samples this close to 128 are silent

struct Sound {
  std::string name;  // unit name ("$KA") or character file ("_44")
  size_t start = 0;
  size_t length = 0;
  bool afterPause = true;  // the first sound of a word, or after a pause
};

struct Run {
  std::vector<uint8_t> audio;
  std::vector<Sound> sounds;
};

// Speaks phonetic strings one after the other (each one as SpeakPhonetic does) and records them.
// The synthesizer must be started (or its database loaded); its trace and output hook are set
// for the run and cleared afterwards.
inline Run Speak(const std::vector<std::string>& phonetics) {
  Run run;
  spc::DiphoneSynth& synth = spc::DiphoneSynthState();
  size_t pos = 0;
  bool afterPause = true;
  synth.output = [&](const uint8_t* p, size_t n) { run.audio.insert(run.audio.end(), p, p + n); };
  synth.trace = [&](const spc::SynthEvent& e) {
    if (e.kind == spc::SynthEvent::Kind::Pause) {
      pos += e.samples;
      afterPause = true;
      return;
    }
    if (e.outcome == spc::UnitOutcome::Broken || e.outcome == spc::UnitOutcome::Silent) return;
    run.sounds.push_back({e.name, pos, e.samples, afterPause});
    pos += e.samples;
    afterPause = false;
  };
  for (const std::string& p : phonetics) {
    afterPause = true;
    spc::SpeakPhonetic(p, 0);
  }
  synth.output = nullptr;
  synth.trace = nullptr;
  return run;
}

inline std::vector<std::string> Phonetics(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts) out.push_back(spc::TranslateToPhonetic(t));
  return out;
}

inline double Rms(const std::vector<uint8_t>& a, size_t from, size_t to) {
  from = std::min(from, a.size());
  to = std::min(to, a.size());
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += (a[i] - 128.0) * (a[i] - 128.0);
  return std::sqrt(sum / static_cast<double>(to - from));
}

// The joins between two sounds of one word: the index of the second sound.
inline std::vector<size_t> Joins(const Run& run) {
  std::vector<size_t> out;
  for (size_t i = 1; i < run.sounds.size(); ++i) {
    if (!run.sounds[i].afterPause && run.sounds[i].start > 0) out.push_back(i);
  }
  return out;
}

// The silent stretch around a join, in samples (0 when either side of it sounds).
inline size_t GapAt(const Run& run, size_t at) {
  auto silent = [&](size_t i) { return std::abs(run.audio[i] - 128) <= kSilentStep; };
  if (at == 0 || at >= run.audio.size()) return 0;
  size_t left = at, right = at;
  while (left > 0 && silent(left - 1)) --left;
  while (right < run.audio.size() && silent(right)) ++right;
  return right - left;
}

// A voiceless stop starts with its closure, a silence of its own.
inline bool StartsWithClosure(const std::string& unit) {
  return unit.rfind("$P", 0) == 0 || unit.rfind("$T", 0) == 0 || unit.rfind("$K", 0) == 0 ||
         unit.rfind("$C", 0) == 0 || unit.rfind("$Q", 0) == 0;
}

inline bool StartsWithVowel(const std::string& unit) {
  return unit.size() > 1 && unit[0] == '$' && std::string("AEIOU").find(unit[1]) != std::string::npos;
}

// How far the level falls at a join, in dB: the quietest 5 ms window within 10 ms of the join
// against the lower of the levels 10 to 30 ms before and after it.
inline double DipAt(const Run& run, size_t at) {
  const std::vector<uint8_t>& a = run.audio;
  if (at < 330 || at + 330 > a.size()) return 0;
  double before = Rms(a, at - 330, at - 110), after = Rms(a, at + 110, at + 330);
  double reference = std::min(before, after);
  double quietest = reference;
  for (size_t from = at - 110; from + kLevelWindow <= at + 110; from += 11) {
    quietest = std::min(quietest, Rms(a, from, from + kLevelWindow));
  }
  if (reference <= 0.5) return 0;
  return 20 * std::log10(reference / std::max(quietest, 0.05));
}

// A hard cut: a sound that ends loud (the last 2.5 ms above 20 steps) and is followed by
// something at least 12 dB quieter.
inline bool HardCutAt(const Run& run, size_t at) {
  if (at < kEdgeWindow || at + kEdgeWindow > run.audio.size()) return false;
  double end = Rms(run.audio, at - kEdgeWindow, at);
  double next = Rms(run.audio, at, at + kEdgeWindow);
  return end > 20 && next < end / 4;
}

struct JoinFigures {
  size_t joins = 0;
  size_t gaps = 0;             // joins with a silent gap of 5 ms or more
  size_t closureGaps = 0;      // of those, before a voiceless stop (its closure)
  size_t vowelJoins = 0;       // joins before a unit that starts with a vowel
  size_t deepDips = 0;         // of those, with a dip deeper than 30 dB
  double worstVowelDip = 0;    // dB
};

inline JoinFigures MeasureJoins(const Run& run) {
  JoinFigures f;
  for (size_t i : Joins(run)) {
    const Sound& s = run.sounds[i];
    ++f.joins;
    if (GapAt(run, s.start) >= kGapSamples) {
      ++f.gaps;
      if (StartsWithClosure(s.name)) ++f.closureGaps;
    }
    if (StartsWithVowel(s.name)) {
      ++f.vowelJoins;
      double dip = DipAt(run, s.start);
      f.worstVowelDip = std::max(f.worstVowelDip, dip);
      if (dip > 30) ++f.deepDips;
    }
  }
  return f;
}

// Hard cuts in a run: at the end of every sound (followed by a sound or by a pause).
inline size_t HardCuts(const Run& run) {
  size_t n = 0;
  for (const Sound& s : run.sounds) {
    if (s.length > kEdgeWindow && HardCutAt(run, s.start + s.length)) ++n;
  }
  return n;
}

// Syllables of a phonetic string: one per vowel symbol (glides w and y are not counted).
inline size_t Syllables(const std::string& phonetic) {
  size_t n = 0;
  for (char c : phonetic) {
    if (std::string("aeiouAEIOU").find(c) != std::string::npos) ++n;
  }
  return n;
}

// Stressed against unstressed syllable length, from words that hold the same syllable twice,
// once stressed and once not ("pApa", "papA"): the first and the last sound of each word are
// those two syllables.
inline double StressRatio(const std::vector<std::string>& words) {
  double stressed = 0, unstressed = 0;
  for (const std::string& w : words) {
    std::string phonetic = spc::TranslateToPhonetic(w);
    Run run = Speak({phonetic});
    if (run.sounds.size() < 2) continue;
    // The stressed vowel is the first upper-case one; it lies in the first half or the second.
    size_t upper = phonetic.find_first_of("AEIOU");
    size_t firstVowel = phonetic.find_first_of("aeiouAEIOU");
    bool firstStressed = upper == firstVowel;
    double a = static_cast<double>(run.sounds.front().length);
    double b = static_cast<double>(run.sounds.back().length);
    stressed += firstStressed ? a : b;
    unstressed += firstStressed ? b : a;
  }
  return unstressed > 0 ? stressed / unstressed : 0;
}

// ---------------------------------------------------------------------------------------------
// Spectral distance between two renderings of a word: cepstral frames on a mel scale, aligned
// by dynamic time warping.

constexpr size_t kFrameLength = 256;  // 23 ms at 11025 per second
constexpr size_t kFrameStep = 110;    // 10 ms
constexpr int kMelBands = 24;         // from 100 to 5000 Hz
constexpr int kCepstra = 12;          // c1 to c12; c0 (the level) is left out

using Frames = std::vector<std::vector<double>>;

// An in-place radix-2 Fourier transform (the size a power of two).
inline void Fft(std::vector<double>& re, std::vector<double>& im) {
  const size_t n = re.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    double a = -2 * 3.14159265358979323846 / static_cast<double>(len);
    for (size_t i = 0; i < n; i += len) {
      for (size_t k = 0; k < len / 2; ++k) {
        double wr = std::cos(a * static_cast<double>(k)), wi = std::sin(a * static_cast<double>(k));
        double xr = re[i + k + len / 2] * wr - im[i + k + len / 2] * wi;
        double xi = re[i + k + len / 2] * wi + im[i + k + len / 2] * wr;
        re[i + k + len / 2] = re[i + k] - xr;
        im[i + k + len / 2] = im[i + k] - xi;
        re[i + k] += xr;
        im[i + k] += xi;
      }
    }
  }
}

// The cepstral frames of samples at 11025 per second (any scale: the level is left out), with
// the quiet frames at both ends (40 dB below the loudest) dropped.
inline Frames CepstralFrames(const std::vector<double>& samples, double rate = 11025) {
  const double pi = 3.14159265358979323846;
  static const std::vector<double> window = [] {
    std::vector<double> w(kFrameLength);
    for (size_t i = 0; i < kFrameLength; ++i) {
      w[i] = 0.54 - 0.46 * std::cos(2 * 3.14159265358979323846 * static_cast<double>(i) /
                                    static_cast<double>(kFrameLength - 1));
    }
    return w;
  }();
  const size_t bins = kFrameLength / 2 + 1;
  // Triangular mel filters over the power spectrum.
  auto mel = [](double hz) { return 2595 * std::log10(1 + hz / 700); };
  auto hz = [](double m) { return 700 * (std::pow(10, m / 2595) - 1); };
  std::vector<double> edges(kMelBands + 2);
  for (int b = 0; b < kMelBands + 2; ++b) {
    edges[static_cast<size_t>(b)] =
        hz(mel(100) + (mel(5000) - mel(100)) * b / (kMelBands + 1)) * kFrameLength / rate;
  }
  std::vector<std::vector<double>> power;
  std::vector<double> pre(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) pre[i] = samples[i] - (i ? 0.97 * samples[i - 1] : 0);
  std::vector<double> frame(kFrameLength);
  for (size_t at = 0; at + kFrameLength <= pre.size(); at += kFrameStep) {
    for (size_t i = 0; i < kFrameLength; ++i) frame[i] = pre[at + i] * window[i];
    std::vector<double> bands(kMelBands, 0.0);
    std::vector<double> re(frame), im(kFrameLength, 0.0);
    Fft(re, im);
    for (size_t k = 1; k < bins; ++k) {
      double p = re[k] * re[k] + im[k] * im[k];
      double kk = static_cast<double>(k);
      for (int b = 0; b < kMelBands; ++b) {
        double lo = edges[static_cast<size_t>(b)], mid = edges[static_cast<size_t>(b) + 1],
               hi = edges[static_cast<size_t>(b) + 2];
        if (kk > lo && kk < hi) bands[static_cast<size_t>(b)] += p * (kk < mid ? (kk - lo) / (mid - lo) : (hi - kk) / (hi - mid));
      }
    }
    power.push_back(bands);
  }
  std::vector<double> total;
  double loudest = 0;
  for (const auto& b : power) {
    double t = 0;
    for (double v : b) t += v;
    total.push_back(t);
    loudest = std::max(loudest, t);
  }
  size_t first = 0, last = power.size();
  while (first < last && total[first] < loudest * 1e-4) ++first;
  while (last > first && total[last - 1] < loudest * 1e-4) --last;
  Frames out;
  const double floor = loudest * 1e-6 / kMelBands;  // 60 dB below the loudest frame
  for (size_t f = first; f < last; ++f) {
    std::vector<double> logs(kMelBands);
    for (int b = 0; b < kMelBands; ++b) logs[static_cast<size_t>(b)] = std::log(power[f][static_cast<size_t>(b)] + floor);
    std::vector<double> c(kCepstra);
    for (int n = 1; n <= kCepstra; ++n) {
      double sum = 0;
      for (int b = 0; b < kMelBands; ++b) sum += logs[static_cast<size_t>(b)] * std::cos(pi * n * (b + 0.5) / kMelBands);
      c[static_cast<size_t>(n - 1)] = sum * std::sqrt(2.0 / kMelBands);
    }
    out.push_back(c);
  }
  return out;
}

// The distance of two frame sequences along the cheapest alignment (each step moves one frame
// on either side or on both), divided by the sum of their lengths; a large value for an empty one.
inline double WarpedDistance(const Frames& a, const Frames& b) {
  if (a.empty() || b.empty()) return 1e9;
  const size_t n = a.size(), m = b.size();
  const double inf = 1e300;
  std::vector<double> previous(m + 1, inf), current(m + 1, inf);
  previous[0] = 0;
  for (size_t i = 1; i <= n; ++i) {
    current[0] = inf;
    for (size_t j = 1; j <= m; ++j) {
      double d = 0;
      for (int k = 0; k < kCepstra; ++k) {
        double x = a[i - 1][static_cast<size_t>(k)] - b[j - 1][static_cast<size_t>(k)];
        d += x * x;
      }
      d = std::sqrt(d);
      current[j] = std::min({previous[j - 1] + 2 * d, previous[j] + d, current[j - 1] + d});
    }
    std::swap(previous, current);
  }
  return previous[m] / static_cast<double>(n + m);
}

// For words rendered by two voices (the same words in the same order): for each word, its
// distance to the other voice's rendering of it over the distance to the nearest other word of
// the other voice. 0 is identical; 1 and above, a word nearer some other word than itself.
// `nearestWords`, when given, receives the index of each word's nearest other word.
inline std::vector<double> SameOverNearestWrong(const std::vector<Frames>& ours,
                                                const std::vector<Frames>& theirs,
                                                std::vector<size_t>* nearestWords = nullptr) {
  std::vector<double> out;
  for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
    double same = WarpedDistance(ours[i], theirs[i]);
    double nearest = 1e300;
    size_t which = i;
    for (size_t j = 0; j < theirs.size(); ++j) {
      double d = j == i ? 1e300 : WarpedDistance(ours[i], theirs[j]);
      if (d < nearest) {
        nearest = d;
        which = j;
      }
    }
    out.push_back(nearest > 0 && nearest < 1e300 ? same / nearest : 1);
    if (nearestWords) nearestWords->push_back(which);
  }
  return out;
}

}  // namespace voice_measures
