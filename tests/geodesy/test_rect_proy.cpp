// Extent boxes across projections and UTM zones, the float geographic box, and the
// projection-to-projection fit over an area; PROJ's cs2cs as reference for UTM values.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "core/rect.h"
#include "geodesy/ajuste.h"
#include "geodesy/caja_grados.h"
#include "geodesy/datum.h"
#include "geodesy/lambert.h"
#include "geodesy/mallas_nacionales.h"
#include "geodesy/proyeccion.h"
#include "geodesy/proyeccion_tm.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/proyecciones_simples.h"
#include "geodesy/rect_proy.h"
#include "geodesy/tm_serie.h"
#include "services/config.h"
#include "tests/geodesy/referencia.h"
#include "tests/geodesy/test_coord_util.h"

namespace {

using geotest::kRad;

class RectProyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    Config().Datum.Set(0);
  }
  void TearDown() override { Config().Datum.Set(0); }
};

using geotest::Coord;

TPuntoUTM Utm(double lon, double lat) {
  TPuntoUTM u;
  Coord(lon, lat).A_UTM(u, -1);
  return u;
}

TEST_F(RectProyTest, ExtendingBuildsTheBox) {
  TRectProy r;
  EXPECT_FALSE(r.valida);
  r.Extiende(Coord(2.1, 41.5, 120));
  ASSERT_TRUE(r.valida);
  EXPECT_EQ(r.p1.tipo, 1);
  EXPECT_EQ(r.p1.p.x, 2.1);
  EXPECT_EQ(r.p2.p.y, 41.5);
  const TRectProy antes = r;
  r.Extiende(Coord(2.1, 41.5, 120));
  EXPECT_EQ(r.p1.p.x, antes.p1.p.x);
  EXPECT_EQ(r.p2.p.x, antes.p2.p.x);
  EXPECT_EQ(r.p1.p.y, antes.p1.p.y);
  EXPECT_EQ(r.p2.p.y, antes.p2.p.y);
  // Further points, altitudes and the positions that are not valid.
  r.Extiende(Coord(1.9, 41.7, 80));
  r.Extiende(Coord(2.4, 41.2, 300));
  r.Extiende(Coord(0, 0, -50));  // not a valid position: ignored
  EXPECT_EQ(r.p1.p.x, 1.9);
  EXPECT_EQ(r.p2.p.x, 2.4);
  EXPECT_EQ(r.p1.p.y, 41.2);
  EXPECT_EQ(r.p2.p.y, 41.7);
  EXPECT_EQ(r.p1.altitud, 80);
  EXPECT_EQ(r.p2.altitud, 300);
  EXPECT_EQ(r.Desnivel(), 220);
  TLimitesGrados l;
  r.Limites(l);
  EXPECT_EQ(l.oeste, 1.9);
  EXPECT_EQ(l.este, 2.4);
  EXPECT_EQ(l.norte, 41.7);
  EXPECT_EQ(l.sur, 41.2);
  TPuntoCoord e[4];
  r.Esquinas(e);
  EXPECT_EQ(e[1].lon, 2.4);
  EXPECT_EQ(e[1].lat, 41.2);
  EXPECT_EQ(e[3].lon, 1.9);
  EXPECT_EQ(e[3].lat, 41.7);
  // Bounds are inclusive.
  EXPECT_TRUE(r.Contiene(Coord(1.9, 41.2)));
  EXPECT_TRUE(r.Contiene(Coord(2.0, 41.5)));
  EXPECT_FALSE(r.Contiene(Coord(2.41, 41.5)));
  EXPECT_FALSE(TRectProy().Contiene(Coord(2.0, 41.5)));
}

TEST_F(RectProyTest, MarginMakesAUtmSquare) {
  TRectProy r;
  r.Extiende(Coord(2.1734, 41.3851), 100);
  const TPuntoUTM u = Utm(2.1734, 41.3851);
  ASSERT_EQ(r.p1.tipo, 0);
  ASSERT_EQ(r.p2.tipo, 0);
  EXPECT_NEAR(r.p1.p.x, u.x - 100, 1e-6);
  EXPECT_NEAR(r.p1.p.y, u.y - 100, 1e-6);
  EXPECT_NEAR(r.p2.p.x, u.x + 100, 1e-6);
  EXPECT_NEAR(r.p2.p.y, u.y + 100, 1e-6);
  EXPECT_EQ(r.p1.zona, 31);
  EXPECT_NEAR(r.Ancho(), 200, 1e-6);
  EXPECT_NEAR(r.Alto(), 200, 1e-6);
  EXPECT_FALSE(r.Cruza_Zonas());
  EXPECT_FALSE(r.Es_Pequenyo());
  TPuntoCoord c;
  ASSERT_TRUE(r.Centro(c));
  EXPECT_NEAR(c.lon, 2.1734, 1e-7);
  EXPECT_NEAR(c.lat, 41.3851, 1e-7);
}

