// The system power status: whether the machine runs on mains power, and the state and charge of
// its battery, in the terms the program knows from Windows.
//
// Read from the kernel's power supply class (<sysfs>/class/power_supply, <sysfs> being /sys, or
// the folder named by $HEXAFALA_SYSFS, or the one given to SetSysfsRoot). Each entry there is a
// folder with one small text file per property:
// - "type": Mains, USB (and USB_*) and UPS entries are power lines; Battery entries are batteries;
// - "scope": "Device" marks the battery of a peripheral (a mouse, a keyboard): never counted;
// - "online": 1 when a power line delivers power;
// - "present": 0 for an empty battery bay (the battery is then not counted);
// - "capacity": the charge in percent; without it, energy_now / energy_full or
//   charge_now / charge_full;
// - "status": Charging, Discharging, Full, Not charging or Unknown.
//
// The answer:
// - AC line status: 1 when a power line is online; 0 when there are power lines and none is
//   online. With no power line known: 0 when a battery is discharging, 1 when one is charging,
//   full or not charging, 1 when there is no battery either (a desktop machine), else 255.
// - Battery flag: 128 when there is no system battery; else 1 (high, above 66 %), 2 (low, below
//   33 %), 4 (critical, below 5 %) or 0 (in between), plus 8 while charging; 255 when no charge
//   can be read.
// - Battery life percent: 0 to 100 (several batteries are added up by their energy when it is
//   known, else averaged); 255 when there is no battery or no charge can be read.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

constexpr uint8_t kAcOffline = 0, kAcOnline = 1, kPowerUnknown = 255;
constexpr uint8_t kBatteryHigh = 1, kBatteryLow = 2, kBatteryCritical = 4, kBatteryCharging = 8,
                  kNoSystemBattery = 128;

struct PowerStatus {
  uint8_t acLineStatus = kPowerUnknown;
  uint8_t batteryFlag = kPowerUnknown;
  uint8_t batteryLifePercent = kPowerUnknown;
};

struct PowerSetup {
  std::string sysfsRoot;  // empty: $HEXAFALA_SYSFS, else /sys
};

PowerSetup& PowerSetupState();
// Back to the start state (the system's own /sys, or $HEXAFALA_SYSFS).
void InitPower();
// Reads the power supplies under root/class/power_supply (a Linux path); empty: the default.
void SetSysfsRoot(const std::string& root);

// Always answers (a machine whose power supplies cannot be read looks like one on mains power
// without a battery); returns true.
bool GetSystemPowerStatus(PowerStatus& status);

}  // namespace plat
