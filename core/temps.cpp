/*
 * Converts calendar fields to seconds since 1970 and back, compares and prints them, and reads or
 * sets the clock. Arithmetic runs through ToSeconds, a sum or difference in double, FromSeconds
 * and then Normalize. Fields cross to the platform layer as a CivilTime, filled by ToCivil and
 * read back by SetFromCivil. An all-zero time means unset, and the arithmetic checks for that
 * before it converts. The Saturated helpers keep odd field values from overflowing an int.
 */
#include "core/temps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/clock.h"

// Zero until ReadTimeZoneOffset has run.
TDifTemps TimeZoneOffset;

namespace {

// The month number is the index, so JAN sits at 1. MonthName lets 0-14 through, so the table must
// keep its 15 entries.
const char* const kMonthNames[] = {"NUL", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL",
                                   "AUG", "SEP", "OCT", "NOV", "DEC", "XX1", "XX2"};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void SetFromCivil(TTemps& t, const platform::CivilTime& c) {
  t.year = c.year;
  t.month = c.month;
  t.day = c.day;
  t.hour = c.hour;
  t.minute = c.minute;
  t.seconds = static_cast<float>(c.second + c.millisecond * 0.001);
}

// Seconds as a number the int conversions can take: not a number counts as 0,
// beyond the int range, its end.
double SaturatedSeconds(float seconds) {
  // The NaN test has to come first: std::clamp would hand a NaN back, and converting that to int
  // is undefined.
  return std::isnan(seconds) ? 0.0 : std::clamp<double>(seconds, INT_MIN, INT_MAX);
}

// Whole seconds and the fraction rounded to milliseconds (the fraction may round to 1000).
void SplitSeconds(float seconds, int& whole, int& millis) {
  // The cast truncates toward zero, so both parts carry the sign: -1.5 gives -1 and -500. 5.9996
  // gives 5 and 1000, which is still right once the parts are added up, as ToSeconds does.
  const double s = SaturatedSeconds(seconds);
  whole = static_cast<int>(s);
  millis = static_cast<int>(std::lround((s - whole) * 1000.0));
}

// a + b, stopping at the ends of the int range.
int32_t SaturatedAdd(int32_t a, double b) {
  // A double holds any int32_t exactly, so the sum can be compared with the limits before the
  // cast, which would be undefined beyond them.
  const double r = static_cast<double>(a) + b;
  return r >= INT_MAX ? INT_MAX : r <= INT_MIN ? INT_MIN : static_cast<int32_t>(r);
}

platform::CivilTime ToCivil(const TTemps& t) {
  platform::CivilTime c;
  c.year = t.year;
  c.month = t.month;
  c.day = t.day;
  c.hour = t.hour;
  c.minute = t.minute;
  SplitSeconds(t.seconds, c.second, c.millisecond);
  return c;
}

}  // namespace

// ---- TDifTemps ----

void TDifTemps::Text(DString& out, bool hours, bool minutes, bool secs) const {
  out.Clear();
  if (value < 0) out.AppendChar('-');
  const double magnitude = std::fabs(value);
  // A value beyond any real duration is shown at the largest count we print.
  const long long s = std::isfinite(magnitude) && magnitude < 9.0e15 ? static_cast<long long>(magnitude)
                                                                     : 9000000000000000LL;
  // Each part is taken from the total: 3725.9 gives s = 3725, h = 1, minutes 62 - 60 = 2 and
  // seconds 5, so 01:02:05. The minutes stay within the hour even when the hours are not printed.
  const long long h = s / 3600;
  DString part;
  if (hours) {
    part.Format("%02lld", h);
    out.Append(part);
  }
  if (minutes) {
    if (hours) out.AppendChar(':');
    part.Format("%02lld", s / 60 - h * 60);
    out.Append(part);
  }
  if (secs) {
    if (hours || minutes) out.AppendChar(':');
    part.Format("%02lld", s % 60);
    out.Append(part);
  }
}

// The sign is taken off first and applied to the whole sum, so "-1:30:15" is -(3600 + 1800 + 15) =
// -5415. Without colons "013015" splits into 01, 30 and 15. The two takePart calls must stay in
// this order, as each one shortens rest for the next.
int TDifTemps::Parse(const DString& text) {
  DString rest(text);
  double sign = 1.0;
  if (rest.CharAt(0) == '-') {
    sign = -1.0;
    rest.DropFirst(1);
  }
  // Each part runs to the next ':'; without one (or with ':' first) it is two characters.
  const auto takePart = [&rest]() {
    const int colon = rest.FindChar(':');
    DString part;
    if (colon <= 0) {
      part = rest.Substring(0, 2);
      rest.DropFirst(2);
    } else {
      part = rest.Substring(0, colon);
      rest.DropFirst(colon + 1);
    }
    return part.ToInt();
  };
  const int h = takePart();
  const int m = takePart();
  const int s = rest.ToInt();
  // The double factors keep a large hour or minute count from overflowing an int.
  value = (s + m * 60.0 + h * 3600.0) * sign;
  return 1;
}

