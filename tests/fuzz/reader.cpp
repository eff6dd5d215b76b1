// Fuzzes the reader's input and its wrapping: the file is loaded and cut into rows, each line is
// wrapped at widths taken from the input, and the search runs over the rows. A row wider than its
// width, text lost or made up by the wrapping, or a search result outside the rows stops the run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/reader.h"

namespace {

const std::string& FuzzFile() {
  static const std::string path = [] {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("hexafala-fuzz-reader-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return (dir / "texto.txt").string();
  }();
  return path;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t width = 1 + data[0] % 100;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Wrapping keeps every character but the blanks it cuts at, and at most one blank per cut.
  const std::string line = text.substr(0, text.find_first_of("\r\n"));
  std::vector<std::string> rows = app::WrapLine(line, width);
  Check(!rows.empty());
  size_t total = 0;
  std::string joined;
  for (const auto& r : rows) {
    Check(r.size() <= width);
    total += r.size();
    joined += r;
  }
  Check(total <= line.size() && line.size() - total <= rows.size() - 1);
  Check(WithoutBlanks(joined) == WithoutBlanks(line));

  {
    std::ofstream out(FuzzFile(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  Check(app::LoadReaderFile(FuzzFile()));
  const app::Reader& r = app::ReaderState();
  Check(!r.rows.empty());
  for (const auto& row : r.rows) Check(row.size() <= 79);
  const std::string needle = text.substr(0, 1 + data[0] % 4);
  const int found = app::FindRow(needle, static_cast<int>(data[0]) % static_cast<int>(r.rows.size()));
  Check(found >= -1 && found < static_cast<int>(r.rows.size()));
  return 0;
}
