// Fuzzes the hexagram text reader: a file read whole into lines, then every rule by which the
// screen takes a section (judgement and image paragraphs, the entries of lines 1 to 6 and "T").
// A rule that leaves its cursor past the end or returns an empty line inside a paragraph stops
// the run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/hexagram_text.h"

namespace {

const std::string& FuzzFile() {
  static const std::string path = [] {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("hexafala-fuzz-ich-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return (dir / "ICH1.TXT").string();
  }();
  return path;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(FuzzFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<std::string> lines;
  bool tooLarge = true;
  Check(app::ReadTextLines(FuzzFile(), lines, &tooLarge));
  Check(!tooLarge);
  size_t bytes = 0;
  for (const auto& l : lines) {
    Check(l.find_first_of("\r\n") == std::string::npos);
    bytes += l.size();
  }
  Check(bytes <= size);

  std::vector<std::string> paragraph;
  app::TextCursor cursor{&lines, 0};
  for (const char* marker : {"*JULGAM", "*IMAGEM", "*JULGAM"}) {
    bool found = app::SectionParagraph(cursor, marker, paragraph);
    Check(cursor.pos <= lines.size());
    for (const auto& l : paragraph) Check(!l.empty());
    if (!found) Check(paragraph.empty());
  }
  for (char k : {'1', '2', '3', '4', '5', '6', 'T'}) {
    std::string heading;
    if (app::LineEntry(lines, k, heading, paragraph)) {
      Check(!heading.empty());
      for (const auto& l : paragraph) Check(!l.empty());
    } else {
      Check(heading.empty() || paragraph.empty());
    }
  }
  return 0;
}