// ---- TTemps ----

TTemps::TTemps(int yearIn, int monthIn, int dayIn, int hourIn, int minuteIn, int secondIn)
    : day(dayIn), month(monthIn), hour(hourIn), minute(minuteIn), seconds(static_cast<float>(secondIn)) {
  if (yearIn > 99)
    year = yearIn;
  else if (yearIn >= 50)
    year = 1900 + yearIn;
  else
    year = 2000 + yearIn;
}

void TTemps::SetNow() { SetFromCivil(*this, platform::LocalFromUtcMillis(platform::NowUtcMillis())); }

void TTempsUTC::SetNow() { SetFromCivil(*this, platform::CivilFromUtcMillis(platform::NowUtcMillis())); }

void TTempsLocal::SetNow() { SetFromCivil(*this, platform::LocalFromUtcMillis(platform::NowUtcMillis())); }

bool TTemps::IsUnset() const {
  // Seconds within a millisecond of zero count as zero; the other fields must be exactly 0.
  return hour == 0 && minute == 0 && day == 0 && month == 0 && year == 0 && std::fabs(seconds) < 0.001f;
}

bool TTemps::IsStorable() const {
  if (IsUnset()) return true;
  return day >= 0 && day <= 31 && month >= 0 && month <= 12 && year >= kMinYear && year <= kMaxYear &&
         hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && seconds >= 0 && seconds < 60;
}

bool TTemps::IsValid() const {
  // A day of 31 passes in any month here, so a caller that needs a real date must also check
  // DaysInMonth, as the clock setters do. NaN seconds fail the comparisons.
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && seconds >= 0 && seconds < 60 && day >= 1 &&
         day <= 31 && month >= 1 && month <= 12 && year > 1899;
}

// Seconds are compared exactly, so times a fraction of a millisecond apart are different.
bool TTemps::Equals(const TTemps& o) const {
  return day == o.day && month == o.month && year == o.year && hour == o.hour && minute == o.minute &&
         seconds == o.seconds;
}

// The first differing field decides, from the year down. Fields are compared as they stand: 10:75
// counts as less than 11:00 although it means 11:15, so call Normalize first when fields may be
// out of range.
bool TTemps::Less(const TTemps& o) const {
  if (year != o.year) return year < o.year;
  if (month != o.month) return month < o.month;
  if (day != o.day) return day < o.day;
  if (hour != o.hour) return hour < o.hour;
  if (minute != o.minute) return minute < o.minute;
  return seconds < o.seconds;
}

bool TTemps::Greater(const TTemps& o) const {
  if (year != o.year) return year > o.year;
  if (month != o.month) return month > o.month;
  if (day != o.day) return day > o.day;
  if (hour != o.hour) return hour > o.hour;
  if (minute != o.minute) return minute > o.minute;
  return seconds > o.seconds;
}

double TTemps::ToSeconds() const {
  if (IsUnset()) return 0.0;
  // Whole seconds in 64 bits, the fraction added as a double: no field values
  // can overflow the count.
  int whole = 0, millis = 0;
  SplitSeconds(seconds, whole, millis);
  const int64_t days = platform::DaysFromCivil(year, month, day);
  // For 1970-01-02 01:01:01.5 this is 86400 + 3600 + 60 + 1 = 90061, and the milliseconds make the
  // result 90061.5.
  const int64_t secs = days * 86400 + hour * 3600LL + minute * 60LL + whole;
  return static_cast<double>(secs) + millis * 0.001;
}

void TTemps::FromSeconds(double s) {
  // About 200,000 years either way: far beyond any date the program meets, and
  // well inside the range of the millisecond count.
  if (!std::isfinite(s) || std::fabs(s) > 6.3e12) {
    *this = TTemps();
    return;
  }
  // A value of 0 gives 1970-01-01, not an unset time, although ToSeconds returns 0 for an unset
  // one.
  SetFromCivil(*this, platform::CivilFromUtcMillis(std::llround(s * 1000.0)));
}

