// Renders the built-in voice's unit database with espeak-ng's Brazilian Portuguese voice.
//
//     voice_render --units=FILE --out=FOLDER [--name=REDIRER2]
//
// A copy of the list, with a fingerprint of this program, is kept beside the database
// (FOLDER/.NAME.units); when it matches and both files are there, nothing is rendered again.
//
// FILE lists the unit names, one per line (the first word of the line; "#" starts a comment), as
// the synthesizer asks for them: "$" followed by the symbols of data/voice/ALFABETO.txt upper-cased,
// with "CIRC" for a closed vowel and "TIL" for a nasal one ($KA, $NHACIRC, $PAWTIL, $NN). Each name
// is turned into espeak-ng phonemes and spoken on one flat pitch inside a carrier word ("ta" +
// unit + "ta"); the unit is cut out of it where its sounds begin and end (espeak-ng's phoneme
// events), at rising zero crossings, so that units joined in a word run on as speech does. The
// samples are resampled from espeak-ng's 22050 to 11025 per second, their range between loud
// and quiet narrowed (see Compress), and written as 8-bit unsigned samples into
// FOLDER/NAME.DIF, with the index FOLDER/NAME.IND: 15-byte records sorted by name (length, 8
// name bytes, sample count, offset; little-endian), at most 2001. The output depends only on the
// list and the espeak-ng data, never on the order of the list or the time.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxRecords = 2001;
constexpr size_t kMaxName = 8;
constexpr size_t kMaxSamples = 63956;  // one output buffer of the synthesizer
constexpr int kOutRate = 11025;

// ---------------------------------------------------------------------------------------------
// Unit names to espeak-ng phonemes

struct Vowel {
  const char* plain;   // the vowel as written
  const char* closed;  // with CIRC
  const char* nasal;   // with TIL
};

const Vowel* VowelOf(char c) {
  static const Vowel a{"a", "&", "&~"}, e{"E", "e", "e~"}, i{"i", "i", "i~"}, o{"O", "o", "o~"},
      u{"u", "u", "u~"};
  switch (c) {
    case 'A': return &a;
    case 'E': return &e;
    case 'I': return &i;
    case 'O': return &o;
    case 'U': return &u;
    default: return nullptr;
  }
}

// Consonant symbols, longest first, with their espeak-ng phonemes.
struct Consonant {
  const char* symbol;
  const char* phoneme;
};
const Consonant kConsonants[] = {
    {"TCH", "tS"}, {"DJ", "dZ"}, {"NH", "n^"}, {"RR", "x"}, {"KS", "ks"}, {"LY", "l^"},
    {"B", "b"},    {"C", "k"},   {"D", "d"},   {"F", "f"},  {"G", "g"},   {"J", "Z"},
    {"K", "k"},    {"L", "l"},   {"M", "m"},   {"N", "n"},  {"P", "p"},   {"Q", "k"},
    {"R", "*"},    {"S", "s"},   {"T", "t"},   {"V", "v"},  {"X", "S"},   {"Z", "z"},
};

