// The walk over a WAVE file's chunks, shared by everything that reads one: "RIFF" at the start,
// the format chunk right after it, then chunks in turn until the one holding the samples.
// Chunk ids are compared without regard to letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace plat {

// The fields of the format chunk that the program uses (its first 16 bytes).
struct WaveChunkFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t byteRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
};

struct WaveLayout {
  WaveChunkFormat format;
  uint64_t dataOffset = 0;  // where the samples begin
  uint32_t dataLength = 0;  // bytes of samples
};

// Reads count bytes at offset into out; false when they are not all there. The walk asks for
// offsets in increasing order only, so a reader may go through a file from start to end.
using WaveByteReader = std::function<bool(uint64_t offset, uint8_t* out, size_t count)>;

// Finds the format and the samples; false when the bytes are not a WAVE file with both. The
// data length is the one the data chunk's header gives.
bool WalkWaveChunks(const WaveByteReader& read, WaveLayout& layout);

// The same over an image in memory, never reading past its end; the data length is cut to the
// bytes the image holds.
bool WalkWaveChunks(const uint8_t* image, size_t size, WaveLayout& layout);

}  // namespace plat
