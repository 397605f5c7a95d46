// The transverse Mercator series at fixed points against PROJ's cs2cs (+approx, the
// same series family): near the boundary of two UTM zones in both hemispheres, and
// with a latitude of origin on two other ellipsoids. The tolerances are the measured
// accuracy of the series (see test_proyeccion_tm.cpp), so another maths library
// passes and a wrong formula does not; the inverse must give the point back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/puntos.h"
#include "geodesy/tm_serie.h"
#include "tests/geodesy/referencia.h"

namespace {

// Forward: 2 mm within 3 degrees of the central meridian, 2 cm to 6 degrees.
// Round trip in degrees, the same split.
double Forward(double from_meridian) { return std::fabs(from_meridian) <= 3 ? 0.002 : 0.02; }
double RoundTrip(double from_meridian) { return std::fabs(from_meridian) <= 3 ? 1.2e-8 : 2e-6; }

const double kLatitudes[] = {-79.9, -45.3, -12.7, -0.3, 0.0, 3.1, 33.3, 51.5, 67.8, 83.9};

TEST(TmValores, UtmPointsMatchCs2csAndComeBack) {
  REQUIRE_PROJ_TOOL("cs2cs");
  geotest::CargaDatums();
  for (double lat : kLatitudes) {
    for (double dl : {-5.9, 0.0, 2.7}) {
      // Around the boundary of zones 18 and 19.
      const TPuntoGrados g(-69.0 + dl, lat);
      DString error;
      TPuntoUTM u;
      ASSERT_TRUE(Grados_a_TM(g, u, 0, 0, error)) << error.Text();
      const int zone = static_cast<int>(std::floor((g.x + 180) / 6)) + 1;
      EXPECT_EQ(u.Numero_Zona(), zone) << lat << " " << dl;
      // Bands of 8 degrees closed above (the equator is in M), X reaching 84.
      const int index = lat <= -80 ? 0 : std::min(19, static_cast<int>(std::ceil((lat + 80) / 8)) - 1);
      const char band = "CDEFGHJKLMNPQRSTUVWX"[index];
      EXPECT_EQ(u.letra, band) << lat << " " << dl;
      const std::string order = "cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +approx +zone=" +
                                std::to_string(zone) + (band < 'N' ? " +south" : "") + " +datum=WGS84";
      const auto ref = geotest::Ejecuta(order, {geotest::Linea(g.x, g.y)});
      ASSERT_EQ(ref.size(), 1u);
      const double from_meridian = g.x - (zone * 6 - 183);
      EXPECT_NEAR(u.x, ref[0][0], Forward(from_meridian)) << lat << " " << dl;
      EXPECT_NEAR(u.y, ref[0][1], Forward(from_meridian)) << lat << " " << dl;
      TPuntoGrados b;
      ASSERT_TRUE(TM_a_Grados(u, b, 0, 0, error)) << error.Text();
      EXPECT_NEAR(b.x, g.x, RoundTrip(from_meridian)) << lat << " " << dl;
      EXPECT_NEAR(b.y, g.y, RoundTrip(from_meridian)) << lat << " " << dl;
    }
  }
}

TEST(TmValores, SeriesWithOriginMatchCs2csAndComeBack) {
  REQUIRE_PROJ_TOOL("cs2cs");
  geotest::CargaDatums();
  // Central meridian, origin latitude, false northing, false easting, scale.
  const TParametrosTM p{-2, 49, -100000, 400000, 0.9996012717};
  const struct {
    const char* datum;
    const char* ellipsoid;
  } cases[] = {{"Ord Srvy Grt Britn", "airy"}, {"NAD27 CONUS", "clrk66"}};
  for (const auto& c : cases) {
    const int datum = FindDatumByName(c.datum);
    ASSERT_GE(datum, 0) << c.datum;
    const std::string order = std::string("cs2cs -f %.6f +proj=longlat +ellps=") + c.ellipsoid +
                              " +to +proj=tmerc +approx +ellps=" + c.ellipsoid +
                              " +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000";
    for (double lat : {-30.1, 12.4, 49.0, 58.9, 77.7}) {
      for (double dl : {-4.4, 3.3}) {
        const TPuntoGrados g(p.lon_origin + dl, lat);
        vector2D v;
        ASSERT_TRUE(Grados_a_TM_Serie(g, v, datum, p));
        const auto ref = geotest::Ejecuta(order, {geotest::Linea(g.x, g.y)});
        ASSERT_EQ(ref.size(), 1u);
        EXPECT_NEAR(v.x, ref[0][0], Forward(dl)) << c.datum << " " << lat << " " << dl;
        EXPECT_NEAR(v.y, ref[0][1], Forward(dl)) << c.datum << " " << lat << " " << dl;
        TPuntoGrados b;
        ASSERT_TRUE(TM_Serie_a_Grados(v, b, datum, p));
        EXPECT_NEAR(b.x, g.x, RoundTrip(dl)) << c.datum << " " << lat << " " << dl;
        EXPECT_NEAR(b.y, g.y, RoundTrip(dl)) << c.datum << " " << lat << " " << dl;
      }
    }
  }
}

}  // namespace
