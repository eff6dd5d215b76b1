#include "platform/core/report.h"

#include <cstdio>

#include "platform/core/platform.h"

namespace plat {

void ReportOnStandardError(const std::string& text) {
  std::string line = Cp1252ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace plat
