// promptgen: makes the recorded voice data of the data root.
//
//   promptgen --prompts=FILE --characters=FILE --root=DIR [--only=NAME,NAME...] [--list]
//
// Speaks, with the espeak-ng library and its Brazilian Portuguese voice:
//   - every prompt of the prompt catalogue (FILE of --prompts) as NAME.wav, names beginning with
//     "_" in the letter folder DIR/winara/som/letras, all others in DIR/winara/som/hexafala;
//   - the character sounds _0.wav to _255.wav and _unknown.wav (FILE of --characters) in the
//     letter folder;
//   - the number words that numbers, times and dates are joined from, in the letter folder;
// and a faster spoken version of each of them in the sub-folder "rapido" of its folder. It also
// computes the dialling tones dtmf_0 ... dtmf_9, dtmf_# and dtmf_X (the star key) into the letter
// folder, with an identical copy in its "rapido" sub-folder so that a shortened playback never
// cuts the tones apart.
//
// Every file is 8-bit unsigned mono PCM at 11025 samples per second behind the canonical 44-byte
// RIFF/WAVE header. The output depends only on the input files and on the synthesizer's data:
// two runs write the same bytes. --only limits the run to the named files (names without ".wav",
// e.g. ICINIC,_65,_dois,dtmf_1); --list prints the names and the words instead of writing.
// The speaking itself is done by child processes of this same program, started with the
// internal option --batch=N (see SpeakAll).
//
// Both input files are UTF-8 text; text between "[[" and "]]" is taken as synthesizer phonemes.

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kOutputRate = 11025;
constexpr int kNormalRate = 175;   // words per minute of the ordinary files
constexpr int kFastRate = 280;     // words per minute of the "rapido" files
constexpr int kNormalPitch = 50;   // the synthesizer's base pitch, 0..100
constexpr int kHighPitch = 80;     // capital letters
constexpr size_t kWordLimit = 30000;  // bytes of samples a number word may hold
constexpr double kPi = 3.14159265358979323846;

// The words that spoken numbers, times and dates are joined from, as the program's number tables
// write them (Windows-1252), and how each is said when that differs from its letters. The file
// of a word is named from the table form.
struct NumberWord {
  const char* word;
  const char* said;  // nullptr: the word itself
};

const NumberWord kNumberWords[] = {
    {"zero", nullptr},      {"um", nullptr},           {"dois", nullptr},
    {"tres", "tr\xeas"},    {"quatro", nullptr},       {"cinco", nullptr},
    {"seis", nullptr},      {"sete", nullptr},         {"oito", nullptr},
    {"nove", nullptr},      {"dez", nullptr},          {"onze", nullptr},
    {"doze", nullptr},      {"treze", nullptr},        {"quatorze", nullptr},
    {"quinze", nullptr},    {"dezesseis", nullptr},    {"dezessete", nullptr},
    {"dezoito", nullptr},   {"dezenove", nullptr},     {"vinte", nullptr},
    {"trinta", nullptr},    {"quarenta", nullptr},     {"cinquenta", nullptr},
    {"sessenta", nullptr},  {"setenta", nullptr},      {"oitenta", nullptr},
    {"noventa", nullptr},   {"cem", nullptr},          {"cento", nullptr},
    {"duzentos", nullptr},  {"trezentos", nullptr},    {"quatrocentos", nullptr},
    {"quinhentos", nullptr}, {"seiscentos", nullptr},  {"setecentos", nullptr},
    {"oitocentos", nullptr}, {"novecentos", nullptr},  {"mil", nullptr},
    {"milh\xe3o", nullptr}, {"milh\xf5" "es", nullptr},   {"bilh\xe3o", nullptr},
    {"bilh\xf5" "es", nullptr}, {"trilh\xe3o", nullptr}, {"trilh\xf5" "es", nullptr},
    {"e", "[[i]]"},         {"uma", nullptr},          {"duas", nullptr},
};

// Standard dialling tone pairs (row and column frequency in Hz); "X" is the star key.
struct DialTone {
  const char* key;
  double low;
  double high;
};

const DialTone kDialTones[] = {
    {"1", 697, 1209}, {"2", 697, 1336}, {"3", 697, 1477}, {"4", 770, 1209},
    {"5", 770, 1336}, {"6", 770, 1477}, {"7", 852, 1209}, {"8", 852, 1336},
    {"9", 852, 1477}, {"X", 941, 1209}, {"0", 941, 1336}, {"#", 941, 1477},
};
constexpr double kToneSeconds = 0.15;
constexpr double kToneAmplitude = 0.35;  // of full scale, for each of the two tones

