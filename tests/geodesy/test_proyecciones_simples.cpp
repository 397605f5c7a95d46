// The projection interface's answers by type code, the parameter records, and the
// geographic, Mercator, polyconic and ECEF projections (against cs2cs and cct).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/param_proy.h"
#include "geodesy/proyeccion_tm.h"
#include "geodesy/proyecciones_simples.h"
#include "geodesy/puntos.h"
#include "services/config.h"
#include "tests/geodesy/referencia.h"

namespace {

// Holds each projection to fixed answers and to outside reference values, in both directions where
// an inverse exists. The fixture reloads the datum table and selects datum 0 before each test, so
// no test depends on another's state. Mercator and polyconic share one comparison helper that
// returns its worst forward and inverse errors in metres, while ECEF runs its own loop because it
// also compares heights. The reference comparisons first require the external tool they run. Exact
// and limit cases follow each comparison on the same projection object.
constexpr double kPiT = 3.141592653589793;

class ProyeccionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    Config().Datum.Set(0);
  }
  // Must equal the semi-major axis of datum 0, because many expectations are exact multiples of
  // it.
  const double a = 6378137.0;
};

TEST_F(ProyeccionTest, AnswersByTypeCode) {
  // One row per object. The two degree classes share code 1, and one ECEF class serves both 23 and
  // 24.
  struct Caso {
    std::shared_ptr<TProyeccionVirtual> p;
    int tipo;
    const char* corto;
    const char* largo;
    bool metros, admite, selecc_dialogo, selecc, usa_zona, zona_utm;
  } casos[] = {
      {std::make_shared<TProyeccionUTM>(0, true), 0, "UTM", "Universal Transverse Mercator", true, true, true, true, true, true},
      {std::make_shared<TProyeccionLatLon>(), 1, "Lat/Long", "Latitude/Longitude", false, true, true, true, false, false},
      {std::make_shared<TProyeccionLatLonGrados>(), 1, "Lat/Long", "Latitude/Longitude", false, true, true, true, false, false},
      {std::make_shared<TProyeccionMercator>(), 2, "Mercator", "Mercator", true, false, true, true, false, false},
      {std::make_shared<TProyeccionTransversalMercator>(), 3, "Transversal Mercator", "Transversal Mercator", true,
       false, true, true, false, false},
      {std::make_shared<TProyeccionPolyconic>(), 18, "Polyconic", "Polyconic", true, false, true, true, false, false},
      {std::make_shared<TProyeccionDefault>(), 19, "Automatic", "Automatic UTM", true, false, false, true, true, true},
      {std::make_shared<TProyeccionECEF>(23), 23, "ECEF", "Earth Centered Proyection, XYZ", true, true, true, true,
       false, false},
      {std::make_shared<TProyeccionECEF>(24), 24, "ECEF", "Earth Centered Proyection, XYZ", true, true, true, true,
       false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    const TProyeccionVirtual& p = *c.p;
    EXPECT_EQ(p.Tipo(), c.tipo);
    EXPECT_STREQ(p.Nombre_Corto().Text(), c.corto);
    EXPECT_STREQ(p.Nombre_Largo().Text(), c.largo);
    EXPECT_EQ(p.Metros(), c.metros);
    // -1 holds until Pon_Datum is called; the clone checks further down see the number that was
    // set.
    EXPECT_EQ(p.Datum(), -1);
    EXPECT_EQ(p.Admite_Coordenadas(), c.admite);
    // The argument matters only for type 19 here: it is refused with 1 and accepted with 0.
    EXPECT_EQ(p.Seleccionable_Para_Mapa(1), c.selecc_dialogo);
    EXPECT_EQ(p.Seleccionable_Para_Mapa(0), c.selecc);
    EXPECT_EQ(p.Usa_Zona(), c.usa_zona);
    EXPECT_EQ(p.Zona_UTM(), c.zona_utm);
    // The caller owns the raw pointer Clona returns, hence the unique_ptr.
    std::unique_ptr<TProyeccionVirtual> copia(p.Clona());
    EXPECT_EQ(copia->Tipo(), c.tipo);
    DString d;
    p.Descripcion(d);
    if (c.tipo != 0 && c.tipo != 19) {  // UTM and the automatic UTM add their zone
      // The text is the long name plus the unit, for example "Polyconic meters" or
      // "Latitude/Longitude degrees".
      EXPECT_EQ(std::string(d.Text()), std::string(c.largo) + (c.metros ? " meters" : " degrees"));
    }
  }
}

TEST_F(ProyeccionTest, BaseBehaviour) {
  TProyeccionPolyconic p;  // overrides none of the grid and scale operations
  TPuntoProyZona z;
  // Preset so that the check below shows the call fills x and y but leaves the zone text alone.
  z.zona = "keep";
  ASSERT_TRUE(p.Texto_Referencia_Rejilla(vector3D(1.5, 2.5, 3.5), z));
  EXPECT_EQ(z.x, 1.5);
  EXPECT_EQ(z.y, 2.5);
  EXPECT_STREQ(z.zona.Text(), "keep");
  vector3D v;
  z.z = 9;
  ASSERT_TRUE(p.Lee_Referencia_Rejilla(z, v));
  EXPECT_EQ(v.z, 9);
  double fx = 0, fy = 0;
  TPuntoCoord c;
  c.lon = 10;
  c.lat = 60;
  // The inherited factors are 1 whatever the latitude; at the same 60 degrees Mercator gives 0.5.
  p.Factores_Escala_Punto(c, fx, fy);
  EXPECT_EQ(fx, 1.0);
  EXPECT_EQ(fy, 1.0);
  // The second byte is a guard: an empty zone letter may write only the terminator in the first.
  char zl[2] = {5, 'X'};
  p.Zona_Letra(zl);
  EXPECT_EQ(zl[0], 0);
  EXPECT_EQ(zl[1], 'X');
  // The base Proy_a_Coord gives a geographic point; Coord_a_Proy goes through it.
  TPuntoProy g;
  // Northings here start at pi times a on the equator, so this point lies 200000 m north of it and
  // 100000 m east of the central meridian.
  ASSERT_TRUE(p.Proy_a_Coord(vector3D(100000, kPiT * a + 200000, 7), g, 0));
  EXPECT_EQ(g.tipo, 1);
  vector3D w;
  ASSERT_TRUE(p.Coord_a_Proy(g, w, 0));
  EXPECT_NEAR(w.x, 100000, 1e-6);
  EXPECT_NEAR(w.y, kPiT * a + 200000, 1e-6);
  // A point of a type no list knows does not convert.
  TPuntoProy desconocido;
  desconocido.tipo = 77;
  desconocido.p = vector2D(1, 2);
  EXPECT_FALSE(p.Coord_a_Proy(desconocido, w, 0));
}

TEST_F(ProyeccionTest, ParameterRecords) {
  // The values bracket the tolerance for equal reals: a difference of 0.000001 still counts as
  // equal, 0.0000011 does not.
  double r1 = 1.0, r2 = 1.000001, r3 = 1.0000011;
  int i1 = 5, i2 = 5;
  uint8_t h1 = 1, h2 = 0;
  signed char b1 = 31, b2 = 31;
  VectorP<TParamProy> l(5, 5);
  // Each call appends a record and returns its index, so the eleventh gives 10. A real's record
  // keeps the address it was given, so the variable has to outlive the list.
  const int k2a = TParamProy::Anyade_Real_Simple(l, &r1, "a");
  const int k2b = TParamProy::Anyade_Real_Simple(l, &r2, "b");
  const int k2c = TParamProy::Anyade_Real_Simple(l, &r3, "c");
  const int k1a = TParamProy::Anyade_Real(l, &r1, "d", 0);
  const int k1b = TParamProy::Anyade_Real(l, &r1, "e", 1);
  const int k3a = TParamProy::Anyade_Entero(l, &i1, "f", -9999, -9999);
  const int k3b = TParamProy::Anyade_Entero(l, &i2, "g", 0, 3);
  const int k4a = TParamProy::Anyade_Hemisferio(l, &h1, "h");
  const int k4b = TParamProy::Anyade_Hemisferio(l, &h2, "i");
  const int k5a = TParamProy::Anyade_Byte(l, &b1, "j", 1, 60);
  const int k5b = TParamProy::Anyade_Byte(l, &b2, "k", 1, 60);
  EXPECT_EQ(k5b, 10);
  TParamProy cero;
  // Kind, value and the extra number count; name and limits do not. Records d and e share r1 but
  // differ in the extra number, a and d share r1 but differ in kind, while f and g match despite
  // different limits.
  struct {
    int a, b;
    bool igual;
  } casos[] = {{k2a, k2b, true},  {k2a, k2c, false}, {k1a, k1a, true},  {k1a, k1b, false},
               {k2a, k1a, false}, {k3a, k3b, true},  {k4a, k4b, false}, {k5a, k5b, true}};
  for (const auto& c : casos) EXPECT_EQ(TParamProy::Igual(l[c.a], l[c.b]), c.igual) << c.a << " " << c.b;
  // A default record has no value to compare, so it is not equal even to itself.
  EXPECT_FALSE(TParamProy::Igual(cero, cero));
  EXPECT_EQ(cero.minimo, -9999);
  // Limits of -9999 and -9999 mean no range check, so 123456 passes. With 0 to 3 the lower bound
  // itself is allowed and 4 is refused.
  EXPECT_TRUE(l[k3a].Admite(123456));
  EXPECT_FALSE(l[k3b].Admite(4));
  EXPECT_TRUE(l[k3b].Admite(0));
  EXPECT_EQ(l[k1b].extra, 1);
}

TEST_F(ProyeccionTest, Geographic) {
  TProyeccionLatLon ll;
  vector3D v;
  // In degree mode the coordinates pass through unchanged, with the altitude in z.
  ASSERT_TRUE(ll.Grados_a_Proy(TPuntoGrados(1, -2, 30), v, 0));
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, -2);
  EXPECT_EQ(v.z, 30);
  double fx, fy;
  TPuntoCoord c;
  c.lat = 60;
  // In degree mode the factors are metres per degree: fx is fy times the cosine of the latitude,
  // so at 60 degrees it is half of fy.
  ll.Factores_Escala_Punto(c, fx, fy);
  EXPECT_DOUBLE_EQ(fx, 55661.93578484805);
  EXPECT_EQ(fy, 111323.87156969607);

  // Switches the same object to metres: one degree becomes a times pi/180, about 111319.49, and z
  // stays the altitude.
  ll.Pon_Unidades_Metros(true);
  DString d;
  ll.Descripcion(d);
  EXPECT_STREQ(d.Text(), "Latitude/Longitude meters");
  ASSERT_TRUE(ll.Grados_a_Proy(TPuntoGrados(1, -2, 30), v, 0));
  EXPECT_EQ(v.x, 1 * a * 0.017453292519943295);
  EXPECT_EQ(v.y, -2 * a * 0.017453292519943295);
  TPuntoGrados g;
  ASSERT_TRUE(ll.Proy_a_Grados(v, g, 0));
  EXPECT_NEAR(g.x, 1, 1e-15);
  EXPECT_NEAR(g.y, -2, 1e-15);
  EXPECT_EQ(g.altitud, 30);
  // In metre mode the factors turn into plain ratios: cos 60 = 0.5 along x and 1 along y.
  ll.Factores_Escala_Punto(c, fx, fy);
  EXPECT_DOUBLE_EQ(fx, 0.5);
  EXPECT_EQ(fy, 1.0);
  // The datum's semi-major axis is used.
  const int osgb = FindDatumByName("Ord Srvy Grt Britn");
  ASSERT_TRUE(ll.Grados_a_Proy(TPuntoGrados(1, 0), v, osgb));
  EXPECT_EQ(v.x, 6377563.396 * 0.017453292519943295);

  TProyeccionLatLonGrados grados;
  EXPECT_EQ(grados.Tipo(), 1);
  std::unique_ptr<TProyeccionVirtual> copia(grados.Clona());
  // typeid needs a reference to a polymorphic object to give the dynamic type. The clone of the
  // Grados class is a plain TProyeccionLatLon, so it must not be cast back to the derived class.
  const TProyeccionVirtual& hecha = *copia;
  EXPECT_EQ(typeid(hecha), typeid(TProyeccionLatLon));
  // A clone has to carry both settings, the unit and the datum.
  ll.Pon_Datum(3);
  std::unique_ptr<TProyeccionVirtual> copia2(ll.Clona());
  EXPECT_TRUE(copia2->Metros());
  EXPECT_EQ(copia2->Datum(), 3);
}

