// GPS time against UTC: the leap-second offset by date.
#include <gtest/gtest.h>

#include "tracks/gps_utc.h"

namespace {

TEST(GpsUtc, OffsetFollowsTheLeapSecondTable) {
  struct Caso {
    TTemps utc;
    int offset;
  };
  const Caso casos[] = {
      {TTemps(1980, 1, 6), 0},           {TTemps(1981, 6, 30, 23, 59, 59), 0}, {TTemps(1981, 7, 1), 1},
      {TTemps(1998, 12, 31, 23, 59, 59), 12}, {TTemps(1999, 1, 1), 13},     {TTemps(2005, 12, 31, 23, 59, 59), 13},
      {TTemps(2006, 1, 1), 14},          {TTemps(2012, 7, 1), 16},             {TTemps(2016, 12, 31, 23, 59, 59), 17},
      {TTemps(2017, 1, 1), 18},          {TTemps(2026, 12, 14), 18},
  };
  for (const Caso& c : casos) EXPECT_EQ(Segundos_GPS_UTC(c.utc), c.offset) << c.utc.year << "-" << c.utc.month;
}

TEST(GpsUtc, GpsReadingsBecomeUtc) {
  const TTemps gps(2024, 5, 1, 12, 0, 18);
  const TTemps utc = Tiempo_GPS_A_UTC(gps);
  EXPECT_TRUE(utc == TTemps(2024, 5, 1, 12, 0, 0));
  EXPECT_TRUE(Tiempo_GPS_A_UTC(TTemps(2007, 3, 1, 0, 0, 14)) == TTemps(2007, 3, 1));
  // Just after the 2017 leap second on the GPS scale, UTC is just after midnight.
  EXPECT_TRUE(Tiempo_GPS_A_UTC(TTemps(2017, 1, 1, 0, 0, 20)) == TTemps(2017, 1, 1, 0, 0, 2));
  EXPECT_TRUE(Tiempo_GPS_A_UTC(TTemps()).IsUnset());
}

}  // namespace
