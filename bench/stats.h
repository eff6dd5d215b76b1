// Times gathered by a benchmark, printed as min / p50 / p95 / max in milliseconds.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

struct Stats {
  std::vector<double> ms;
  int unmeasured = 0;  // tries that gave no time (said beside the figures when there are any)
  void Add(double v) { ms.push_back(v); }
  // The q-quantile (0: the least, 1: the most) of what was added; not for an empty set.
  double At(double q) const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(q * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
  }
  // One line: the name padded to width, then the figures.
  void Print(const char* name, int width = 34) const {
    if (ms.empty()) {
      std::printf("%-*s nothing measured\n", width, name);
      return;
    }
    std::printf("%-*s n=%3zu  min %6.2f  p50 %6.2f  p95 %6.2f  max %6.2f ms", width, name,
                ms.size(), At(0), At(0.5), At(0.95), At(1));
    if (unmeasured) std::printf("  (%d not measured)", unmeasured);
    std::printf("\n");
  }
};