// Projects a set of points with cs2cs and with one of our projections, both ways.
void ComparaConCs2cs(const TProyeccionVirtual& p, const std::string& destino, const std::vector<TPuntoGrados>& pts,
                     double offset_y, double& peor, double& peor_inv) {
  std::vector<std::string> lineas;
  for (const auto& g : pts) lineas.push_back(geotest::Linea(g.x, g.y));
  // The source is a sphere of the same radius as the target, so no datum shift or ellipsoid enters
  // the comparison. Six decimals keep rounding far below the 0.001 m limits.
  const auto ref = geotest::Ejecuta("cs2cs -f %.6f +proj=longlat +R=6378137 +to " + destino, lineas);
  ASSERT_EQ(ref.size(), pts.size());
  // Results leave through references because the ASSERT macros need a function returning void.
  peor = peor_inv = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    vector3D v;
    ASSERT_TRUE(p.Grados_a_Proy(pts[i], v, 0)) << pts[i].x << "," << pts[i].y;
    // offset_y removes the constant our projection adds to the northing and the tool does not.
    peor = std::max(peor, std::hypot(v.x - ref[i][0], v.y - offset_y - ref[i][1]));
    TPuntoGrados g;
    // The inverse starts from the tool's output, not from our own forward result, so matching
    // errors in the two directions cannot cancel out.
    ASSERT_TRUE(p.Proy_a_Grados(vector3D(ref[i][0], ref[i][1] + offset_y, 0), g, 0));
    // Turns degrees into metres so both directions share one limit; at latitude 60 a degree of
    // longitude counts as 55660 m. Longitudes are not wrapped, so returning 180 for -180 would
    // count as a full turn.
    peor_inv = std::max(peor_inv, std::hypot((g.x - pts[i].x) * 111320 * std::cos(g.y * kPiT / 180),
                                             (g.y - pts[i].y) * 111320));
  }
}