// The phonemes of a unit name, or "" when the name is not made of our symbols.
std::string UnitPhonemes(const std::string& name) {
  if (name.size() < 2 || name[0] != '$') return "";
  std::string body = name.substr(1);
  if (body == "NN") return "N";  // the nasal murmur
  enum Mark { None, Closed, Nasal } mark = None;
  if (body.size() > 4 && body.compare(body.size() - 4, 4, "CIRC") == 0) {
    mark = Closed;
    body.resize(body.size() - 4);
  } else if (body.size() > 3 && body.compare(body.size() - 3, 3, "TIL") == 0) {
    mark = Nasal;
    body.resize(body.size() - 3);
  }
  // The mark belongs to the last vowel: the nucleus, or the diphthong it ends.
  size_t nucleus = std::string::npos;
  for (size_t k = body.size(); k-- > 0;) {
    if (VowelOf(body[k])) {
      nucleus = k;
      break;
    }
  }
  if (nucleus == std::string::npos && !body.empty() && (body.back() == 'W' || body.back() == 'Y')) {
    // A glide with no vowel (a piece of a broken-up diphthong) is said as the vowel it glides to.
    bool w = body.back() == 'W';
    body.pop_back();
    std::string head = body.empty() ? "" : UnitPhonemes("$" + body);
    if (!body.empty() && head.empty()) return "";
    return head + "'" + (mark == Nasal ? (w ? "U~" : "y") : (w ? "U" : "I"));
  }
  if (mark != None && nucleus == std::string::npos) return "";

  std::string out;
  size_t k = 0;
  while (k < body.size()) {
    char c = body[k];
    if (const Vowel* v = VowelOf(c)) {
      bool isNucleus = k == nucleus;
      if (isNucleus) out += '\'';
      Mark m = isNucleus ? mark : None;
      char glide = k + 1 < body.size() ? body[k + 1] : 0;
      bool diphthong = isNucleus && (glide == 'W' || glide == 'Y');
      if (m == Nasal && diphthong) {
        // Nasal diphthongs as espeak-ng writes them: a~w, a~y, e~y, o~y, u~y.
        if (c == 'A' && glide == 'W') {
          out += "&U~";
        } else {
          out += v->nasal;
          out += glide == 'W' ? "w" : "y";
        }
        k += 2;
        continue;
      }
      // A nasal vowel closes into a nasal murmur, before a consonant and at the end of a word
      // alike (campo, antes, sim), as Brazilian speech has it; a nasal e glides towards i on
      // the way (tempo, entre).
      if (m == Nasal && !diphthong && c == 'E') {
        out += "eIN";
      } else {
        out += m == Closed ? v->closed : m == Nasal ? v->nasal : v->plain;
        if (m == Nasal && !diphthong) out += "N";
      }
      if (diphthong) {
        out += glide == 'W' ? "U" : "I";
        k += 2;
        continue;
      }
      ++k;
      continue;
    }
    if (c == 'W' || c == 'Y') {
      // A glide: after a vowel the second half of a diphthong, before one an onset (kwa).
      bool afterVowel = k > 0 && VowelOf(body[k - 1]);
      if (afterVowel) {
        out += c == 'W' ? "U" : "I";
      } else {
        out += c == 'W' ? "w" : "j";
      }
      ++k;
      continue;
    }
    bool matched = false;
    for (const Consonant& cons : kConsonants) {
      size_t n = std::strlen(cons.symbol);
      if (body.compare(k, n, cons.symbol) == 0) {
        // "LY" is lh only before a vowel or at the end; otherwise it is l and a glide.
        if (std::strcmp(cons.symbol, "LY") == 0 && k + 2 < body.size() && !VowelOf(body[k + 2])) {
          continue;
        }
        out += cons.phoneme;
        k += n;
        matched = true;
        break;
      }
    }
    if (!matched) return "";
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Rendering

struct PhonemeMark {
  std::string name;
  long sample = 0;  // where the phoneme starts, at espeak-ng's rate
};

std::vector<short> rendered;
std::vector<PhonemeMark> marks;

int Collect(short* wav, int count, espeak_EVENT* events) {
  if (wav && count > 0) rendered.insert(rendered.end(), wav, wav + count);
  for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type != espeakEVENT_PHONEME) continue;
    char name[9] = {};
    std::memcpy(name, e->id.string, 8);
    // Pauses ("_", "_:") are not sounds of the word.
    if (name[0] == '_' || name[0] == 0) continue;
    marks.push_back({name, static_cast<long>(e->sample)});
  }
  return 0;
}
// A half-band low-pass filter for taking every second sample (windowed sinc, cut-off at a
// quarter of the input rate).
std::vector<double> HalfBandTaps() {
  const int half = 15;
  std::vector<double> taps(2 * half + 1);
  double sum = 0;
  for (int n = -half; n <= half; ++n) {
    double x = n * 0.5;  // cut-off 0.25 of the sample rate: sinc(n/2)
    double sinc = n == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
    double window = 0.54 + 0.46 * std::cos(M_PI * n / (half + 1));  // Hamming
    taps[static_cast<size_t>(n + half)] = sinc * window;
    sum += sinc * window;
  }
  for (double& t : taps) t /= sum;
  return taps;
}