// Squares around many points of one zone, most of them inside the box by the
// time they come (the common case of a long list): the box is exactly the
// extremes of the squares' sides, with altitudes taken in from every point.
// South of the equator too, where the box compares northings from the equator.
TEST_F(RectProyTest, MarginSquaresOfManyPointsGiveTheirExactExtremes) {
  for (const double lat0 : {41.0, -33.0}) {
    const double origen = lat0 < 0 ? 10000000.0 : 0.0;
    TRectProy r;
    double oeste = 1e300, este = -1e300, sur = 1e300, norte = -1e300;
    float alt_min = 1e30f, alt_max = -1e30f;
    for (int k = 0; k < 2000; ++k) {
      // Scattered points, and the corners of their area coming back with
      // squares a tenth of a millimetre larger each time.
      const int esquina = k % 8;
      const bool en_esquina = esquina < 4;
      const double margen = en_esquina ? 30.0 + k * 1e-5 : 10.0;
      TPuntoCoord c = en_esquina ? Coord(2.0 + (esquina & 1) * 0.999, lat0 + (esquina >> 1) * 0.999)
                                 : Coord(2.0 + (k * 7919 % 1000) * 1e-3, lat0 + (k * 104729 % 1000) * 1e-3);
      c.altitud = static_cast<float>((k * 37) % 900);
      r.Extiende(c, margen);
      const TPuntoUTM u = Utm(c.lon, c.lat);
      oeste = std::fmin(oeste, u.x - margen);
      este = std::fmax(este, (u.x - margen) + 2 * margen);
      sur = std::fmin(sur, (u.y - origen) - margen);
      norte = std::fmax(norte, (u.y - origen) + margen);
      alt_min = std::fmin(alt_min, c.altitud);
      alt_max = std::fmax(alt_max, c.altitud);
    }
    ASSERT_EQ(r.p1.tipo, 0);
    EXPECT_EQ(r.p1.p.x, oeste) << lat0;
    EXPECT_EQ(r.p2.p.x, este) << lat0;
    EXPECT_EQ(r.p1.p.y, sur + origen) << lat0;
    EXPECT_EQ(r.p2.p.y, norte + origen) << lat0;
    EXPECT_EQ(r.p1.altitud, alt_min) << lat0;
    EXPECT_EQ(r.p2.altitud, alt_max) << lat0;
  }
}

TEST_F(RectProyTest, BoxAcrossNeighbouringZones) {
  REQUIRE_PROJ_TOOL("cs2cs");
  // West corner in zone 30, east corner in zone 31.
  TRectProy r;
  r.Extiende(Coord(-0.5, 40.0), 100);
  r.Extiende(Coord(0.5, 40.2));
  ASSERT_EQ(r.p1.zona, 30);
  ASSERT_EQ(r.p2.zona, 31);
  EXPECT_FALSE(r.Cruza_Zonas());
  // The width is measured in the first corner's zone.
  const auto z30 = geotest::Ejecuta("cs2cs +proj=longlat +datum=WGS84 +to +proj=utm +zone=30 +datum=WGS84 -f %.4f",
                                    {geotest::Linea(-0.5, 40.0), geotest::Linea(0.5, 40.2)});
  ASSERT_EQ(z30.size(), 2u);
  EXPECT_NEAR(r.Ancho(), z30[1][0] - (z30[0][0] - 100), 0.05);
  EXPECT_NEAR(r.Alto(), Utm(0.5, 40.2).y - (Utm(-0.5, 40.0).y - 100), 1e-6);
  // Containment and centre through the first zone.
  EXPECT_TRUE(r.Contiene(Coord(0.0, 40.1)));
  EXPECT_TRUE(r.Contiene(Coord(-0.5, 40.0)));
  EXPECT_FALSE(r.Contiene(Coord(0.6, 40.1)));
  EXPECT_FALSE(r.Contiene(Coord(0.0, 40.3)));
  TPuntoCoord c;
  ASSERT_TRUE(r.Centro(c));
  EXPECT_NEAR(c.lon, 0.0, 0.01);
  EXPECT_NEAR(c.lat, 40.1, 0.01);
  // Ordering a box whose corners were given east first swaps whole corners.
  TRectProy s = r;
  std::swap(s.p1, s.p2);
  s.Ordena();
  EXPECT_EQ(s.p1.zona, 30);
  EXPECT_EQ(s.p2.zona, 31);
  EXPECT_LT(s.p1.p.y, s.p2.p.y);
}

