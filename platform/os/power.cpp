// The system power status from the kernel's power supply class (see power.h).
#include "platform/os/power.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace plat {

namespace {

PowerSetup setup;

std::string SupplyFolder() {
  std::string root = setup.sysfsRoot;
  if (root.empty()) {
    const char* env = std::getenv("HEXAFALA_SYSFS");
    root = env && *env ? env : "/sys";
  }
  return root + "/class/power_supply";
}

// The first line of a property file, without blanks at its end; empty when there is none.
std::string Property(const std::string& supply, const char* name) {
  std::ifstream f(supply + "/" + name);
  std::string line;
  if (!f || !std::getline(f, line)) return std::string();
  if (line.size() > 256) line.resize(256);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
    line.pop_back();
  }
  return line;
}

// A whole non-negative number, or -1.
long long Number(const std::string& text) {
  if (text.empty() || text.size() > 18) return -1;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

struct Battery {
  int percent = -1;        // -1: unknown
  long long now = -1, full = -1;  // energy or charge, when known
  std::string status;
};

// The power supplies the system lists: its mains lines (and how many are on) and its batteries.
struct Supplies {
  int lines = 0, linesOnline = 0;
  std::vector<Battery> batteries;
};

std::vector<std::string> SupplyNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

Battery ReadBattery(const std::string& supply) {
  Battery b;
  b.status = Property(supply, "status");
  long long cap = Number(Property(supply, "capacity"));
  b.now = Number(Property(supply, "energy_now"));
  b.full = Number(Property(supply, "energy_full"));
  if (b.now < 0 || b.full <= 0) {
    b.now = Number(Property(supply, "charge_now"));
    b.full = Number(Property(supply, "charge_full"));
  }
  if (cap >= 0) {
    b.percent = static_cast<int>(std::min(cap, 100LL));
  } else if (b.now >= 0 && b.full > 0) {
    b.percent = static_cast<int>(std::min(100LL, b.now * 100 / b.full));
  }
  return b;
}

Supplies ReadSupplies() {
  Supplies all;
  std::string folder = SupplyFolder();
  for (const std::string& n : SupplyNames(folder)) {
    std::string supply = folder + "/" + n;
    std::string type = Property(supply, "type");
    if (Property(supply, "scope") == "Device") continue;
    if (type == "Mains" || type == "UPS" || type.rfind("USB", 0) == 0) {
      ++all.lines;
      if (Property(supply, "online") == "1") ++all.linesOnline;
    } else if (type == "Battery" && Property(supply, "present") != "0") {
      all.batteries.push_back(ReadBattery(supply));
    }
  }
  return all;
}

// Whether the machine is fed from the mains: a line that is on says so; without lines, the
// batteries' states tell.
uint8_t AcLineStatus(const Supplies& all) {
  bool discharging = false, fed = false;
  for (const Battery& b : all.batteries) {
    if (b.status == "Discharging") discharging = true;
    if (b.status == "Charging" || b.status == "Full" || b.status == "Not charging") fed = true;
  }
  if (all.linesOnline > 0) return kAcOnline;
  if (all.lines > 0) return kAcOffline;
  if (all.batteries.empty()) return kAcOnline;
  if (discharging) return kAcOffline;
  if (fed) return kAcOnline;
  return kPowerUnknown;
}

// The charge of all batteries together: added up by energy when every battery tells it, else
// the average of the known percents; -1 when none is known.
int BatteryPercent(const std::vector<Battery>& batteries) {
  long long now = 0, full = 0;
  bool byEnergy = true;
  int sum = 0, known = 0;
  for (const Battery& b : batteries) {
    if (b.now < 0 || b.full <= 0) byEnergy = false;
    now += std::max(0LL, b.now);
    full += std::max(0LL, b.full);
    if (b.percent >= 0) {
      sum += b.percent;
      ++known;
    }
  }
  if (byEnergy && batteries.size() > 1 && full > 0) {
    return static_cast<int>(std::min(100LL, now * 100 / full));
  }
  return known > 0 ? sum / known : -1;
}

}  // namespace

PowerSetup& PowerSetupState() { return setup; }

void InitPower() { setup = PowerSetup{}; }

void SetSysfsRoot(const std::string& root) { setup.sysfsRoot = root; }

bool GetSystemPowerStatus(PowerStatus& out) {
  const Supplies all = ReadSupplies();
  PowerStatus s;
  s.acLineStatus = AcLineStatus(all);
  if (all.batteries.empty()) {
    s.batteryFlag = kNoSystemBattery;
    s.batteryLifePercent = kPowerUnknown;
  } else if (int percent = BatteryPercent(all.batteries); percent < 0) {
    s.batteryFlag = kPowerUnknown;
    s.batteryLifePercent = kPowerUnknown;
  } else {
    bool charging = false;
    for (const Battery& b : all.batteries) charging = charging || b.status == "Charging";
    s.batteryLifePercent = static_cast<uint8_t>(percent);
    s.batteryFlag = percent > 66 ? kBatteryHigh : percent < 5 ? kBatteryCritical
                                                : percent < 33 ? kBatteryLow : 0;
    if (charging) s.batteryFlag |= kBatteryCharging;
  }
  out = s;
  return true;
}

}  // namespace plat
