// Fuzzes the configuration's folder shorthands and the path mappings: the input is the user's
// Arauto.ini (its first line also names the section and key looked up), and its bytes are mapped
// as a program path and as a file name the user typed. A value that grows without bound, a path
// mapped from the data root that leaves it, or a typed name that reaches the data root stops the
// run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/core/platform.h"
#include "platform/os/user_files.h"
#include "console/config.h"

namespace {

std::filesystem::path Root() {
  static const std::filesystem::path root = [] {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("hexafala-fuzz-config-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir / "data" / "windows");
    std::filesystem::create_directories(dir / "data" / "winara" / "Som");
    std::filesystem::create_directories(dir / "config" / "Arauto");
    std::filesystem::create_directories(dir / "home");
    setenv("HEXAFALA_DATA", (dir / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("HOME", (dir / "home").c_str(), 1);
    unsetenv("HEXAFALA_REGISTRY");
    std::ofstream(dir / "data" / "windows" / "Arauto.ini")
        << "[ARAUTO]\r\nPGMARAUTO=C:\\winara\r\n[T]\r\nK=@\\som\r\n";
    return dir;
  }();
  return root;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path root = Root();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(root / "config" / "Arauto" / "Arauto.ini", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string first = bytes.substr(0, bytes.find_first_of("\r\n"));
  const size_t eq = first.find('=');
  const std::string section = first.substr(0, std::min<size_t>(eq, 12));
  const std::string key = eq == std::string::npos ? "K" : first.substr(eq + 1, 12);
  for (bool legacy : {false, true}) {
    con::ConfigState().legacyLookup = legacy;
    for (const auto& [s, k] : {std::pair{section, key}, std::pair{std::string("T"), std::string("K")},
                               std::pair{std::string("ARAUTO"), std::string("PGMARAUTO")}}) {
      std::string v = con::ReadConfigString(s, k);
      // Each of the bounded passes adds at most a folder's length to a 254-character value.
      Check(v.size() <= 254 + 64 * 4096);
      std::string d = con::ReadConfigDirect(s, k, "def", 80);
      Check(d.size() <= 79);
    }
  }

  const std::string dataRoot = plat::DataRoot();
  const std::string fromRoot = plat::MapPath("C:\\" + bytes);
  Check(StartsWith(fromRoot, dataRoot));
  const std::string mapped = plat::MapPath(bytes);
  Check(bytes.empty() || bytes[0] == '\0' || !mapped.empty());

  const std::string typed = plat::UserFilePath(bytes);
  if (!typed.empty()) {
    std::error_code ec;
    auto real = std::filesystem::weakly_canonical(plat::MapPath(typed), ec);
    if (ec) return 0;  // a name the file system cannot take (too long, say)
    auto realRoot = std::filesystem::weakly_canonical(dataRoot, ec);
    std::string r = real.string(), rr = realRoot.string();
    Check(!(StartsWith(r, rr + "/") || r == rr));
  }
  return 0;
}
