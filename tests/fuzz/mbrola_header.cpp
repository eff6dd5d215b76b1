// Fuzzes the reading of the WAVE header the mbrola program writes before its samples: any
// bytes, read as the stream arrives (every prefix of the input). A header is never read past
// the bytes given; once whole it stays whole with the same format as more bytes come, and what
// is found is a format the program can play.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/clients/mbrola/mbrola_header.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using plat::MbrolaHeaderResult;
  plat::MbrolaHeader first;
  bool complete = false, bad = false;
  for (size_t n = 0; n <= size; ++n) {
    // A copy of exactly n bytes, so that the sanitizer sees any read beyond them.
    std::vector<uint8_t> prefix(data, data + n);
    plat::MbrolaHeader h;
    MbrolaHeaderResult r = plat::ReadMbrolaHeader(prefix.data(), prefix.size(), h);
    if (bad) Check(r == MbrolaHeaderResult::Bad);  // more bytes never mend a bad start
    if (complete) {
      Check(r == MbrolaHeaderResult::Complete);
      Check(h.rate == first.rate && h.dataOffset == first.dataOffset);
    }
    if (r == MbrolaHeaderResult::Complete) {
      Check(h.dataOffset <= n && h.dataOffset >= 44);
      Check(h.rate > 0 && h.rate <= 192000);
      if (!complete) first = h;
      complete = true;
    }
    if (r == MbrolaHeaderResult::Bad) bad = true;
  }
  return 0;
}
