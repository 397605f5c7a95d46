// Dates and times: seconds arithmetic against the C library, local time and the
// zone offset under a real zone, normalisation, comparisons, texts, the stopwatch
// and setting the clock.
#include "core/temps.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <random>
#include <string>

#include "platform/clock.h"
#include "tests/common/time_zone.h"

namespace {

// A std::string lets gtest compare the characters and print both texts on a failure.
std::string Str(const DString& s) { return s.Text(); }

// Seconds are set after construction so that they keep their fraction. Fields out of range stay as
// given, which the validity and normalisation tests rely on. The year still passes through the
// constructor's two-digit rule, so 5 would become 2005.
TTemps Make(int y, int mo, int d, int h, int mi, float s) {
  TTemps t(y, mo, d, h, mi, 0);
  t.seconds = s;
  return t;
}

// The checks do not stop at the first mismatch, so one failure shows every wrong field. Seconds
// are compared with the small tolerance of EXPECT_FLOAT_EQ, since they are a float.
void ExpectFields(const TTemps& t, int y, int mo, int d, int h, int mi, float s, const std::string& what) {
  EXPECT_EQ(t.year, y) << what;
  EXPECT_EQ(t.month, mo) << what;
  EXPECT_EQ(t.day, d) << what;
  EXPECT_EQ(t.hour, h) << what;
  EXPECT_EQ(t.minute, mi) << what;
  EXPECT_FLOAT_EQ(t.seconds, s) << what;
}

TEST(TTempsSeconds, AgreeWithTimegmAndGmtimeOnRandomInstants) {
  std::mt19937_64 rng(1900);
  // 1900-01-01 00:00:00 .. 2100-12-31 23:59:59 UTC.
  std::uniform_int_distribution<int64_t> secs(-2208988800LL, 4133980799LL);
  std::uniform_int_distribution<int> millis(0, 999);
  for (int i = 0; i < 100000; ++i) {
    const int64_t s = secs(rng);
    const int ms = millis(rng);
    const time_t tt = static_cast<time_t>(s);
    struct tm ref {};
    ASSERT_NE(gmtime_r(&tt, &ref), nullptr);
    // The milliseconds are added forward even before 1970: s = -1 with 250 ms is -0.75, which is
    // 23:59:59.25 on 31 December 1969. FromSeconds therefore has to round whole seconds down, not
    // toward zero.
    const double instant = static_cast<double>(s) + ms / 1000.0;

    TTemps t;
    t.FromSeconds(instant);
    ASSERT_EQ(t.year, ref.tm_year + 1900) << s;
    ASSERT_EQ(t.month, ref.tm_mon + 1) << s;
    ASSERT_EQ(t.day, ref.tm_mday) << s;
    ASSERT_EQ(t.hour, ref.tm_hour) << s;
    ASSERT_EQ(t.minute, ref.tm_min) << s;
    ASSERT_EQ(static_cast<int>(t.seconds), ref.tm_sec) << s;
    // The float seconds resolve only a few microseconds near 60, hence the wider tolerance here
    // than for the double below.
    ASSERT_NEAR(t.seconds - ref.tm_sec, ms / 1000.0, 1e-4) << s;
    ASSERT_NEAR(t.ToSeconds(), instant, 1e-6) << s;

    // Built from whole seconds, the count must equal that of timegm exactly, with no tolerance.
    const TTemps fromFields(ref.tm_year + 1900, ref.tm_mon + 1, ref.tm_mday, ref.tm_hour, ref.tm_min, ref.tm_sec);
    ASSERT_EQ(fromFields.ToSeconds(), static_cast<double>(timegm(&ref))) << s;
  }
}

TEST(TTempsSeconds, KeepsTheMillisecondsOfTheFloatSeconds) {
  // 7.001 is 7.00099992... as a float: the fraction is rounded, not cut, to milliseconds.
  TTemps t = Make(2020, 5, 17, 10, 20, 7.001f);
  // Subtracting the whole second leaves just the fraction, which must be 1 ms and not the float's
  // shortfall.
  EXPECT_NEAR(t.ToSeconds() - 1589710807.0, 0.001, 1e-6);  // not 0.000999...
  TTemps back;
  back.FromSeconds(t.ToSeconds());
  EXPECT_TRUE(back.Equals(t));
  // A value a hair below the next millisecond reads as that millisecond.
  back.FromSeconds(1589710807.1229999);
  EXPECT_FLOAT_EQ(back.seconds, 7.123f);
  // 59.9996 s is 59999.6 ms, rounded to 60000. The rounding has to come before the split into
  // fields, or the seconds would read 60.
  back.FromSeconds(1589710859.9996);  // rounds up across the minute
  ExpectFields(back, 2020, 5, 17, 10, 21, 0.0f, "carry");
  // NaN has no calendar date and cannot be converted to an integer. The fields of the earlier
  // result must be cleared too, not left standing.
  back.FromSeconds(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(back.IsUnset());
}

TEST(TTempsNow, LocalFormsAndZoneOffsetFollowTheZoneAcrossDaylightSaving) {
  // Madrid is one hour ahead of UTC in winter and two in summer, and both changes take place at
  // 01:00 UTC.
  testenv::ScopedTimeZone madrid("Europe/Madrid");
  // Each pair of instants lies one second apart, on either side of a change. In autumn the local
  // time jumps back from 02:59:59.5 to 02:00:00.5, so the same local hour occurs twice and the
  // offset has to come from the instant, not from the local fields.
  struct Case {
    const char* what;
    int64_t utcMillis;
    double offset;  // UTC minus local
  } const cases[] = {
      {"winter, before the spring change", 1711846799250LL, -3600.0},  // 2024-03-31 00:59:59.25 UTC
      {"summer, just after it", 1711846800250LL, -7200.0},            // 2024-03-31 01:00:00.25 UTC
      {"summer, before the autumn change", 1729990799500LL, -7200.0},  // 2024-10-27 00:59:59.5 UTC
      {"winter, just after it", 1729990800500LL, -3600.0},            // 2024-10-27 01:00:00.5 UTC
  };
  for (const Case& c : cases) {
    platform::ManualClock clock(c.utcMillis);
    // Declared after the clock it uses, so it is destroyed first at the end of each round.
    platform::ScopedClock use(clock);
    const time_t tt = static_cast<time_t>(c.utcMillis / 1000);
    // The fractions in the table are 0.25 and 0.5, which a float holds exactly.
    const float secFraction = static_cast<float>((c.utcMillis % 1000) * 0.001);
    struct tm local {}, utc {};
    ASSERT_NE(localtime_r(&tt, &local), nullptr);
    ASSERT_NE(gmtime_r(&tt, &utc), nullptr);

    TTempsLocal l;
    l.SetNow();
    ExpectFields(l, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                 local.tm_sec + secFraction, c.what);
    TTemps plain;  // the plain time reads local time too
    plain.SetNow();
    EXPECT_TRUE(plain.Equals(l)) << c.what;
    TTempsUTC u;
    u.SetNow();
    ExpectFields(u, utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                 utc.tm_sec + secFraction, c.what);

    // This stores the offset in the global TimeZoneOffset, which the following checks read, so it
    // must run again for every instant.
    ReadTimeZoneOffset();
    EXPECT_EQ(TimeZoneOffset.value, c.offset) << c.what;
    // tm_gmtoff counts seconds east of UTC, the opposite sign of UTC minus local.
    EXPECT_EQ(TimeZoneOffset.value, -static_cast<double>(local.tm_gmtoff)) << c.what;
    // Subtracting the negative offset moves forward: 00:59:59.25 UTC minus -3600 s is 01:59:59.25
    // local time.
    const TTempsLocal derived = u - TimeZoneOffset;
    EXPECT_TRUE(derived.Equals(l)) << c.what;
  }
  // The offset is global, so it is reset here to keep Madrid's value out of later tests.
  TimeZoneOffset = TDifTemps();
}

TEST(TTemps, TwoDigitYearsOfTheConstructor) {
  const struct {
    int given, year;
  } cases[] = {{5, 2005}, {49, 2049}, {50, 1950}, {75, 1975}, {99, 1999}, {100, 100}, {2024, 2024}};
  // Years below 50 go to 2000 and those from 50 to 99 go to 1900; from 100 on they are taken as
  // written. The parsers draw the line one year later and read 50 as 2050.
  for (const auto& c : cases) EXPECT_EQ(TTemps(c.given, 1, 1, 0, 0, 0).year, c.year) << c.given;
  EXPECT_TRUE(TTemps().IsUnset());
}

TEST(TTemps, UnsetValidAndComparisons) {
  EXPECT_FALSE(Make(2024, 1, 1, 0, 0, 0.f).IsUnset());
  TTemps nearlyZero;
  // Half a millisecond still counts as unset, so the check allows a small tolerance on the
  // seconds.
  nearlyZero.seconds = 0.0005f;
  EXPECT_TRUE(nearlyZero.IsUnset());

  // The earliest valid year is 1900. Every upper bound is exclusive where the unit wraps: hour 24,
  // minute 60 and second 60 are refused, while 59.99 s passes.
  const struct {
    TTemps t;
    bool valid;
  } validity[] = {
      {Make(2024, 2, 29, 23, 59, 59.99f), true}, {Make(1900, 1, 1, 0, 0, 0.f), true},
      {Make(1899, 12, 31, 0, 0, 0.f), false},    {Make(2024, 13, 1, 0, 0, 0.f), false},
      {Make(2024, 1, 32, 0, 0, 0.f), false},     {Make(2024, 1, 1, 24, 0, 0.f), false},
      {Make(2024, 1, 1, 0, 60, 0.f), false},     {Make(2024, 1, 1, 0, 0, 60.f), false},
      {Make(2024, 1, 1, 0, 0, -0.5f), false},    {TTemps(), false},
  };
  for (const auto& v : validity) {
    DString text;
    v.t.DateTimeIsoText(text);
    EXPECT_EQ(v.t.IsValid(), v.valid) << Str(text);
  }

  // Each field outranks all that follow it.
  const TTemps base = Make(2024, 6, 15, 12, 30, 30.5f);
  // Each row raises one field and, before the last, sets the lower ones below those of the base. 1
  // July 00:00 is later than 15 June 12:30:30.5 although its day, hour and minute are smaller, so
  // a comparison must stop at the first field that differs.
  const TTemps later[] = {Make(2025, 1, 1, 0, 0, 0.f), Make(2024, 7, 1, 0, 0, 0.f), Make(2024, 6, 16, 0, 0, 0.f),
                          Make(2024, 6, 15, 13, 0, 0.f), Make(2024, 6, 15, 12, 31, 0.f),
                          Make(2024, 6, 15, 12, 30, 30.6f)};
  for (const TTemps& l : later) {
    // The named methods and the operators are checked together and in both directions, so they
    // cannot drift apart unnoticed.
    EXPECT_TRUE(base.Less(l) && base < l && base <= l && base != l);
    EXPECT_TRUE(l.Greater(base) && l > base && l >= base);
    EXPECT_FALSE(base.Greater(l) || l.Less(base) || base.Equals(l));
  }
  EXPECT_TRUE(base <= base && base >= base && base == TTemps(base));
  EXPECT_TRUE(base.SameDay(Make(2024, 6, 15, 0, 0, 0.f)));
  // The same day and month in another year is not the same day.
  EXPECT_FALSE(base.SameDay(Make(2023, 6, 15, 12, 30, 30.5f)));
}

// Century years are leap years only when 400 divides them: 2000 and 2400 have a 29 February, 1900
// and 2100 do not. A month outside 1..12 gives -1, which a caller has to check before using it as
// a length.
TEST(DaysInMonth, FollowsTheFullGregorianRule) {
  const struct {
    int month, year, days;
  } cases[] = {{1, 2023, 31},  {4, 2023, 30},  {6, 2023, 30}, {9, 2023, 30},  {11, 2023, 30}, {12, 2023, 31},
               {2, 2023, 28},  {2, 2024, 29},  {2, 2000, 29}, {2, 1900, 28},  {2, 2100, 28},  {2, 2400, 29},
               {0, 2024, -1},  {13, 2024, -1}, {-1, 2024, -1}};
  for (const auto& c : cases) EXPECT_EQ(DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

TEST(TTemps, NormalizeCarriesForwardAndBorrowsDays) {
  // Excess passes upward from seconds to years. 49 hours on 31 January are two days and one hour:
  // day 33, less 31, is 2 February. Day 70 of January 2023 loses 31 and 28 and becomes 11 March.
  // Day -40 of January 2024 gains the 31 days of December and the 30 of November and becomes 21
  // November 2023. Only days are borrowed; a negative hour is left as it is.
  const struct {
    const char* what;
    TTemps in, out;
  } cases[] = {
      {"seconds", Make(2024, 1, 1, 0, 0, 125.5f), Make(2024, 1, 1, 0, 2, 5.5f)},
      {"minutes", Make(2024, 1, 1, 0, 135, 0.f), Make(2024, 1, 1, 2, 15, 0.f)},
      {"hours into the next month", Make(2024, 1, 31, 49, 0, 0.f), Make(2024, 2, 2, 1, 0, 0.f)},
      {"a leap day", Make(2024, 2, 28, 24, 0, 0.f), Make(2024, 2, 29, 0, 0, 0.f)},
      {"no leap day in 2100", Make(2100, 2, 28, 24, 0, 0.f), Make(2100, 3, 1, 0, 0, 0.f)},
      {"days over several months", Make(2023, 1, 70, 0, 0, 0.f), Make(2023, 3, 11, 0, 0, 0.f)},
      {"months into the year", Make(2023, 14, 1, 0, 0, 0.f), Make(2024, 2, 1, 0, 0, 0.f)},
      {"day 0 is the last of the month before", Make(2024, 3, 0, 0, 0, 0.f), Make(2024, 2, 29, 0, 0, 0.f)},
      {"borrow across the year", Make(2024, 1, -40, 0, 0, 0.f), Make(2023, 11, 21, 0, 0, 0.f)},
      {"negative hours stay", Make(2024, 1, 1, -1, 0, 0.f), Make(2024, 1, 1, -1, 0, 0.f)},
      {"unset stays unset", TTemps(), TTemps()},
  };
  for (const auto& c : cases) {
    // Normalize changes the object in place, so it works on a copy of the constant row.
    TTemps t(c.in);
    t.Normalize();
    ExpectFields(t, c.out.year, c.out.month, c.out.day, c.out.hour, c.out.minute, c.out.seconds, c.what);
  }
}

TEST(TTemps, ArithmeticThroughSeconds) {
  const TTemps leap = Make(2004, 2, 29, 23, 0, 0.f);
  const TTemps next = leap + TDifTemps(3600.0);
  ExpectFields(next, 2004, 3, 1, 0, 0, 0.f, "leap day + 1 h");
  DString text;
  next.DateTimeIsoText(text);
  EXPECT_EQ(Str(text), "2004-03-01 00:00:00");
  ExpectFields(next - TDifTemps(3600.0), 2004, 2, 29, 23, 0, 0.f, "and back");
  ExpectFields(Make(2100, 2, 28, 12, 0, 0.f) + TDifTemps(86400.0), 2100, 3, 1, 12, 0, 0.f, "2100 has no 29 Feb");
  ExpectFields(Make(1999, 12, 31, 23, 59, 59.5f) + TDifTemps(0.75), 2000, 1, 1, 0, 0, 0.25f, "fraction carries");

  TTemps t = Make(2024, 6, 15, 12, 0, 0.f);
  // 366 days back from 15 June 2024 is the same date in 2023, because 29 February 2024 lies in
  // between.
  t.AddSeconds(TDifTemps(-86400.0 * 366));
  ExpectFields(t, 2023, 6, 15, 12, 0, 0.f, "negative difference");
  t.SubtractSeconds(TDifTemps(-60.0));
  ExpectFields(t, 2023, 6, 15, 12, 1, 0.f, "subtracting a negative");
  TTemps copy;
  // CopyTo writes the sum, 59 seconds after t, into the other object.
  t.CopyTo(copy, TDifTemps(59.0));
  ExpectFields(copy, 2023, 6, 15, 12, 1, 59.f, "CopyTo");

  // An unset time stays unset: an unset UTC time gives an unset local time.
  const TTempsUTC unset;
  const TTempsLocal local = unset - TDifTemps(-3600.0);
  EXPECT_TRUE(local.IsUnset());
  // Without this rule an unset time plus ten seconds would turn into something that looks like a
  // real date.
  EXPECT_TRUE((unset + TDifTemps(10.0)).IsUnset());
}

TEST(SecondsBetween, MarksAMissingSide) {
  const TTemps a = Make(2024, 1, 1, 0, 0, 10.5f);
  const TTemps b = Make(2023, 12, 31, 23, 59, 0.f);
  // The result is the first time minus the second: one minute up to midnight plus 10.5 s.
  EXPECT_DOUBLE_EQ(SecondsBetween(a, b).value, 70.5);
  EXPECT_DOUBLE_EQ(SecondsBetween(b, a).value, -70.5);
  EXPECT_EQ(SecondsBetween(TTemps(), TTemps()).value, 0.0);
  // A missing time counts as far earlier than a set one, so the sign tells which side is missing.
  // Two missing times give 0, the same as two equal times.
  EXPECT_EQ(SecondsBetween(TTemps(), a).value, -268435455.0);
  EXPECT_EQ(SecondsBetween(a, TTemps()).value, 268435455.0);
}

TEST(TTempsText, DateAndDateTimeForms) {
  const TTemps t = Make(2005, 12, 25, 7, 8, 9.42f);
  const TTemps early = Make(1907, 3, 4, 0, 0, 0.f);
  DString s;
  // The calls share one DString, so each form must replace the earlier text and not append to it.
  const auto form = [&s](auto&& f) {
    f();
    return Str(s);
  };
  EXPECT_EQ(form([&] { t.DateText(s, '/'); }), "25/12/05");
  EXPECT_EQ(form([&] { early.DateText(s, '.'); }), "04.03.07");
  EXPECT_EQ(form([&] { t.DateText(s); }), "25-12-2005");
  EXPECT_EQ(form([&] { t.DateMonText(s); }), "25-DEC-05");
  // The flag of the DateMon forms asks for the four-digit year; without it the year has two
  // digits.
  EXPECT_EQ(form([&] { early.DateMonText(s, true); }), "04-MAR-1907");
  EXPECT_EQ(form([&] { t.DateIsoText(s); }), "2005-12-25");
  EXPECT_EQ(form([&] { early.DateIsoText(s); }), "1907-03-04");
  EXPECT_EQ(form([&] { t.DateMonTimeText(s); }), "25-DEC-05 07:08:09");
  EXPECT_EQ(form([&] { t.DateMonTimeText(s, true); }), "25-DEC-2005 07:08:09");
  EXPECT_EQ(form([&] { t.DateTimeIsoText(s); }), "2005-12-25 07:08:09");
  EXPECT_EQ(form([&] { t.DateTimeText(s); }), "25-12-2005   07:08:09");
  // Here the flag works the other way round and asks for the short year. The gap before the time
  // also shrinks from three blanks to two.
  EXPECT_EQ(form([&] { t.DateTimeText(s, true); }), "25-12-05  07:08:09");
  // An unset time has month 0, which has no name, so the text shows the placeholder NUL.
  EXPECT_EQ(form([&] { TTemps().DateMonText(s); }), "00-NUL-00");
  EXPECT_STREQ(MonthName(13), "XX1");
  EXPECT_STREQ(MonthName(99), "NUL");
}

TEST(TTempsText, TimeTextPartsAndTenthsCarry) {
  const struct {
    TTemps t;
    // The flags choose the parts, and a part left out takes its separator with it, so hours and
    // seconds alone read "12:07".
    bool h, m, s, tenths;
    const char* text;
  } cases[] = {
      {Make(2024, 1, 1, 12, 5, 7.42f), true, true, true, true, "12:05:07.4"},
      {Make(2024, 1, 1, 12, 5, 7.42f), true, true, true, false, "12:05:07"},
      {Make(2024, 1, 1, 12, 5, 7.42f), false, true, true, false, "05:07"},
      {Make(2024, 1, 1, 12, 5, 7.42f), true, true, false, false, "12:05"},
      {Make(2024, 1, 1, 12, 5, 7.42f), true, false, true, false, "12:07"},
      {Make(2024, 1, 1, 12, 5, 7.42f), true, false, false, false, "12"},
      {Make(2024, 1, 1, 12, 5, 7.46f), true, true, true, true, "12:05:07.5"},
      // A tenth that rounds to 10 carries into the seconds, and on.
      {Make(2024, 1, 1, 12, 5, 7.96f), true, true, true, true, "12:05:08.0"},
      {Make(2024, 1, 1, 12, 59, 59.97f), true, true, true, true, "13:00:00.0"},
      {Make(2024, 1, 1, 23, 59, 59.99f), true, true, true, true, "00:00:00.0"},
      {Make(2024, 1, 1, 12, 5, 7.96f), true, true, true, false, "12:05:07"},
      {Make(2024, 1, 1, 12, 5, 7.96f), false, false, true, true, "08.0"},
  };
  // With tenths the time is rounded: 7.96 s becomes 8.0. Without them the seconds are cut, and the
  // same time shows 07. The carry exists only in the text, because the rows are constant:
  // 23:59:59.99 prints as 00:00:00.0 while the date stays on 1 January.
  for (const auto& c : cases) {
    DString s;
    c.t.TimeText(s, c.h, c.m, c.s, c.tenths);
    EXPECT_EQ(Str(s), c.text) << c.h << c.m << c.s << c.tenths;
  }
}

TEST(TDifTemps, TextAndParse) {
  // The sign is written first and the parts come from the size of the value, cut to whole seconds:
  // -3725 is 1 h, 2 min and 5 s. Hours do not wrap at 24 and grow to three digits when needed.
  // Hours left out are lost and not added to the minutes, so -3725 then reads "-02:05". A value of
  // -0.5 keeps its minus in front of zeros.
  const struct {
    double value;
    bool h, m, s;
    const char* text;
  } texts[] = {
      {-3725, true, true, true, "-01:02:05"},   {-3725, false, true, true, "-02:05"},
      {3725.9, true, true, true, "01:02:05"},   {3725, true, false, true, "01:05"},
      {3725, true, true, false, "01:02"},       {360000 + 61, true, true, true, "100:01:01"},
      {0, true, true, true, "00:00:00"},        {-0.5, true, true, true, "-00:00:00"},
  };
  for (const auto& c : texts) {
    DString s;
    TDifTemps(c.value).Text(s, c.h, c.m, c.s);
    EXPECT_EQ(Str(s), c.text) << c.value;
  }
  DString all;
  TDifTemps(7322).Text(all);
  EXPECT_EQ(Str(all), "02:02:02");

  // Fields are read from the hours down, so "2:30" is 2 h 30 min = 9000 s and not 150 s. Without a
  // colon "013015" splits into 01, 30 and 15, which makes 3600 + 1800 + 15 = 5415.
  const struct {
    const char* text;
    double value;
  } parses[] = {
      {"1:2:3", 3723},   {"-0:00:30", -30},  {"01:30:00", 5400}, {"013015", 5415},  // no ':' -> two characters each
      {"100:00:01", 360001}, {"2:30", 9000}, {"", 0},           {"-1:00:00", -3600},
  };
  for (const auto& c : parses) {
    // The value starts at 99, so the empty text has to write its 0 and cannot pass by leaving the
    // value alone.
    TDifTemps d(99.0);
    // An empty text also returns 1, so the result does not tell it from a real zero.
    EXPECT_EQ(d.Parse(c.text), 1) << c.text;
    EXPECT_DOUBLE_EQ(d.value, c.value) << c.text;
  }

  TDifTemps d;
  d.FromMinutes(1.5);
  EXPECT_EQ(d.value, 90.0);
  d.AddMinutes(-2);
  EXPECT_EQ(d.value, -30.0);
  d += TDifTemps(40);
  d -= TDifTemps(5);
  EXPECT_EQ(d.value, 5.0);
  EXPECT_TRUE(d < TDifTemps(5.5) && !TDifTemps(5.5).Less(d));
}

TEST(Stopwatch, MeasuresTheMonotonicTickAcrossItsWrap) {
  // After 1250 ms the low 32 bits of the tick have gone from 0xFFFFFF00 through 0 to 994. Unsigned
  // subtraction still gives 1250, where a signed or wider difference of those values would be
  // hugely negative.
  platform::ManualClock clock(0, 0xFFFFFF00ull);  // 256 ms before the 32-bit tick wraps
  platform::ScopedClock use(clock);
  Stopwatch w;
  w.Start();
  clock.Advance(1250);
  EXPECT_DOUBLE_EQ(w.Elapsed().value, 1.25);
  clock.Advance(0);
  std::string ignored;
  // Setting UTC time leaves the monotonic tick alone, so the elapsed time must not change.
  clock.SetUtcMillis(-5000000, ignored);  // the wall clock jumping does not matter
  EXPECT_DOUBLE_EQ(w.Elapsed().value, 1.25);
}

TEST(SetSystemClock, SetsOnlyValidTimesAndReportsRefusal) {
  platform::ManualClock clock(0);
  platform::ScopedClock use(clock);
  DString error;
  // The fields are taken as UTC, and the half second survives as 500 ms.
  EXPECT_TRUE(SetSystemClock(Make(2024, 3, 31, 1, 0, 0.5f), error));
  EXPECT_EQ(clock.UtcMillis(), 1711846800500LL);

  // 30 February is refused and not carried into 1 March, as Normalize would do.
  EXPECT_FALSE(SetSystemClock(Make(2024, 2, 30, 1, 0, 0.f), error));  // no such day
  EXPECT_FALSE(SetSystemClock(TTemps(), error));
  EXPECT_NE(Str(error).find("valid"), std::string::npos);
  EXPECT_EQ(clock.UtcMillis(), 1711846800500LL);

  // From here the time given is valid, so the failure can come only from the clock.
  clock.RefuseSetting(true);
  // The text is cleared so that the message found below must come from this call.
  error = "";
  EXPECT_FALSE(SetSystemClock(Make(2025, 1, 1, 0, 0, 0.f), error));
  EXPECT_NE(Str(error).find("not permitted"), std::string::npos);
  EXPECT_EQ(clock.UtcMillis(), 1711846800500LL);
  // Setting has to be allowed again before the local-time check, which expects success.
  clock.RefuseSetting(false);

  testenv::ScopedTimeZone madrid("Europe/Madrid");
  EXPECT_TRUE(SetLocalClock(Make(2024, 7, 1, 14, 0, 0.f), error));  // CEST, UTC+2
  EXPECT_EQ(clock.UtcMillis(), 1719835200000LL);                   // 2024-07-01 12:00:00 UTC
}

// Expected fields of a parse; kAny where the field is not looked at.
constexpr int kAny = -999;
// The markers lie outside the values that the tables expect, so no row can mean one of them as a
// real field.
constexpr float kAnyS = -999.f;

struct Parsed {
  const char* text;
  // The expected return value of the parser: 1 for a text accepted, 0 for one refused.
  int ok;
  int y, mo, d, h, mi;
  float s;
};

// A refused text may leave fields behind. A row names them only where the test fixes their value,
// and the others carry the marker and are skipped.
void ExpectParsed(const TTemps& t, int ok, const Parsed& c, const char* parser) {
  const std::string what = std::string(parser) + " of \"" + c.text + "\"";
  EXPECT_EQ(ok, c.ok) << what;
  const int fields[][2] = {{c.y, t.year}, {c.mo, t.month}, {c.d, t.day}, {c.h, t.hour}, {c.mi, t.minute}};
  const char* const names[] = {"year", "month", "day", "hour", "minute"};
  for (int i = 0; i < 5; ++i) {
    if (fields[i][0] != kAny) {
      EXPECT_EQ(fields[i][1], fields[i][0]) << what << ", " << names[i];
    }
  }
  if (c.s != kAnyS) {
    EXPECT_FLOAT_EQ(t.seconds, c.s) << what;
  }
}

TEST(TTempsParse, Time) {
  // The range check follows the reading, so "24:00:00" returns 0 with hour 24 already stored;
  // callers must look at the result before using the fields. Three fields are required, which is
  // why "12:30" is refused. In "1:2:3:4" the third field is "3:4", and reading the number stops at
  // the colon.
  const Parsed cases[] = {
      {"12:05:07", 1, kAny, kAny, kAny, 12, 5, 7.f},
      {"-1:30:15.5", 1, kAny, kAny, kAny, -1, 30, 15.5f},  // the minus belongs to the hour
      {"  7:08:09.25  ", 1, kAny, kAny, kAny, 7, 8, 9.25f},
      {"23:59:59.999", 1, kAny, kAny, kAny, 23, 59, 59.999f},
      {"24:00:00", 0, kAny, kAny, kAny, 24, 0, 0.f},  // the fields are set anyway
      {"12:60:00", 0, kAny, kAny, kAny, 12, 60, 0.f},
      {"12:00:60", 0, kAny, kAny, kAny, 12, 0, 60.f},
      {"12:-5:00", 0, kAny, kAny, kAny, 12, -5, 0.f},
      {"12:30", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
      {"", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
      {"1:2:3:4", 1, kAny, kAny, kAny, 1, 2, 3.f},  // the rest of the line stays in the seconds field
  };
  for (const Parsed& c : cases) {
    // A fresh object for each row keeps fields of an earlier text from passing as the result of
    // this one.
    TTemps t;
    ExpectParsed(t, t.ParseTime(c.text), c, "ParseTime");
  }
}

TEST(TTempsParse, Dates) {
  // The day comes first, so "1.2.50" is 1 February. Only when the second number cannot be a month,
  // as in "12/13/2005", are the two exchanged; "13/13/2005" has no valid reading and is refused.
  const Parsed dates[] = {
      {"13/12/05", 1, 2005, 12, 13, kAny, kAny, kAnyS},
      {"12/13/2005", 1, 2005, 12, 13, kAny, kAny, kAnyS},  // month first: exchanged
      {"1.2.50", 1, 2050, 2, 1, kAny, kAny, kAnyS},        // parsers take 50 as 2050
      {"1-2-51", 1, 1951, 2, 1, kAny, kAny, kAnyS},
      {"25-12-2005 10:00:00", 1, 2005, 12, 25, kAny, kAny, kAnyS},
      {"13/13/2005", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},  // no month in either place
      {"32/12/2005", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
      {"0/12/2005", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
      {"-12/5/2005", 0, kAny, kAny, -12, kAny, kAny, kAnyS},  // a leading minus stays with the day
      {"12/2005", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
  };
  for (const Parsed& c : dates) {
    TTemps t;
    ExpectParsed(t, t.ParseDate(c.text), c, "ParseDate");
  }
  // With the year in front nothing is exchanged: month 13 is an error here even though 25 and 13
  // would fail in either order. Dash, slash and colon all serve as separators.
  const Parsed isoDates[] = {
      {"2005-12-25", 1, 2005, 12, 25, kAny, kAny, kAnyS}, {"05/12/25", 1, 2005, 12, 25, kAny, kAny, kAnyS},
      {"2005:1:2", 1, 2005, 1, 2, kAny, kAny, kAnyS},     {"2005-13-25", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
      {"2005-12-32", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},   {"2005-12", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
  };
  for (const Parsed& c : isoDates) {
    TTemps t;
    ExpectParsed(t, t.ParseDateIso(c.text), c, "ParseDateIso");
  }
  // Month names are read in any case. An unknown name returns 0 and leaves month 0, and so does
  // NUL, although the text form of an unset date contains it.
  const Parsed monDates[] = {
      {"25-DEC-05", 1, 2005, 12, 25, kAny, kAny, kAnyS}, {"01-jan-1999", 1, 1999, 1, 1, kAny, kAny, kAnyS},
      {"07-Mar-50", 1, 2050, 3, 7, kAny, kAny, kAnyS},   {"07-MAR-75", 1, 1975, 3, 7, kAny, kAny, kAnyS},
      {"25-XYZ-05", 0, kAny, 0, kAny, kAny, kAny, kAnyS},    {"25-NUL-05", 0, kAny, 0, kAny, kAny, kAny, kAnyS},
      {"00-DEC-05", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},   {"25-D", 0, kAny, 0, kAny, kAny, kAny, kAnyS},
      {"", 0, kAny, 0, kAny, kAny, kAny, kAnyS},
  };
  for (const Parsed& c : monDates) {
    TTemps t;
    ExpectParsed(t, t.ParseDateMon(c.text), c, "ParseDateMon");
  }
}

TEST(TTempsParse, DateTimes) {
  // Second 60 is accepted here and carried on: 31 December 2016 23:59:60 becomes 1 January 2017
  // 00:00:00. ParseTime refuses it, as it has no date to carry into.
  const Parsed isoTimes[] = {
      {"2005-12-25 10:20:30", 1, 2005, 12, 25, 10, 20, 30.f},
      {"05/12/25.10:20:30", 1, 2005, 12, 25, 10, 20, 30.f},
      {"51-01-01 00:00:00", 1, 1951, 1, 1, 0, 0, 0.f},
      {"2016-12-31 23:59:60", 1, 2017, 1, 1, 0, 0, 0.f},  // a leap second opens the next minute
      {"2005-12-25 24:00:00", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
      {"2005-12-25 10:61:00", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
      {"2005-13-25 10:20:30", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
      {"2005-12-25 10:20", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
  };
  for (const Parsed& c : isoTimes) {
    TTemps t;
    ExpectParsed(t, t.ParseDateTimeIso(c.text), c, "ParseDateTimeIso");
  }
  TTemps gpx;
  // The second argument supplies the separators, so the T between date and time and the closing Z
  // are accepted.
  EXPECT_EQ(gpx.ParseDateTimeIso("2005-12-25T10:20:30Z", "-T:Z"), 1);
  ExpectFields(gpx, 2005, 12, 25, 10, 20, 30.f, "own separators");

  // The date part follows the rules of ParseDate, including the exchange of day and month, and the
  // time part those of ParseTime. If either fails, the whole text is refused.
  const Parsed dateTimes[] = {
      {"25-12-2005   10:20:30.5", 1, 2005, 12, 25, 10, 20, 30.5f},
      {"12/13/05 01:02:03", 1, 2005, 12, 13, 1, 2, 3.f},
      {"25-12-2005", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},  // no time after a blank
      {"25-13-2005 10:20:30", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
      {"25-12-2005 25:00:00", 0, kAny, kAny, kAny, kAny, kAny, kAnyS},
  };
  for (const Parsed& c : dateTimes) {
    TTemps t;
    ExpectParsed(t, t.ParseDateTime(c.text), c, "ParseDateTime");
  }
  TTemps mon;
  EXPECT_EQ(mon.ParseDateMonTime("25-DEC-05 07:08:09"), 1);
  ExpectFields(mon, 2005, 12, 25, 7, 8, 9.f, "ParseDateMonTime");
  EXPECT_EQ(mon.ParseDateMonTime("25-DEC-05"), 0);
}

TEST(TTempsParse, TextFormsReadBack) {
  std::mt19937 rng(7);
  // The range runs from 1900 to 2100 in whole seconds, since these texts carry no fraction and
  // could not give one back.
  std::uniform_int_distribution<int64_t> secs(-2208988800LL, 4133980799LL);
  for (int i = 0; i < 2000; ++i) {
    TTemps t;
    t.FromSeconds(static_cast<double>(secs(rng)));
    DString s;
    TTemps back;
    // The default form has a four-digit year. With two digits 1907 would read back as 2007.
    t.DateTimeText(s);
    ASSERT_EQ(back.ParseDateTime(s), 1) << Str(s);
    ASSERT_TRUE(back.Equals(t)) << Str(s);
    t.DateTimeIsoText(s);
    // Resetting the object makes sure that the comparison cannot succeed on the fields of the
    // previous parse.
    back = TTemps();
    ASSERT_EQ(back.ParseDateTimeIso(s), 1) << Str(s);
    ASSERT_TRUE(back.Equals(t)) << Str(s);
    t.DateMonTimeText(s, true);
    back = TTemps();
    ASSERT_EQ(back.ParseDateMonTime(s), 1) << Str(s);
    ASSERT_TRUE(back.Equals(t)) << Str(s);
    TDifTemps d;
    // The remainder keeps the sign of the instant and reaches 399999 s, about 111 hours, so
    // negative spans and three-digit hours are both covered.
    const TDifTemps span(static_cast<double>(secs(rng) % 400000));
    span.Text(s);
    d.Parse(s);
    ASSERT_EQ(d.value, span.value) << Str(s);
  }
}

}  // namespace

namespace {

// Texts whose fields TTemps cannot hold (a year beyond the calendar range, a
// doubled minus on the lowest hour, seconds that are no number) are refused.
TEST(TTempsParse, TimeParsersRefuseWhatTTempsCannotHold) {
  struct Row {
    const char* text;
    // A pointer to the member function lets one table drive several parsers of the same signature.
    int (TTemps::*parse)(const DString&);
    int expected;
  };
  // The year 200000 is the last one accepted. With a doubled minus, -2147483648 would have to be
  // negated, which int cannot hold; "--5" falls under the same refusal although its value would
  // fit. 1e40 is beyond the float range.
  const Row rows[] = {
      {"1-1-300000000", &TTemps::ParseDate, 0},
      {"1-1-200000", &TTemps::ParseDate, 1},
      {"1-1-200001", &TTemps::ParseDate, 0},
      {"300000000-1-1", &TTemps::ParseDateIso, 0},
      {"01-JAN-300000000", &TTemps::ParseDateMon, 0},
      {"--2147483648:0:0", &TTemps::ParseTime, 0},
      {"--5:0:0", &TTemps::ParseTime, 0},
      {"-5:0:0", &TTemps::ParseTime, 1},
      {"1:0:1e40", &TTemps::ParseTime, 0},
      {"1-1-300000000 1:0:0", &TTemps::ParseDateTime, 0},
  };
  for (const Row& r : rows) {
    TTemps t;
    EXPECT_EQ((t.*r.parse)(DString(r.text)), r.expected) << r.text;
  }
  TTemps t;
  EXPECT_EQ(t.ParseDateTimeIso("300000000-01-01 00:00:00"), 0);
  // The last second of 199999 is still accepted, so the limit does not cut off years below it.
  EXPECT_EQ(t.ParseDateTimeIso("199999-12-31 23:59:59"), 1);
}

// Whatever the fields hold, the seconds count and the carries stay defined
// (UBSan checks each step), and seconds that are no number print as 0.
TEST(TTemps, TimeArithmeticSaturates) {
  const float kNaN = std::nanf("");
  // HUGE_VALF is the float infinity.
  const float kInf = HUGE_VALF;
  const TTemps extremes[] = {
      Make(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1e30f),
      Make(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, -1e30f),
      Make(2000, 1, 1, 0, 0, kNaN),
      Make(2000, 1, 1, 0, 0, kInf),
      Make(300000000, 1, 1, 0, 0, 0),
  };
  for (const TTemps& e : extremes) {
    EXPECT_TRUE(std::isfinite(e.ToSeconds()));
    TTemps n(e);
    // The outcome is not compared: the carries only have to end without overflow, even from
    // INT_MAX in every integer field.
    n.Normalize();
    TTemps sum = e + TDifTemps(1e300);
    EXPECT_TRUE(sum.IsUnset());  // beyond the calendar: unset, not a wrapped date
    DString text;
    // No text is expected here either; forming it with tenths must merely stay defined for huge
    // and non-finite seconds.
    e.TimeText(text, true, true, true, true);
  }
  TTemps nan_seconds = Make(2000, 1, 1, 0, 0, kNaN);
  DString text;
  nan_seconds.TimeText(text);
  EXPECT_EQ(Str(text), "00:00:00");
  // Far years are counted exactly: 400 years are 146097 days from any start.
  const double far = Make(300000000, 1, 1, 0, 0, 0).ToSeconds();
  // 300 million years are about 9.47e15 s. That is above 2^53, where a double no longer holds
  // every integer, but whole days are multiples of 86400 and still fit, so the next difference can
  // be compared exactly.
  EXPECT_GT(far, 9.4e15);
  EXPECT_EQ(Make(300000400, 1, 1, 0, 0, 0).ToSeconds() - far, 146097.0 * 86400);
  // A day count near the int range carries in a few steps, to the right date.
  TTemps many = Make(2000, 1, 1, 0, 0, 0);
  // Ten spans of 146097 days are 4000 years, and the added 1 keeps the first of January. Going
  // month by month would take 48000 steps.
  many.day = 146097 * 10 + 1;
  many.Normalize();
  ExpectFields(many, 6000, 1, 1, 0, 0, 0, "4000 years of days");
}

// The common forms "hh:mm:ss" and "dd-MMM-yy" take a short path: the fields and
// the answer equal those of the general reading (reached here by a text one
// character longer that reads the same).
TEST(TempsParse, CommonFormsReadAsTheGeneralForms) {
  // The six fields are compared exactly instead of through Equals, so even a small difference in
  // the seconds between the two paths shows.
  const auto igual = [](const TTemps& a, const TTemps& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.seconds == b.seconds;
  };
  for (const char* h : {"10:11:12", "00:00:00", "23:59:59", "24:00:00", "12:60:00", "12:00:60", "99:99:99", "1a:00:00"}) {
    TTemps corto, largo;
    // The leading blank makes the text nine characters long, which sends it past the short path
    // without changing its meaning. Refused texts are compared too: both paths must leave the same
    // fields behind.
    const int a = corto.ParseTime(h), b = largo.ParseTime(DString(" ") + h);
    EXPECT_EQ(a, b) << h;
    EXPECT_TRUE(igual(corto, largo)) << h;
  }
  // The rows mix valid dates with bad days, unknown months and letters in place of digits. The
  // byte above 127 is negative where char is signed, so a case change or table lookup must not use
  // it directly as an index.
  for (const char* d : {"01-JUL-24", "31-dec-99", "00-JAN-05", "32-MAR-05", "05-NUL-05", "05-XYZ-05", "29-Feb-00",
                        "05-J\xC9N-05", "ab-JAN-05"}) {
    TTemps corto, largo;
    // Here the extra blank goes at the end, which leaves the day, month and year at their places.
    const int a = corto.ParseDateMon(d), b = largo.ParseDateMon(DString(d) + " ");
    EXPECT_EQ(a, b) << d;
    EXPECT_TRUE(igual(corto, largo)) << d;
  }
}

}  // namespace