TEST_F(ProyeccionTest, MercatorMatchesCs2cs) {
  REQUIRE_PROJ_TOOL("cs2cs");
  std::vector<TPuntoGrados> pts;
  // Stops at 85 degrees because the northing grows without bound towards the poles. The grid has
  // 35 latitudes by 13 longitudes, 455 points.
  for (double lat = -85; lat <= 85; lat += 5) {
    for (double lon = -180; lon <= 180; lon += 30) pts.emplace_back(lon, lat);
  }
  TProyeccionMercator m;
  double peor, peor_inv;
  ComparaConCs2cs(m, "+proj=merc +R=6378137", pts, 0, peor, peor_inv);
  EXPECT_LT(peor, 0.001);
  EXPECT_LT(peor_inv, 0.001);
  vector3D v;
  ASSERT_TRUE(m.Grados_a_Proy(TPuntoGrados(10, 0), v, 0));
  EXPECT_NEAR(v.y, 0, 1e-6);
  // The two poles differ: the north one gives a huge but finite northing, the south one is
  // refused, so callers must check the result.
  ASSERT_TRUE(m.Grados_a_Proy(TPuntoGrados(10, 90), v, 0));
  EXPECT_TRUE(std::isfinite(v.y));
  EXPECT_GT(v.y, 1e8);
  EXPECT_FALSE(m.Grados_a_Proy(TPuntoGrados(10, -90), v, 0));
  TPuntoGrados g;
  // A northing of 501 radii is refused; at 85 degrees it is only about 3.13 radii.
  EXPECT_FALSE(m.Proy_a_Grados(vector3D(0, 501 * a, 0), g, 0));
  double fx, fy;
  TPuntoCoord c;
  c.lat = 60;
  // Both factors are cos 60 = 0.5, since Mercator stretches equally in both directions.
  m.Factores_Escala_Punto(c, fx, fy);
  EXPECT_DOUBLE_EQ(fx, 0.5);
  EXPECT_DOUBLE_EQ(fy, 0.5);
}