std::vector<double> Downsample(const std::vector<short>& in, int inRate) {
  std::vector<double> out;
  if (inRate == kOutRate) {
    out.assign(in.begin(), in.end());
    return out;
  }
  static const std::vector<double> taps = HalfBandTaps();
  const int half = static_cast<int>(taps.size() / 2);
  for (size_t i = 0; i < in.size(); i += 2) {
    double acc = 0;
    for (int t = -half; t <= half; ++t) {
      long j = static_cast<long>(i) + t;
      if (j >= 0 && j < static_cast<long>(in.size())) {
        acc += taps[static_cast<size_t>(t + half)] * in[static_cast<size_t>(j)];
      }
    }
    out.push_back(acc);
  }
  return out;
}

// The unit is cut out of a carrier word, so that its edges are those of running speech: it
// starts where its first sound starts after the carrier's "ta" (with the silent closure of a
// stop, which espeak-ng places before the stop's own mark), and ends where the carrier's closing
// syllable starts ("ta", see ClosingsFor), without that syllable's closure. A
// vowel-and-glide unit, which follows a syllable that already holds the first part of its vowel,
// starts a third of the way into that vowel. Both cuts are moved to the nearest rising zero
// crossing, so that one unit's last sample and the next unit's first meet at the silence line
// going the same way.
struct Carrier {
  std::string text;  // espeak-ng phoneme input
  size_t before = 0; // carrier sounds before the unit
  size_t after = 2;  // carrier sounds after it
  bool glideUnit = false;
  std::string closing;  // the closing syllable
};

// The closing syllables to try, best first. "ta" ends every sound cleanly: its closure is a
// silence the cut can find, and the vowel before it keeps its own colour (before "sa" it drifts
// towards the hiss, and a hissing sound runs into it); "pa" and "sa" are there for a carrier
// that espeak-ng does not say as written.
std::vector<const char*> ClosingsFor(const std::string&) { return {"ta", "pa", "sa"}; }

bool IsVowelSymbol(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }

Carrier CarrierFor(const std::string& name, const std::string& phonemes, const char* closing) {
  Carrier c;
  const std::string body = name.substr(1);
  bool vowelFirst = !body.empty() && IsVowelSymbol(body[0]);
  c.glideUnit = vowelFirst && body.size() >= 2 && (body[1] == 'W' || body[1] == 'Y');
  bool stressed = phonemes.find('\'') != std::string::npos;
  // A vowel-first unit follows a consonant (as after the syllable it continues); any other unit
  // follows a vowel. The carrier takes the stress when the unit has no vowel of its own.
  std::string head = vowelFirst ? "t" : (stressed ? "ta" : "t'a");
  c.before = vowelFirst ? 1 : 2;
  c.closing = closing;
  c.text = "[[" + head + phonemes + closing + "]]";
  return c;
}

size_t RisingZeroNear(const std::vector<double>& s, size_t at, size_t reach) {
  size_t best = at;
  size_t bestDistance = reach + 1;
  size_t lo = at > reach ? at - reach : 1;
  size_t hi = std::min(s.size() - 1, at + reach);
  for (size_t i = std::max<size_t>(lo, 1); i <= hi; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      size_t d = i > at ? i - at : at - i;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
  }
  return best;
}