TEST_F(RectProyTest, UtmBoxAcrossTheEquatorStaysOnePiece) {
  // The corners lie in bands of both hemispheres ('M' and 'N'), whose northings count
  // from different origins; the box is ordered, measured and tested from the equator.
  TRectProy r;
  r.Extiende(Coord(3.0, 0.2), 100);
  r.Extiende(Coord(3.01, -0.3), 100);
  ASSERT_EQ(r.p1.tipo, 0);
  ASSERT_EQ(r.p2.tipo, 0);
  const double sur = Utm(3.01, -0.3).y - 10000000.0 - 100, norte = Utm(3.0, 0.2).y + 100;
  EXPECT_NEAR(r.Alto(), norte - sur, 1e-6);
  for (const auto& [lon, lat, dentro] : {std::tuple(3.005, 0.0, true), std::tuple(3.005, -0.29, true),
                                         std::tuple(3.005, 0.19, true), std::tuple(3.005, 40.0, false),
                                         std::tuple(3.005, -0.31, false), std::tuple(3.005, -40.0, false)}) {
    EXPECT_EQ(r.Contiene(Coord(lon, lat)), dentro) << lat;
  }
  TPuntoCoord c;
  ASSERT_TRUE(r.Centro(c));
  EXPECT_NEAR(c.lat, -0.05, 0.001);
  TRectProy s = r;
  s.Ordena();
  EXPECT_NEAR(s.Alto(), r.Alto(), 1e-6);
  EXPECT_TRUE(s.Contiene(Coord(3.005, 0.0)));
  TRectProy lejos, cerca;
  lejos.Desde_Coords(Coord(3.0, 40.0), Coord(3.01, 40.1));
  cerca.Desde_Coords(Coord(3.0, -0.1), Coord(3.01, 0.1));
  EXPECT_FALSE(r.Solapa(lejos));
  EXPECT_TRUE(r.Solapa(cerca));
}

TEST_F(RectProyTest, BoxAcrossDistantZonesGoesThroughDegrees) {
  TRectProy r;
  r.Extiende(Coord(-0.5, 40.0), 100);
  r.Extiende(Coord(14.0, 41.0));
  ASSERT_EQ(r.p1.zona, 30);
  ASSERT_EQ(r.p2.zona, 33);
  EXPECT_TRUE(r.Cruza_Zonas());
  TPuntoGrados g1, g2;
  ASSERT_TRUE(r.p1.A_Grados(g1, -1));
  ASSERT_TRUE(r.p2.A_Grados(g2, -1));
  // Reference latitude: the corner nearer the equator.
  EXPECT_NEAR(r.Ancho(), std::cos(g1.y * kRad) * 6378137.0 * (g2.x - g1.x) * kRad, 1e-6);
  TPuntoCoord c;
  ASSERT_TRUE(r.Centro(c));
  EXPECT_NEAR(c.lon, (g1.x + g2.x) / 2, 1e-12);
  EXPECT_NEAR(c.lat, (g1.y + g2.y) / 2, 1e-12);
  EXPECT_TRUE(r.Contiene(Coord(7, 40.5)));
  EXPECT_FALSE(r.Contiene(Coord(15, 40.5)));
}

