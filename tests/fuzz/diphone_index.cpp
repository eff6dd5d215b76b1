// Fuzzes the diphone database reader and the synthesizer on it: the input is a 2-byte length n,
// then n bytes of index (.IND) and the rest as the data file (.DIF). When the index is accepted,
// a few phonetic strings are spoken (units found, broken up, missing; pauses; spelled characters;
// and the first bytes of the data taken as a phonetic string). Flushed audio is collected by the
// output hook. Over-reads and undefined behaviour are caught by the sanitizers; a broken invariant
// stops the run.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "speech/diphone.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

const char* const kPhonetic[] = {
    "[ k/A/ z/a]",
    "[ t/r/a~/s/ p/O/r/ tch/i]",
    "[ p/A~w][ m/U~/y/ t/u][ b/E~y][ p/e^y]",
    "[ /_c][ /_,][ /_.][ /_:][ /_;][ /_]",
    "[ kAw karr ksi nhA lyA djis Ay ~y _s _w]",
    "[abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz/abc]",
    "[ _",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t n = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  std::vector<uint8_t> index(data + 2, data + 2 + n);
  std::vector<uint8_t> dif(data + 2 + n, data + size);

  spc::InitDiphoneSynth();
  spc::DiphoneSynth& synth = spc::DiphoneSynthState();
  bool accepted = spc::LoadDiphoneDatabase(index, dif);
  size_t records = index.size() / spc::kIndexRecordSize;
  if (!accepted) {
    Check(records > spc::kMaxIndexRecords || records > 0);
    return 0;
  }
  Check(synth.index.size() == records && records <= spc::kMaxIndexRecords);

  synth.letterFolder = "/nonexistent-hexafala-letters/";
  size_t flushed = 0;
  synth.output = [&flushed](const uint8_t* p, size_t count) {
    Check(count > 0 && count <= spc::kSynthMaxSamples);
    flushed += p[0] + p[count - 1];  // touches both ends of what was handed over
  };
  int events = 0;
  synth.trace = [&events](const spc::SynthEvent& e) {
    Check(e.depth >= 0 && e.depth < 16);
    ++events;
  };
  synth.cut = 400;
  synth.minimum = 100;
  std::string fromData(dif.begin(), dif.begin() + std::min<size_t>(dif.size(), 96));
  std::vector<std::string> strings(std::begin(kPhonetic), std::end(kPhonetic));
  strings.push_back(fromData);
  for (const std::string& s : strings) {
    spc::SpeakPhonetic(s, 0);
    // The same string step by step: everything played is flushed at the end.
    spc::Utterance u(s);
    while (!u.AtEnd()) u.PlaySegment(u.NextSegment(), 1.0);
    u.Flush();
    Check(u.Pending() == 0);
  }
  spc::Utterance u;
  for (const auto& r : synth.index) {
    u.PlayDiphone(r.name, 1, 0.9);
    Check(u.Pending() <= spc::kSynthMaxSamples);
  }
  u.Flush();
  return 0;
}
