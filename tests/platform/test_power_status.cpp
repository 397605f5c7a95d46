// Power state from a power-supply folder laid out as the kernel's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/power_status.h"
#include "tests/common/test_env.h"

namespace {

// Lays out one folder per supply and one file per attribute, each text ended by a newline, and
// returns the path for QueryPowerStatus. Nothing is removed and the mkdir results are not checked,
// so each layout needs a name of its own: under a reused name, files of the earlier layout would
// stay and mix with the new ones.
std::string Supplies(const std::string& name, const std::map<std::string, std::map<std::string, std::string>>& s) {
  const std::string dir = testenv::ScratchDir() + name;
  mkdir(dir.c_str(), 0755);
  for (const auto& [supply, files] : s) {
    mkdir((dir + "/" + supply).c_str(), 0755);
    for (const auto& [file, text] : files) std::ofstream(dir + "/" + supply + "/" + file) << text << "\n";
  }
  return dir;
}

TEST(PowerStatus, MainsAndBatteryFromTheSupplyFolder) {
  platform::PowerStatus s;
  const std::string laptop = Supplies("laptop", {{"AC", {{"type", "Mains"}, {"online", "0"}}},
                                                 {"BAT0", {{"type", "Battery"}, {"capacity", "20"},
                                                           {"status", "Discharging"}, {"time_to_empty_now", "3600"}}},
                                                 {"BAT1", {{"type", "Battery"}, {"capacity", "90"}}}});
  ASSERT_TRUE(platform::QueryPowerStatus(s, laptop.c_str()));
  EXPECT_EQ(s.acLine, 0);
  // With two batteries at 20 and 90 the answer is BAT0's own figure, neither the average of 55 nor
  // the fuller one.
  EXPECT_EQ(s.batteryPercent, 20);
  // The comparison is exact: 20 percent sets the low flag alone, and the Discharging status adds
  // no bit.
  EXPECT_EQ(s.batteryFlag, platform::PowerStatus::kBatteryLow);
  EXPECT_EQ(s.batterySeconds, 3600);

  const std::string charging = Supplies("charging", {{"ADP1", {{"type", "Mains"}, {"online", "1"}}},
                                                     {"BAT0", {{"type", "Battery"}, {"capacity", "3"},
                                                               {"status", "Charging"}}}});
  ASSERT_TRUE(platform::QueryPowerStatus(s, charging.c_str()));
  EXPECT_EQ(s.acLine, 1);
  // The flags combine: a capacity of 3 counts as both low and critical, and the Charging status
  // adds its own bit.
  EXPECT_EQ(s.batteryFlag, platform::PowerStatus::kBatteryLow | platform::PowerStatus::kBatteryCritical |
                               platform::PowerStatus::kBatteryCharging);
  // This battery has no time_to_empty_now file, and -1 stands for a time that is not known.
  EXPECT_EQ(s.batterySeconds, -1);

  // A desktop: mains only; a damaged capacity stays unknown.
  const std::string desktop = Supplies("desktop", {{"AC", {{"type", "Mains"}, {"online", "1"}}}});
  ASSERT_TRUE(platform::QueryPowerStatus(s, desktop.c_str()));
  // Having no battery is a finding of its own, told apart from a battery whose state is unknown;
  // the percentage has no such value and reads unknown.
  EXPECT_EQ(s.batteryFlag, platform::PowerStatus::kNoBattery);
  EXPECT_EQ(s.batteryPercent, platform::PowerStatus::kUnknown);
  const std::string odd = Supplies("odd", {{"BAT", {{"type", "Battery"}, {"capacity", "12x"}}}});
  ASSERT_TRUE(platform::QueryPowerStatus(s, odd.c_str()));
  // The whole text must be a number: "12x" is not taken as 12.
  EXPECT_EQ(s.batteryPercent, platform::PowerStatus::kUnknown);
  // Without a Mains supply the line state is unknown, not 0, which would mean unplugged.
  EXPECT_EQ(s.acLine, platform::PowerStatus::kUnknown);

  // A missing folder fails the query, unlike the desktop's folder above, which lists no battery
  // and succeeds with kNoBattery.
  EXPECT_FALSE(platform::QueryPowerStatus(s, (testenv::ScratchDir() + "none").c_str()));
  EXPECT_EQ(s.batteryFlag, platform::PowerStatus::kUnknown);
}

TEST(PowerStatus, BatteriesOfDevicesAreNotTheMachinesAndAnUnreadableOneIsUnknown) {
  struct Case {
    const char* name;
    std::map<std::string, std::map<std::string, std::string>> supplies;
    int percent;
    int flag;
  } const cases[] = {
      // A desktop with a wireless mouse: the mouse's battery is not the machine's.
      {"mouse", {{"AC", {{"type", "Mains"}, {"online", "1"}}},
                 {"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "10"}}}},
       platform::PowerStatus::kUnknown, platform::PowerStatus::kNoBattery},
      // A laptop whose own battery's name sorts after a keyboard's.
      {"keyboard", {{"hid-keyboard-battery", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "4"}}},
                    {"macsmc-battery", {{"type", "Battery"}, {"scope", "System"}, {"capacity", "80"}}}},
       80, platform::PowerStatus::kBatteryHigh},
      // A battery whose charge cannot be read says nothing of its level.
      {"unread", {{"BAT0", {{"type", "Battery"}, {"capacity", "12x"}, {"status", "Discharging"}}}},
       platform::PowerStatus::kUnknown, platform::PowerStatus::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh struct for each case, so that no value of the case before can satisfy the checks.
    platform::PowerStatus s;
    // The case name also names the folder, so it must differ from the other cases and from the
    // layouts of the test above.
    ASSERT_TRUE(platform::QueryPowerStatus(s, Supplies(c.name, c.supplies).c_str()));
    EXPECT_EQ(s.batteryPercent, c.percent);
    // Exact again: 80 percent gives the high flag with no other bit, and the skipped mouse battery
    // leaves kNoBattery although a Battery supply is listed.
    EXPECT_EQ(s.batteryFlag, c.flag);
  }
}

}  // namespace
