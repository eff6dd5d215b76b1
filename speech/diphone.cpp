// The built-in diphone synthesizer (see diphone.h).
#include "speech/diphone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "console/wave_engine.h"
#include "platform/os/files.h"
#include "platform/core/platform.h"
#include "console/config.h"
#include "speech/prompts.h"
#include "speech/translator.h"

namespace spc {

namespace {

DiphoneSynth synth;

constexpr size_t kFolderBuffer = 80;      // the configuration reads of the two folders
constexpr size_t kMaxSegment = 40;        // characters of a segment beyond this are dropped
constexpr size_t kMaxName = 12;           // unit and file names are cut to this
constexpr int64_t kMaxDataFile = 256LL << 20;  // a .DIF larger than this is refused
constexpr size_t kMaxCharacterFile = 1u << 20;  // bytes of a character sound file read at most

bool IsConsonant(char c) { return c != 0 && std::strchr("bcdfgjklmnpqrstvxz", c) != nullptr; }

bool IsVowel(char c) { return c != 0 && std::strchr("aeiouAEIOUwy", c) != nullptr; }

bool IsUpperVowel(char c) { return c != 0 && std::strchr("AEIOU", c) != nullptr; }

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string UpperName(const std::string& name) {
  std::string key = name.substr(0, kMaxName);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

void WithBackslash(std::string& folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
}

}  // namespace

void Utterance::Trace(SynthEvent::Kind kind, const std::string& name, UnitOutcome outcome,
                      uint32_t samples) const {
  if (!synth.trace) return;
  SynthEvent e;
  e.kind = kind;
  e.name = name;
  e.outcome = outcome;
  e.depth = depth_;
  e.samples = samples;
  synth.trace(e);
}

void Utterance::Append(const uint8_t* samples, size_t n) {
  n = std::min(n, kSynthMaxSamples);
  if (synth.dryRun || n == 0) return;
  EnsureRoom(n);
  std::memcpy(buffer_.data() + writePos_, samples, n);
  writePos_ += n;
}

// Where a unit cut short ends. A unit is never cut while it is loud: the end moves back (at
// most 30 ms) to the quietest stretch, and when none is quiet (the middle of a vowel) to a rising
// crossing of the silence line, with `fade` set so that the last few milliseconds fade out. A
// unit whose vowel goes on in the next unit (the syllable before a diphthong, played at 0.6)
// only ends at a rising crossing, where the next unit starts too. A unit that begins quietly
// (the closure and burst of a stop) keeps at least 20 ms of its full sound, so that a cut never
// leaves the closure without the vowel that follows it, nor ends in that silence.
constexpr int64_t kQuietSearch = 330;   // 30 ms
constexpr int64_t kQuietWindow = 28;    // 2.5 ms
constexpr int64_t kQuietLevel = 4;      // mean distance from the silence line, in steps
constexpr int64_t kFadeSamples = 88;    // 8 ms
constexpr int64_t kSoundAfterClosure = 220;  // 20 ms

// Where the full sound of a unit starts: the first 2.5 ms at half the level of its
// loudest 2.5 ms, after a quieter start (the closure of a stop and its burst, the quiet before
// the voice starts, a weak onset); 0 when it starts at that level.
int64_t SoundStart(const uint8_t* s, int64_t n) {
  if (n < kQuietWindow) return 0;
  // The level of the 2.5 ms that end at i + 1 (sums of distances from the silence line).
  auto windows = [&](auto&& visit) {
    int64_t sum = 0;
    for (int64_t i = 0; i < n; ++i) {
      sum += std::abs(int{s[i]} - 128);
      if (i >= kQuietWindow) sum -= std::abs(int{s[i - kQuietWindow]} - 128);
      if (i + 1 >= kQuietWindow && !visit(i + 1 - kQuietWindow, sum)) return;
    }
  };
  int64_t loudest = 0, start = 0;
  windows([&](int64_t, int64_t sum) {
    loudest = std::max(loudest, sum);
    return true;
  });
  windows([&](int64_t at, int64_t sum) {
    start = at;
    return 2 * sum < loudest;
  });
  return start >= kQuietWindow ? start : 0;
}

// `floor`: the end never moves back before it.
int64_t QuietEnd(const uint8_t* s, int64_t keep, bool continues, int64_t floor, bool& fade) {
  fade = false;
  if (keep <= kQuietWindow) return keep;
  floor = std::max<int64_t>(floor, kQuietWindow);
  if (continues) {
    for (int64_t end = keep; end > std::max<int64_t>(floor, 1) && end > keep - kQuietSearch; --end) {
      if (s[end - 1] < 128 && s[end] >= 128) return end;
    }
    return keep;
  }
  int64_t best = keep, bestSum = -1;
  int64_t sum = 0;
  for (int64_t i = keep - kQuietWindow; i < keep; ++i) sum += std::abs(int{s[i]} - 128);
  for (int64_t end = keep; end >= floor && end >= keep - kQuietSearch; --end) {
    if (bestSum < 0 || sum < bestSum) {
      bestSum = sum;
      best = end;
    }
    if (end - kQuietWindow - 1 >= 0) {
      sum += std::abs(int{s[end - kQuietWindow - 1]} - 128) - std::abs(int{s[end - 1]} - 128);
    }
  }
  if (bestSum <= kQuietLevel * kQuietWindow) return best;
  for (int64_t end = keep; end > std::max<int64_t>(floor, 1) && end > keep - kQuietSearch; --end) {
    if (s[end - 1] < 128 && s[end] >= 128) {
      fade = end > kFadeSamples;
      return end;
    }
  }
  // No crossing at all: not a sound that swings (a held level); it ends where it was cut.
  return keep;
}

// Fades the last samples written (those before `end`) towards silence.
void FadeOut(uint8_t* end, size_t appended) {
  size_t n = std::min<size_t>(appended, kFadeSamples);
  for (size_t i = 0; i < n; ++i) {
    uint8_t& v = *(end - n + i);
    // A raised-cosine fade: smooth where it starts, near silence well before its end.
    double c = std::cos(1.5707963267948966 * static_cast<double>(i + 1) / static_cast<double>(n));
    v = static_cast<uint8_t>(std::lround(128 + (v - 128) * c * c));
  }
}

bool Utterance::FetchUnit(const std::string& name, int mode, double factor, uint32_t& appended) {
  appended = 0;
  std::string key = UpperName(name);
  int i = FindDiphone(key);
  if (i < 0) return false;
  const DiphoneRecord& r = synth.index[static_cast<size_t>(i)];
  int64_t samples = r.samples;
  if (mode < 2 && key.size() > 2) {
    samples -= synth.cut;
    if (samples < synth.minimum) samples = std::min<int64_t>(r.samples, synth.minimum);
  }
  if (samples < 0) samples = 0;
  // A tiny allowance keeps products such as 1000 x 0.9 from landing just below a whole number.
  double scaled = std::floor(static_cast<double>(samples) * factor + 1e-9);
  int64_t bytes = scaled > 0 ? static_cast<int64_t>(std::min<double>(scaled, kSynthMaxSamples))
                             : 0;
  // Only what the data file holds is read.
  int64_t size = static_cast<int64_t>(synth.data.size());
  int64_t available = (r.offset < 0 || r.offset >= size) ? 0 : size - r.offset;
  bytes = std::min(bytes, available);
  const int64_t whole = std::min<int64_t>(r.samples, available);
  bool shortened = bytes > 0 && bytes < whole;
  bool faded = false;
  if (shortened) {
    const uint8_t* unit = synth.data.data() + r.offset;
    int64_t sound = SoundStart(unit, whole);
    int64_t floor = sound > 0 ? std::min(whole, sound + kSoundAfterClosure) : 0;
    // Room above the floor for the end to move back to a crossing.
    if (floor > 0) bytes = std::max(bytes, std::min(whole, floor + kQuietSearch / 2));
    if (bytes < whole) bytes = QuietEnd(unit, bytes, factor < 0.65, floor, faded);
  }
  if (bytes > 0) {
    Append(synth.data.data() + r.offset, static_cast<size_t>(bytes));
    if (faded && !synth.dryRun) FadeOut(buffer_.data() + writePos_, static_cast<size_t>(bytes));
  }
  appended = static_cast<uint32_t>(bytes);
  return true;
}

bool Utterance::CharacterFile(const std::string& name, uint32_t& appended) {
  appended = 0;
  plat::File f;
  if (!f.Open(synth.letterFolder + name.substr(0, kMaxName) + ".wav", plat::File::ForRead)) {
    return false;
  }
  int64_t size = f.Size();
  size_t want = size > 0 ? static_cast<size_t>(std::min<int64_t>(size, kMaxCharacterFile))
                         : kMaxCharacterFile;
  std::vector<uint8_t> bytes(want);
  size_t got = 0;
  while (got < want) {
    size_t n = f.Read(bytes.data() + got, want - got);
    if (n == 0) break;
    got += n;
  }
  wav::WaveImageInfo info;
  if (!wav::ParseWaveImage(bytes.data(), got, info) || info.dataLength == 0) return false;
  size_t n = std::min<size_t>(info.dataLength, kSynthMaxSamples);
  Append(info.data, n);
  appended = static_cast<uint32_t>(n);
  return true;
}

namespace {

bool ReadWholeFile(const std::string& path, int64_t limit, std::vector<uint8_t>& out) {
  plat::File f;
  if (!f.Open(path, plat::File::ForRead)) return false;
  int64_t size = f.Size();
  if (size < 0 || size > limit) return false;
  out.resize(static_cast<size_t>(size));
  size_t got = 0;
  while (got < out.size()) {
    size_t n = f.Read(out.data() + got, out.size() - got);
    if (n == 0) break;
    got += n;
  }
  out.resize(got);
  return true;
}

}  // namespace

DiphoneSynth& DiphoneSynthState() { return synth; }

void InitDiphoneSynth() { synth = DiphoneSynth{}; }

std::string FormatSynthEvent(const SynthEvent& e) {
  switch (e.kind) {
    case SynthEvent::Kind::File:
      return "file " + e.name;
    case SynthEvent::Kind::Pause:
      return "pause " + std::to_string(e.samples);
    case SynthEvent::Kind::Unit:
      break;
  }
  static const char* const kOutcome[] = {"found", "broken", "noise", "silent"};
  return "unit " + e.name + " " + kOutcome[static_cast<int>(e.outcome)];
}

// ---------------------------------------------------------------------------------------------
// Start and end

bool LoadDiphoneDatabase(const std::vector<uint8_t>& indexBytes, std::vector<uint8_t> dataBytes) {
  size_t count = indexBytes.size() / kIndexRecordSize;
  if (count > kMaxIndexRecords) return false;
  std::vector<DiphoneRecord> index(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = indexBytes.data() + i * kIndexRecordSize;
    if (p[0] > kMaxUnitName) return false;
    DiphoneRecord& r = index[i];
    r.name.assign(reinterpret_cast<const char*>(p + 1), p[0]);
    r.samples = static_cast<uint16_t>(p[9] | (p[10] << 8));
    r.offset = static_cast<int32_t>(static_cast<uint32_t>(p[11]) | (static_cast<uint32_t>(p[12]) << 8) |
                                    (static_cast<uint32_t>(p[13]) << 16) |
                                    (static_cast<uint32_t>(p[14]) << 24));
  }
  synth.index = std::move(index);
  synth.data = std::move(dataBytes);
  synth.databaseOpen = true;
  return true;
}

bool OpenDiphoneDatabase() {
  // The letter folder: the character sounds, also used by the speech layer.
  std::string letters = con::ReadConfigDirect("TRADUTOR", "dirLetras", "", kFolderBuffer);
  if (letters.empty() || !plat::FolderExists(letters)) return false;
  WithBackslash(letters);
  synth.letterFolder = letters;
  SpeechState().letterFolder = letters;

  std::string folder =
      con::ReadConfigDirect("TRADUTOR", "DIRDIFONES", "c:\\winara\\som\\difones", kFolderBuffer);
  if (folder.empty() || !plat::FolderExists(folder)) return false;
  WithBackslash(folder);
  synth.diphoneFolder = folder;

  std::string base = folder + synth.databaseName;
  std::vector<uint8_t> indexBytes, dataBytes;
  // An index longer than its record limit is refused without being read whole.
  if (!ReadWholeFile(base + ".IND", static_cast<int64_t>(kMaxIndexRecords * kIndexRecordSize +
                                                         kIndexRecordSize - 1),
                     indexBytes)) {
    return false;
  }
  if (!ReadWholeFile(base + ".DIF", kMaxDataFile, dataBytes)) return false;
  return LoadDiphoneDatabase(indexBytes, std::move(dataBytes));
}

int StartDiphoneSynth() {
  synth.databaseName = "REDIRER2";
  if (!OpenDiphoneDatabase()) return 1;
  if (!LoadRules(synth.diphoneFolder + "regras.rgr")) return 2;
  if (!LoadExceptions(synth.diphoneFolder + "portug.exc")) return 2;
  return 0;
}

void CloseDiphoneSynth() {
  FreeRules();
  synth.index.clear();
  synth.data.clear();
  synth.data.shrink_to_fit();
  synth.databaseOpen = false;
}

// ---------------------------------------------------------------------------------------------
// Speaking

void SpeakPhonetic(const std::string& s, int) {
  Utterance u(s);
  while (!u.AtEnd()) {
    std::string segment = u.NextSegment();
    u.PlaySegment(segment, 1.0);
    // A segment that ended at "]" or at a "/" is followed by the pause between words.
    size_t p = u.Position();
    if (p < s.size() && p > 0 && s[p - 1] != ' ') u.AddSilence(synth.wordPause);
  }
  u.Flush();
}

Utterance::Utterance(std::string phonetic) : phonetic_(std::move(phonetic)) {}

std::string Utterance::NextSegment() {
  const std::string& s = phonetic_;
  size_t& p = pos_;
  if (p < s.size() && s[p] == '[') {
    stressMode_ = 1;
    ++p;
  }
  std::string segment;
  auto add = [&segment](char c) {
    if (segment.size() < kMaxSegment) segment += c;
  };
  bool endedByMark = false;
  while (p < s.size()) {
    char c = s[p];
    if (c == ' ' || c == ']') {
      endedByMark = true;
      break;
    }
    ++p;
    if (c == '/') {
      if (segment.size() > 8) break;
    } else if (c == '_') {
      // "_" spells the character after it, whatever it is; a "_" at the very end is dropped.
      if (p >= s.size()) break;
      add('_');
      add(s[p]);
      ++p;
    } else {
      add(c);
    }
  }
  if (endedByMark) ++p;
  if (segment.size() == 2 && segment[0] == '_') {
    int pause = -1;
    switch (segment[1]) {
      case ',': pause = synth.pauseComma; break;
      case '.': pause = synth.pauseFullStop; break;
      case ':': pause = synth.pauseColon; break;
      case ';': pause = synth.pauseSemicolon; break;
      default: break;
    }
    if (pause >= 0) {
      AddSilence(pause);
      return std::string();
    }
  }
  return segment;
}

void Utterance::PlaySegment(const std::string& u, double factor) {
  size_t n = u.size();
  if (n == 0) return;
  if (n == 1) {
    PlayGroup(u, factor);
    return;
  }
  if (n > 2) {
    // A consonant cluster: its first consonant on its own (the multi-letter symbols stay whole).
    bool cluster = u.starts_with("dj") || u.starts_with("nh") || u.starts_with("rr") ||
                   u.starts_with("ks") || u.starts_with("tch");
    if (IsConsonant(u[0]) && IsConsonant(u[1]) && !cluster) {
      PlayGroup(u.substr(0, 1), 1.0);
      PlaySegment(u.substr(1), factor);
      return;
    }
    if (EndsWith(u, "rr")) {
      PlaySegment(u.substr(0, n - 2), factor);
      PlayGroup("rr", factor);
      return;
    }
    if (IsConsonant(u[n - 1])) {
      PlaySegment(u.substr(0, n - 1), factor);
      PlaySegment(u.substr(n - 1), factor);
      return;
    }
  }
  char last = u[n - 1], before = u[n - 2];
  if (last == 'w' || last == 'y') {
    if (IsVowel(before) && n > 2) {
      // The vowel before the diphthong is shortened; the diphthong is its own unit.
      PlaySegment(u.substr(0, n - 1), 0.6);
      PlayGroup(std::string{before, last}, factor);
      return;
    }
    if (before == '^' || before == '~') {
      // A nasal diphthong: vowel, semivowel, mark. A mark with no vowel before it plays nothing.
      if (n > 3) {
        std::string head = before == '~' ? u.substr(0, n - 2) + "^" : u.substr(0, n - 1);
        PlaySegment(head, 0.6);
        PlayGroup(std::string{u[n - 3], last, before}, factor);
      } else if (n == 3) {
        PlayGroup(std::string{u[0], u[2], u[1]}, factor);
      }
      return;
    }
    // Otherwise (a two-letter diphthong, a spelled w or y) the segment is one group.
  }
  if (u != "_s" && last == 's') {
    PlaySegment(u.substr(0, n - 1), 0.7);
    PlayGroup("s", factor);
    return;
  }
  PlayGroup(u, factor);
}

void Utterance::PlayGroup(const std::string& g, double factor) {
  if (g.empty()) return;
  std::string name = "$";
  bool stressed = false;
  if (g[0] == '_') {
    if (g.size() < 2) return;
    name = "_" + std::to_string(static_cast<unsigned>(static_cast<uint8_t>(g[1])));
  } else {
    for (char c : g) {
      if (IsUpperVowel(c)) {
        stressed = true;
        stressMode_ = 2;
      }
      if (c == '^') {
        PlayDiphone(name + "CIRC", stressMode_, factor);
        name = "$";
      } else if (c == '~') {
        PlayDiphone(name + "TIL", stressMode_, factor);
        name = "$";
      } else if (name.size() < kMaxName) {
        name += c;
      }
    }
  }
  if (name != "$") PlayDiphone(name, stressMode_, factor);
  if (stressed) stressMode_ = 0;
}

void Utterance::PlayDiphone(const std::string& d, int mode, double factor) {
  if (d.empty()) return;
  uint32_t appended = 0;
  bool isFile = d[0] == '_';
  bool found = isFile ? CharacterFile(d, appended) : FetchUnit(d, mode, factor, appended);
  std::string shown = isFile ? d.substr(0, kMaxName) : UpperName(d);
  if (found) {
    Trace(isFile ? SynthEvent::Kind::File : SynthEvent::Kind::Unit, shown, UnitOutcome::Found,
          appended);
    return;
  }
  if (d.size() <= 2) {
    Trace(SynthEvent::Kind::Unit, shown, UnitOutcome::Noise, synth.dryRun ? 0 : kNoiseSamples);
    AddNoise();
    return;
  }
  size_t n = d.size();
  char last = d[n - 1];
  auto broken = [&](auto&& playPieces) {
    Trace(SynthEvent::Kind::Unit, shown, UnitOutcome::Broken, 0);
    ++depth_;
    playPieces();
    --depth_;
  };
  if (IsVowel(last)) {
    broken([&] {
      PlayDiphone(d.substr(0, n - 1), mode, factor * 0.9);
      PlayDiphone(std::string("$") + last, mode, factor);
    });
  } else if (EndsWith(d, "CIRC") && n >= 7) {
    broken([&] {
      PlayDiphone(d.substr(0, n - 5), mode, factor * 0.9);
      PlayDiphone("$" + d.substr(n - 5), mode, factor);
    });
  } else if (EndsWith(d, "TIL")) {
    broken([&] {
      std::string vowel = d.substr(0, n - 3);
      char c = vowel.empty() ? 0 : vowel.back();
      if (c == 'I' || c == 'i' || c == 'U' || c == 'u') {
        PlayDiphone(vowel, mode, factor * 0.9);
      } else {
        PlayDiphone(vowel + "CIRC", 2, factor * 0.9);
      }
      PlayDiphone("$nn", 1, 0.9);
    });
  } else {
    Trace(SynthEvent::Kind::Unit, shown, UnitOutcome::Silent, 0);
  }
}

bool Utterance::FetchDiphone(const std::string& name, int mode, double factor) {
  uint32_t appended = 0;
  return FetchUnit(name, mode, factor, appended);
}

bool Utterance::PlayCharacterFile(const std::string& name) {
  uint32_t appended = 0;
  return CharacterFile(name, appended);
}

int FindDiphone(const std::string& name) {
  std::string key = UpperName(name);
  int lo = 0, hi = static_cast<int>(synth.index.size()) - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = synth.index[static_cast<size_t>(mid)].name.compare(key);
    if (c == 0) return mid;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// The output buffer

void Utterance::EnsureRoom(size_t n) {
  if (synth.dryRun) return;
  if (buffer_.size() != kSynthBufferSize) buffer_.assign(kSynthBufferSize, 128);
  if (writePos_ + n >= kSynthBufferSize) {
    Flush();
    if (!synth.output) WaitSpeech();
  }
}

void Utterance::Flush() {
  if (synth.dryRun || writePos_ <= kSynthHeaderSize) return;
  size_t count = writePos_ - kSynthHeaderSize;
  writePos_ = kSynthHeaderSize;
  if (synth.output) {
    synth.output(buffer_.data() + kSynthHeaderSize, count);
    return;
  }
  BuildWavHeader(buffer_.data(), static_cast<uint32_t>(count), kSynthRate, 8, 1);
  wav::LabelNextImage("synth");
  PlayWaveImageAndWait(buffer_.data(), kSynthHeaderSize + count);
}

void Utterance::AddSilence(int samples) {
  int blocks = samples / 100;
  if (blocks <= 0) return;
  Trace(SynthEvent::Kind::Pause, "", UnitOutcome::Found, static_cast<uint32_t>(blocks) * 100);
  if (synth.dryRun) return;
  for (int i = 0; i < blocks; ++i) {
    EnsureRoom(100);
    std::memset(buffer_.data() + writePos_, 128, 100);
    writePos_ += 100;
  }
}

void Utterance::AddNoise() {
  if (synth.dryRun) return;
  uint8_t noise[kNoiseSamples];
  for (uint8_t& b : noise) {
    synth.noiseSeed = synth.noiseSeed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(88 + (synth.noiseSeed >> 16) % 80);
  }
  Append(noise, sizeof noise);
}

}  // namespace spc
