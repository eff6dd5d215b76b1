// Fuzzes the profile (INI) reader through a real file, the registry override parser and the
// whole-number conversion with the same bytes. Any over-read or undefined behaviour is caught by
// the sanitizers; a result longer than the buffer allows stops the run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/settings.h"
#include "platform/core/platform.h"
#include "platform/os/system.h"

namespace {

const std::string& FuzzFile() {
  static const std::string path = [] {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("hexafala-fuzz-ini-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return (dir / "fuzz.ini").string();
  }();
  return path;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(FuzzFile(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Names taken from the input too, so that the fuzzer can find sections and keys it made.
  const std::string head = bytes.substr(0, 6);
  const std::pair<std::string, std::string> names[] = {
      {"S", "k"}, {"VIDEO", "TABCORES"}, {head, head}};
  const size_t sizes[] = {0, 1, 16, 1 << 17};
  for (const auto& [section, key] : names) {
    for (size_t n : sizes) {
      std::string v = plat::GetPrivateProfileString(section, key, "default", FuzzFile(), n);
      Check(v.size() <= (n == 0 ? 0 : n - 1));
      Check(v.size() <= plat::kMaxProfileLine);
    }
  }

  const uintptr_t roots[] = {plat::HKEY_LOCAL_MACHINE, plat::HKEY_CURRENT_USER};
  const std::string regKeys[] = {"Software\\X", "", head};
  const std::string valueNames[] = {"", "v", head};
  for (uintptr_t root : roots) {
    for (const std::string& key : regKeys) {
      for (const std::string& name : valueNames) {
        uint32_t type = 0;
        std::vector<uint8_t> value;
        if (!plat::RegistryLookupInText(bytes, root, key, name, type, value)) continue;
        if (type == plat::REG_SZ || type == plat::REG_EXPAND_SZ)
          Check(!value.empty() && value.back() == 0);
        else if (type == plat::REG_DWORD)
          Check(value.size() == 4);
        else
          Check(type == plat::REG_BINARY);
      }
    }
  }

  int stop = 0;
  con::ConvertWholeNumber(bytes.substr(0, 64), stop);
  Check(stop >= 0 && stop <= 65);
  return 0;
}
