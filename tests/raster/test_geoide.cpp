// The built-in geoid grid: the established values and interpolation cases, the table
// against its generator, and the interpolation against PROJ's full EGM96 grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "raster/geoide.h"
#include "raster/geoide_tabla.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/referencia.h"

namespace {

constexpr const char* kEgm96 = "/usr/share/proj/egm96_15.gtx";

TPuntoCoord Pos(double lon, double lat) {
  TPuntoCoord p;
  p.lon = lon;
  p.lat = lat;
  return p;
}

TEST(Geoide, CasosEstablecidos) {
  struct Caso {
    double lon, lat, esperado;
  };
  const Caso casos[] = {
      {80, 0, -102},
      {0, 0, 18},
      {85, 5, (-102 + -63 + -95 + -63) / 4.0},
      // Beyond the grid: the 80-degree row, the 180 meridian.
      {0, 85, Altura_Geoide_Grados(0, 79.9999)},
      {200, 0, Altura_Geoide_Grados(179.9999, 0)},
      // Latitude 75 S and 5 S on a grid meridian: the mean of the two rows around it.
      {-30, -75, (kGeoideOeste[16][3] + kGeoideOeste[15][3]) / 2.0},
      {40, -5, (kGeoideEste[9][4] + kGeoideEste[8][4]) / 2.0},
      // Longitude 0 takes the western table, which holds the same meridian.
      {0, 45, (kGeoideOeste[3][0] + kGeoideOeste[4][0]) / 2.0},
  };
  for (const Caso& c : casos)
    EXPECT_NEAR(Altura_Geoide(Pos(c.lon, c.lat)), c.esperado, 1e-9) << c.lon << " " << c.lat;
  EXPECT_NEAR(Altura_Geoide(Pos(0, 85)), 33.0, 0.01);
}

// Exactly on the last node (80 N/S, 180 E/W) there is no cell beyond it: the reading
// stays inside the table and gives that node's value.
TEST(Geoide, BordeExactoSinLeerFueraDeLaTabla) {
  EXPECT_NEAR(Altura_Geoide_Grados(180, 80), 3, 0.01);
  EXPECT_NEAR(Altura_Geoide_Grados(-180, -80), -53, 0.01);
  EXPECT_NEAR(Altura_Geoide_Grados(10, 80), 34, 0.01);
  EXPECT_NEAR(Altura_Geoide_Grados(180, 0), 22, 0.01);
  EXPECT_TRUE(std::isfinite(Altura_Geoide_Grados(NAN, NAN)));
}

TEST(Geoide, TablasCompartenLosMeridianos0y180) {
  for (int r = 0; r < 17; ++r) {
    EXPECT_EQ(kGeoideEste[r][0], kGeoideOeste[r][0]) << r;
    EXPECT_EQ(kGeoideEste[r][18], kGeoideOeste[r][18]) << r;
  }
}

// The checked-in table is exactly what its generator writes from PROJ's grid.
TEST(Geoide, TablaIgualASuGenerador) {
  if (!std::ifstream(kEgm96).good()) MISSING_REFERENCE() << kEgm96 << " (proj-data) not installed";
  if (std::system("command -v python3 > /dev/null 2>&1") != 0) MISSING_REFERENCE() << "python3 not installed";
  const std::string dir = testenv::SourceDir() + "/raster/";
  const std::string salida = testenv::ScratchDir() + "geoide_tabla.cpp";
  ASSERT_EQ(std::system(("python3 " + dir + "geoide_tabla.py " + kEgm96 + " > " + salida).c_str()), 0);
  std::ifstream a(dir + "geoide_tabla.cpp"), b(salida);
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
}

// PROJ's geoid height at each position: cs2cs from ellipsoidal heights (EPSG:4979) to
// EGM96 heights gives -N for a height of 0.
std::vector<double> GeoideProj(const std::vector<std::pair<double, double>>& lonlat) {
  std::vector<std::string> lineas;
  for (const auto& [lon, lat] : lonlat) lineas.push_back(geotest::Linea(lat, lon, 0.0));
  std::vector<double> n;
  for (const auto& v : geotest::Ejecuta("cs2cs -d 6 EPSG:4979 EPSG:4326+5773", lineas)) n.push_back(-v[2]);
  return n;
}

// Nodes of the rows taken from EGM96 are its value rounded to the metre.
TEST(Geoide, NodosIgualAEgm96Redondeado) {
  REQUIRE_PROJ_TOOL("cs2cs");
  if (!std::ifstream(kEgm96).good()) MISSING_REFERENCE() << kEgm96 << " (proj-data) not installed";
  std::vector<std::pair<double, double>> nodos;
  for (int r = 0; r < 17; ++r) {
    const int lat = 80 - 10 * r;
    if (lat == 80 || lat == 10 || lat == 0 || lat == -80) continue;  // established rows
    for (int c = 0; c < 19; ++c) {
      nodos.push_back({10.0 * c, lat});
      nodos.push_back({-10.0 * c, lat});
    }
  }
  const std::vector<double> n = GeoideProj(nodos);
  ASSERT_EQ(n.size(), nodos.size());
  for (size_t i = 0; i < nodos.size(); ++i) {
    const auto [lon, lat] = nodos[i];
    const int r = static_cast<int>(8 - lat / 10), c = static_cast<int>(std::fabs(lon) / 10);
    const int v = lon > 0 ? kGeoideEste[r][c] : kGeoideOeste[r][c];
    EXPECT_LE(std::fabs(v - n[i]), 0.5 + 1e-3) << lon << " " << lat;
  }
}

// Between nodes the 10-degree grid follows the full geoid within its resolution: over
// the whole grid the mean departure is about 2 m and the worst about 25 m (steep
// geoid slopes south of the Himalaya and around New Guinea).
TEST(Geoide, InterpolacionFrenteAProj) {
  REQUIRE_PROJ_TOOL("cs2cs");
  if (!std::ifstream(kEgm96).good()) MISSING_REFERENCE() << kEgm96 << " (proj-data) not installed";
  std::mt19937 rng(2026);
  std::uniform_real_distribution<double> dlon(-180, 180), dlat(-80, 80);
  std::vector<std::pair<double, double>> pos;
  for (int i = 0; i < 1000; ++i) pos.push_back({dlon(rng), dlat(rng)});
  const std::vector<double> n = GeoideProj(pos);
  ASSERT_EQ(n.size(), pos.size());
  double peor = 0, suma = 0;
  size_t ipeor = 0;
  for (size_t i = 0; i < pos.size(); ++i) {
    const double e = std::fabs(Altura_Geoide_Grados(pos[i].first, pos[i].second) - n[i]);
    suma += e;
    if (e > peor) peor = e, ipeor = i;
  }
  std::printf("geoid grid vs PROJ egm96_15.gtx: worst %.2f m at lon %.3f lat %.3f, mean %.2f m\n", peor,
              pos[ipeor].first, pos[ipeor].second, suma / pos.size());
  EXPECT_LT(peor, 30.0);
  EXPECT_LT(suma / pos.size(), 3.0);
}

}  // namespace