TEST_F(RectProyTest, SizesAndMargins) {
  // A geographic box across the equator measures its width on the equator.
  TRectProy g;
  g.Desde_Coords(Coord(10, -10), Coord(11, 10));
  EXPECT_TRUE(g.Cruza_Zonas());
  EXPECT_NEAR(g.Ancho(), 6378137.0 * kRad, 1e-6);
  EXPECT_NEAR(g.Lado_Mayor(), g.Alto(), 1e-9);
  // Along a central meridian the height is the scaled meridian arc, in one piece across
  // the equator.
  TRectProy m;
  m.Desde_Coords(Coord(9, -10), Coord(9, 10));
  EXPECT_NEAR(m.Alto(), 2 * Arco_Meridiano(10 * kRad, 0) * 0.9996, 1e-3);
  // Widening a geographic box by 630 m on a 6,300 km sphere: the latitudes by
  // 0.0057 degrees, the longitudes by the degrees of 630 m at 10 degrees north or
  // south, its latitude nearest a pole.
  g.Amplia(630);
  EXPECT_NEAR(g.p1.p.x, 10 - 0.0057295779513 / std::cos(10 * kRad), 1e-12);
  EXPECT_NEAR(g.p2.p.y, 10 + 0.0057295779513, 1e-12);

  struct {
    double ancho, alto;
    bool pequenyo;
  } casos[] = {{49, 10, true}, {50, 10, false}, {10, 50, false}, {0, 0, true}};
  for (const auto& c : casos) {
    TRectProy u;
    u.p1.Desde_UTM(Utm(2.1, 41.5));
    u.p2 = u.p1;
    u.p2.p.x += c.ancho;
    u.p2.p.y += c.alto;
    u.valida = 1;
    EXPECT_EQ(u.Es_Pequenyo(), c.pequenyo) << c.ancho << "x" << c.alto;
    u.Amplia(5);
    EXPECT_NEAR(u.Ancho(), c.ancho + 10, 1e-9);
  }
  TRectProy vacia;
  EXPECT_EQ(vacia.Alto(), 0);
  EXPECT_EQ(vacia.Lado_Mayor(), 0);
  EXPECT_FALSE(vacia.Es_Pequenyo());
  EXPECT_FALSE(vacia.Es_Vacio());
  TPuntoCoord c;
  EXPECT_FALSE(vacia.Centro(c));
}

// A margin in metres is as many metres east and west as north and south: the
// longitudes grow by more degrees the further the box lies from the equator.
// It was once added as latitude degrees, so a box at 60 degrees grew by half
// the margin east and west.
TEST_F(RectProyTest, MarginInMetresAtEveryLatitude) {
  const double grados = 1000.0 / 6300000.0 / kRad;
  struct {
    double lat1, lat2, margen_lon;
  } casos[] = {
      {0, 0, grados},
      {59, 60, 2 * grados},
      {-60, -59, 2 * grados},
      {-20, 45, grados / std::cos(45 * kRad)},
      // A box touching a pole: half the globe each way, not an infinity.
      {80, 90, 180},
  };
  for (const auto& c : casos) {
    TRectProy r;
    r.Desde_Coords(Coord(5, c.lat1), Coord(6, c.lat2));
    r.Amplia(1000);
    EXPECT_NEAR(r.p1.p.x, 5 - c.margen_lon, 1e-9) << c.lat1 << " " << c.lat2;
    EXPECT_NEAR(r.p2.p.x, 6 + c.margen_lon, 1e-9) << c.lat1 << " " << c.lat2;
    EXPECT_NEAR(r.p1.p.y, std::fmax(c.lat1 - grados, -90), 1e-9);
    EXPECT_NEAR(r.p2.p.y, std::fmin(c.lat2 + grados, 90), 1e-9);
    // Metres along the parallel of the side nearer the pole, on the same sphere.
    const double polar = std::fmax(std::fabs(c.lat1), std::fabs(c.lat2));
    if (polar < 89) EXPECT_NEAR(c.margen_lon * kRad * 6300000.0 * std::cos(polar * kRad), 1000.0, 1e-6);
  }
}

TEST_F(RectProyTest, OverlapAcrossTypes) {
  TRectProy a, b, c;
  a.Desde_Coords(Coord(2, 41), Coord(3, 42));
  b.Extiende(Coord(2.9, 41.9), 1000);  // a UTM box over a's corner
  c.Desde_Coords(Coord(3.5, 41), Coord(4, 42));
  EXPECT_TRUE(a.Solapa(b));
  EXPECT_TRUE(b.Solapa(a));
  EXPECT_FALSE(a.Solapa(c));
  EXPECT_FALSE(c.Solapa(a));
  EXPECT_FALSE(a.Solapa(TRectProy()));
  // Extending by another box and by a float box.
  a.Extiende_Rect(c);
  EXPECT_NEAR(a.p2.p.x, 4, 1e-12);
  TCajaGrados k;
  EXPECT_FALSE(a.Extiende_Caja(k));
  k.Extiende(vector2D(1.5, 40.5));
  ASSERT_TRUE(a.Extiende_Caja(k));
  EXPECT_NEAR(a.p1.p.x, 1.5, 1e-6);
  EXPECT_NEAR(a.p1.p.y, 40.5, 1e-6);
}

