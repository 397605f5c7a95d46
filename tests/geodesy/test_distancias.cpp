// Distances, bearings and destinations; PROJ's geod (exact geodesics) as reference for
// the ellipsoidal method and the bearing, closed forms for the spherical and flat ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "geodesy/datum.h"
#include "geodesy/distancias.h"
#include "geodesy/puntos.h"
#include "geodesy/tm_serie.h"
#include "services/config.h"
#include "tests/geodesy/referencia.h"
#include "tests/geodesy/test_coord_util.h"

namespace {

using geotest::kRad;
constexpr double kPiD = 3.141592653589793;

class DistanciasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    Config().Datum.Set(0);
  }
};

using geotest::Coord;

// Haversine on the same sphere: a second, independent form of the great circle.
double Haversine(double lon1, double lat1, double lon2, double lat2) {
  const double s1 = std::sin((lat2 - lat1) * kRad / 2), s2 = std::sin((lon2 - lon1) * kRad / 2);
  const double h = s1 * s1 + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * s2 * s2;
  return 2 * 6371000.0 * std::asin(std::sqrt(h));
}

// A number as geod reads it: the tests use the printed value on both sides.
double Impreso(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.12f", v);
  return std::strtod(buf, nullptr);
}

// The end of a line of `metros` from a start at an azimuth, on the sphere: a spread of
// lines whose exact length geod then measures.
void Fin_Esfera(double lon1, double lat1, double az, double metros, double& lon2, double& lat2) {
  const double f1 = lat1 * kRad, d = metros / 6371000.0;
  const double f2 = std::asin(std::sin(f1) * std::cos(d) + std::cos(f1) * std::sin(d) * std::cos(az));
  lon2 = std::remainder(lon1 + std::atan2(std::sin(az) * std::sin(d) * std::cos(f1),
                                           std::cos(d) - std::sin(f1) * std::sin(f2)) / kRad, 360.0);
  lat2 = f2 / kRad;
}