// One file to speak.
struct Job {
  std::string name;    // file name without ".wav"
  std::string folder;  // "letras" or "hexafala"
  std::string text;    // UTF-8, may hold [[phonemes]]
  bool high = false;   // raised pitch
  bool word = false;   // a number word: tight trim, size limit
};

// The generator's whole state.
struct Generator {
  std::string self;        // how this program was started, to start it again
  std::string prompts;     // the two lists
  std::string characters;
  fs::path root;
  std::set<std::string> only;  // empty: everything
  int batch = -1;              // a child process: speak this batch of files and nothing else
  bool list = false;
  std::vector<Job> jobs;
  int synthRate = 0;  // the synthesizer's own sample rate
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "promptgen: %s\n", message.c_str());
  std::exit(1);
}

std::string Cp1252ToUtf8(const std::string& in) {
  std::string out;
  for (unsigned char c : in) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The file name of a number word: every a-tilde becomes "a" and every o-tilde "o", "dezessete"
// becomes "dezeset" (so that it does not clash with "dezesseis"), "_" goes in front, and the
// result is cut to 8 characters.
std::string NumberWordFileName(const std::string& word) {
  std::string w;
  for (char c : word) {
    if (c == '\xe3')
      w += 'a';
    else if (c == '\xf5')
      w += 'o';
    else
      w += c;
  }
  if (w == "dezessete") w = "dezeset";
  w = "_" + w;
  return w.substr(0, 8);
}

bool ValidName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \r");
  return s.substr(a, b - a + 1);
}

// Splits the non-comment lines of a tab-separated file into their fields.
std::vector<std::vector<std::string>> ReadTable(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  std::vector<std::vector<std::string>> rows;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t')) fields.push_back(Trim(field));
    if (fields.size() < 2 || fields[0].empty() || fields[1].empty())
      Fail(path.string() + ":" + std::to_string(number) + ": expected a name, a tab and the words");
    rows.push_back(fields);
  }
  return rows;
}

void AddJob(Generator& g, Job job) {
  for (const Job& j : g.jobs)
    if (j.folder == job.folder && j.name == job.name) Fail("the name " + job.name + " is given twice");
  g.jobs.push_back(std::move(job));
}

void LoadPrompts(Generator& g, const fs::path& path) {
  for (const auto& row : ReadTable(path)) {
    if (row.size() != 2) Fail("prompt " + row[0] + ": one name and one text, separated by a tab");
    if (!ValidName(row[0])) Fail("prompt name not usable as a file name: " + row[0]);
    Job job;
    job.name = row[0];
    job.folder = row[0][0] == '_' ? "letras" : "hexafala";
    job.text = row[1];
    AddJob(g, job);
  }
}

void LoadCharacters(Generator& g, const fs::path& path) {
  std::set<int> seen;
  for (const auto& row : ReadTable(path)) {
    Job job;
    job.folder = "letras";
    job.text = row[1];
    if (row.size() > 3 || (row.size() == 3 && row[2] != "alto"))
      Fail("character " + row[0] + ": the only option after the name is \"alto\"");
    job.high = row.size() == 3;
    if (row[0] == "_unknown") {
      job.name = "_unknown";
    } else {
      char* end = nullptr;
      long code = std::strtol(row[0].c_str(), &end, 10);
      if (*end != '\0' || code < 0 || code > 255) Fail("character code out of 0..255: " + row[0]);
      seen.insert(static_cast<int>(code));
      job.name = "_" + std::to_string(code);
    }
    AddJob(g, job);
  }
  if (seen.size() != 256) Fail("every character code 0..255 needs a name");
}

// Number words join the catalogue; a word whose file the catalogue already names (such as
// "_zero", which is also a prompt) keeps the catalogue's words and becomes a word file.
void AddNumberWords(Generator& g) {
  for (const NumberWord& nw : kNumberWords) {
    std::string name = NumberWordFileName(nw.word);
    std::string said = Cp1252ToUtf8(nw.said ? nw.said : nw.word);
    bool merged = false;
    for (Job& j : g.jobs) {
      if (j.folder == "letras" && j.name == name) {
        j.word = true;
        merged = true;
      }
    }
    if (!merged) {
      Job job;
      job.name = name;
      job.folder = "letras";
      job.text = said;
      job.word = true;
      g.jobs.push_back(job);
    }
  }
}

