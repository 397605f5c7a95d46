/*
 * Converts quantities between base units and the units the user picks, and names, rounds, formats
 * and parses them. Everything turns on integer unit codes: a magnitude and its stored choice give
 * a code, and the code finds its name, factor and decimals in one constant table. The choices sit
 * behind a process-wide settings pointer that is read afresh at every conversion needing them, so
 * a changed setting shows at once. Most conversions multiply and divide by factors; temperatures
 * need offsets and take their own branches. The combo functions go the other way, from a chosen
 * name back to a code and a stored choice.
 */
#include "core/units.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>

#include "core/dstring_parse.h"
#include "core/fatal.h"

namespace {

// ---- Where the choices come from ----

class BuiltInSettings : public TUnitSettings {
 public:
  int Choice(int magnitude) const override {
    std::lock_guard<std::mutex> lock(lock_);
    return (magnitude >= 0 && magnitude < kSlots) ? choices_[magnitude] : -1;
  }
  void SetChoice(int magnitude, int value) override {
    std::lock_guard<std::mutex> lock(lock_);
    if (magnitude >= 0 && magnitude < kSlots) choices_[magnitude] = value;
  }
  double ScreenMmPerPixel() const override { return 0.48; }

 private:
  static constexpr int kSlots = 25;
  // Mutable so that the const Choice can take it too; it guards choices_ against a SetChoice from
  // another thread.
  mutable std::mutex lock_;
  int choices_[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

BuiltInSettings g_built_in;
std::atomic<TUnitSettings*> g_settings{&g_built_in};

// The atomic covers only the pointer, not the object's lifetime: an installed source must outlive
// every call that may still be using it.
TUnitSettings& Settings() { return *g_settings.load(); }

// ---- Unit table ----

constexpr double kMile = 1609.344;
constexpr double kNauticalMile = 1852.0;
constexpr double kStandardGravity = 9.80665;
constexpr double kCalorie = 4.184;  // thermochemical calorie
constexpr int kMapScaleRatio = 81;

struct UnitRow {
  int code;
  // An empty name is a valid unit without a label; a null one makes UnitName raise the fatal
  // error. UnitFromName finds neither.
  const char* name;
  double factor;  // base units per unit; 0 for temperatures and the map-scale ratio
  int decimals;
};

// "\xC2\xBA" (the ordinal sign) stands for the degree, as it always has; "\xC2\xB2" is the square.
constexpr UnitRow kUnits[] = {
    {0, "", 1, 1},
    {10, "m", 1, 1},
    {11, "Km", 1000, 3},
    {12, "Mi", kMile, 3},
    {13, "nm", kNauticalMile, 3},
    {14, "ft", 0.3048, 0},
    {15, "brazas", 1.8288, 1},
    {20, "m/s", 1, 1},
    {21, "Km/h", 1000.0 / 3600.0, 1},
    {22, "MPH", kMile / 3600.0, 1},
    {23, "kt", kNauticalMile / 3600.0, 1},
    {24, "ft/min", 0.3048 / 60.0, 0},
    {25, "m/min", 1.0 / 60.0, 0},
    {26, "m/h", 1.0 / 3600.0, 0},
    {30, "\xC2\xBA" "C", 1, 1},
    {31, "\xC2\xBA" "F", 1, 1},
    {32, "K", 1, 1},
    {40, "\xC2\xBA", std::numbers::pi / 180.0, 0},
    {41, "rad", 1, 1},
    {50, "m/s\xC2\xB2", 1, 2},
    {51, "g", kStandardGravity, 3},
    {52, "Km/h/s", 1000.0 / 3600.0, 2},
    {53, "cent_m/s\xC2\xB2", 0.01, 1},
    {60, "W", 1, 1},
    {70, "", 1, 2},
    {71, "%", 0.01, 2},
    {80, "m/pixel", 1, 0},
    {kMapScaleRatio, "", 0, 0},
    {82, "pixel/m", 1, 1},
    {90, "", 1, 1},
    {91, nullptr, 1, 1},  // a factor but no name
    {100, "s", 1, 1},
    {101, "min", 60, 1},
    {102, "h", 3600, 1},
    {110, "m\xC2\xB2", 1, 1},
    {111, "hect", 10000, 3},
    {112, "Km\xC2\xB2", 1000000, 3},
    {120, "", 1, 0},
    {121, "", 1, 1},
    {122, "", 1, 1},
    {130, "J", 1, 1},
    {131, "KJ", 1000, 1},
    {132, "cal", kCalorie, 1},
    {133, "Kcal", kCalorie * 1000, 1},
    {134, "MJ", 1000000, 1},
    {135, "KWh", 3600000, 1},
    {136, "Kg", 1, 1},
};

// Kept out of the table, whose row for this code has an empty name, so that UnitName gives this
// text only for display. UnitFromName tests for it separately.
constexpr const char* kMapScaleName = "1:XXX.XXX";

const UnitRow* FindUnit(int code) {
  for (const UnitRow& u : kUnits)
    if (u.code == code) return &u;
  return nullptr;
}

// The setting-backed magnitudes: the unit a choice adds to, and the default.
struct ChoiceRow {
  int magnitude;
  int base;
  int default_code;
};
// A stored choice is an offset from base, not a code: distance choice 2 means 10 + 2 = 12, miles,
// while -1 means default_code, 11. Codes within a group therefore cannot be renumbered without
// changing what stored choices mean.
constexpr ChoiceRow kChoices[] = {
    {kMagDistance, 10, 11},      {kMagAltitude, 10, 10},      {kMagSpeed, 20, 21},
    {kMagVario, 20, 20},         {kMagTemperature, 30, 30},   {kMagAcceleration, 50, 50},
    {kMagShortDistance, 10, 10}, {kMagMapScale, 80, 80},      {kMagArea, 110, 110},
    {kMagEnergy, 130, 130},
};

const ChoiceRow* FindChoice(int magnitude) {
  for (const ChoiceRow& c : kChoices)
    if (c.magnitude == magnitude) return &c;
  return nullptr;
}

constexpr double kFahrenheitStep = 0.5555555555555556;  // 5/9
constexpr double kZeroCelsius = 273.15;

}  // namespace

void InstallUnitSettings(TUnitSettings* settings) { g_settings = settings ? settings : &g_built_in; }

int CurrentUnit(int magnitude) {
  // Magnitudes with a setting are resolved here; the switch below gives the fixed unit of the
  // others.
  if (const ChoiceRow* c = FindChoice(magnitude)) {
    const int choice = Settings().Choice(magnitude);
    return choice == -1 ? c->default_code : choice + c->base;
  }
  switch (magnitude) {
    case 0: case 18: case 19: return 0;
    case kMagAngle: return 40;
    case kMagPower: return 60;
    case kMagSeconds: return 100;
    case 11: return 70;
    case kMagPercentage: return 71;
    case 14: return 90;
    case kMagHours: return 102;
    case 20: return 120;
    case 21: return 121;
    case 22: return 122;
    case kMagMass: return 136;
    default: RaiseFatalError("Error");
  }
}

DString CurrentUnitName(int magnitude) { return UnitName(CurrentUnit(magnitude)); }

// The base unit is not the default of kChoices: distances are held in metres (10) but shown in
// kilometres (11) until the user chooses. Magnitudes not listed give 0, the nameless unit with
// factor 1.
int DefaultUnit(int magnitude) {
  switch (magnitude) {
    case kMagDistance: case kMagAltitude: case kMagShortDistance: return 10;
    case kMagSpeed: case kMagVario: return 20;
    case kMagTemperature: return 32;
    case kMagAngle: return 41;
    case kMagAcceleration: return 50;
    case kMagPower: return 60;
    case kMagPercentage: return 70;
    case kMagHours: return 100;
    case kMagArea: return 110;
    case kMagMass: return 136;
    default: return 0;
  }
}

int TrackColumnUnit(int magnitude) {
  switch (magnitude) {
    case kMagDistance: case kMagShortDistance: return 11;
    case kMagSpeed: return 21;
    case kMagAngle: return 40;
    case kMagAcceleration: return 53;
    default: return DefaultUnit(magnitude);
  }
}

DString UnitName(int code, bool for_display) {
  const UnitRow* u = FindUnit(code);
  if (u == nullptr || u->name == nullptr) RaiseFatalError("Error");
  if (code == kMapScaleRatio && for_display) return kMapScaleName;
  return u->name;
}

double UnitFactor(int code) {
  // Must come before the table lookup, because that row's factor is 0 and ConvertUnits divides by
  // factors. At 0.48 mm per pixel the result is 0.00048 metres per pixel.
  if (code == kMapScaleRatio) return Settings().ScreenMmPerPixel() * 0.001;
  const UnitRow* u = FindUnit(code);
  if (u == nullptr) RaiseFatalError("Error");
  return u->factor;
}

int UnitDecimals(int code) {
  const UnitRow* u = FindUnit(code);
  return u ? u->decimals : 0;
}

int UnitFromName(const char* name) {
  // Several rows have an empty name, so empty text could not tell them apart and reads as no unit.
  if (name == nullptr || name[0] == '\0') return 0;
  if (std::strcmp(name, kMapScaleName) == 0) return kMapScaleRatio;
  for (const UnitRow& u : kUnits)
    if (u.name && u.name[0] && std::strcmp(u.name, name) == 0) return u.code;
  return 0;
}

double ConvertUnits(double value, int magnitude, int from, int to) {
  // Equal codes return the value untouched, without rounding error and without looking the code
  // up.
  if (from == to) return value;
  // Through the base unit: 2 miles to kilometres is 2 * 1609.344 / 1000 = 3.218688.
  if (magnitude != kMagTemperature) return value * UnitFactor(from) / UnitFactor(to);
  // Codes other than 31 and 32 count as Celsius. For example, 68 Fahrenheit becomes 20 here and
  // 293.15 when kelvin is asked for.
  double c = value;
  if (from == 32) c = value - kZeroCelsius;
  else if (from == 31) c = (value - 32) * kFahrenheitStep;
  if (to == 31) return c * 1.8 + 32;
  if (to == 32) return c + kZeroCelsius;
  return c;
}

double ToDisplayUnits(double value, int magnitude) {
  if (magnitude == kMagTemperature) {
    const int choice = Settings().Choice(kMagTemperature);
    const double c = value - kZeroCelsius;
    if (choice == -1 || choice == 0) return c;
    if (choice == 2) return value;
    return c * 1.8 + 32;
  }
  if (magnitude == kMagAngle && std::isfinite(value)) {
    // fmod keeps the sign of its first argument, so a negative remainder needs one more turn:
    // -pi/2 becomes 3 pi/2, shown as 270 degrees.
    value = std::fmod(value, 2 * std::numbers::pi);
    if (value < 0) value += 2 * std::numbers::pi;
  }
  return value / UnitFactor(CurrentUnit(magnitude));
}

double FromDisplayUnits(double value, int magnitude, int code) {
  if (magnitude == kMagTemperature) {
    const int choice = Settings().Choice(kMagTemperature);
    if (choice == 1) return (value - 32) * kFahrenheitStep + kZeroCelsius;
    if (choice == 2) return value;
    return value + kZeroCelsius;
  }
  if (code == -1) code = CurrentUnit(magnitude);
  return value * UnitFactor(code);
}

int AngleDecimalsOfUnit(int code) { return code == 40 ? 3 : 0; }

int AngleDecimals(int magnitude) { return AngleDecimalsOfUnit(CurrentUnit(magnitude)); }

void RoundToNiceValue(double& value, int mode, int& digits) {
  digits = 0;
  if (mode != 1) return;
  // Zero has no logarithm, and a non-finite value has no leading digit to round; both stay as they
  // are, with digits 0.
  if (std::fabs(value) < 1e-11 || !std::isfinite(value)) return;
  // The power of ten at or below the value, so that every value keeps its leading digit.
  const double p = std::pow(10.0, std::floor(std::log10(std::fabs(value))));
  // m lies in 1 to 10, and the limits below are the midpoints between neighbouring nice values.
  // For 0.037, p is 0.01 and m is 3.7, giving 0.03; 8.9 goes up to 10.
  const double m = std::fabs(value) / p;
  double nice;
  if (m < 1.25) nice = 1;
  else if (m < 1.75) nice = 1.5, digits = 2;
  else if (m < 2.5) nice = 2;
  else if (m < 4) nice = 3;
  else if (m < 6.25) nice = 5;
  else if (m < 8.75) nice = 7.5, digits = 2;
  else nice = 10;
  value = std::copysign(nice * p, value);
}

void FormatDistance(double& value, int& unit, DString& text, bool allow_short, bool nice, bool with_name) {
  // Kept because value is overwritten, and the short unit must be converted from metres again.
  const double metres = value;
  unit = CurrentUnit(kMagDistance);
  value = ConvertUnits(metres, kMagDistance, 10, unit);
  // The limit applies to the converted number, not to metres: 1500 m is 1.5 in kilometres, so it
  // switches to the short unit and, with the default settings, reads 1500 m.
  if (value <= 2.1 && allow_short) {
    unit = CurrentUnit(kMagShortDistance);
    value = ConvertUnits(metres, kMagShortDistance, 10, unit);
  }
  int digits = 4;
  // Rounding comes after the unit is settled, so the nice number is nice in the unit shown. It
  // also replaces the 4 digits.
  if (nice) RoundToNiceValue(value, 1, digits);
  text.AssignDoubleDigits(value, digits);
  if (with_name) {
    text.AppendChar(' ');
    text.Append(UnitName(unit));
  }
}

double ParseValueWithUnit(int magnitude, const char* text) {
  if (text == nullptr) text = "";
  // The number ends at the first other character, so a decimal comma or an exponent is not part of
  // it.
  const size_t n = std::strspn(text, "0123456789.-");
  const DString number = DString(text).Substring(0, static_cast<int>(n));
  const double value = StringToDouble(number.Text());
  DString name(text + n);
  name.RemoveChars(" \t");
  const int code = UnitFromName(name.Text());
  const int current = CurrentUnit(magnitude);
  // With altitude shown in metres, "12.5 ft" gives 12.5 * 0.3048 = 3.81.
  return code != 0 ? ConvertUnits(value, magnitude, code, current) : value;
}

// ---- Unit choosers ----

namespace {

struct Offer {
  int magnitude;
  // The longest list, energy, has six codes and fills the array with its closing 0; a longer one
  // needs a larger array, since FillUnitCombo stops only at 0.
  int codes[7];  // ends at 0
};
constexpr Offer kOffers[] = {
    {kMagDistance, {11, 12, 13, 10, 14, 0}},
    {kMagShortDistance, {11, 12, 13, 10, 14, 0}},
    {kMagAltitude, {10, 14, 15, 0}},
    {kMagSpeed, {21, 22, 23, 0}},
    {kMagVario, {20, 24, 25, 26, 0}},
    {kMagTemperature, {30, 31, 32, 0}},
    {kMagAngle, {40, 41, 0}},
    {kMagAcceleration, {50, 51, 52, 0}},
    {kMagMapScale, {80, 81, 82, 0}},
    {kMagArea, {110, 111, 112, 0}},
    {kMagEnergy, {130, 131, 132, 133, 134, 135, 0}},
    {kMagMass, {136, 0}},
};

}  // namespace

void FillUnitCombo(TUnitChooser& combo, int magnitude, int code) {
  combo.ResetContent();
  for (const Offer& o : kOffers) {
    if (o.magnitude != magnitude) continue;
    for (int i = 0; o.codes[i] != 0; ++i) combo.AddString(UnitName(o.codes[i], true).Text());
  }
  // The selection is found by display name, so the entries and the wanted text must both come from
  // UnitName with for_display set. A unit that is not offered leaves nothing selected here.
  const DString wanted = UnitName(code == -1 ? CurrentUnit(magnitude) : code, true);
  int selected = -1;
  for (int i = 0; i < combo.Count(); ++i)
    if (combo.Text(i) == wanted) selected = i;
  if (selected >= 0) combo.SetSelection(selected);
}

int ReadUnitCombo(const TUnitChooser& combo, int magnitude, bool store) {
  const int i = combo.Selection();
  DString text = i >= 0 ? combo.Text(i) : DString();
  if (text.Length() > 99) text = text.Substring(0, 99);  // the text is read into 100 characters
  // The code is recovered from the text, not the position, so the order of kOffers can change
  // freely. Storing then reverses CurrentUnit: altitude code 14 is saved as 14 - 10 = 4. A
  // magnitude without a kChoices row still returns its code but stores nothing.
  const int code = UnitFromName(text.Text());
  // Nothing chosen reads as code 0, which must not become a stored choice.
  if (store && code != 0)
    if (const ChoiceRow* c = FindChoice(magnitude)) Settings().SetChoice(magnitude, code - c->base);
  return code;
}
