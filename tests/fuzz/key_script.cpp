// Fuzzes the headless front end's key script: every line of the input is parsed as a script line
// (timed lines included) and, when it parses, also delivered at once as the window would receive
// it. The front end is started afresh for each input so nothing piles up between runs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/frontends/headless/headless.h"
#include "platform/core/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::Options options;
  options.frontend = "headless";
  std::string error;
  if (!plat::Init(options, error)) std::abort();
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  int lines = 0;
  while (start <= text.size() && lines < 64) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    std::string why;
    if (!plat::headless::AddScriptLine(line, &why) && why.empty()) std::abort();
    std::string now = line.substr(0, line.find_first_of("\r"));
    if (!now.empty() && now[0] != '@' && now.compare(0, 4, "wait") != 0)
      plat::headless::InjectNow(now, nullptr);
    start = end + 1;
    ++lines;
  }
  plat::headless::Advance(10);
  plat::Message m;
  int taken = 0;
  while (taken < 100000 && plat::PeekMessage(m)) ++taken;
  plat::Shutdown();
  return 0;
}