int CollectSamples(short* wav, int count, espeak_EVENT* events) {
  if (wav == nullptr || count <= 0 || events == nullptr) return 0;
  auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
  if (out != nullptr) out->insert(out->end(), wav, wav + count);
  return 0;
}

void StartSynthesizer(Generator& g) {
  g.synthRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (g.synthRate <= 0) Fail("the espeak-ng synthesizer could not start");
  if (espeak_SetVoiceByName("pt-br") != EE_OK) Fail("the espeak-ng voice pt-br is missing");
  espeak_SetSynthCallback(CollectSamples);
}

std::vector<int16_t> Speak(const std::string& text, int rate, int pitch) {
  espeak_SetParameter(espeakRATE, rate, 0);
  espeak_SetParameter(espeakPITCH, pitch, 0);
  std::vector<int16_t> samples;
  unsigned int id = 0;
  espeak_ERROR err = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                  espeakCHARS_UTF8 | espeakPHONEMES, &id, &samples);
  if (err != EE_OK) Fail("the synthesizer refused: " + text);
  return samples;
}

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

// Band-limited resampling with a Blackman-windowed sinc low-pass below the output's Nyquist
// frequency. Returns samples scaled to -1..1. The filter taps depend only on where an output
// sample falls between two input samples, so they are computed once for each such phase.
std::vector<double> Resample(const std::vector<int16_t>& in, int inRate, int outRate) {
  const double step = static_cast<double>(inRate) / outRate;
  const double cutoff = 0.45 * std::min(inRate, outRate) / inRate;  // cycles per input sample
  const int half = 24;                                               // taps on each side
  std::map<double, std::vector<double>> tapsByPhase;
  size_t outCount = static_cast<size_t>(std::floor(in.size() / step));
  std::vector<double> out(outCount);
  for (size_t n = 0; n < outCount; ++n) {
    double centre = n * step;
    long base = static_cast<long>(std::floor(centre));
    double phase = centre - base;
    std::vector<double>& taps = tapsByPhase[phase];
    if (taps.empty()) {
      double sum = 0.0;
      for (int j = -half + 1; j <= half; ++j) {
        double x = j - phase;
        double w = std::fabs(x) >= half ? 0.0
                                        : 0.42 + 0.5 * std::cos(kPi * x / half) + 0.08 * std::cos(2 * kPi * x / half);
        taps.push_back(2 * cutoff * Sinc(2 * cutoff * x) * w);
        sum += taps.back();
      }
      for (double& t : taps) t /= sum;  // unit gain at 0 Hz
    }
    double acc = 0.0;
    for (int j = -half + 1; j <= half; ++j) {
      long k = base + j;
      if (k >= 0 && k < static_cast<long>(in.size())) acc += taps[j + half - 1] * in[k];
    }
    out[n] = acc / 32768.0;
  }
  return out;
}

// Cuts the silence before and after the sound, keeping `lead` and `tail` seconds of it, and
// fades the two ends so that no click is heard where the cut falls.
std::vector<double> TrimSilence(const std::vector<double>& in, double lead, double tail) {
  const double threshold = 0.012;  // about -38 dB of full scale
  size_t first = in.size(), last = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    if (std::fabs(in[i]) > threshold) {
      if (first == in.size()) first = i;
      last = i;
    }
  }
  if (first == in.size()) return {};
  size_t leadSamples = static_cast<size_t>(lead * kOutputRate);
  size_t tailSamples = static_cast<size_t>(tail * kOutputRate);
  size_t from = first > leadSamples ? first - leadSamples : 0;
  size_t to = std::min(in.size(), last + 1 + tailSamples);
  std::vector<double> out(in.begin() + from, in.begin() + to);
  size_t fade = std::min(out.size() / 2, static_cast<size_t>(0.004 * kOutputRate));
  for (size_t i = 0; i < fade; ++i) {
    double f = static_cast<double>(i) / fade;
    out[i] *= f;
    out[out.size() - 1 - i] *= f;
  }
  return out;
}

