// Registry and clock helpers.
#include "console/registry.h"

#include "platform/core/platform.h"

namespace con {

int LastCharPos(char c, const std::string& text) {
  size_t p = text.rfind(c);
  // Adding 1 keeps 0 free to mean absent: in "a\b" the backslash at index 1 gives 2.
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

bool ReadRegistryValue(uintptr_t root, const std::string& path, uint32_t type,
                       std::vector<uint8_t>& data) {
  int p = LastCharPos('\\', path);
  if (p == 0) return false;
  // p counts from 1, so p - 1 characters precede the backslash and the name starts at index p:
  // "K\V" gives p = 2, key "K" and name "V".
  std::string key = path.substr(0, static_cast<size_t>(p) - 1);
  std::string valueName = path.substr(static_cast<size_t>(p));
  uint32_t stored = 0;
  // Read into a local block first, because the type is known only after the bytes have arrived.
  std::vector<uint8_t> block;
  if (!plat::RegQueryValue(root, key, valueName, stored, block)) return false;
  if (stored != type) return false;
  data = std::move(block);
  return true;
}

bool ReadRegistryString(uintptr_t root, const std::string& path, std::string& result) {
  std::vector<uint8_t> block;
  if (!ReadRegistryValue(root, path, plat::REG_SZ, block)) return false;
  // The text without its terminating zero; an empty block holds no text at all.
  size_t n = block.empty() ? 0 : block.size() - 1;
  result.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  return true;
}

void GetDate(int& year, int& month, int& day, int& dayOfWeek) {
  plat::LocalTime t = plat::Now();
  year = t.year;
  month = t.month;
  day = t.day;
  dayOfWeek = t.dayOfWeek;
}

void GetTime(int& hour, int& minute, int& second, int& hundredths) {
  // One reading supplies all four fields, so they belong to the same instant even when a minute is
  // just ending.
  plat::LocalTime t = plat::Now();
  hour = t.hour;
  minute = t.minute;
  second = t.second;
  hundredths = t.millisecond / 10;
}

}  // namespace con
