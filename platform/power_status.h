#pragma once
// The machine's power supply: mains and battery, from the kernel's power-supply
// class (/sys/class/power_supply).
#include <cstdint>

namespace platform {

struct PowerStatus {
  static constexpr int kUnknown = 255;
  // Battery flag bits.
  static constexpr int kBatteryHigh = 1;      // above 66 %
  static constexpr int kBatteryLow = 2;       // below 33 %
  static constexpr int kBatteryCritical = 4;  // below 5 %
  static constexpr int kBatteryCharging = 8;
  static constexpr int kNoBattery = 128;

  int acLine = kUnknown;          // 0 off the mains, 1 on it
  int batteryFlag = kUnknown;     // the bits above
  int batteryPercent = kUnknown;  // 0..100
  int64_t batterySeconds = -1;    // running time left; -1 unknown
};

// Reads every supply in `folder` (a folder per supply with the files "type",
// "online", "capacity", "status", "time_to_empty_now", "scope"); a machine with
// several batteries reports the first in name order; the batteries of devices
// (scope "Device": mice, keyboards) are left out. False, `out` reset to unknown,
// when the folder cannot be read.
bool QueryPowerStatus(PowerStatus& out, const char* folder = "/sys/class/power_supply");

}  // namespace platform
