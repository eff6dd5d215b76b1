// Fuzzes the text-to-speech front end's diphone list (portug.dfn) through a real file: any
// bytes, any line length. The list must come out sorted and in capitals, every pair it holds
// must be found again whatever its letter case, and a lookup of any pair must not fail.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engines/tts/tts_prosody.h"

namespace {

const std::string& FuzzFile() {
  static const std::string path = [] {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("hexafala-fuzz-dfn-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return (dir / "portug.dfn").string();
  }();
  return path;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(FuzzFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  using namespace eng::tts;
  Check(LoadDiphoneList(FuzzFile()));
  const auto& list = ProsodyState().diphones;
  Check(std::is_sorted(list.begin(), list.end()));
  for (const std::string& d : list) {
    Check(d.find('-') != std::string::npos);
    for (char c : d) Check(!(c >= 'a' && c <= 'z'));  // kept in capitals
    Check(HasDiphone(Lower(d)));
  }
  const std::string bytes(reinterpret_cast<const char*>(data), std::min<size_t>(size, 16));
  HasDiphone(bytes);
  HasDiphone("a-b");
  return 0;
}