// The carries run from the smallest unit up, since each may push the next one over its limit. The
// month is brought into range before the days, because the length of a month is known only for
// 1-12.
void TTemps::Normalize() {
  if (seconds >= 60) {
    // 125 seconds give n = 2: the minute grows by 2 and 5 seconds remain.
    const double n = std::floor(static_cast<double>(seconds * (1.0f / 60.0f)));
    minute = SaturatedAdd(minute, n);
    seconds -= static_cast<float>(n * 60);
  }
  if (minute > 59) {
    hour = SaturatedAdd(hour, minute / 60);
    minute %= 60;
  }
  if (hour > 23) {
    day = SaturatedAdd(day, hour / 24);
    hour %= 24;
  }
  if (month > 12) {
    // Counting from month - 1 keeps December in its year: month 24 adds 1 year and gives 12, month
    // 25 adds 2 and gives 1.
    year = SaturatedAdd(year, (month - 1) / 12);
    month = (month - 1) % 12 + 1;
  }
  // The days carry month by month, each month with its own length.
  if (month < 1) return;
  // Whole 400-year cycles first: from any date one holds 146097 days, so even
  // a day count near the int range takes few steps.
  constexpr int kCycleDays = 146097;
  if (day > kCycleDays) {
    // Using day - 1 leaves a remainder of 1 to 146097, never 0, so this branch does not trigger
    // the backward loop below.
    const int cycles = (day - 1) / kCycleDays;
    day -= cycles * kCycleDays;
    year = SaturatedAdd(year, 400.0 * cycles);
  } else if (day < -kCycleDays) {
    const int cycles = -(day / kCycleDays);
    day += cycles * kCycleDays;
    year = SaturatedAdd(year, -400.0 * cycles);
  }
  while (day > DaysInMonth(month, year)) {
    // The length of the month being left is subtracted before the month advances.
    day -= DaysInMonth(month, year);
    if (++month > 12) {
      month = 1;
      year = SaturatedAdd(year, 1);
    }
  }
  while (day < 1) {
    // Going back, the month is changed first and its own length added: day 0 of March 2024 becomes
    // 29 February.
    if (--month < 1) {
      month = 12;
      year = SaturatedAdd(year, -1);
    }
    day += DaysInMonth(month, year);
  }
}

TTemps TTemps::operator+(const TDifTemps& d) const {
  TTemps r(*this);
  r.AddSeconds(d);
  return r;
}

TTemps TTemps::operator-(const TDifTemps& d) const {
  TTemps r(*this);
  r.SubtractSeconds(d);
  return r;
}

void TTemps::AddSeconds(const TDifTemps& d) {
  // Without this test an unset time would count as 0 seconds and turn into a date near 1970.
  if (IsUnset()) return;
  FromSeconds(ToSeconds() + d.value);
  Normalize();
}

void TTemps::SubtractSeconds(const TDifTemps& d) {
  if (IsUnset()) return;
  FromSeconds(ToSeconds() - d.value);
  Normalize();
}

// Only the fields are written, so a TTempsUTC or TTempsLocal target keeps its own SetNow. An unset
// source leaves the target unset.
void TTemps::CopyTo(TTemps& target, const TDifTemps& d) const {
  target.day = day;
  target.month = month;
  target.year = year;
  target.hour = hour;
  target.minute = minute;
  target.seconds = seconds;
  target.AddSeconds(d);
}

// ---- Text forms ----

void TTemps::DateText(DString& out, char separator) const {
  out.Format("%02d%c%02d%c%02d", day, separator, month, separator, std::abs(year % 100));
}

void TTemps::DateText(DString& out) const { out.Format("%02d-%02d-%d", day, month, year); }

void TTemps::DateMonText(DString& out, bool longYear) const {
  if (longYear)
    out.Format("%02d-%s-%d", day, MonthName(month), year);
  else
    out.Format("%02d-%s-%02d", day, MonthName(month), std::abs(year % 100));
}

void TTemps::DateIsoText(DString& out) const { out.Format("%d-%02d-%02d", year, month, day); }