// 8-bit unsigned samples (128 is silence), with a gentle limit above 80 % of full scale.
std::vector<uint8_t> ToEightBit(const std::vector<double>& in, double gain) {
  std::vector<uint8_t> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    double v = in[i] * gain;
    double a = std::fabs(v);
    if (a > 0.8) a = 0.8 + 0.2 * std::tanh((a - 0.8) / 0.2);
    v = v < 0 ? -a : a;
    long s = std::lround(v * 127.0) + 128;
    out[i] = static_cast<uint8_t>(std::clamp(s, 1L, 255L));
  }
  return out;
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> WaveImage(const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> out;
  uint32_t size = static_cast<uint32_t>(samples.size());
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  PutLe(out, size + 36, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);            // PCM
  PutLe(out, 1, 2);            // mono
  PutLe(out, kOutputRate, 4);  // samples per second
  PutLe(out, kOutputRate, 4);  // bytes per second
  PutLe(out, 1, 2);            // block alignment
  PutLe(out, 8, 2);            // bits per sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutLe(out, size, 4);
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + path.string());
}

fs::path FolderPath(const Generator& g, const std::string& folder) {
  return g.root / "winara" / "som" / folder;
}

std::vector<uint8_t> RenderSpeech(const Generator& g, const Job& job, int rate) {
  std::vector<int16_t> raw = Speak(job.text, rate, job.high ? kHighPitch : kNormalPitch);
  std::vector<double> sound = Resample(raw, g.synthRate, kOutputRate);
  // Words are joined one after another when a number is spoken, so they keep almost no silence.
  sound = job.word ? TrimSilence(sound, 0.003, 0.008) : TrimSilence(sound, 0.010, 0.030);
  if (sound.empty()) Fail("no sound for " + job.name + " (\"" + job.text + "\")");
  std::vector<uint8_t> samples = ToEightBit(sound, 1.2);
  if (job.word && samples.size() > kWordLimit)
    Fail("the number word " + job.name + " is longer than " + std::to_string(kWordLimit) + " bytes");
  return samples;
}

std::vector<uint8_t> DialToneSamples(const DialTone& tone) {
  size_t count = static_cast<size_t>(kToneSeconds * kOutputRate);
  size_t ramp = static_cast<size_t>(0.005 * kOutputRate);
  std::vector<double> s(count);
  for (size_t i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / kOutputRate;
    double v = kToneAmplitude * (std::sin(2 * kPi * tone.low * t) + std::sin(2 * kPi * tone.high * t));
    double edge = std::min(i, count - 1 - i);
    if (edge < ramp) v *= 0.5 - 0.5 * std::cos(kPi * edge / ramp);
    s[i] = v;
  }
  return ToEightBit(s, 1.0);
}

bool Selected(const Generator& g, const std::string& name) { return g.only.empty() || g.only.count(name) > 0; }

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The synthesizer carries state from one utterance to the next (pitch flutter, gain control,
// waveform phase), so what a file sounds like depends on what the same process spoke before it.
// The files are therefore spoken in fixed batches, each by a fresh process of this program: a
// file's batch follows from its folder and name alone, and a batch speaks its files in the order
// of their names, whichever of them are to be written. A file thus always comes out the same,
// whether everything is made or only that file, and whatever order the lists are written in.
constexpr unsigned kBatches = 48;

unsigned BatchOf(const Job& job) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : job.folder + "/" + job.name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h % kBatches;
}

std::vector<const Job*> BatchJobs(const Generator& g, unsigned batch) {
  std::vector<const Job*> jobs;
  for (const Job& j : g.jobs)
    if (BatchOf(j) == batch) jobs.push_back(&j);
  std::sort(jobs.begin(), jobs.end(), [](const Job* a, const Job* b) {
    return std::tie(a->folder, a->name) < std::tie(b->folder, b->name);
  });
  return jobs;
}

// Speaks one batch in this process, writing the selected files and their fast versions.
void SpeakBatch(Generator& g) {
  StartSynthesizer(g);
  for (const Job* job : BatchJobs(g, static_cast<unsigned>(g.batch))) {
    std::vector<uint8_t> normal = WaveImage(RenderSpeech(g, *job, kNormalRate));
    std::vector<uint8_t> fast = WaveImage(RenderSpeech(g, *job, kFastRate));
    if (!Selected(g, job->name)) continue;
    fs::path folder = FolderPath(g, job->folder);
    WriteFile(folder / (job->name + ".wav"), normal);
    WriteFile(folder / "rapido" / (job->name + ".wav"), fast);
  }
  espeak_Terminate();
}