TEST_F(ProyeccionTest, PolyconicMatchesCs2cs) {
  REQUIRE_PROJ_TOOL("cs2cs");
  TProyeccionPolyconic p;
  Vector<DString> campos;
  // In this form the name comes first and the origin longitude is at index 1.
  campos.Add("Polyconic");
  campos.Add("-54");
  ASSERT_TRUE(p.Lee_Parametros(campos));
  EXPECT_EQ(p.lon_origin, -54);
  std::vector<TPuntoGrados> pts;
  for (double lat = -70; lat <= 70; lat += 5) {
    for (double dl = -30; dl <= 30; dl += 7.5) pts.emplace_back(-54 + dl, lat);
  }
  pts.emplace_back(-60, 1e-11);  // on the equator by the projection's own test
  double peor, peor_inv;
  // The offset is pi times a, about 20037508.34 m, the northing our projection gives the equator.
  ComparaConCs2cs(p, "+proj=poly +R=6378137 +lon_0=-54", pts, kPiT * a, peor, peor_inv);
  EXPECT_LT(peor, 0.001);
  EXPECT_LT(peor_inv, 0.001);

  vector3D v;
  ASSERT_TRUE(p.Grados_a_Proy(TPuntoGrados(-50, 0), v, 0));
  EXPECT_EQ(v.y, kPiT * a);
  ASSERT_TRUE(p.Grados_a_Proy(TPuntoGrados(-54, 30), v, 0));
  EXPECT_NEAR(v.x, 0, 1e-9);
  // On the central meridian the northing is the plain arc plus the offset: a times (pi/6 + pi),
  // about 23377093 m.
  EXPECT_NEAR(v.y, a * (30 * kPiT / 180 + kPiT), 1e-6);
  TPuntoGrados g(0, 0, 42);
  ASSERT_TRUE(p.Proy_a_Grados(vector3D(0, kPiT * a, 0), g, 0));
  EXPECT_EQ(g.x, -54);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.altitud, 42);  // not touched

  DString t;
  // Sets the number of decimals written, so it has to come before the call.
  t.SetPrecision(8);
  p.Escribe_Parametros(t);
  EXPECT_STREQ(t.Text(), "-54.00000000,");
  // The extended form has a heading and one more field first, so the origin is at index 2. Without
  // it the call fails and the old value stays.
  Vector<DString> ext;
  ext.Add("Projection Setup");
  ext.Add("0");
  ext.Add("12.5");
  ASSERT_TRUE(p.Lee_Parametros_Ext(ext));
  EXPECT_EQ(p.lon_origin, 12.5);
  ext.RemoveAt(2);
  EXPECT_FALSE(p.Lee_Parametros_Ext(ext));
  EXPECT_EQ(p.lon_origin, 12.5);
  VectorP<TParamProy> l(5, 5);
  p.Lista_Parametros(l, 1);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l[0].tipo, TParamProy::kRealExtra);
  EXPECT_STREQ(l[0].nombre.Text(), "Lon Origin");
  // The record points at the projection's own field, so it is valid only while p lives.
  EXPECT_EQ(l[0].real, &p.lon_origin);
  std::unique_ptr<TProyeccionVirtual> copia(p.Clona());
  // The cast relies on Clona returning the same class, which holds here but not for
  // TProyeccionLatLonGrados.
  EXPECT_EQ(static_cast<TProyeccionPolyconic*>(copia.get())->lon_origin, 12.5);
}

