#pragma once
// Date and time: calendar fields with arithmetic in seconds since 1970-01-01
// 00:00:00, time differences, text forms and parsers, the stopwatch and the
// local time-zone offset.
#include <cstdint>

#include "core/dstring.h"

// A time difference or duration in seconds (negative allowed).
class TDifTemps {
 public:
  double value = 0.0;

  TDifTemps() = default;
  TDifTemps(double seconds) : value(seconds) {}  // NOLINT: a number of seconds is a difference

  // value = minutes x 60.
  void FromMinutes(double minutes) { value = minutes * 60.0; }
  void AddMinutes(int minutes) { value += minutes * 60.0; }

  TDifTemps& Add(const TDifTemps& d) { value += d.value; return *this; }
  TDifTemps& Subtract(const TDifTemps& d) { value -= d.value; return *this; }
  TDifTemps& operator+=(const TDifTemps& d) { return Add(d); }
  TDifTemps& operator-=(const TDifTemps& d) { return Subtract(d); }
  bool Less(const TDifTemps& other) const { return value < other.value; }
  bool operator<(const TDifTemps& other) const { return Less(other); }

  // "[-]hh:mm:ss" with the chosen parts (whole seconds, truncated). The hours
  // take more digits above 99; the minutes are those within the hour.
  void Text(DString& out, bool hours, bool minutes, bool seconds) const;
  void Text(DString& out) const { Text(out, true, true, true); }
  // Reads "[-]h:m:s". Always succeeds (returns 1); missing parts read as 0.
  int Parse(const DString& text);
};

// A date and time of the Gregorian calendar. All fields 0 means "unset".
class TTemps {
 public:
  int32_t day = 0;     // 1-31
  int32_t month = 0;   // 1-12
  int32_t year = 0;    // four digits
  int32_t hour = 0;    // 0-23
  int32_t minute = 0;  // 0-59
  float seconds = 0;   // 0 <= s < 60; the fraction holds the milliseconds

  // Unset.
  TTemps() = default;
  // A year of 50-99 means 1950-1999, below 50 means 2000-2049; above 99 as given.
  TTemps(int yearIn, int monthIn, int dayIn, int hourIn = 0, int minuteIn = 0, int secondIn = 0);
  TTemps(const TTemps&) = default;
  TTemps& operator=(const TTemps&) = default;
  virtual ~TTemps() = default;

  // Sets the fields to the current time: local time here and in TTempsLocal,
  // UTC in TTempsUTC. Reads the installed clock (platform/clock.h).
  virtual void SetNow();

  // The years the arithmetic reaches (FromSeconds): the parsers and the binary
  // reader refuse others.
  static constexpr int32_t kMinYear = -200000;
  static constexpr int32_t kMaxYear = 200000;

  bool IsUnset() const;
  // What a stored record may hold: unset, or day 0-31 and month 0-12 (0 for a
  // time without a date), a year within kMinYear..kMaxYear, hour 0-23, minute
  // 0-59 and 0 <= seconds < 60.
  bool IsStorable() const;
  // hour 0-23, minute 0-59, 0 <= seconds < 60, day 1-31, month 1-12, year above 1899.
  bool IsValid() const;

  bool Equals(const TTemps& o) const;
  bool Less(const TTemps& o) const;
  bool Greater(const TTemps& o) const;
  bool LessOrEqual(const TTemps& o) const { return Equals(o) || Less(o); }
  bool GreaterOrEqual(const TTemps& o) const { return Equals(o) || Greater(o); }
  bool SameDay(const TTemps& o) const { return day == o.day && month == o.month && year == o.year; }
  bool operator==(const TTemps& o) const { return Equals(o); }
  bool operator!=(const TTemps& o) const { return !Equals(o); }
  bool operator<(const TTemps& o) const { return Less(o); }
  bool operator>(const TTemps& o) const { return Greater(o); }
  bool operator<=(const TTemps& o) const { return LessOrEqual(o); }
  bool operator>=(const TTemps& o) const { return GreaterOrEqual(o); }

  // Seconds since 1970-01-01 00:00:00, with the fraction rounded to milliseconds.
  // Fields out of their range count on (31 February is 3 March); an unset time gives 0.
  // Any field values give a finite result: seconds that are not a number count
  // as 0, and those beyond the int range as its end.
  double ToSeconds() const;
  TDifTemps ToDifTemps() const { return TDifTemps(ToSeconds()); }
  // Sets the fields from seconds since 1970 (rounded to the millisecond). A value
  // that is not finite or lies beyond year +-200000 leaves the time unset.
  void FromSeconds(double s);
  void FromSeconds(const TDifTemps& d) { FromSeconds(d.value); }
  // Carries overflowing seconds, minutes, hours, days and months forward (and days
  // below 1 back into earlier months); negative seconds, minutes and hours stay.
  // A carry that would pass the int range stops at its end.
  void Normalize();