// Runs the batches that hold a selected file, a few processes side by side.
void SpeakAll(const Generator& g) {
  std::string common = ShellQuote(g.self) + " --prompts=" + ShellQuote(g.prompts) +
                       " --characters=" + ShellQuote(g.characters) + " --root=" + ShellQuote(g.root.string());
  if (!g.only.empty()) {
    std::string names;
    for (const std::string& n : g.only) names += (names.empty() ? "" : ",") + n;
    common += " --only=" + ShellQuote(names);
  }
  std::vector<unsigned> batches;
  for (unsigned b = 0; b < kBatches; ++b) {
    std::vector<const Job*> jobs = BatchJobs(g, b);
    if (std::any_of(jobs.begin(), jobs.end(), [&](const Job* j) { return Selected(g, j->name); }))
      batches.push_back(b);
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&]() {
    for (size_t i = next++; i < batches.size() && !failed; i = next++) {
      std::string command = common + " --batch=" + std::to_string(batches[i]);
      if (std::system(command.c_str()) != 0) failed = true;
    }
  };
  unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < count; ++i) workers.emplace_back(worker);
  for (std::thread& t : workers) t.join();
  if (failed) Fail("a batch of spoken files could not be made");
}

int Run(Generator& g) {
  if (g.list) {
    for (const Job& j : g.jobs)
      std::printf("%s/%s\t%s%s\n", j.folder.c_str(), j.name.c_str(), j.text.c_str(), j.word ? "\t(word)" : "");
    for (const DialTone& t : kDialTones) std::printf("letras/dtmf_%s\t%g+%g Hz\n", t.key, t.low, t.high);
    return 0;
  }
  if (g.batch >= 0) {
    SpeakBatch(g);
    return 0;
  }
  for (const std::string& name : g.only) {
    bool known = std::any_of(g.jobs.begin(), g.jobs.end(), [&](const Job& j) { return j.name == name; }) ||
                 std::any_of(std::begin(kDialTones), std::end(kDialTones),
                             [&](const DialTone& t) { return name == std::string("dtmf_") + t.key; });
    if (!known) Fail("--only names an unknown file: " + name);
  }
  SpeakAll(g);
  size_t written = 2 * std::count_if(g.jobs.begin(), g.jobs.end(), [&](const Job& j) { return Selected(g, j.name); });
  for (const DialTone& tone : kDialTones) {
    std::string name = std::string("dtmf_") + tone.key;
    if (!Selected(g, name)) continue;
    std::vector<uint8_t> image = WaveImage(DialToneSamples(tone));
    fs::path folder = FolderPath(g, "letras");
    WriteFile(folder / (name + ".wav"), image);
    WriteFile(folder / "rapido" / (name + ".wav"), image);
    written += 2;
  }
  std::printf("promptgen: %zu files written under %s\n", written, g.root.string().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Generator g;
  g.self = argv[0];
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* key) -> const char* {
      size_t n = std::char_traits<char>::length(key);
      return arg.compare(0, n, key) == 0 ? argv[i] + n : nullptr;
    };
    if (const char* v = value("--prompts=")) {
      g.prompts = v;
    } else if (const char* v2 = value("--characters=")) {
      g.characters = v2;
    } else if (const char* v3 = value("--root=")) {
      g.root = v3;
    } else if (const char* v4 = value("--only=")) {
      std::stringstream ss(v4);
      std::string name;
      while (std::getline(ss, name, ',')) if (!name.empty()) g.only.insert(name);
    } else if (const char* v5 = value("--batch=")) {
      g.batch = std::atoi(v5);
      if (g.batch < 0 || g.batch >= static_cast<int>(kBatches)) Fail("no such batch");
    } else if (arg == "--list") {
      g.list = true;
    } else {
      Fail("unknown argument " + arg +
           "\nusage: promptgen --prompts=FILE --characters=FILE --root=DIR [--only=NAME,...] [--list]");
    }
  }
  if (g.prompts.empty() || g.characters.empty() || (g.root.empty() && !g.list))
    Fail("usage: promptgen --prompts=FILE --characters=FILE --root=DIR [--only=NAME,...] [--list]");
  LoadPrompts(g, g.prompts);
  LoadCharacters(g, g.characters);
  AddNumberWords(g);
  return Run(g);
}