// The unit's samples at the output rate, or nothing when the carrier did not come out as
// expected.
std::vector<double> CutFromCarrier(const std::vector<double>& s, int inRate, const Carrier& c) {
  if (marks.size() < c.before + c.after + 1) return {};
  // The closing syllable must have come out as written, after the unit's own sounds.
  const PhonemeMark& closingMark = marks[marks.size() - c.after];
  if (closingMark.name != c.closing.substr(0, 1) ||
      closingMark.sample <= marks[marks.size() - c.after - 1].sample) {
    return {};
  }
  const double scale = static_cast<double>(kOutRate) / inRate;
  auto at = [&](size_t k) {
    return static_cast<size_t>(std::lround(static_cast<double>(marks[k].sample) * scale));
  };
  size_t first = at(c.before);
  size_t next = c.before + 1 < marks.size() ? at(c.before + 1) : s.size();
  size_t end = at(marks.size() - c.after);
  if (c.glideUnit) first += (next - first) / 3;
  if (first >= s.size() || end > s.size() || first + 40 >= end) return {};
  // Back over the silence just before a mark: a closure belongs to the stop after it.
  const double silent = 250;  // of 32767
  const size_t window = kOutRate / 400;  // 2.5 ms
  auto quietBefore = [&](size_t at) {
    size_t from = at > window ? at - window : 0;
    for (size_t i = from; i < at; ++i) {
      if (std::fabs(s[i]) >= silent) return false;
    }
    return at > 0;
  };
  auto backOverSilence = [&](size_t at, size_t limit) {
    while (at > limit && quietBefore(at)) at = at > window ? at - window : 0;
    return at;
  };
  if (!c.glideUnit) first = backOverSilence(first, first > kOutRate / 10 ? first - kOutRate / 10 : 0);
  end = backOverSilence(end, first + 40);
  const size_t reach = kOutRate / 200;  // 5 ms: at least half a voice period
  first = RisingZeroNear(s, first, reach);
  end = RisingZeroNear(s, end, reach);
  if (first >= end) return {};
  return std::vector<double>(s.begin() + static_cast<long>(first),
                             s.begin() + static_cast<long>(end));
}

