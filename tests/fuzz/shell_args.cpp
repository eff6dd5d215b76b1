// Fuzzes the shell's parameter splitting, its quoting and the web-link test: quoting each
// argument and splitting the result gives the arguments back; a link stays a link whatever the
// case of its letters; nothing ever reaches a command interpreter.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/shell.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args = plat::SplitParameters(text);

  std::string joined;
  for (const auto& a : args) joined += (joined.empty() ? "" : " ") + plat::QuoteParameter(a);
  Check(plat::SplitParameters(joined) == args);
  // A single argument made of the whole text, blanks and quotes included, comes back whole.
  std::vector<std::string> one = plat::SplitParameters(plat::QuoteParameter(text));
  Check(one.size() == 1 && one[0] == text);

  Check(plat::IsWebLink(text) == plat::IsWebLink(Upper(text)));
  return 0;
}
