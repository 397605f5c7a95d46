// The national grids: the transverse Mercator grids against PROJ's tmerc on their
// ellipsoids and the Ordnance Survey's published example, the lettered grid references
// of the British and Irish grids, and the Swiss polynomials against PROJ's somerc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/distancias.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/mallas_nacionales.h"
#include "geodesy/puntos.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/geodesy/referencia.h"
#include "tests/geodesy/test_coord_util.h"

namespace {

class MallasNacionales : public ::testing::Test {
 protected:
  void SetUp() override { geotest::CargaProyecciones(); }
};

using geotest::Malla;
using geotest::Punto;

// Forward conversions of a grid on its bound datum against cs2cs.
void Compara_Directa(const TProyeccionVirtual& p, const std::string& proj, const std::vector<Punto>& puntos,
                     double tol_m, double tol_grados) {
  std::vector<std::string> lineas;
  for (const Punto& q : puntos) lineas.push_back(geotest::Linea(q.lon, q.lat));
  // Both sides on the same ellipsoid and no datum shift: a pure projection.
  const auto ref = geotest::Ejecuta("cs2cs -f %.6f +proj=longlat " + proj.substr(proj.find("+ellps")) + " +to " + proj,
                                    lineas);
  ASSERT_EQ(ref.size(), puntos.size());
  for (size_t i = 0; i < puntos.size(); ++i) {
    vector3D v;
    ASSERT_TRUE(p.Grados_a_Proy(TPuntoGrados(puntos[i].lon, puntos[i].lat), v, p.Datum()));
    EXPECT_NEAR(v.x, ref[i][0], tol_m) << puntos[i].lon << " " << puntos[i].lat;
    EXPECT_NEAR(v.y, ref[i][1], tol_m) << puntos[i].lon << " " << puntos[i].lat;
    TPuntoGrados g;
    ASSERT_TRUE(p.Proy_a_Grados(v, g, p.Datum()));
    EXPECT_NEAR(g.x, puntos[i].lon, tol_grados);
    EXPECT_NEAR(g.y, puntos[i].lat, tol_grados);
  }
}

TEST_F(MallasNacionales, TransverseMercatorGridsAgreeWithProjOnTheirEllipsoids) {
  REQUIRE_PROJ_TOOL("cs2cs");
  struct Caso {
    int tipo;
    const char* datum;
    std::string proj;
    std::vector<Punto> puntos;
    double tol_m;
    double tol_grados;  // of the inverse series, which drift faster than the forward ones
  } casos[] = {
      {kProyBNG, "Ord Srvy Grt Britn",
       "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy",
       Malla(-6, 1.8, 50, 58.5, 6), 0.01, 1e-7},
      {kProyIrish, "Ireland 1965",
       "+proj=tmerc +lat_0=53.5 +lon_0=-8 +k_0=1.000035 +x_0=200000 +y_0=250000 +ellps=mod_airy",
       Malla(-10.5, -5.5, 51.4, 55.4, 6), 0.01, 1e-7},
      // Sweden reaches 8 degrees from its meridian, where the series drift by
      // centimetres forward and decimetres back.
      {kProySuecia, "RT 90", "+proj=tmerc +lat_0=0 +lon_0=15.808277777778 +k_0=1 +x_0=1500000 +y_0=0 +ellps=bessel",
       Malla(11, 24, 55, 69, 6), 0.05, 1e-5},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    const TProyeccionVirtual* p = ListaProyecciones().Busca_Tipo(c.tipo);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Datum(), geotest::IndiceDatum(c.datum));
    Compara_Directa(*p, c.proj, c.puntos, c.tol_m, c.tol_grados);
  }
}

