// Fuzzes the braille translation of a screen row: the input is split at line feeds into rows
// translated one after the other (the bracket state carries over), each shown on displays of
// 12, 40 and 80 cells. Over-reads and undefined behaviour are caught by the sanitizers; a broken
// invariant stops the run.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/braille.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  con::InitBraille();
  std::string_view all(reinterpret_cast<const char*>(data), size);
  while (!all.empty()) {
    size_t nl = all.find('\n');
    std::string_view row = all.substr(0, nl);
    all.remove_prefix(nl == std::string_view::npos ? all.size() : nl + 1);
    std::string braille = con::TranslateToBraille(row);
    // Every rule writes at least one braille character for every three characters it consumes.
    Check(braille.size() * 3 >= row.size());
    for (int cells : {12, 40, 80}) {
      auto dots = con::BraillePatterns(braille, cells);
      Check(dots.size() == static_cast<size_t>(cells));
      for (uint8_t d : dots) Check(d < 0x40 || d == con::kNoCell);
    }
  }
  return 0;
}