// Chord between two positions on a sphere of the earth's size: the gap between two
// nearly equal positions, near the poles too.
double Cuerda(double lon1, double lat1, double lon2, double lat2) {
  auto v = [](double lon, double lat) {
    return std::array<double, 3>{std::cos(lat * kRad) * std::cos(lon * kRad), std::cos(lat * kRad) * std::sin(lon * kRad),
                                 std::sin(lat * kRad)};
  };
  const auto p = v(lon1, lat1), q = v(lon2, lat2);
  return 6371000.0 * std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// Lengths of the random tables, with the bounds the mean-latitude formulas keep there:
// relative distance error and bearing error in degrees.
struct Tramo {
  double metros, distancia, rumbo;
};
constexpr Tramo kTramos[] = {{10, 2e-8, 1e-6},   {1e3, 2e-8, 1e-7},   {1e4, 2e-8, 5e-7}, {1e5, 1e-6, 5e-5},
                             {1e6, 1e-4, 5e-3}, {3e6, 1e-3, 3e-2}, {1e7, 1e-2, 0.2}};

// Random starts: mid latitudes, or within 10 degrees of a pole.
double Latitud_Al_Azar(std::mt19937& rng, bool polar) {
  std::uniform_real_distribution<double> media(-75, 75), cerca(80, 89.99), signo(-1, 1);
  return polar ? (signo(rng) < 0 ? -cerca(rng) : cerca(rng)) : media(rng);
}

TEST_F(DistanciasTest, EllipsoidalMethodAndBearingAgreeWithGeodFromTenMetresToTenThousandKilometres) {
  REQUIRE_PROJ_TOOL("geod");
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<double> lon(-180, 180), az(0, 2 * kPiD), parte(0.5, 1);
  struct Linea {
    double lon1, lat1, lon2, lat2;
    const Tramo* tramo;
  };
  std::vector<Linea> lineas;
  std::vector<std::string> entrada;
  for (const Tramo& t : kTramos)
    for (int i = 0; i < 80; ++i) {
      Linea l{Impreso(lon(rng)), Impreso(Latitud_Al_Azar(rng, i % 2 == 1)), 0, 0, &t};
      Fin_Esfera(l.lon1, l.lat1, az(rng), t.metros * parte(rng), l.lon2, l.lat2);
      l.lon2 = Impreso(l.lon2);
      l.lat2 = Impreso(l.lat2);
      lineas.push_back(l);
      char buf[200];
      std::snprintf(buf, sizeof buf, "%.12f %.12f %.12f %.12f", l.lat1, l.lon1, l.lat2, l.lon2);
      entrada.push_back(buf);
    }
  const auto ref = geotest::Ejecuta("geod -I +ellps=WGS84 -f %.12f -F %.7f", entrada);
  ASSERT_EQ(ref.size(), lineas.size());
  for (size_t i = 0; i < lineas.size(); ++i) {
    const Linea& l = lineas[i];
    const TPuntoCoord a = Coord(l.lon1, l.lat1), b = Coord(l.lon2, l.lat2);
    // geod prints tenths of a micrometre: that rounding is allowed on top.
    EXPECT_NEAR(Distancia(a, b, 3), ref[i][2], ref[i][2] * l.tramo->distancia + 1e-7) << entrada[i];
    double dif = std::fabs(Rumbo(a, b) / kRad - std::fmod(ref[i][0] + 360, 360));
    if (dif > 180) dif = 360 - dif;
    EXPECT_LT(dif, l.tramo->rumbo) << entrada[i];
  }
}

TEST_F(DistanciasTest, ShortLinesMatchGeodClosely) {
  // One degree of meridian at the equator, and a line whose half-convergence passes a
  // right angle on its way over the pole: the bearing keeps pointing north.
  REQUIRE_PROJ_TOOL("geod");
  const auto ref = geotest::Ejecuta("geod -I +ellps=WGS84 -f %.12f -F %.7f", {"0 0 1 0", "60 0 60 179.9"});
  ASSERT_EQ(ref.size(), 2u);
  EXPECT_NEAR(Distancia(Coord(0, 0), Coord(0, 1), 3), ref[0][2], 1e-3);
  EXPECT_NEAR(ref[0][2], 110574.389, 1e-3);
  const double r = Rumbo(Coord(0, 60), Coord(179.9, 60)) / kRad;
  EXPECT_NEAR(r > 180 ? r - 360 : r, ref[1][0], 0.05);
  // Longitudes one or more turns apart name the same meridians.
  for (const double turno : {360.0, -360.0, 720.0, -1080.0}) {
    EXPECT_DOUBLE_EQ(Rumbo(Coord(10, 60), Coord(20 + turno, 61)), Rumbo(Coord(10, 60), Coord(20, 61))) << turno;
    EXPECT_NEAR(Distancia(Coord(10 + turno, 60), Coord(20, 61), 3), Distancia(Coord(10, 60), Coord(20, 61), 3), 1e-6)
        << turno;
  }
  // 540 and -540 are the 180th meridian: 1 degree from 179 E and from 179 W alike.
  EXPECT_NEAR(Distancia(Coord(179, 0), Coord(540, 0), 3), Distancia(Coord(-179, 0), Coord(-540, 0), 3), 1e-6);
  EXPECT_NEAR(Distancia(Coord(179, 0), Coord(-540, 0), 3), 111319.49, 0.01);
}

TEST_F(DistanciasTest, DestinationsAgreeWithGeodsDirectProblem) {
  REQUIRE_PROJ_TOOL("geod");
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> lon(-180, 180), az(0, 360), parte(0.5, 1);
  struct Caso {
    double lon, lat, az, metros;
  };
  // 1,000 m due north from 108 W, 70 N (a grid bearing lands 49 m east), starts on the
  // poles themselves, and a line over a pole.
  std::vector<Caso> casos = {{-108, 70, 0, 1000}, {0, 90, 180, 1000}, {30, -90, 45, 5000}, {10, 89.9, 10, 50000}};
  for (const Tramo& t : kTramos)
    for (int i = 0; i < 40; ++i)
      casos.push_back({Impreso(lon(rng)), Impreso(Latitud_Al_Azar(rng, i % 2 == 1)), Impreso(az(rng)),
                       Impreso(t.metros * parte(rng))});
  std::vector<std::string> entrada;
  for (const Caso& c : casos) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%.12f %.12f %.12f %.12f", c.lat, c.lon, c.az, c.metros);
    entrada.push_back(buf);
  }
  const auto ref = geotest::Ejecuta("geod +ellps=WGS84 -f %.12f", entrada);
  ASSERT_EQ(ref.size(), casos.size());
  for (size_t i = 0; i < casos.size(); ++i) {
    const Caso& c = casos[i];
    TPuntoCoord fin;
    Punto_A_Distancia_Rumbo(Coord(c.lon, c.lat, 12), fin, c.az * kRad, c.metros);
    const double error = Cuerda(fin.lon, fin.lat, ref[i][1], ref[i][0]);
    EXPECT_LT(error, std::fmin(1e-6 * c.metros, 1e-3) + 2e-7) << entrada[i];
    EXPECT_FLOAT_EQ(fin.altitud, 12);
  }
}