TEST_F(RectProyTest, Wgs84LimitsRoundTrip) {
  TRectProy r;
  TLimitesGrados l;
  EXPECT_FALSE(r.Limites_WGS84(l));
  EXPECT_EQ(l.oeste, 0);
  EXPECT_EQ(l.este, 0);
  EXPECT_EQ(l.norte, 0);
  EXPECT_EQ(l.sur, 0);

  const int ed50 = FindDatumByName("European 1950");
  ASSERT_GT(ed50, 0);
  Config().Datum.Set(ed50);
  r.Pon_WGS84(-3.7, 40.4, -3.6, 40.5);
  // The corners are held in the current datum: some 100 m away from the WGS 84 values.
  EXPECT_GT(std::fabs(r.p1.p.x + 3.7) + std::fabs(r.p1.p.y - 40.4), 5e-4);
  ASSERT_TRUE(r.Limites_WGS84(l));
  EXPECT_NEAR(l.oeste, -3.7, 1e-7);
  EXPECT_NEAR(l.este, -3.6, 1e-7);
  EXPECT_NEAR(l.norte, 40.5, 1e-7);
  EXPECT_NEAR(l.sur, 40.4, 1e-7);
}

TEST_F(RectProyTest, ClampsOfLatitudeAndLongitude) {
  TRectProy r;
  r.Desde_Coords(Coord(-179, -89), Coord(179, 89));
  ASSERT_TRUE(r.Limita_Longitud(-87.5, 93.5));
  EXPECT_EQ(r.p1.p.x, -87.5);
  EXPECT_EQ(r.p2.p.x, 93.5);
  ASSERT_TRUE(r.Limita_Latitud(35, 90));
  EXPECT_EQ(r.p1.p.y, 35);
  EXPECT_EQ(r.p2.p.y, 89);
  // A UTM box is clamped through degrees and stored as geographic corners.
  TRectProy u;
  u.Extiende(Coord(2.1, 41.5), 1000);
  ASSERT_TRUE(u.Limita_Latitud(-90, 41.5));
  EXPECT_EQ(u.p1.tipo, 1);
  EXPECT_EQ(u.p2.p.y, 41.5);
  // Corners that do not convert leave the box as it was.
  TRectProy x = r;
  x.p1.tipo = x.p2.tipo = 77;
  EXPECT_FALSE(x.Limita_Longitud(0, 1));
  EXPECT_EQ(x.p1.p.x, -87.5);
}

// Each projection clamps a world box to its own area of use.
TEST_F(RectProyTest, ProjectionsClampBoxesToTheirAreaOfUse) {
  TProyeccionTransversalMercator tm;
  tm.param.lon_origin = 3;
  TProyeccionLambert_2SP lambert_bajo;
  lambert_bajo.lat1 = 10;
  lambert_bajo.lat2 = 20;
  TProyeccionLambert_2SP lambert_alto;
  lambert_alto.lat1 = 60;
  lambert_alto.lat2 = 70;
  TProyeccionSuiza suiza;
  TProyeccionLatLon latlon;
  struct Caso {
    const TProyeccionVirtual* proy;
    double lon_min, lon_max, lat_min, lat_max;
  };
  const Caso casos[] = {
      {&tm, 3 - 15.0, 3 + 15.0, -89, 89},         {&lambert_bajo, -179, 179, -30, 60},
      {&lambert_alto, -179, 179, 20, 89},  {&suiza, -38, 53, 35, 89},
      {&latlon, -179, 179, -89, 89},
  };
  for (const Caso& c : casos) {
    TRectProy r;
    r.Desde_Coords(Coord(-179, -89), Coord(179, 89));
    c.proy->Limita_Caja(r);
    EXPECT_DOUBLE_EQ(r.p1.p.x, c.lon_min);
    EXPECT_DOUBLE_EQ(r.p2.p.x, c.lon_max);
    EXPECT_DOUBLE_EQ(r.p1.p.y, c.lat_min);
    EXPECT_DOUBLE_EQ(r.p2.p.y, c.lat_max);
  }
}

