// The built-in diphone synthesizer: speaks a phonetic string (see translator.h) by joining
// recorded units, 8-bit samples at 11025 samples per second from the database "REDIRER2", in one
// output buffer that is played through the WAV engine whenever it fills up and at the end.
//
// The phonetic string is a run of words "[...]"; inside a word, blanks end segments and "/"
// separates rule outputs (it ends a segment only when the segment is already longer than 8
// characters). Each segment is broken into groups (a consonant cluster loses its first
// consonant, a final consonant is played on its own, a diphthong is played as its own unit...),
// and each group becomes a unit name: "$" and the group's symbols upper-cased, with "^" written
// "CIRC" and "~" written "TIL" ($KA, $ACIRC, $ATIL, $NN). A unit missing from the database is
// broken into smaller units; a one- or two-character unit that is still missing becomes a short
// noise burst, a longer one that cannot be broken is silent. "_c" spells the character c with its
// character sound file ("_" + decimal code + ".wav" in the letter folder); "_," "_." "_:" "_;"
// are pauses.
//
// Database files, all numbers little-endian:
//   .IND  15-byte records, no header, sorted by name (bytes compared in order, a prefix first),
//         at most 2001 records: name length (1 byte, 0..8), name (8 bytes, upper case, padded),
//         sample count (2 bytes, unsigned), offset of the first sample in the .DIF (4, signed).
//   .DIF  the samples of every unit, 8-bit unsigned mono at 11025 per second, no header.
// An index that breaks these limits is refused (the synthesizer does not start); a record whose
// samples lie partly or wholly outside the .DIF plays the part that is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace spc {

constexpr size_t kSynthBufferSize = 64000;
constexpr size_t kSynthHeaderSize = 44;
constexpr size_t kSynthMaxSamples = kSynthBufferSize - kSynthHeaderSize;  // 63956
constexpr uint32_t kSynthRate = 11025;
constexpr size_t kIndexRecordSize = 15;
constexpr size_t kMaxIndexRecords = 2001;
constexpr size_t kMaxUnitName = 8;
constexpr size_t kNoiseSamples = 300;

// One record of the index.
struct DiphoneRecord {
  std::string name;  // 0 to 8 characters
  uint16_t samples = 0;
  int32_t offset = 0;
};

// What the synthesizer does, one event per sound used, in order.
enum class UnitOutcome { Found, Broken, Noise, Silent };
struct SynthEvent {
  enum class Kind { File, Unit, Pause };
  Kind kind = Kind::Unit;
  std::string name;  // unit names upper-cased; files by their base name ("_99")
  UnitOutcome outcome = UnitOutcome::Found;
  int depth = 0;         // 0: asked for by a group; 1 and more: a piece of a broken-up unit
  uint32_t samples = 0;  // samples appended (a pause's length; a dry run counts them too)
};
// "file <name>", "unit <name> found|broken|noise|silent", "pause <samples>".
std::string FormatSynthEvent(const SynthEvent& event);

// The synthesizer's module state: the voice it has loaded, its settings, and where its sound goes.
// What one utterance needs while it is spoken is an Utterance's own.
struct DiphoneSynth {
  std::string letterFolder;   // character sounds (ends with "\" once read)
  std::string diphoneFolder;  // database, rules and exceptions (ends with "\" once read)
  std::string databaseName = "REDIRER2";

  std::vector<DiphoneRecord> index;  // sorted by name
  std::vector<uint8_t> data;         // the whole .DIF file
  bool databaseOpen = false;

  // Speed settings (set by the speech start-up).
  int cut = 400;       // samples cut from the end of unstressed units
  int minimum = 0;     // the fewest samples a cut unit keeps
  int wordPause = 100; // samples of silence between words
  // Spelled punctuation: pauses in samples.
  int pauseComma = 4000, pauseFullStop = 8000, pauseColon = 8000, pauseSemicolon = 6000;

  // The noise generator of the bursts that stand for missing short units; it runs on from one
  // utterance to the next.
  uint32_t noiseSeed = 0x1234567u;

  // A dry run goes through every step (index look-ups, character files, break-ups and the
  // trace) without producing or playing a sample.
  bool dryRun = false;
  // Observes every sound used, when set.
  std::function<void(const SynthEvent&)> trace;
  // When set, each flush hands the samples here instead of playing them.
  std::function<void(const uint8_t* samples, size_t count)> output;
};

DiphoneSynth& DiphoneSynthState();
// Back to the state at program start: settings at their defaults, no database, no trace, no
// output hook.
void InitDiphoneSynth();

// 0: started; 1: the letter folder, the diphone folder or the database cannot be used; 2: the
// rules or the exceptions cannot be loaded.
int StartDiphoneSynth();
void CloseDiphoneSynth();

// Reads the folders from the configuration file (TRADUTOR: dirLetras, DIRDIFONES), checks that
// they exist and loads the database. Also sets the speech layer's letter folder.
bool OpenDiphoneDatabase();
// Loads a database from the bytes of its two files; false (and nothing loaded) when the index
// breaks the format: more than 2001 records or a name longer than 8 characters. Trailing bytes
// that do not make a whole record are ignored.
bool LoadDiphoneDatabase(const std::vector<uint8_t>& indexBytes, std::vector<uint8_t> dataBytes);

// Speaks a phonetic string and returns when it has been played (or cut by a key). The second
// argument is always 0.
void SpeakPhonetic(const std::string& phonetic, int unused = 0);

// The record index of a unit name (compared upper-cased), or -1.
int FindDiphone(const std::string& name);

// One phonetic string being spoken: the read position in it, the stress of the word being read,
// and the output buffer that is played each time it fills up. SpeakPhonetic makes one per call;
// tests and tools drive the steps one by one.
class Utterance {
 public:
  explicit Utterance(std::string phonetic = {});

  bool AtEnd() const { return pos_ >= phonetic_.size(); }
  size_t Position() const { return pos_; }
  // Samples waiting in the buffer for the next flush.
  size_t Pending() const { return writePos_ - kSynthHeaderSize; }

  // The next segment of the string (a spelled pause is added at once and gives "").
  std::string NextSegment();
  void PlaySegment(const std::string& segment, double factor);
  void PlayGroup(const std::string& group, double factor);
  void PlayDiphone(const std::string& name, int mode, double factor);
  bool FetchDiphone(const std::string& name, int mode, double factor);
  bool PlayCharacterFile(const std::string& name);

  // Flushes first when n more samples would not fit.
  void EnsureRoom(size_t n);
  // Plays (or hands to the output hook) what the buffer holds, and empties it.
  void Flush();
  void AddSilence(int samples);
  void AddNoise();

 private:
  void Trace(SynthEvent::Kind kind, const std::string& name, UnitOutcome outcome,
             uint32_t samples) const;
  // Appends samples, flushing first when they do not fit; at most one buffer's worth is taken.
  void Append(const uint8_t* samples, size_t n);
  // Looks a unit up and appends its samples; the number appended goes to `appended`.
  bool FetchUnit(const std::string& name, int mode, double factor, uint32_t& appended);
  // Plays a character sound file; the number of samples appended goes to `appended`.
  bool CharacterFile(const std::string& name, uint32_t& appended);

  std::string phonetic_;
  size_t pos_ = 0;       // read position in the phonetic string (0-based)
  int stressMode_ = 1;   // 1 before the stressed group of a word, 2 inside it, 0 after it
  int depth_ = 0;        // break-up depth of the unit being played
  std::vector<uint8_t> buffer_;  // kSynthBufferSize bytes once the first sample comes
  size_t writePos_ = kSynthHeaderSize;
};

}  // namespace spc
