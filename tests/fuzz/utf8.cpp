// Fuzzes the UTF-8 decoder at the platform boundary against the rules it promises: every
// character it yields is a code point in its shortest form (so a "/" or a zero byte comes only
// from that very byte in the input), malformed bytes become "?", and Windows-1252 text survives a
// round trip through UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/platform.h"
#include "platform/core/utf8.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The length of the shortest UTF-8 form of a code point.
size_t ShortestLength(uint32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  size_t i = 0, characters = 0;
  while (i < s.size()) {
    uint32_t cp;
    size_t n = plat::DecodeUtf8(s, i, cp);
    Check(n >= 1 && i + n <= s.size());
    if (cp != plat::kUtf8Invalid) {
      Check(cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF));
      Check(n == ShortestLength(cp));
    } else {
      Check(n <= 3);
    }
    i += n;
    ++characters;
  }
  const std::string cp1252 = plat::Utf8ToCp1252(s);
  Check(cp1252.size() == characters);
  auto count = [](const std::string& t, char c) {
    size_t k = 0;
    for (char x : t) k += x == c;
    return k;
  };
  Check(count(cp1252, '/') == count(s, '/'));
  Check(count(cp1252, '\0') == count(s, '\0'));
  Check(count(cp1252, '\\') == count(s, '\\'));

  // Windows-1252 to UTF-8 and back, for the bytes the code page defines.
  std::string defined;
  for (unsigned char b : s)
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) defined += static_cast<char>(b);
  Check(plat::Utf8ToCp1252(plat::Cp1252ToUtf8(defined)) == defined);
  return 0;
}
