#pragma once
// Units of measure. Quantities are kept in one base unit per magnitude (metres,
// m/s, kelvin, radians, m/s2, watts, seconds, m2, joules, kilograms) and shown in
// the unit the user chose; the choices are settings read at every call through
// an installable source (the settings object installs itself at start).
//
// Factors are the exact standard ones: mile 1609.344 m, nautical mile 1852 m,
// standard gravity 9.80665 m/s2, thermochemical calorie 4.184 J.
#include "core/dstring.h"

// Magnitudes (the quantity a value measures).
enum UnitMagnitude {
  kMagNone = 0,
  kMagDistance = 1,
  kMagAltitude = 2,
  kMagSpeed = 3,
  kMagVario = 4,        // vertical speed
  kMagTemperature = 5,
  kMagAngle = 6,
  kMagAcceleration = 7,
  kMagShortDistance = 8,  // rings, near distances
  kMagPower = 9,
  kMagSeconds = 10,
  kMagPercentage = 12,
  kMagMapScale = 13,
  kMagHours = 15,
  kMagArea = 17,
  kMagEnergy = 23,
  kMagMass = 24,
};

// Where the unit choices come from: one stored integer per magnitude that has a
// choice (-1 = the default unit) and the screen resolution used by the map-scale
// unit "1:XXX.XXX".
class TUnitSettings {
 public:
  virtual ~TUnitSettings() = default;
  // The choice of a magnitude; -1 for magnitudes without a setting.
  virtual int Choice(int magnitude) const = 0;
  // Stores the choice of a magnitude that has a setting (others are ignored).
  virtual void SetChoice(int magnitude, int value) = 0;
  // Millimetres per screen pixel.
  virtual double ScreenMmPerPixel() const = 0;
};
// Installs the source (not owned); null restores the built-in one (every choice
// -1, 0.48 mm per pixel, choices kept in memory).
void InstallUnitSettings(TUnitSettings* settings);

// The unit code a magnitude is shown in; a magnitude outside the table is the
// fatal error "Error".
int CurrentUnit(int magnitude);
DString CurrentUnitName(int magnitude);
// The base unit of a magnitude, and the unit of a column of the track text reader.
int DefaultUnit(int magnitude);
int TrackColumnUnit(int magnitude);

// Name, factor (base units per unit) and decimals shown of a unit code. An unknown
// code is the fatal error "Error" for the name and the factor. Names are 8-bit
// text: the degree sign is 0xBA, the square 0xB2. Code 81 is named "1:XXX.XXX"
// only for display.
DString UnitName(int code, bool for_display = false);
double UnitFactor(int code);
int UnitDecimals(int code);
// The code of an exact (case-sensitive) unit name; 0 when none.
int UnitFromName(const char* name);

// Converts between two units of a magnitude (temperature through degrees Celsius).
double ConvertUnits(double value, int magnitude, int from, int to);
// Base units -> the current unit (angles first brought into 0..2 pi).
double ToDisplayUnits(double value, int magnitude);
// A value in `code` (-1: the current unit) -> base units. Temperatures follow the
// temperature setting, not the code.
double FromDisplayUnits(double value, int magnitude, int code = -1);
// 3 when the unit is degrees, else 0.
int AngleDecimals(int magnitude);
int AngleDecimalsOfUnit(int code);

// Mode 1: the value becomes 1, 1.5, 2, 3, 5, 7.5 or 10 times a power of ten (the
// power at or below the value); digits gets 2 for 1.5 and 7.5, else 0. Other
// modes leave the value alone (digits 0).
void RoundToNiceValue(double& value, int mode, int& digits);

// Metres -> the current distance unit, or the short-distance unit when the result
// is at most 2.1 and allow_short is set. value gets the converted value, unit its
// code, text the value with 4 significant digits (or the nice-rounded digits),
// followed by a blank and the unit name when asked for.
void FormatDistance(double& value, int& unit, DString& text, bool allow_short, bool nice, bool with_name);

// "12.5 ft" -> the value in the current unit of the magnitude: the leading run of
// digits, '.' and '-' read as a number, converted from the unit named after it
// (blanks ignored); without a known unit name it is taken as in the current unit.
double ParseValueWithUnit(int magnitude, const char* text);

// A unit chooser of an options page (a combo box); the window system supplies
// implementations for its dialogs.
class TUnitChooser {
 public:
  virtual ~TUnitChooser() = default;
  virtual void ResetContent() = 0;
  virtual void AddString(const char* text) = 0;
  virtual int Count() const = 0;
  virtual DString Text(int i) const = 0;
  virtual int Selection() const = 0;  // -1: none
  virtual void SetSelection(int i) = 0;
};
// Lists the units offered for the magnitude and selects the one of `code` (-1: the
// current unit; when several match, the last).
void FillUnitCombo(TUnitChooser& combo, int magnitude, int code = -1);
// The code of the selected unit (0 when none); with `store` the magnitude's
// setting becomes that choice (nothing is stored when no unit is selected).
int ReadUnitCombo(const TUnitChooser& combo, int magnitude, bool store);