TEST_F(ProyeccionTest, EcefMatchesCct) {
  REQUIRE_PROJ_TOOL("cct");
  TProyeccionECEF e(23);
  std::vector<TPuntoGrados> pts;
  std::vector<std::string> lineas;
  // Covers both poles, points just beside them, the equator and heights from below the ellipsoid
  // to 35786 km: 176 points in all.
  for (double lat : {-90.0, -89.99999, -60.0, -1.0, 0.0, 30.0, 45.0, 46.0, 89.9, 89.9999, 90.0}) {
    for (double lon : {-180.0, -45.0, 0.0, 120.0}) {
      for (double h : {-400.0, 0.0, 8848.0, 35786000.0}) {
        pts.emplace_back(lon, lat, h);
        // cct reads four values per point; the last is the time, which plays no part here.
        lineas.push_back(geotest::Linea(lon, lat, h) + " 0");
      }
    }
  }
  const auto ref = geotest::Ejecuta("cct -d 6 +proj=cart +ellps=WGS84", lineas);
  ASSERT_EQ(ref.size(), pts.size());
  double peor = 0, peor_inv = 0, peor_h = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    vector3D v;
    ASSERT_TRUE(e.Grados_a_Proy(pts[i], v, 5));  // the datum argument is not used
    peor = std::max(peor, (v - vector3D(ref[i][0], ref[i][1], ref[i][2])).Length());
    TPuntoGrados g;
    ASSERT_TRUE(e.Proy_a_Grados(vector3D(ref[i][0], ref[i][1], ref[i][2]), g, 0));
    // Scales angles to metres at the point's own height, so the limit stays a real distance even
    // at 35786 km.
    const double R = 6.4e6 + std::fabs(pts[i].altitud);
    // Longitude has no meaning at a pole, so it is skipped there; at -89.99999 it is still
    // checked. remainder folds whole turns, so 180 against -180 counts as 0.
    const double dlon = std::fabs(pts[i].y) > 89.99999 ? 0 : std::remainder(g.x - pts[i].x, 360.0);
    peor_inv = std::max(peor_inv, std::hypot((g.y - pts[i].y) * kPiT / 180 * R,
                                             dlon * kPiT / 180 * R * std::cos(pts[i].y * kPiT / 180)));
    peor_h = std::max(peor_h, std::fabs(g.altitud - pts[i].altitud));
  }
  EXPECT_LT(peor, 0.001);
  EXPECT_LT(peor_inv, 0.001);
  EXPECT_LT(peor_h, 0.001);  // also at and next to the poles
}