// Narrows the range between loud and quiet sounds before the samples become 8-bit: the level
// of each sample's 20 ms around it is raised to the power 0.5 (quiet sounds gain most, at most
// 12 dB; vowels louder than the reference lose a little). The colour of a consonant's noise or murmur then stays
// above the 8-bit steps instead of drowning in them, and the closure of a stop stays silent.
std::vector<double> Compress(const std::vector<double>& s) {
  const double reference = 4000;  // of 32767: about the level of a vowel
  const double most = 4;          // the largest gain
  const size_t half = kOutRate / 100;  // 10 ms each side
  std::vector<double> sums(s.size() + 1, 0);
  for (size_t i = 0; i < s.size(); ++i) sums[i + 1] = sums[i] + s[i] * s[i];
  std::vector<double> out(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    size_t lo = i > half ? i - half : 0, hi = std::min(s.size(), i + half);
    double level = std::sqrt((sums[hi] - sums[lo]) / static_cast<double>(hi - lo)) + 1;
    out[i] = s[i] * std::min(most, std::sqrt(reference / level));
  }
  return out;
}

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int Usage() {
  std::cerr << "usage: voice_render --units=FILE --out=FOLDER [--name=REDIRER2]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string unitsPath, outFolder, baseName = "REDIRER2";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--units=", 0) == 0) {
      unitsPath = a.substr(8);
    } else if (a.rfind("--out=", 0) == 0) {
      outFolder = a.substr(6);
    } else if (a.rfind("--name=", 0) == 0) {
      baseName = a.substr(7);
    } else {
      return Usage();
    }
  }
  if (unitsPath.empty() || outFolder.empty()) return Usage();

  std::ifstream list(unitsPath, std::ios::binary);
  if (!list) {
    std::cerr << "voice_render: cannot read " << unitsPath << "\n";
    return 1;
  }
  const std::string listText{std::istreambuf_iterator<char>(list), {}};
  // A renderer built from other code renders again, even for the same list.
  uint64_t fingerprint = 1469598103934665603ull;
  {
    std::ifstream self("/proc/self/exe", std::ios::binary);
    for (std::istreambuf_iterator<char> it(self), end; it != end; ++it) {
      fingerprint = (fingerprint ^ static_cast<uint8_t>(*it)) * 1099511628211ull;
    }
  }
  const std::string keptText = "# renderer " + std::to_string(fingerprint) + "\n" + listText;
  const std::string base = outFolder + "/" + baseName;
  const std::string keptList = outFolder + "/." + baseName + ".units";
  {
    std::ifstream kept(keptList, std::ios::binary), ind(base + ".IND"), dif(base + ".DIF");
    if (kept && ind && dif && std::string(std::istreambuf_iterator<char>(kept), {}) == keptText) {
      std::cout << "voice_render: " << base << " is up to date\n";
      return 0;
    }
  }
  std::istringstream lines(listText);
  std::set<std::string> names;
  std::string line;
  while (std::getline(lines, line)) {
    size_t end = line.find_first_of(" \t\r#");
    std::string name = line.substr(0, end);
    if (name.empty()) continue;
    if (name.size() > kMaxName) {
      std::cerr << "voice_render: " << name << " is longer than 8 characters; left out\n";
      continue;
    }
    names.insert(name);
  }
  if (names.size() > kMaxRecords) {
    std::cerr << "voice_render: " << names.size() << " units; only " << kMaxRecords
              << " fit in the index\n";
    return 1;
  }

  int inRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                                 espeakINITIALIZE_PHONEME_EVENTS);
  if (inRate <= 0) {
    std::cerr << "voice_render: espeak-ng cannot start\n";
    return 1;
  }
  espeak_SetSynthCallback(Collect);
  if (espeak_SetVoiceByName("pt-br") != EE_OK) {
    std::cerr << "voice_render: espeak-ng has no pt-br voice\n";
    return 1;
  }
  // One flat pitch for every unit, so that joined units do not jump up and down.
  espeak_SetParameter(espeakRANGE, 0, 0);
  espeak_SetParameter(espeakPITCH, 45, 0);
  espeak_SetParameter(espeakRATE, 190, 0);

  std::map<std::string, std::vector<double>> units;  // sorted by name bytes
  int failures = 0;
  double peak = 1;
  for (const std::string& name : names) {
    std::string phonemes = UnitPhonemes(name);
    if (phonemes.empty()) {
      std::cerr << "voice_render: " << name << " is not made of the voice's symbols; left out\n";
      ++failures;
      continue;
    }
    std::vector<double> samples;
    std::string text;
    for (const char* closing : ClosingsFor(name)) {
      Carrier carrier = CarrierFor(name, phonemes, closing);
      text = carrier.text;
      rendered.clear();
      marks.clear();
      espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                   espeakCHARS_UTF8 | espeakPHONEMES, nullptr, nullptr);
      espeak_Synchronize();
      samples = CutFromCarrier(Compress(Downsample(rendered, inRate)), inRate, carrier);
      if (!samples.empty()) break;
    }
    if (samples.empty()) {
      std::cerr << "voice_render: " << name << " (" << text << ") did not come out of its carrier word; left out\n";
      ++failures;
      continue;
    }
    if (samples.size() > kMaxSamples) samples.resize(kMaxSamples);
    for (double v : samples) peak = std::max(peak, std::fabs(v));
    units[name] = std::move(samples);
  }
  espeak_Terminate();

  // One gain for the whole voice: the loudest sample of all reaches 120 steps from silence.
  const double gain = 120.0 / peak;
  std::vector<uint8_t> index, data;
  for (const auto& [name, samples] : units) {
    uint32_t offset = static_cast<uint32_t>(data.size());
    for (double v : samples) {
      long q = std::lround(128 + v * gain);
      data.push_back(static_cast<uint8_t>(std::clamp(q, 0L, 255L)));
    }
    index.push_back(static_cast<uint8_t>(name.size()));
    for (size_t i = 0; i < kMaxName; ++i) {
      index.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    }
    PutLe(index, static_cast<uint32_t>(samples.size()), 2);
    PutLe(index, offset, 4);
  }

  auto write = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
  };
  std::remove(keptList.c_str());
  if (!write(base + ".DIF", data) || !write(base + ".IND", index)) {
    std::cerr << "voice_render: cannot write " << base << ".IND/.DIF\n";
    return 1;
  }
  write(keptList, std::vector<uint8_t>(keptText.begin(), keptText.end()));
  std::cout << "voice_render: " << units.size() << " units, " << data.size() << " samples ("
            << data.size() * 1000 / kOutRate / 1000.0 << " s) in " << base << ".IND/.DIF";
  if (failures) std::cout << "; " << failures << " left out";
  std::cout << "\n";
  return 0;
}
