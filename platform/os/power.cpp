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

}  // namespace

PowerSetup& PowerSetupState() { return setup; }

void InitPower() { setup = PowerSetup{}; }

void SetSysfsRoot(const std::string& root) { setup.sysfsRoot = root; }

bool GetSystemPowerStatus(PowerStatus& out) {
  std::vector<std::string> names;
  std::string folder = SupplyFolder();
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());

  int lines = 0, linesOnline = 0;
  std::vector<Battery> batteries;
  for (const std::string& n : names) {
    std::string supply = folder + "/" + n;
    std::string type = Property(supply, "type");
    if (Property(supply, "scope") == "Device") continue;
    if (type == "Mains" || type == "UPS" || type.rfind("USB", 0) == 0) {
      ++lines;
      if (Property(supply, "online") == "1") ++linesOnline;
    } else if (type == "Battery") {
      if (Property(supply, "present") == "0") continue;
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
      batteries.push_back(b);
    }
  }

  PowerStatus s;
  bool discharging = false, charging = false, fed = false;
  for (const Battery& b : batteries) {
    if (b.status == "Discharging") discharging = true;
    if (b.status == "Charging") charging = true;
    if (b.status == "Charging" || b.status == "Full" || b.status == "Not charging") fed = true;
  }
  if (linesOnline > 0) {
    s.acLineStatus = kAcOnline;
  } else if (lines > 0) {
    s.acLineStatus = kAcOffline;
  } else if (batteries.empty()) {
    s.acLineStatus = kAcOnline;
  } else if (discharging) {
    s.acLineStatus = kAcOffline;
  } else if (fed) {
    s.acLineStatus = kAcOnline;
  }

  if (batteries.empty()) {
    s.batteryFlag = kNoSystemBattery;
    s.batteryLifePercent = kPowerUnknown;
  } else {
    // Added up by energy when every battery tells it, else the average of the known percents.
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
    int percent = -1;
    if (byEnergy && batteries.size() > 1 && full > 0) {
      percent = static_cast<int>(std::min(100LL, now * 100 / full));
    } else if (known > 0) {
      percent = sum / known;
    }
    if (percent < 0) {
      s.batteryFlag = kPowerUnknown;
      s.batteryLifePercent = kPowerUnknown;
    } else {
      s.batteryLifePercent = static_cast<uint8_t>(percent);
      s.batteryFlag = percent > 66 ? kBatteryHigh : percent < 5 ? kBatteryCritical
                                                  : percent < 33 ? kBatteryLow : 0;
      if (charging) s.batteryFlag |= kBatteryCharging;
    }
  }
  out = s;
  return true;
}

}  // namespace plat