TEST_F(DistanciasTest, AcrossTheAntimeridianLinesAreShort) {
  REQUIRE_PROJ_TOOL("geod");
  const auto ref = geotest::Ejecuta("geod -I +ellps=WGS84 -f %.10f -F %.7f", {"10 179.5 10.2 -179.6"});
  ASSERT_EQ(ref.size(), 1u);
  const TPuntoCoord a = Coord(179.5, 10), b = Coord(-179.6, 10.2);
  EXPECT_NEAR(Distancia(a, b, 3), ref[0][2], ref[0][2] * 1e-6);
  EXPECT_NEAR(Rumbo(a, b) / kRad, ref[0][0], 5e-5);
  EXPECT_NEAR(Distancia(a, b, 4), std::hypot(0.2, 0.9 * std::cos(10 * kRad)) * 111194.92664455874, 1e-6);
  EXPECT_NEAR(Distancia(a, b, 1), Haversine(179.5, 10, -179.6, 10.2), 1e-3);
}

TEST_F(DistanciasTest, SphericalAndFlatMethodsMatchClosedForms) {
  const double R = 111194.92664455874;
  struct {
    double lon1, lat1, lon2, lat2;
  } casos[] = {{2.1, 41.5, 2.9, 42.1}, {-70, -33, -58, -34.6}, {0, 0, 90, 0}, {10, 60, 11, 60}, {-3, 80, 100, 85}};
  for (const auto& c : casos) {
    const TPuntoCoord a = Coord(c.lon1, c.lat1), b = Coord(c.lon2, c.lat2);
    const double h = Haversine(c.lon1, c.lat1, c.lon2, c.lat2);
    EXPECT_NEAR(Distancia(a, b, 1), h, h * 1e-9 + 1e-3);
    EXPECT_EQ(Distancia(a, b, 1), Distancia(a, b, 2));
    EXPECT_NEAR(Distancia(a, b, 4), std::hypot(c.lat1 - c.lat2, (c.lon1 - c.lon2) * std::cos(c.lat1 * kRad)) * R, 1e-6);
    EXPECT_NEAR(Distancia(a, b, 5), (std::fabs(c.lat1 - c.lat2) + 0.7 * std::fabs(c.lon1 - c.lon2)) * R, 1e-6);
    EXPECT_EQ(Distancia(a, b, 7), 0.0);
    EXPECT_EQ(Distancia(a, b, -1), 0.0);
  }
  // The quick estimate's own figures.
  EXPECT_NEAR(Distancia(Coord(5, 40), Coord(5, 41), 5), 111194.93, 0.005);
  EXPECT_NEAR(Distancia(Coord(5, 70), Coord(6, 70), 5), 77836.45, 0.005);
  EXPECT_NEAR(Distancia(Coord(5, 60), Coord(6, 60), 4), R * 0.5, 1e-6);
  for (int m = 0; m <= 5; ++m) EXPECT_EQ(Distancia(Coord(2.1, 41.5), Coord(2.1, 41.5), m), 0.0) << m;
  // Pole to pole the mean-latitude formula is far outside its range but still gives a
  // number of the half meridian's size.
  const double polos = Distancia(Coord(0, 90), Coord(10, -90), 3);
  EXPECT_TRUE(polos > 1.99e7 && polos < 2.01e7) << polos;
}