  // Arithmetic through seconds. An unset time stays unset.
  TTemps operator+(const TDifTemps& d) const;
  TTemps operator-(const TDifTemps& d) const;
  void AddSeconds(const TDifTemps& d);
  void SubtractSeconds(const TDifTemps& d);
  TTemps& operator+=(const TDifTemps& d) { AddSeconds(d); return *this; }
  TTemps& operator-=(const TDifTemps& d) { SubtractSeconds(d); return *this; }
  // target = this time + d.
  void CopyTo(TTemps& target, const TDifTemps& d) const;

  // Text forms; each replaces the text of `out`.
  // dd<sep>mm<sep>yy
  void DateText(DString& out, char separator) const;
  // dd-mm-yyyy
  void DateText(DString& out) const;
  // dd-MON-yy, or dd-MON-yyyy with the long year.
  void DateMonText(DString& out, bool longYear = false) const;
  // yyyy-mm-dd
  void DateIsoText(DString& out) const;
  // hh:mm:ss[.t] with the chosen parts. A tenth that rounds to 10 carries into the seconds.
  void TimeText(DString& out, bool hours = true, bool minutes = true, bool secs = true,
                bool tenths = false) const;
  // dd-MON-yy hh:mm:ss (or the long year)
  void DateMonTimeText(DString& out, bool longYear = false) const;
  // yyyy-mm-dd hh:mm:ss
  void DateTimeIsoText(DString& out) const;
  // dd-mm-yyyy   hh:mm:ss, or with the short year dd-mm-yy  hh:mm:ss
  void DateTimeText(DString& out, bool shortYear = false) const;

  // Parsers: 1 on success, 0 otherwise (the fields may be changed on failure too).
  // A year outside kMinYear..kMaxYear fails.
  // [-]h:m:s[.fff]; the minus negates the hour.
  int ParseTime(const DString& text);
  // d-m-y with any of "-/."; a month above 12 with a day of 12 or less is taken
  // month-first. Two-digit years: 0-50 -> 20yy, 51-99 -> 19yy.
  int ParseDate(const DString& text);
  // y-m-d with any of "-/.:".
  int ParseDateIso(const DString& text);
  // dd-MON-yy[yy], such as 25-DEC-05.
  int ParseDateMon(const DString& text);
  // y m d h m s separated by any of `separators` (whole seconds).
  int ParseDateTimeIso(const DString& text, const char* separators = "-/.: ");
  // A ParseDate date, a blank, a ParseTime time.
  int ParseDateTime(const DString& text);
  // A ParseDateMon date, a blank, a ParseTime time.
  int ParseDateMonTime(const DString& text);
};

// A time whose "now" is UTC.
class TTempsUTC : public TTemps {
 public:
  using TTemps::TTemps;
  TTempsUTC() = default;
  TTempsUTC(const TTemps& t) : TTemps(t) {}  // NOLINT: same fields, other "now"
  void SetNow() override;
};

// A time whose "now" is local time.
class TTempsLocal : public TTemps {
 public:
  using TTemps::TTemps;
  TTempsLocal() = default;
  TTempsLocal(const TTemps& t) : TTemps(t) {}  // NOLINT: same fields, other "now"
  void SetNow() override;
};

// The length of a month of the Gregorian calendar; -1 for a month outside 1-12.
int DaysInMonth(int month, int year);

// a - b. Both unset: 0; only a unset: -268435455; only b unset: +268435455
// (a side is missing: callers treat the difference as very large).
TDifTemps SecondsBetween(const TTemps& a, const TTemps& b);

// The three-letter name of a month: "JAN".."DEC"; "NUL" for 0 and out of range.
const char* MonthName(int month);

// UTC minus local time in seconds, daylight saving included; set by ReadTimeZoneOffset.
extern TDifTemps TimeZoneOffset;
// Reads the offset of the process's time zone at the current instant into TimeZoneOffset.
void ReadTimeZoneOffset();

// Set the system clock from a UTC time (SetSystemClock) or a local time
// (SetLocalClock). Only for an explicit action the user confirmed: the program
// never changes the clock on its own. False with a reason in `error` when the
// time is not valid or the system refuses (an unprivileged process is refused).
bool SetSystemClock(const TTemps& utc, DString& error);
bool SetLocalClock(const TTemps& local, DString& error);

// Measures elapsed time on the monotonic tick of the installed clock.
class Stopwatch {
 public:
  void Start();
  // Seconds since Start (the tick difference taken modulo 2^32 milliseconds).
  TDifTemps Elapsed() const;

 private:
  uint32_t start_ = 0;
};