// Works on a copy, because the rounding carry may change minutes and hours. For 23:59:59.96 the
// tenth comes to 10, the seconds become 60 and Normalize yields 00:00:00.0; the day it also
// advances is not printed. Without tenths the fraction is cut off, so 59.96 prints as 59.
void TTemps::TimeText(DString& out, bool hours, bool minutes, bool secs, bool tenths) const {
  TTemps t(*this);
  const double s = SaturatedSeconds(seconds);
  int whole = static_cast<int>(s);
  int tenth = static_cast<int>((s - whole) * 10 + 0.5);
  if (secs && tenths && tenth >= 10) {
    // 12:05:07.96 reads 12:05:08.0, and the carry runs on into minutes and hours.
    t.seconds = static_cast<float>(whole + 1.0);
    t.Normalize();
    whole = static_cast<int>(t.seconds);
    tenth = 0;
  }
  out.Clear();
  DString part;
  if (hours) {
    part.Format("%02d", t.hour);
    out.Append(part);
    if (minutes || secs) out.AppendChar(':');
  }
  if (minutes) {
    part.Format("%02d", t.minute);
    out.Append(part);
    if (secs) out.AppendChar(':');
  }
  if (secs) {
    if (tenths)
      part.Format("%02d.%01d", whole, tenth);
    else
      part.Format("%02d", whole);
    out.Append(part);
  }
}

void TTemps::DateMonTimeText(DString& out, bool longYear) const {
  // TimeText clears its output, so the time is formed in a string of its own and then appended to
  // the date.
  DString time;
  DateMonText(out, longYear);
  TimeText(time);
  out.AppendChar(' ');
  out.Append(time);
}

void TTemps::DateTimeIsoText(DString& out) const {
  DString time;
  DateIsoText(out);
  TimeText(time);
  out.AppendChar(' ');
  out.Append(time);
}

void TTemps::DateTimeText(DString& out, bool shortYear) const {
  DString time;
  TimeText(time);
  if (shortYear) {
    DateText(out, '-');
    out.Append("  ");
  } else {
    DateText(out);
    out.Append("   ");
  }
  out.Append(time);
}

// ---- Free functions ----

int DaysInMonth(int month, int year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      // Reached by the 31-day months as well as by invalid numbers, which the range test
      // separates.
      return month >= 1 && month <= 12 ? 31 : -1;
  }
}

// The large values keep an unset side apart from a recent one: ReportProgress passes an unset last
// time as b and gets 268435455, well over its 10-second limit.
TDifTemps SecondsBetween(const TTemps& a, const TTemps& b) {
  const bool aUnset = a.IsUnset();
  const bool bUnset = b.IsUnset();
  if (aUnset && bUnset) return TDifTemps(0.0);
  if (aUnset) return TDifTemps(-268435455.0);
  if (bUnset) return TDifTemps(268435455.0);
  return TDifTemps(a.ToSeconds() - b.ToSeconds());
}

const char* MonthName(int month) { return month >= 0 && month <= 14 ? kMonthNames[month] : kMonthNames[0]; }

void ReadTimeZoneOffset() {
  const platform::CivilTime local = platform::LocalFromUtcMillis(platform::NowUtcMillis());
  // Negated to give UTC minus local: a zone two hours ahead of UTC yields -7200. The value holds
  // for the instant of the call, so a daylight saving change needs another call.
  TimeZoneOffset = TDifTemps(-static_cast<double>(local.utcOffsetSeconds));
}

namespace {

// Writes error only on failure.
bool SetClockTo(int64_t utcMillis, DString& error) {
  std::string reason;
  if (platform::CurrentClock().SetUtcMillis(utcMillis, reason)) return true;
  error = reason.c_str();
  return false;
}

}  // namespace

bool SetSystemClock(const TTemps& utc, DString& error) {
  // IsValid runs first, so DaysInMonth sees a month of 1-12; the second test then rejects dates
  // such as 30 February.
  if (!utc.IsValid() || utc.day > DaysInMonth(utc.month, utc.year)) {
    error = "Not a valid time: the clock was left as it is";
    return false;
  }
  return SetClockTo(platform::UtcMillisFromCivil(ToCivil(utc)), error);
}

bool SetLocalClock(const TTemps& local, DString& error) {
  if (!local.IsValid() || local.day > DaysInMonth(local.month, local.year)) {
    error = "Not a valid time: the clock was left as it is";
    return false;
  }
  // Differs from SetSystemClock only in this conversion, which takes the fields as local time.
  return SetClockTo(platform::UtcMillisFromLocal(ToCivil(local)), error);
}

void Stopwatch::Start() { start_ = static_cast<uint32_t>(platform::MonotonicMillis()); }

TDifTemps Stopwatch::Elapsed() const {
  const uint32_t now = static_cast<uint32_t>(platform::MonotonicMillis());
  // Unsigned subtraction survives one wrap of the tick: start 4294967290 and now 5 give 11 ms, or
  // 0.011 s. Spans of 2^32 ms, about 49.7 days, or longer lose whole multiples of that.
  return TDifTemps(static_cast<uint32_t>(now - start_) * 0.001);
}