TEST_F(DistanciasTest, UtmPlaneMethodAcrossZones) {
  // Same zone: the plane distance of the UTM points.
  {
    const TPuntoCoord a = Coord(2.1, 41.5), b = Coord(2.4, 41.7);
    TPuntoUTM ua, ub;
    a.A_UTM(ua, -1);
    b.A_UTM(ub, -1);
    EXPECT_DOUBLE_EQ(Distancia(a, b, 0), std::hypot(ua.x - ub.x, ua.y - ub.y));
  }
  // Neighbouring zones (and two apart): the second point is carried into the first
  // zone; the plane distance stays within the UTM scale error of the geodesic.
  struct {
    double lon1, lat1, lon2, lat2;
  } vecinas[] = {{2.99, 41.5, 3.01, 41.51}, {-0.5, 40, 0.5, 40.2}, {1, 45, 8, 45.5},
                 // across the equator, in one zone and in two: bands of both hemispheres
                 {3.0, -0.001, 3.0, 0.001}, {3.5, 0.01, 3.6, -0.02}, {2.99, -0.01, 3.01, 0.01}};
  for (const auto& c : vecinas) {
    const TPuntoCoord a = Coord(c.lon1, c.lat1), b = Coord(c.lon2, c.lat2);
    const double d3 = Distancia(a, b, 3);
    EXPECT_NEAR(Distancia(a, b, 0), d3, d3 * 2e-3) << c.lon1;
  }
  // The plane vector across the equator points north by the short way.
  vector2D v;
  ASSERT_TRUE(Vector_UTM_Entre(Coord(3.0, -0.001), Coord(3.0, 0.001), v));
  EXPECT_NEAR(v.y, Distancia(Coord(3.0, -0.001), Coord(3.0, 0.001), 3), 2.0);
  EXPECT_NEAR(v.x, 0, 1e-6);
  // Three zones apart: the great circle of the points brought back to degrees.
  const TPuntoCoord a = Coord(1, 45), b = Coord(20, 46);
  EXPECT_NEAR(Distancia(a, b, 0), Distancia(a, b, 2), 1e-3);
  // A UTM point whose northing cannot be converted back.
  TPuntoUTM u1, u2;
  a.A_UTM(u1, -1);
  b.A_UTM(u2, -1);
  u2.y = 9.95e6;
  EXPECT_EQ(Distancia(u1, u2), -1.0);
}

TEST_F(DistanciasTest, BearingQuadrants) {
  struct {
    double lon, lat, rumbo;
  } casos[] = {{1, 0, kPiD / 2}, {0, 1, 2 * kPiD}, {0, -1, kPiD}, {-1, 0, 3 * kPiD / 2}};
  for (const auto& c : casos) EXPECT_NEAR(Rumbo(Coord(0, 0), Coord(c.lon, c.lat)), c.rumbo, 1e-9) << c.lon << "," << c.lat;
  EXPECT_EQ(Rumbo(Coord(2, 41), Coord(2, 41)), 0.0);
  // North-east, south-east, south-west and north-west of a mid-latitude point.
  const TPuntoCoord o = Coord(2, 41);
  EXPECT_GT(Rumbo(o, Coord(2.1, 41.1)), 0.0);
  EXPECT_LT(Rumbo(o, Coord(2.1, 41.1)), kPiD / 2);
  EXPECT_GT(Rumbo(o, Coord(2.1, 40.9)), kPiD / 2);
  EXPECT_LT(Rumbo(o, Coord(2.1, 40.9)), kPiD);
  EXPECT_GT(Rumbo(o, Coord(1.9, 40.9)), kPiD);
  EXPECT_LT(Rumbo(o, Coord(1.9, 40.9)), 3 * kPiD / 2);
  EXPECT_GT(Rumbo(o, Coord(1.9, 41.1)), 3 * kPiD / 2);
  EXPECT_LT(Rumbo(o, Coord(1.9, 41.1)), 2 * kPiD);
}

TEST_F(DistanciasTest, DisplacementsInTheUtmPlane) {
  const TPuntoCoord inicio = Coord(5.99, 41.3);
  // Desplaza_UTM moves by the same plane displacement and changes the altitude.
  TPuntoCoord p = inicio;
  p.altitud = 100;
  Desplaza_UTM(p, vector3D(-250, 400, 5));
  vector2D v;
  ASSERT_TRUE(Vector_UTM_Entre(inicio, p, v));
  EXPECT_NEAR(v.x, -250, 1e-3);
  EXPECT_NEAR(v.y, 400, 1e-3);
  EXPECT_FLOAT_EQ(p.altitud, 105);
}

