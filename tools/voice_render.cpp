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
// is turned into espeak-ng phonemes, spoken on one flat pitch, trimmed of its silence, resampled
// from espeak-ng's 22050 to 11025 samples per second and written as 8-bit unsigned samples into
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
      out += m == Closed ? v->closed : m == Nasal ? v->nasal : v->plain;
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

std::vector<short> rendered;

int Collect(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0) rendered.insert(rendered.end(), wav, wav + count);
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

// Cuts leading and trailing silence, keeping a short stretch before the sound (the closure of a
// plosive) and fading both ends so that joined units do not click.
std::vector<double> Trim(const std::vector<double>& s) {
  const double threshold = 150;  // of 32767
  size_t first = 0, last = s.size();
  while (first < s.size() && std::fabs(s[first]) < threshold) ++first;
  while (last > first && std::fabs(s[last - 1]) < threshold) --last;
  if (first >= last) return {};
  const size_t lead = kOutRate / 100;   // 10 ms
  const size_t tail = kOutRate / 200;   // 5 ms
  first = first > lead ? first - lead : 0;
  last = std::min(s.size(), last + tail);
  std::vector<double> out(s.begin() + static_cast<long>(first), s.begin() + static_cast<long>(last));
  const size_t fade = std::min<size_t>(kOutRate / 500, out.size() / 2);  // 2 ms
  for (size_t i = 0; i < fade; ++i) {
    double g = static_cast<double>(i) / static_cast<double>(fade);
    out[i] *= g;
    out[out.size() - 1 - i] *= g;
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

  int inRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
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
    std::string text = "[[" + phonemes + "]]";
    rendered.clear();
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                 espeakCHARS_UTF8 | espeakPHONEMES, nullptr, nullptr);
    espeak_Synchronize();
    std::vector<double> samples = Trim(Downsample(rendered, inRate));
    if (samples.empty()) {
      std::cerr << "voice_render: " << name << " (" << text << ") came out silent; left out\n";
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