// The British grid is EPSG:27700 to the millimetre over Great Britain, from the
// Scilly Isles to Shetland and St Kilda: cs2cs from OSGB 36's degrees (EPSG:4277,
// latitude first) to the grid by their codes alone. The way back too, within the
// 3 degrees of the meridian where the inverse series keep a millimetre.
TEST_F(MallasNacionales, BritishGridIsEpsg27700ToTheMillimetre) {
  REQUIRE_PROJ_TOOL("cs2cs");
  std::vector<Punto> puntos = Malla(-7, 1.8, 49.9, 58.7, 5);
  puntos.push_back({-6.3, 49.9});   // Scilly
  puntos.push_back({-1.3, 60.8});   // Unst, Shetland
  puntos.push_back({-8.6, 57.8});   // St Kilda
  std::vector<std::string> lineas;
  for (const Punto& q : puntos) lineas.push_back(geotest::Linea(q.lat, q.lon));
  const auto ref = geotest::Ejecuta("cs2cs -f %.6f EPSG:4277 EPSG:27700", lineas);
  ASSERT_EQ(ref.size(), puntos.size());
  TProyeccion_TM_BNG bng;
  for (size_t i = 0; i < puntos.size(); ++i) {
    SCOPED_TRACE(std::to_string(puntos[i].lon) + " " + std::to_string(puntos[i].lat));
    vector3D v;
    ASSERT_TRUE(bng.Grados_a_Proy(TPuntoGrados(puntos[i].lon, puntos[i].lat), v, bng.Datum()));
    EXPECT_NEAR(v.x, ref[i][0], 0.001);
    EXPECT_NEAR(v.y, ref[i][1], 0.001);
    if (std::fabs(puntos[i].lon + 2.0) > 3.0) continue;
    TPuntoGrados g;
    ASSERT_TRUE(bng.Proy_a_Grados(vector3D(ref[i][0], ref[i][1], 0), g, bng.Datum()));
    EXPECT_NEAR(g.x, puntos[i].lon, 1e-8);  // a millimetre or less
    EXPECT_NEAR(g.y, puntos[i].lat, 1e-8);
  }
}

// Grid references of the British grid land within 17 m of where PROJ puts them
// in WGS 84 (cs2cs from EPSG:27700 to EPSG:4326: the seven-parameter shift,
// itself good to 2 m), over Great Britain from the Scilly Isles to Shetland:
// the program's datum shift is the three parameters of its datum list (a 21 m
// class), as the README says.
TEST_F(MallasNacionales, BritishGridLandsWithinSeventeenMetresOfProjInWgs84) {
  REQUIRE_PROJ_TOOL("cs2cs");
  std::vector<Punto> puntos = Malla(-6, 1.5, 50.1, 58.5, 6);
  puntos.push_back({-6.3, 49.9});  // Scilly
  puntos.push_back({-1.3, 60.8});  // Unst, Shetland
  TProyeccion_TM_BNG bng;
  std::vector<vector3D> rejilla;
  std::vector<std::string> lineas;
  for (const Punto& q : puntos) {
    vector3D v;
    ASSERT_TRUE(bng.Grados_a_Proy(TPuntoGrados(q.lon, q.lat), v, bng.Datum()));
    rejilla.push_back(v);
    lineas.push_back(geotest::Linea(v.x, v.y));
  }
  const auto ref = geotest::Ejecuta("cs2cs -f %.9f EPSG:27700 EPSG:4326", lineas);
  ASSERT_EQ(ref.size(), puntos.size());
  double mayor = 0;
  for (size_t i = 0; i < puntos.size(); ++i) {
    TPuntoGrados g;
    ASSERT_TRUE(bng.Proy_a_Grados(rejilla[i], g, bng.Datum()));
    DString error;
    ASSERT_TRUE(Transforma_Grados_Datum(g, bng.Datum(), 0, error));
    // EPSG:4326 comes latitude first.
    const double d = Distancia(g, TPuntoGrados(ref[i][1], ref[i][0]), 1);
    mayor = std::max(mayor, d);
  }
  EXPECT_LE(mayor, 17.0);
}