TEST(CajaGrados, SetTestsContainmentAndOverlap) {
  TCajaGrados k;
  EXPECT_FALSE(k.Valida());
  k.lat_min = -200.0f;
  EXPECT_TRUE(k.Valida());
  k.Invalida();
  EXPECT_EQ(k.lon_max, -1000.0f);
  TPuntoCoord c;
  EXPECT_FALSE(k.Centro(c));
  TRectProy r;
  r.valida = 1;
  k.A_RectProy(r);
  EXPECT_FALSE(r.valida);

  k.Extiende(vector2D(2.0, 41.0));
  k.Extiende(vector2D(3.0, 42.5));
  k.Extiende(vector2D(2.5, 40.0));
  EXPECT_EQ(k.lon_min, 2.0f);
  EXPECT_EQ(k.lat_min, 40.0f);
  EXPECT_EQ(k.lon_max, 3.0f);
  EXPECT_EQ(k.lat_max, 42.5f);
  // Strict bounds: a corner is outside with margin 0, inside with a margin.
  EXPECT_FALSE(k.Contiene(vector2D(2.0, 40.0), 0));
  EXPECT_TRUE(k.Contiene(vector2D(2.0, 40.0), 0.01));
  EXPECT_TRUE(k.Contiene(vector2D(2.5, 41.0), 0));
  ASSERT_TRUE(k.Centro(c));
  EXPECT_FLOAT_EQ(static_cast<float>(c.lon), 2.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(c.lat), 41.25f);
  k.Esquina_Superior(c);
  EXPECT_EQ(c.lon, 3.0);
  EXPECT_EQ(c.lat, 42.5);

  struct {
    float lon_min, lat_min, lon_max, lat_max;
    bool solapa;
  } otras[] = {{2.9f, 42.4f, 4, 44, true}, {3.1f, 40, 4, 41, false}, {0, 42.6f, 5, 43, false},
               {0, 0, 10, 50, true},      {3.0f, 42.5f, 3.5f, 43, true}};
  for (const auto& o : otras) {
    TCajaGrados b;
    b.lon_min = o.lon_min;
    b.lat_min = o.lat_min;
    b.lon_max = o.lon_max;
    b.lat_max = o.lat_max;
    EXPECT_EQ(k.Solapa(b), o.solapa) << o.lon_min << "," << o.lat_min;
    EXPECT_EQ(b.Solapa(k), o.solapa);
  }
  k.A_RectProy(r);
  ASSERT_TRUE(r.valida);
  EXPECT_EQ(r.p1.tipo, 1);
  EXPECT_EQ(r.p1.p.x, 2.0);
  EXPECT_EQ(r.p2.p.y, 42.5);
}

TEST_F(RectProyTest, FitBetweenTwoProjectionsOverAnArea) {
  REQUIRE_PROJ_TOOL("cs2cs");
  // UTM zone 31 to zone 30 over a 2 km square near the border.
  TProyeccion z31, z30;
  ASSERT_TRUE(z31.Crea_Por_Tipo(kProyUTM));
  ASSERT_TRUE(z30.Crea_Por_Tipo(kProyUTM));
  z31.Pon_Zona_Letra(31, 'T');
  z30.Pon_Zona_Letra(30, 'T');
  const BoxD area(250000, 252000, 4470000, 4468000);
  TMatriz3 M;
  ASSERT_TRUE(Ajusta_Transformacion_Proy(area, z31, -1, z30, -1, M));
  const auto ref = geotest::Ejecuta(
      "cs2cs +proj=utm +zone=31 +datum=WGS84 +to +proj=utm +zone=30 +datum=WGS84 -f %.4f",
      {geotest::Linea(250000, 4470000), geotest::Linea(252000, 4470000), geotest::Linea(250000, 4468000),
       geotest::Linea(252000, 4468000)});
  ASSERT_EQ(ref.size(), 4u);
  const vector2D esquinas[4] = {{250000, 4470000}, {252000, 4470000}, {250000, 4468000}, {252000, 4468000}};
  for (int i = 0; i < 4; ++i) {
    const vector2D t = M.Transform(esquinas[i]);
    // Exact through the first three corners (to the series' accuracy), close at the fourth.
    EXPECT_NEAR(t.x, ref[i][0], 0.05) << i;
    EXPECT_NEAR(t.y, ref[i][1], 0.05) << i;
  }
  // A corner that does not convert (beyond the UTM northing limit) fails the fit.
  const BoxD fuera(250000, 252000, 9990000, 9988000);
  EXPECT_FALSE(Ajusta_Transformacion_Proy(fuera, z31, -1, z30, -1, M));
  TProyeccion vacia;
  EXPECT_FALSE(Ajusta_Transformacion_Proy(area, vacia, -1, z30, -1, M));
}

}  // namespace