TEST_F(DistanciasTest, PlaneVectorsAndDirections) {
  vector2D v(7, 7);
  EXPECT_FALSE(Vector_UTM_Entre(TPuntoCoord(), Coord(2, 41), v));
  EXPECT_EQ(v.x, 7);
  EXPECT_FALSE(Vector_UTM_Entre(Coord(2, 41), Coord(0, 0), v));
  // Across a zone border the second point is expressed in the first zone.
  const TPuntoCoord a = Coord(2.95, 41), b = Coord(3.05, 41);
  ASSERT_TRUE(Vector_UTM_Entre(a, b, v));
  EXPECT_NEAR(v.Length(), Distancia(a, b, 3), 10);
  EXPECT_NEAR(v.y, 0, 20);  // due east, within the grid convergence
  TPuntoUTM ua, ub;
  a.A_UTM(ua, -1);
  b.A_UTM(ub, -1);
  EXPECT_NEAR(Angulo_A(ua, ub), std::atan2(v.y, v.x) / kRad, 1e-9);
  // A zone that cannot be reached is a programming error.
  TPuntoUTM malo = ub;
  malo.zona = 70;
  EXPECT_THROW(Angulo_A(ua, malo), TXErrorFatal);
}

// The kept projections and bearings answer what a fresh computation answers, also
// after the current datum changes or its parameters are edited between two asks.
TEST_F(DistanciasTest, KeptProjectionsAndBearingsFollowTheDatum) {
  const int ed50 = FindDatumByName("European 1950");
  ASSERT_GT(ed50, 0);
  const TPuntoCoord puntos[] = {Coord(2.95, 41.2, 120), Coord(3.05, 41.2, 120), Coord(-70.5, -33.4), Coord(2.95, 41.2),
                                TPuntoCoord()};
  const auto compara = [&](const char* que) {
    SCOPED_TRACE(que);
    for (int vez = 0; vez < 2; ++vez)
      for (const TPuntoCoord& p : puntos) {
        TPuntoUTM fresco, kept;
        const bool valido = p.Valida();
        if (valido) p.A_UTM(fresco, -1);
        EXPECT_EQ(UTM_Reciente(p, kept), valido);
        EXPECT_EQ(kept.x, fresco.x);
        EXPECT_EQ(kept.y, fresco.y);
        EXPECT_EQ(kept.zona, fresco.zona);
        EXPECT_EQ(kept.letra, fresco.letra);
        EXPECT_EQ(Rumbo_Reciente(puntos[0], p), Rumbo(puntos[0], p));
      }
  };
  compara("WGS 84");
  Config().Datum.Set(ed50);
  compara("European 1950");
  TDatum& d = ListaDatums().Datum_Editable(ed50);
  const double a = d.a;
  d.a = a + 500.0;
  d.Calcula();
  compara("European 1950 edited");
  d.a = a;
  d.Calcula();
  compara("European 1950 again");
}

TEST(Angulos, Normalisation) {
  struct {
    double a, b, esperado;
  } pi[] = {{3 * kPiD / 2, 0, -kPiD / 2}, {kPiD, 0, kPiD}, {0.5, 7 * kPiD, 0.5 - kPiD}, {-5 * kPiD / 2, 0, -kPiD / 2}};
  for (const auto& c : pi) EXPECT_NEAR(AngleNormalizePi(c.a, c.b), c.esperado, 1e-12) << c.a;
  struct {
    double a, esperado;
  } dos_pi[] = {{2 * kPiD, 2 * kPiD}, {-kPiD / 2, 3 * kPiD / 2}, {0, 0}, {5 * kPiD, kPiD}, {1e9, std::fmod(1e9, 2 * kPiD)}};
  for (const auto& c : dos_pi) EXPECT_NEAR(AngleNormalize2Pi(c.a), c.esperado, 1e-6) << c.a;
  EXPECT_DOUBLE_EQ(AngleFromNorth(0), kPiD / 2);
  EXPECT_DOUBLE_EQ(AngleFromNorth(AngleFromNorth(1.2)), 1.2);
}

}  // namespace