TEST_F(MallasNacionales, BritishGridMatchesTheOrdnanceSurveyExample) {
  TProyeccion_TM_BNG bng;
  // 52 39' 27.2531" N, 1 43' 4.5177" E on OSGB 36 is E 651409.903, N 313177.270.
  const double lat = 52 + 39 / 60.0 + 27.2531 / 3600.0;
  const double lon = 1 + 43 / 60.0 + 4.5177 / 3600.0;
  vector3D v;
  ASSERT_TRUE(bng.Grados_a_Proy(TPuntoGrados(lon, lat), v, bng.Datum()));
  EXPECT_NEAR(v.x, 651409.903, 0.05);
  EXPECT_NEAR(v.y, 313177.270, 0.05);

  TPuntoProyZona r;
  ASSERT_TRUE(bng.Texto_Referencia_Rejilla(vector3D(651409, 313177, 0), r));
  EXPECT_STREQ(r.zona.Text(), "TG");
  EXPECT_DOUBLE_EQ(r.x, 51409);
  EXPECT_DOUBLE_EQ(r.y, 13177);
  vector3D atras;
  ASSERT_TRUE(bng.Lee_Referencia_Rejilla(r, atras));
  EXPECT_DOUBLE_EQ(atras.x, 651409);
  EXPECT_DOUBLE_EQ(atras.y, 313177);
}

TEST_F(MallasNacionales, LetteredGridReferences) {
  TProyeccion_TM_BNG bng;
  TProyeccion_TM_Irish irish;
  struct Caso {
    const TProyeccionVirtual* p;
    double x, y;
    const char* zona;
    double rx, ry;
  } casos[] = {
      {&bng, 651409, 313177, "TG", 51409, 13177},
      {&bng, 0, 0, "SV", 0, 0},                      // the south-west corner
      {&bng, 400000, 0, "SZ", 0, 0},
      {&bng, 530000, 180000, "TQ", 30000, 80000},    // London
      {&bng, 325000, 673000, "NT", 25000, 73000},    // Edinburgh
      {&bng, 445000, 1140000, "HU", 45000, 40000},   // Shetland
      {&bng, 465000, 1210000, "HP", 65000, 10000},
      {&bng, 1600000, 100000, "--", 1600000, 100000},
      {&bng, 300000, -5, "--", 300000, -5},
      {&irish, 315904, 234671, "O", 15904, 34671},
      {&irish, 0, 0, "V", 0, 0},
      {&irish, 400000, 10000, "--", 400000, 10000},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.zona);
    TPuntoProyZona r;
    ASSERT_TRUE(c.p->Texto_Referencia_Rejilla(vector3D(c.x, c.y, 0), r));
    EXPECT_STREQ(r.zona.Text(), c.zona);
    EXPECT_DOUBLE_EQ(r.x, c.rx);
    EXPECT_DOUBLE_EQ(r.y, c.ry);
    vector3D v;
    ASSERT_TRUE(c.p->Lee_Referencia_Rejilla(r, v));
    EXPECT_DOUBLE_EQ(v.x, c.x);
    EXPECT_DOUBLE_EQ(v.y, c.y);
  }
  // Coordinates that are not numbers or lie beyond any integer square index are outside
  // the lettered area like any other, their values kept.
  const double nan = std::nan("");
  const TProyeccionVirtual* const rejillas[] = {&bng, &irish};
  for (const TProyeccionVirtual* p : rejillas) {
    for (const vector2D& v : {vector2D(nan, 100000), vector2D(100000, nan), vector2D(1e300, 100000),
                              vector2D(100000, 1e20), vector2D(-1e300, 100000)}) {
      TPuntoProyZona r;
      ASSERT_TRUE(p->Texto_Referencia_Rejilla(vector3D(v.x, v.y, 0), r));
      EXPECT_STREQ(r.zona.Text(), "--") << v.x << " " << v.y;
      EXPECT_TRUE(r.x == v.x || (std::isnan(r.x) && std::isnan(v.x)));
      EXPECT_TRUE(r.y == v.y || (std::isnan(r.y) && std::isnan(v.y)));
    }
  }
  // References that do not read are refused rather than placed in another square.
  for (const char* mala : {"Tg", "tg", "TI", "TGX", "I"}) {
    TPuntoProyZona r;
    r.zona = mala;
    vector3D v(1, 2, 3);
    EXPECT_FALSE(bng.Lee_Referencia_Rejilla(r, v)) << mala;
    EXPECT_EQ(v.x, 1);
  }
  for (const char* mala : {"o", "E", "OO"}) {
    TPuntoProyZona r;
    r.zona = mala;
    vector3D v;
    EXPECT_FALSE(irish.Lee_Referencia_Rejilla(r, v)) << mala;
  }
}

