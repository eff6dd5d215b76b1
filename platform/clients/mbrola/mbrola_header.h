// The WAVE header at the start of the audio stream the `mbrola` program writes on its standard
// output: "RIFF", "WAVE", a "fmt " chunk and the "data" chunk whose samples follow (its length
// is not known while the program runs, so it is not checked). Pure: bytes in, the stream's
// format out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

enum class MbrolaHeaderResult {
  Complete,  // the header is whole: rate and dataOffset are set
  NeedMore,  // what there is could begin a header: more bytes are needed
  Bad,       // not a header the program can play (not 16-bit mono PCM, damaged)
};

struct MbrolaHeader {
  uint32_t rate = 0;       // samples per second
  size_t dataOffset = 0;   // where the samples begin
};

// Reads the header from the first n bytes of the stream. Never reads past n; a header longer
// than kMaxMbrolaHeader bytes (chunks of its own before the samples) is Bad.
constexpr size_t kMaxMbrolaHeader = 4096;
MbrolaHeaderResult ReadMbrolaHeader(const uint8_t* bytes, size_t n, MbrolaHeader& out);

}  // namespace plat
