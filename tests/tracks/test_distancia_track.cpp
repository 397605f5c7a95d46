// Leg lengths of tracks against PROJ's geod on the same sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geodesy/distancias.h"
#include "tests/geodesy/referencia.h"
#include "tracks/distancia_track.h"

namespace {

TEST(DistanciaTrack, LegsEqualGeodOnTheSameSphereToAMillimetre) {
  REQUIRE_PROJ_TOOL("geod");
  std::mt19937 rng(1912);
  std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180), u(-1, 1);
  std::vector<std::array<double, 4>> legs;
  std::vector<std::string> entrada;
  // From centimetres to 200 km, and across the antimeridian.
  const double escalas[] = {1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 0.1, 1.0};
  for (int i = 0; i < 400; ++i) {
    const double s = escalas[i % 8];
    const double la = lat(rng), lo = lon(rng);
    double lo2 = lo + s * u(rng);
    if (lo2 > 180) lo2 -= 360;
    legs.push_back({lo, la, lo2, la + s * u(rng)});
    char buf[200];
    std::snprintf(buf, sizeof buf, "%.12f %.12f %.12f %.12f", la, lo, legs.back()[3], lo2);
    entrada.push_back(buf);
  }
  const auto ref = geotest::Ejecuta("geod -I +R=6371000 -f %.6f -F %.9f", entrada);
  ASSERT_EQ(ref.size(), legs.size());
  for (size_t i = 0; i < legs.size(); ++i) {
    TPuntoCoord a, b;
    a.lon = legs[i][0];
    a.lat = legs[i][1];
    b.lon = legs[i][2];
    b.lat = legs[i][3];
    EXPECT_NEAR(Distancia_Track(a, b), ref[i][2], 1e-3) << entrada[i];
    // The same great circle as distance method 1, where that form is exact enough.
    if (ref[i][2] > 1000) {
      EXPECT_NEAR(Distancia_Track(a, b), Distancia(a, b, 1), 1e-3 + ref[i][2] * 1e-12);
    }
  }
}

TEST(DistanciaTrack, UndefinedPositionsMeasureNothing) {
  TPuntoCoord a, b;
  a.lon = 2;
  a.lat = 41;
  EXPECT_EQ(Distancia_Track(a, b), 0.0);
  EXPECT_EQ(Distancia_Track(b, a), 0.0);
}

}  // namespace
