// Units of measure: factors against GNU units, the conversion rules, formatting,
// parsing and the unit choosers.
#include "core/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "tests/common/test_env.h"

namespace {

// Unit choices held by the test.
class TestSettings : public TUnitSettings {
 public:
  // A magnitude without an entry answers -1, and the library then falls back to its default unit,
  // so an empty map means defaults throughout. Using find instead of operator[] keeps the lookup
  // const and adds no entry.
  int Choice(int magnitude) const override {
    const auto it = choices.find(magnitude);
    return it == choices.end() ? -1 : it->second;
  }
  void SetChoice(int magnitude, int value) override { choices[magnitude] = value; }
  double ScreenMmPerPixel() const override { return mm_per_pixel; }
  std::map<int, int> choices;
  double mm_per_pixel = 0.48;
};

class Units : public ::testing::Test {
 protected:
  // The library is handed a pointer to a fixture member, so TearDown has to uninstall it before
  // the fixture is destroyed, or a dangling pointer would stay behind. GoogleTest builds a new
  // fixture for each test, so choices never carry over.
  void SetUp() override { InstallUnitSettings(&settings); }
  void TearDown() override { InstallUnitSettings(nullptr); }
  TestSettings settings;
};

// GNU units' answer for "1 from" in "to"; NaN when units is missing or refuses.
double GnuUnits(const std::string& from, const std::string& to) {
  // The single quotes keep the shell from interpreting the parentheses in tempC(100), and "--"
  // stops an expression from being taken as an option. The names themselves must not contain a
  // single quote.
  const std::string cmd = "units -t -- '" + from + "' '" + to + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return NAN;
  char buf[128] = {};
  const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
  // The pipe is closed before the result is examined, so the early return below cannot leak it.
  pclose(p);
  double v = NAN;
  if (!got || std::sscanf(buf, "%lf", &v) != 1) return NAN;
  return v;
}

bool HaveGnuUnits() { return !std::isnan(GnuUnits("m", "m")); }

TEST_F(Units, EveryConvertiblePairAgreesWithGnuUnits) {
  if (!HaveGnuUnits()) MISSING_REFERENCE() << "GNU units is not installed";
  // Our unit codes by magnitude, with the name GNU units knows them by.
  const std::vector<std::pair<int, std::vector<std::pair<int, const char*>>>> groups = {
      {kMagDistance, {{10, "m"}, {11, "km"}, {12, "mile"}, {13, "nmi"}, {14, "ft"}, {15, "fathom"}}},
      {kMagSpeed, {{20, "m/s"}, {21, "km/hr"}, {22, "mph"}, {23, "knot"}, {24, "ft/min"}, {25, "m/min"},
                   {26, "m/hr"}}},
      {kMagAngle, {{40, "degree"}, {41, "radian"}}},
      {kMagAcceleration, {{50, "m/s^2"}, {51, "gravity"}, {52, "km/hr/s"}, {53, "cm/s^2"}}},
      {kMagSeconds, {{100, "s"}, {101, "min"}, {102, "hr"}}},
      {kMagArea, {{110, "m^2"}, {111, "hectare"}, {112, "km^2"}}},
      {kMagEnergy, {{130, "J"}, {131, "kJ"}, {132, "calorie"}, {133, "kcal"}, {134, "MJ"}, {135, "kWh"}}},
      {kMagPercentage, {{70, "1"}, {71, "percent"}}},
  };
  // The inner loop runs over the whole group again, so both directions of a pair are checked. A
  // group of n units gives n*(n-1) pairs: 30 for the six distances, 130 in total. The count after
  // the loops catches a table that has been emptied by mistake.
  int pairs = 0;
  for (const auto& [magnitude, units] : groups) {
    for (const auto& [from, from_name] : units) {
      for (const auto& [to, to_name] : units) {
        if (from == to) continue;
        // The tolerance below scales with this reference because results differ by many orders of
        // magnitude: joules to kWh is about 2.8e-7, where a fixed tolerance could accept a wrong
        // factor.
        const double reference = GnuUnits(from_name, to_name);
        ASSERT_FALSE(std::isnan(reference)) << from_name << " -> " << to_name;
        // units prints 8 significant digits.
        EXPECT_NEAR(ConvertUnits(1.0, magnitude, from, to), reference, std::fabs(reference) * 1e-7)
            << UnitName(from).Text() << " -> " << UnitName(to).Text();
        ++pairs;
      }
    }
  }
  EXPECT_GT(pairs, 100);
}

TEST_F(Units, TemperaturesThroughCelsiusAgreeWithGnuUnits) {
  const struct {
    double value;
    int from, to;
    const char* gnu_from;
    const char* gnu_to;
  } cases[] = {
      {100, 30, 31, "tempC(100)", "tempF"}, {0, 31, 32, "tempF(0)", "tempK"},
      {300, 32, 30, "tempK(300)", "tempC"}, {-40, 30, 31, "tempC(-40)", "tempF"},
      {451, 31, 30, "tempF(451)", "tempC"},
  };
  const bool gnu = HaveGnuUnits();
  if (!gnu && testenv::UnderCi()) ADD_FAILURE() << "GNU units is not installed";
  for (const auto& c : cases) {
    // Temperature scales differ by an offset as well as a factor, so converting 1.0 would not be
    // enough; the actual value is written into the GNU expression. The conversion runs even
    // without GNU units, and the fixed values after the loop are then what checks it.
    const double ours = ConvertUnits(c.value, kMagTemperature, c.from, c.to);
    if (gnu) {
      EXPECT_NEAR(ours, GnuUnits(c.gnu_from, c.gnu_to), 1e-5) << c.gnu_from;
    }
  }
  EXPECT_DOUBLE_EQ(ConvertUnits(100, kMagTemperature, 30, 31), 212);
  EXPECT_NEAR(ConvertUnits(0, kMagTemperature, 31, 32), 255.3722222, 1e-6);
  EXPECT_DOUBLE_EQ(ConvertUnits(12.5, kMagTemperature, 30, 30), 12.5);

  // Display and input follow the temperature setting, not the code.
  const struct {
    int choice;
    double shown;  // of 300 K
  } shows[] = {{-1, 26.85}, {0, 26.85}, {1, 80.33}, {2, 300}};
  // Choices 0, 1 and 2 select Celsius, Fahrenheit and kelvin, and -1 behaves like 0. For choice 1,
  // 300 K is 26.85 C, and 26.85 * 1.8 + 32 = 80.33.
  for (const auto& s : shows) {
    settings.choices[kMagTemperature] = s.choice;
    EXPECT_NEAR(ToDisplayUnits(300, kMagTemperature), s.shown, 1e-9) << s.choice;
    // Code 32 is kelvin, yet 80.33 under choice 1 still comes back as 300: it was read as
    // Fahrenheit, as the setting says.
    EXPECT_NEAR(FromDisplayUnits(s.shown, kMagTemperature, 32), 300, 1e-9) << s.choice;
  }
}

TEST_F(Units, CurrentUnitsFollowTheSettings) {
  const struct {
    int magnitude, code_default;
    const char* name_default;
  } defaults[] = {
      {kMagDistance, 11, "Km"},      {kMagAltitude, 10, "m"},          {kMagSpeed, 21, "Km/h"},
      {kMagVario, 20, "m/s"},        {kMagTemperature, 30, "\xC2\xBA" "C"}, {kMagAngle, 40, "\xC2\xBA"},
      {kMagAcceleration, 50, "m/s\xC2\xB2"}, {kMagShortDistance, 10, "m"},  {kMagMapScale, 80, "m/pixel"},
      {kMagArea, 110, "m\xC2\xB2"},      {kMagEnergy, 130, "J"},            {kMagMass, 136, "Kg"},
      {kMagHours, 102, "h"},         {kMagPercentage, 71, "%"},         {0, 0, ""},
  };
  for (const auto& d : defaults) {
    EXPECT_EQ(CurrentUnit(d.magnitude), d.code_default) << d.magnitude;
    EXPECT_EQ(CurrentUnitName(d.magnitude), d.name_default) << d.magnitude;
  }
  // A choice is an offset within the magnitude's codes, not a code itself: distance 10 + 2 = 12,
  // speed 20 + 3 = 23, energy 130 + 5 = 135.
  settings.choices[kMagDistance] = 2;
  settings.choices[kMagSpeed] = 3;
  settings.choices[kMagEnergy] = 5;
  EXPECT_EQ(CurrentUnit(kMagDistance), 12);
  EXPECT_EQ(CurrentUnit(kMagSpeed), 23);
  EXPECT_EQ(CurrentUnit(kMagEnergy), 135);
  // Magnitude 16 throws, unlike magnitude 0, which yields unit 0 and an empty name above.
  EXPECT_THROW(CurrentUnit(16), TXErrorFatal);
  EXPECT_THROW(UnitName(91), TXErrorFatal);  // a factor but no name
  EXPECT_THROW(UnitFactor(99), TXErrorFatal);
  EXPECT_DOUBLE_EQ(UnitFactor(91), 1.0);
  // Temperature defaults to kelvin here although CurrentUnit shows Celsius when nothing is chosen,
  // so the two functions are not interchangeable.
  EXPECT_EQ(DefaultUnit(kMagTemperature), 32);
  EXPECT_EQ(TrackColumnUnit(kMagAcceleration), 53);
  EXPECT_EQ(TrackColumnUnit(kMagAltitude), 10);
  EXPECT_EQ(AngleDecimals(kMagAngle), 3);
  EXPECT_EQ(AngleDecimalsOfUnit(41), 0);
}

TEST_F(Units, DisplayInputAndNames) {
  // Shown angles are wrapped into one turn: -0.5 rad is -28.64789 degrees, plus 360 gives
  // 331.35211. Likewise 7 pi is 1260 degrees, which wraps to 180.
  EXPECT_NEAR(ToDisplayUnits(-0.5, kMagAngle), 331.35211, 1e-5);
  EXPECT_NEAR(ToDisplayUnits(7 * M_PI, kMagAngle), 180.0, 1e-9);
  EXPECT_DOUBLE_EQ(ToDisplayUnits(1500, kMagDistance), 1.5);
  EXPECT_DOUBLE_EQ(FromDisplayUnits(1.5, kMagDistance), 1500);
  EXPECT_DOUBLE_EQ(FromDisplayUnits(2, kMagDistance, 13), 3704);
  EXPECT_DOUBLE_EQ(ParseValueWithUnit(kMagAltitude, "12.5 ft"), 3.81);
  EXPECT_DOUBLE_EQ(ParseValueWithUnit(kMagAltitude, "12.5"), 12.5);
  // The result is in the unit currently shown, not in metres: -3 nm is -5556 m, returned as -5.556
  // because distance is shown in km.
  EXPECT_DOUBLE_EQ(ParseValueWithUnit(kMagDistance, "-3 nm"), -5.556);
  EXPECT_DOUBLE_EQ(ParseValueWithUnit(kMagAltitude, "7 parsecs"), 7);  // unknown unit: as shown
  EXPECT_EQ(UnitFromName("Kg"), 136);
  EXPECT_EQ(UnitFromName("kg"), 0);
  EXPECT_EQ(UnitFromName("1:XXX.XXX"), 81);
  EXPECT_EQ(UnitFromName(""), 0);
  EXPECT_EQ(UnitName(81), "");
  EXPECT_EQ(UnitName(81, true), "1:XXX.XXX");
  // 1:10000 on a 0.48 mm pixel is 4.8 m per pixel.
  EXPECT_NEAR(ConvertUnits(10000, kMagMapScale, 81, 80), 4.8, 1e-12);
  // Changing the pixel size between two calls shows that it is read at conversion time: 10000 *
  // 0.25 mm is 2.5 m.
  settings.mm_per_pixel = 0.25;
  EXPECT_NEAR(ConvertUnits(10000, kMagMapScale, 81, 80), 2.5, 1e-12);
}

TEST_F(Units, NiceValues) {
  const struct {
    double in, out;
    int digits;
  } cases[] = {
      {1340, 1500, 2}, {9000, 10000, 0}, {1, 1, 0},    {1.8, 2, 0},   {3.9, 3, 0},
      {4.2, 5, 0},     {8.0, 7.5, 2},    {0.034, 0.03, 0}, {0.5, 0.5, 0}, {250, 300, 0},
      {0, 0, 0},       {-1340, -1500, 2},
  };
  for (const auto& c : cases) {
    double v = c.in;
    int digits = -1;
    // The value is rounded in place to a leading figure such as 1, 1.5, 2, 3, 5 or 7.5, keeping
    // its sign and power of ten: 1340 becomes 1500. Starting digits at -1 exposes a call that
    // fails to set it.
    RoundToNiceValue(v, 1, digits);
    EXPECT_NEAR(v, c.out, std::fabs(c.out) * 1e-12) << c.in;
    EXPECT_EQ(digits, c.digits) << c.in;
  }
  double v = 1340;
  int digits = -1;
  // With 0 as the second argument the value is left alone, but digits is still written.
  RoundToNiceValue(v, 0, digits);
  EXPECT_EQ(v, 1340);
  EXPECT_EQ(digits, 0);
}

TEST_F(Units, FormattedDistances) {
  const struct {
    double metres;
    bool allow_short, nice, name;
    double value;
    int unit;
    const char* text;
  } cases[] = {
      {1500, true, false, false, 1500, 10, "1500"},
      {1500, false, false, false, 1.5, 11, "1.500"},
      {1500, false, false, true, 1.5, 11, "1.500 Km"},
      {12345, true, false, true, 12.345, 11, "12.35 Km"},
      {1340, true, true, true, 1500, 10, "1500 m"},
      {13400, true, true, false, 15, 11, "15"},
  };
  for (const auto& c : cases) {
    double v = c.metres;
    int unit = -1;
    DString text;
    // The first argument is both input and output: metres go in, and the number in the chosen unit
    // comes out. Allowing short units keeps 1500 in metres, while 12345 still moves to km. Nice
    // rounding applies in the shown unit, so 13400 m becomes 13.4 km and then 15.
    FormatDistance(v, unit, text, c.allow_short, c.nice, c.name);
    EXPECT_DOUBLE_EQ(v, c.value) << c.metres;
    EXPECT_EQ(unit, c.unit) << c.metres;
    EXPECT_EQ(text, c.text) << c.metres;
  }
  settings.choices[kMagDistance] = 3;      // nautical miles
  settings.choices[kMagShortDistance] = 4;  // feet
  // One nautical mile stays in the short unit, feet: 1852 / 0.3048 is about 6076.1, printed
  // without decimals.
  double v = 1852;
  int unit = -1;
  DString text;
  FormatDistance(v, unit, text, true, false, true);
  EXPECT_EQ(unit, 14);
  EXPECT_EQ(text, "6076 ft");
}

class MemoryChooser : public TUnitChooser {
 public:
  void ResetContent() override { items.clear(), selection = -1; }
  void AddString(const char* text) override { items.emplace_back(text); }
  int Count() const override { return static_cast<int>(items.size()); }
  DString Text(int i) const override { return items.at(i).c_str(); }
  int Selection() const override { return selection; }
  void SetSelection(int i) override { selection = i; }
  std::vector<std::string> items;
  int selection = -1;
};

TEST_F(Units, ChoosersOfferTheUnitsAndStoreTheChoice) {
  MemoryChooser combo;
  // The leftover entry proves that filling clears the list first.
  combo.items = {"stale"};
  FillUnitCombo(combo, kMagDistance);
  // List order differs from code order: metres, code 10, come fourth, and the fathom is not
  // offered. A position therefore cannot be used as a choice.
  EXPECT_EQ(combo.items, (std::vector<std::string>{"Km", "Mi", "nm", "m", "ft"}));
  EXPECT_EQ(combo.selection, 0);
  // The third argument preselects a unit, here Fahrenheit, in place of the current one.
  FillUnitCombo(combo, kMagTemperature, 31);
  EXPECT_EQ(combo.items, (std::vector<std::string>{"\xC2\xBA" "C", "\xC2\xBA" "F", "K"}));
  EXPECT_EQ(combo.selection, 1);
  FillUnitCombo(combo, kMagMapScale, 81);
  EXPECT_EQ(combo.items[1], "1:XXX.XXX");
  EXPECT_EQ(combo.selection, 1);
  FillUnitCombo(combo, kMagEnergy);
  EXPECT_EQ(combo.items.size(), 6u);

  FillUnitCombo(combo, kMagSpeed);
  // Position 2 maps to unit 23, which is stored as choice 3. With the last argument false the unit
  // is returned and the setting stays untouched.
  combo.selection = 2;  // kt
  EXPECT_EQ(ReadUnitCombo(combo, kMagSpeed, false), 23);
  EXPECT_EQ(settings.Choice(kMagSpeed), -1);
  EXPECT_EQ(ReadUnitCombo(combo, kMagSpeed, true), 23);
  EXPECT_EQ(settings.Choice(kMagSpeed), 3);
  EXPECT_EQ(CurrentUnit(kMagSpeed), 23);

  combo.selection = -1;  // nothing chosen: nothing stored
  EXPECT_EQ(ReadUnitCombo(combo, kMagSpeed, true), 0);
  EXPECT_EQ(settings.Choice(kMagSpeed), 3);

  FillUnitCombo(combo, kMagAngle);
  combo.selection = 1;
  EXPECT_EQ(ReadUnitCombo(combo, kMagAngle, true), 41);
  EXPECT_EQ(settings.Choice(kMagAngle), -1);  // the angle has no setting
}

}  // namespace
