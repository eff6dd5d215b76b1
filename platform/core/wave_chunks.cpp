// The walk over a WAVE file's chunks (see wave_chunks.h).
#include "platform/core/wave_chunks.h"

#include <algorithm>

namespace plat {

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool IsTag(const uint8_t* p, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    uint8_t a = p[i], b = static_cast<uint8_t>(tag[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<uint8_t>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

bool WalkWaveChunks(const WaveByteReader& read, WaveLayout& layout) {
  layout = WaveLayout{};
  uint8_t b[16];
  if (!read(0, b, 12) || !IsTag(b, "RIFF")) return false;
  if (!read(12, b, 8) || !IsTag(b, "fmt ")) return false;
  uint32_t fmtLength = Le32(b + 4);
  if (fmtLength < 16 || !read(20, b, 16)) return false;
  WaveChunkFormat& f = layout.format;
  f.formatTag = Le16(b);
  f.channels = Le16(b + 2);
  f.rate = Le32(b + 4);
  f.byteRate = Le32(b + 8);
  f.blockAlign = Le16(b + 12);
  f.bits = Le16(b + 14);
  uint64_t pos = 20 + static_cast<uint64_t>(fmtLength);
  for (;;) {
    if (!read(pos, b, 8)) return false;
    uint32_t length = Le32(b + 4);
    if (IsTag(b, "data")) {
      layout.dataOffset = pos + 8;
      layout.dataLength = length;
      return true;
    }
    pos += 8 + static_cast<uint64_t>(length);
  }
}

bool WalkWaveChunks(const uint8_t* image, size_t size, WaveLayout& layout) {
  layout = WaveLayout{};
  if (image == nullptr) return false;
  auto read = [&](uint64_t offset, uint8_t* out, size_t count) {
    if (offset > size || count > size - offset) return false;
    std::copy(image + offset, image + offset + count, out);
    return true;
  };
  if (!WalkWaveChunks(read, layout)) return false;
  layout.dataLength =
      static_cast<uint32_t>(std::min<uint64_t>(layout.dataLength, size - layout.dataOffset));
  return true;
}

}  // namespace plat