TEST_F(MallasNacionales, SwissPolynomialsAgainstProjObliqueMercator) {
  TProyeccionSuiza suiza;
  EXPECT_EQ(suiza.Datum(), geotest::IndiceDatum("CH-1903"));
  TPuntoGrados g;
  ASSERT_TRUE(suiza.Proy_a_Grados(vector3D(600000, 200000, 0), g, -1));
  EXPECT_DOUBLE_EQ(g.y, 16.902866 * 2.7777777777777777);
  EXPECT_DOUBLE_EQ(g.x, 2.67825 * 2.7777777777777777);
  EXPECT_NEAR(g.y, 46.95240555555555, 1e-12);
  EXPECT_NEAR(g.x, 7.439583333333332, 1e-12);
  vector3D v;
  ASSERT_TRUE(suiza.Grados_a_Proy(g, v, -1));
  EXPECT_NEAR(v.x, 600000, 1e-6);
  EXPECT_NEAR(v.y, 200000, 1e-6);

  REQUIRE_PROJ_TOOL("cs2cs");
  const std::vector<Punto> puntos = Malla(6.0, 10.4, 45.9, 47.7, 6);
  std::vector<std::string> lineas;
  for (const Punto& q : puntos) lineas.push_back(geotest::Linea(q.lon, q.lat));
  const auto ref = geotest::Ejecuta(
      "cs2cs -f %.4f +proj=longlat +ellps=bessel +to +proj=somerc +lat_0=46.95240555555556 "
      "+lon_0=7.439583333333333 +k_0=1 +x_0=600000 +y_0=200000 +ellps=bessel",
      lineas);
  ASSERT_EQ(ref.size(), puntos.size());
  for (size_t i = 0; i < puntos.size(); ++i) {
    ASSERT_TRUE(suiza.Grados_a_Proy(TPuntoGrados(puntos[i].lon, puntos[i].lat), v, -1));
    EXPECT_NEAR(v.x, ref[i][0], 1.0) << puntos[i].lon << " " << puntos[i].lat;
    EXPECT_NEAR(v.y, ref[i][1], 1.0) << puntos[i].lon << " " << puntos[i].lat;
    ASSERT_TRUE(suiza.Proy_a_Grados(vector3D(ref[i][0], ref[i][1], 0), g, -1));
    EXPECT_NEAR(g.x, puntos[i].lon, 1.0 / 75000);  // a metre of longitude there
    EXPECT_NEAR(g.y, puntos[i].lat, 1.0 / 111000);
  }
}

TEST_F(MallasNacionales, DutchGridIsTheTransverseMercatorOfItsTable) {
  TProyeccionHolanda rd;
  TProyeccionTransversalMercator tm;
  tm.param.lon_origin = 5.38763;
  tm.param.lat_origin = 0;
  tm.param.false_northing = -5316592;
  tm.param.false_easting = 155000;
  tm.param.scale_factor = 0.9999079;
  const int datum = geotest::IndiceDatum("Rijksdriehoeksmeting");
  EXPECT_EQ(rd.Datum(), datum);
  for (const Punto& q : Malla(3.3, 7.2, 50.7, 53.6, 4)) {
    vector3D a, b;
    ASSERT_TRUE(rd.Grados_a_Proy(TPuntoGrados(q.lon, q.lat), a, datum));
    ASSERT_TRUE(tm.Grados_a_Proy(TPuntoGrados(q.lon, q.lat), b, datum));
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
  }
  // Amersfoort, the origin of the real grid, lands within metres of (155000, 463000).
  vector3D v;
  ASSERT_TRUE(rd.Grados_a_Proy(TPuntoGrados(5.38763888888889, 52.15616055555555), v, datum));
  EXPECT_NEAR(v.x, 155000, 5);
  EXPECT_NEAR(v.y, 463000, 50);
}

}  // namespace