TEST_F(ProyeccionTest, EcefSphere) {
  TProyeccionECEF s(24);
  // Code 24 selects the sphere of radius a; 23 keeps the ellipsoid.
  EXPECT_EQ(s.esfera, 1);
  vector3D v;
  ASSERT_TRUE(s.Grados_a_Proy(TPuntoGrados(0, 0, 0), v, 0));
  EXPECT_EQ(v.x, a);
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(v.z, 0);
  TPuntoGrados g;
  ASSERT_TRUE(s.Proy_a_Grados(vector3D(a, 0, 0), g, 0));
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.altitud, 0);
  // On the axis the latitude is 90 degrees at once and the height exact.
  ASSERT_TRUE(s.Proy_a_Grados(vector3D(0, 0, a + 100), g, 0));
  EXPECT_EQ(g.y, 90);
  EXPECT_NEAR(g.altitud, 100, 1e-9);
  TProyeccionECEF e(23);
  // On the ellipsoid the axis height is measured from the semi-minor axis b, not from a, and a
  // negative z gives latitude -90.
  ASSERT_TRUE(e.Proy_a_Grados(vector3D(0, 0, -(DatumAt(0).b + 250)), g, 0));
  EXPECT_EQ(g.y, -90);
  EXPECT_NEAR(g.altitud, 250, 1e-6);
  e.Pon_Datum(2);
  std::unique_ptr<TProyeccionVirtual> copia(e.Clona());
  EXPECT_EQ(copia->Tipo(), 23);
  EXPECT_EQ(copia->Datum(), 2);
}

}  // namespace
