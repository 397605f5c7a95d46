#pragma once
// GPS time runs without leap seconds; UTC gains one now and then. A device that
// reports GPS time in place of UTC is corrected by the offset in force at that date,
// from the published leap-second table (18 s since 2017-01-01), not by a fixed value.
#include "core/temps.h"

// GPS time minus UTC, in whole seconds, at a UTC instant: 0 before 1981-07-01, 18 from
// 2017-01-01 on. An unset time gives the newest offset.
int Segundos_GPS_UTC(const TTemps& utc);

// The UTC time of a time read on the GPS scale (the offset looked up at the UTC
// instant it stands for). An unset time stays unset.
TTemps Tiempo_GPS_A_UTC(const TTemps& gps);
