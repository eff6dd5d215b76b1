// The WAVE header of the mbrola stream (see mbrola_header.h).
#include "platform/clients/mbrola/mbrola_header.h"

#include <cstring>

namespace plat {

namespace {

uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

MbrolaHeaderResult ReadMbrolaHeader(const uint8_t* bytes, size_t n, MbrolaHeader& out) {
  out = MbrolaHeader{};
  // What there is must agree with "RIFF" ... "WAVE" as far as it goes.
  static const char kRiff[] = "RIFF", kWave[] = "WAVE";
  for (size_t i = 0; i < 4 && i < n; ++i)
    if (bytes[i] != static_cast<uint8_t>(kRiff[i])) return MbrolaHeaderResult::Bad;
  for (size_t i = 8; i < 12 && i < n; ++i)
    if (bytes[i] != static_cast<uint8_t>(kWave[i - 8])) return MbrolaHeaderResult::Bad;
  bool formatSeen = false;
  size_t at = 12;
  for (;;) {
    if (at > kMaxMbrolaHeader) return MbrolaHeaderResult::Bad;
    if (n < at + 8) return MbrolaHeaderResult::NeedMore;
    const uint8_t* chunk = bytes + at;
    uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!formatSeen) return MbrolaHeaderResult::Bad;
      out.dataOffset = at + 8;
      return MbrolaHeaderResult::Complete;
    }
    // Any other chunk is passed over whole (padded to an even length).
    uint64_t next = static_cast<uint64_t>(at) + 8 + size + (size & 1);
    if (next > kMaxMbrolaHeader + 8) return MbrolaHeaderResult::Bad;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return MbrolaHeaderResult::Bad;
      if (n < at + 8 + 16) return MbrolaHeaderResult::NeedMore;
      const uint8_t* f = chunk + 8;
      uint16_t format = Le16(f), channels = Le16(f + 2), bits = Le16(f + 14);
      uint32_t rate = Le32(f + 4);
      if (format != 1 || channels != 1 || bits != 16 || rate == 0 || rate > 192000)
        return MbrolaHeaderResult::Bad;
      out.rate = rate;
      formatSeen = true;
    }
    at = static_cast<size_t>(next);
  }
}

}  // namespace plat
