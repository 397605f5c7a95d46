// The transverse Mercator series, the UTM conversions and the TM, UTM and automatic
// projection classes; PROJ's cs2cs (+approx, the same USGS series family) as reference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/param_proy.h"
#include "geodesy/proyeccion_tm.h"
#include "geodesy/puntos.h"
#include "geodesy/tm_serie.h"
#include "geodesy/zona_utm.h"
#include "services/config.h"
#include "tests/geodesy/referencia.h"
#include "tests/geodesy/test_coord_util.h"

namespace {

using geotest::kRad;

class TmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    Config().Datum.Set(0);
  }
};

// Ground distance in metres of a small difference in degrees at a latitude.
double Metros(double dlon, double dlat, double lat) {
  return std::hypot(dlat * 111320.0, dlon * 111320.0 * std::cos(lat * kRad));
}

// The series written out literally, term by term, as the check of the shared-power
// implementation.
vector2D FormulaDirecta(double lon, double lat, const TDatum& d, const TParametrosTM& p) {
  const double e2 = d.e * d.e, e4 = e2 * e2, e6 = e4 * e2, a = d.a;
  auto M = [&](double f) {
    return a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * f - (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * f) +
                (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * f) - (35 * e6 / 3072) * std::sin(6 * f));
  };
  const double phi = lat * kRad, phi0 = p.lat_origin * kRad, dl = (lon - p.lon_origin) * kRad;
  const double N = a / std::sqrt(1 - d.e * (d.e * std::sin(phi) * std::sin(phi)));
  const double T = std::tan(phi) * std::tan(phi), ep2 = e2 / (1 - e2), C = ep2 * std::cos(phi) * std::cos(phi);
  const double A = dl * std::cos(phi);
  const double x = p.false_easting + p.scale_factor * N *
                                         (A + (1 - T + C) * std::pow(A, 3) / 6 +
                                          (5 - 18 * T + T * T + 72 * C - 58 * ep2) * std::pow(A, 5) / 120);
  const double y = p.false_northing +
                   p.scale_factor * (M(phi) - M(phi0) +
                                     N * std::tan(phi) *
                                         (A * A / 2 + (5 - T + 9 * C + 4 * C * C) * std::pow(A, 4) / 24 +
                                          (61 - 58 * T + T * T + 600 * C - 330 * ep2) * std::pow(A, 6) / 720));
  return {x, y};
}

vector2D InversaDirecta(double x, double y, const TDatum& d, const TParametrosTM& p) {
  const double e2 = d.e * d.e, e4 = e2 * e2, e6 = e4 * e2, a = d.a;
  const double A0 = 1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256;
  auto M = [&](double f) {
    return a * (A0 * f - (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * f) +
                (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * f) - (35 * e6 / 3072) * std::sin(6 * f));
  };
  const double e1 = (1 - std::sqrt(1 - e2)) / (1 + std::sqrt(1 - e2));
  const double Mv = M(p.lat_origin * kRad) + (y - p.false_northing) / p.scale_factor;
  const double mu = Mv / (a * A0);
  const double f1 = mu + (3 * e1 / 2 - 27 * std::pow(e1, 3) / 32) * std::sin(2 * mu) +
                    (21 * e1 * e1 / 16 - 55 * std::pow(e1, 4) / 32) * std::sin(4 * mu) +
                    1.5729166666666665 * std::pow(e1, 3) * std::sin(6 * mu) +
                    (1097.0 / 512) * std::pow(e1, 4) * std::sin(8 * mu);
  const double s = std::sin(f1);
  const double N1 = a / std::sqrt(1 - e2 * s * s), T1 = std::tan(f1) * std::tan(f1), ep2 = e2 / (1 - e2);
  const double C1 = ep2 * std::cos(f1) * std::cos(f1);
  const double R1 = a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
  const double D = (x - p.false_easting) / (N1 * p.scale_factor);
  const double lon = p.lon_origin + (D - (1 + 2 * T1 + C1) * std::pow(D, 3) / 6 +
                                     (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * std::pow(D, 5) / 120) /
                                        std::cos(f1) / kRad;
  const double lat = (f1 - (N1 * std::tan(f1) / R1) *
                               (D * D / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * std::pow(D, 4) / 24 +
                                (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) * std::pow(D, 6) / 720)) /
                     kRad;
  return {lon, lat};
}

TEST_F(TmTest, SeriesEqualTheFormulas) {
  for (const char* nombre : {"WGS 84", "Ord Srvy Grt Britn", "NAD27 CONUS"}) {
    const TDatum& d = DatumAt(FindDatumByName(nombre));
    TParametrosTM p;
    p.lon_origin = -2;
    p.lat_origin = 49;
    p.false_easting = 400000;
    p.false_northing = -100000;
    p.scale_factor = 0.9996012717;
    for (double lat = -80; lat <= 84; lat += 7.3) {
      for (double dl = -6; dl <= 6; dl += 1.7) {
        vector2D v;
        ASSERT_TRUE(Grados_a_TM_Serie(TPuntoGrados(p.lon_origin + dl, lat), v, d, p));
        const vector2D r = FormulaDirecta(p.lon_origin + dl, lat, d, p);
        EXPECT_NEAR(v.x, r.x, 1e-8) << nombre << " " << lat << " " << dl;
        EXPECT_NEAR(v.y, r.y, 1e-8) << nombre << " " << lat << " " << dl;
        TPuntoGrados g;
        ASSERT_TRUE(TM_Serie_a_Grados(r, g, d, p));
        const vector2D q = InversaDirecta(r.x, r.y, d, p);
        EXPECT_NEAR(g.x, q.x, 1e-12);
        EXPECT_NEAR(g.y, q.y, 1e-12);
      }
    }
  }
  // The helper functions agree with the same terms.
  const TDatum& w = DatumAt(0);
  double N = 0;
  ASSERT_TRUE(Radio_Normal(0.7, N, 0));
  EXPECT_NEAR(N, w.a / std::sqrt(1 - w.e2 * std::sin(0.7) * std::sin(0.7)), 1e-8);
  const double M = Arco_Meridiano(0.7, 0);
  EXPECT_NEAR(Arco_Meridiano(0.7853981633974483, 0), 4984944.378, 0.001);  // to 45 degrees
  EXPECT_NEAR(Latitud_Pie(Latitud_Rectificante(M, 0), 0), 0.7, 1e-9);
}

// Every zone, both hemispheres, forward and inverse against cs2cs. A zone's
// projection is zone 31's moved by whole zones in longitude, so cs2cs is given
// each point moved into zone 31: one cs2cs run per hemisphere and direction
// instead of one per zone.
TEST_F(TmTest, UtmMatchesCs2csInAllZones) {
  REQUIRE_PROJ_TOOL("cs2cs");
  double peor_cerca = 0, peor_lejos = 0, peor_inv_cerca = 0, peor_inv_lejos = 0, peor_vuelta = 0;
  for (int sur = 0; sur <= 1; ++sur) {
    struct Punto {
      int zona;
      double dl;
      TPuntoGrados g;
    };
    std::vector<Punto> pts;
    std::vector<std::string> lineas;
    for (int zona = 1; zona <= 60; ++zona) {
      const double lon0 = 6.0 * zona - 183;
      for (double lat = 0.5; lat <= 80; lat += 4.5) {
        for (double dl = -6; dl <= 6.001; dl += 0.75) {
          const double la = sur ? -std::min(lat, 80.0) : lat;
          pts.push_back({zona, dl, TPuntoGrados(Normaliza_Longitud(lon0 + dl), la)});
          lineas.push_back(geotest::Linea(3.0 + dl, la));
        }
      }
    }
    const std::string utm = std::string("+proj=utm +approx +ellps=WGS84 +zone=31") + (sur ? " +south" : "");
    const auto ref = geotest::Ejecuta("cs2cs -f %.6f +proj=longlat +ellps=WGS84 +to " + utm, lineas);
    ASSERT_EQ(ref.size(), pts.size());
    std::vector<std::string> inversas;
    for (const auto& r : ref) inversas.push_back(geotest::Linea(r[0], r[1]));
    const auto ref_inv = geotest::Ejecuta("cs2cs -f %.12f " + utm + " +to +proj=longlat +ellps=WGS84", inversas);
    ASSERT_EQ(ref_inv.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      const Punto& pt = pts[i];
      const double lon0 = 6.0 * pt.zona - 183;
      const double dl = std::fabs(pt.dl);
      const char zl[2] = {static_cast<char>(pt.zona), sur ? 'H' : 'T'};
      DString error;
      TPuntoUTM u;
      ASSERT_TRUE(Grados_a_TM(pt.g, u, 0, 0, error, zl));
      const double df = std::hypot(u.x - ref[i][0], u.y - ref[i][1]);
      (dl <= 3.0001 ? peor_cerca : peor_lejos) = std::max(dl <= 3.0001 ? peor_cerca : peor_lejos, df);

      TPuntoUTM r;
      r.x = ref[i][0];
      r.y = ref[i][1];
      r.zona = static_cast<char>(pt.zona);
      r.letra = zl[1];
      TPuntoGrados g;
      ASSERT_TRUE(TM_a_Grados(r, g, 0, 0, error)) << error.Text() << " " << r.x << " " << r.y << " zone " << pt.zona
                                                  << " at " << pt.g.x << "," << pt.g.y;
      const double lon_ref = Normaliza_Longitud(ref_inv[i][0] - 3.0 + lon0);
      const double di = Metros(Normaliza_Longitud(g.x - lon_ref), g.y - ref_inv[i][1], g.y);
      (dl <= 3.0001 ? peor_inv_cerca : peor_inv_lejos) = std::max(dl <= 3.0001 ? peor_inv_cerca : peor_inv_lejos, di);

      if (dl <= 3.0001) {
        TPuntoGrados vuelta;
        ASSERT_TRUE(TM_a_Grados(u, vuelta, 0, 0, error));
        peor_vuelta = std::max({peor_vuelta, std::fabs(Normaliza_Longitud(vuelta.x - pt.g.x)),
                                std::fabs(vuelta.y - pt.g.y)});
      }
    }
  }
  EXPECT_LT(peor_cerca, 0.002);
  EXPECT_LT(peor_lejos, 0.02);
  EXPECT_LT(peor_inv_cerca, 0.002);
  // The inverse series lose more than the forward ones towards 6 degrees out.
  EXPECT_LT(peor_inv_lejos, 0.05);
  // The inverse series are not the exact inverse of the forward ones: a round trip
  // within 3 degrees of the central meridian returns within about 1e-8 degrees (1 mm).
  EXPECT_LT(peor_vuelta, 1.2e-8);
  RecordProperty("worst_forward_3deg_m", std::to_string(peor_cerca));
  RecordProperty("worst_forward_6deg_m", std::to_string(peor_lejos));
  RecordProperty("worst_inverse_3deg_m", std::to_string(peor_inv_cerca));
  RecordProperty("worst_inverse_6deg_m", std::to_string(peor_inv_lejos));
  RecordProperty("worst_round_trip_deg", std::to_string(peor_vuelta));
}

// A transverse Mercator with a latitude of origin (the British grid's parameters on
// the Airy ellipsoid) against cs2cs +proj=tmerc +approx.
TEST_F(TmTest, TransverseMercatorClassMatchesCs2cs) {
  REQUIRE_PROJ_TOOL("cs2cs");
  const int osgb = FindDatumByName("Ord Srvy Grt Britn");
  TProyeccionTransversalMercator tm;
  tm.param = {-2, 49, -100000, 400000, 0.9996012717};
  std::vector<TPuntoGrados> pts;
  std::vector<std::string> lineas;
  for (double lat = 49.5; lat <= 61; lat += 0.5) {
    for (double lon = -8; lon <= 2; lon += 0.5) {
      pts.emplace_back(lon, lat, 100);
      lineas.push_back(geotest::Linea(lon, lat));
    }
  }
  const auto ref = geotest::Ejecuta(
      "cs2cs -f %.6f +proj=longlat +ellps=airy +to +proj=tmerc +approx +ellps=airy +lat_0=49 +lon_0=-2 "
      "+k=0.9996012717 +x_0=400000 +y_0=-100000",
      lineas);
  ASSERT_EQ(ref.size(), pts.size());
  double peor = 0, peor_lejos = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    vector3D v;
    ASSERT_TRUE(tm.Grados_a_Proy(pts[i], v, osgb));
    EXPECT_EQ(v.z, 100);
    double& p = std::fabs(pts[i].x + 2) <= 3 ? peor : peor_lejos;
    p = std::max(p, std::hypot(v.x - ref[i][0], v.y - ref[i][1]));
    TPuntoGrados g;
    ASSERT_TRUE(tm.Proy_a_Grados(v, g, osgb));
    const double tol = std::fabs(pts[i].x + 2) <= 3 ? 1.2e-8 : 2e-6;  // see the UTM round trip
    EXPECT_NEAR(g.x, pts[i].x, tol);
    EXPECT_NEAR(g.y, pts[i].y, tol);
    EXPECT_EQ(g.altitud, 100);
  }
  EXPECT_LT(peor, 0.002);
  EXPECT_LT(peor_lejos, 0.02);
  // The Ordnance Survey's worked example: 52 39 27.2531 N, 1 43 4.5177 E is
  // 651409.903 E, 313177.270 N.
  vector3D v;
  ASSERT_TRUE(tm.Grados_a_Proy(TPuntoGrados(1 + 43 / 60.0 + 4.5177 / 3600, 52 + 39 / 60.0 + 27.2531 / 3600), v, osgb));
  EXPECT_NEAR(v.x, 651409.903, 0.01);
  EXPECT_NEAR(v.y, 313177.270, 0.01);
}

TEST_F(TmTest, UtmConversionRules) {
  DString error;
  // Automatic zone and letter; a point in the south carries the false northing.
  TPuntoUTM u;
  ASSERT_TRUE(Grados_a_TM(TPuntoGrados(-3, -10, 55), u, -1, -1, error));
  EXPECT_EQ(u.zona, 30);
  EXPECT_EQ(u.letra, 'L');
  EXPECT_NEAR(u.y, 10000000 - 0.9996 * Arco_Meridiano(10 * kRad, 0), 1e-6);
  EXPECT_NEAR(u.y, 8894587, 1);
  EXPECT_EQ(u.x, 500000);
  EXPECT_EQ(u.altitud, 55);
  TPuntoGrados g;
  ASSERT_TRUE(TM_a_Grados(u, g, -1, -1, error));
  EXPECT_NEAR(g.y, -10, 1e-9);
  EXPECT_NEAR(g.x, -3, 1e-12);
  EXPECT_EQ(g.altitud, 55);

  // Longitude 180 belongs to zone 1 (and -180 too), not to a zone 61 or 0.
  for (double lon : {180.0, -180.0, 540.0}) {
    ASSERT_TRUE(Grados_a_TM(TPuntoGrados(lon, 45), u, 0, 0, error));
    EXPECT_EQ(u.zona, 1) << lon;
    EXPECT_LT(u.x, 500000);
    ASSERT_TRUE(TM_a_Grados(u, g, 0, 0, error));
    EXPECT_NEAR(g.x, -180, 1.2e-8);
  }
  // A point east of the antimeridian expressed in zone 1 takes the short way round.
  const char z1[2] = {1, 'T'};
  ASSERT_TRUE(Grados_a_TM(TPuntoGrados(179, 45), u, 0, 0, error, z1));
  ASSERT_TRUE(TM_a_Grados(u, g, 0, 0, error));
  EXPECT_NEAR(Normaliza_Longitud(g.x), 179, 1e-7);  // 4 degrees from the central meridian

  // Northings: 9,886,785 either way is accepted, anything beyond refused.
  TPuntoUTM n;
  n.x = 500000;
  n.zona = 31;
  n.letra = 'T';
  for (double y : {9886785.0, -9886785.0}) {
    n.y = y;
    EXPECT_TRUE(TM_a_Grados(n, g, 0, 0, error)) << y;
  }
  n.y = 9886785.5;
  g = TPuntoGrados(1, 2, 3);
  EXPECT_FALSE(TM_a_Grados(n, g, 0, 0, error));
  EXPECT_STREQ(error.Text(), "utm.y superior a 9886785");
  EXPECT_EQ(g.x, 1);  // untouched

  // Zones outside 1..60 are refused on every path.
  const char* kZona = "Error in the UTM zome. It must be a value between 1 and 60";
  for (int z : {0, 61, -3}) {
    n.y = 4000000;
    n.zona = static_cast<char>(z);
    error = "";
    EXPECT_FALSE(TM_a_Grados(n, g, 0, 0, error)) << z;
    EXPECT_STREQ(error.Text(), kZona);
    const char zl[2] = {static_cast<char>(z), 'T'};
    TPuntoUTM v;
    v.x = 7;
    error = "";
    EXPECT_FALSE(Grados_a_TM(TPuntoGrados(3, 45), v, 0, 0, error, zl)) << z;
    EXPECT_STREQ(error.Text(), kZona);
    EXPECT_EQ(v.x, 7);
    TPuntoUTM w;
    ASSERT_TRUE(Grados_a_TM(TPuntoGrados(3, 45), w, 0, 0, error));
    EXPECT_FALSE(TPuntoUTM::Cambia_Zona(w, zl, error));
    EXPECT_EQ(w.zona, 31);
  }

  // A datum shift inside the conversion equals the shift followed by the conversion.
  const int ed50 = FindDatumByName("European 1950");
  TPuntoUTM a, b;
  ASSERT_TRUE(Grados_a_TM(TPuntoGrados(-3.7, 40.4), a, ed50, 0, error));
  TPuntoGrados s(-3.7, 40.4);
  ASSERT_TRUE(Transforma_Grados_Datum(s, ed50, 0, error));
  ASSERT_TRUE(Grados_a_TM(s, b, 0, 0, error));
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  ASSERT_TRUE(TM_a_Grados(a, g, 0, ed50, error));
  EXPECT_NEAR(g.x, -3.7, 1e-7);
  EXPECT_NEAR(g.y, 40.4, 1e-7);
}

TEST_F(TmTest, ZoneChange) {
  DString error;
  TPuntoUTM p;
  ASSERT_TRUE(Grados_a_TM(TPuntoGrados(5.9, 47), p, 0, 0, error));
  ASSERT_EQ(p.zona, 31);
  const TPuntoUTM original = p;
  // Same zone number with another letter: nothing changes, the letter included.
  const char misma[2] = {31, 'C'};
  EXPECT_TRUE(TPuntoUTM::Cambia_Zona(p, misma, error));
  EXPECT_EQ(p.letra, original.letra);
  EXPECT_EQ(p.y, original.y);
  // Into the neighbour and back.
  const char z32[2] = {32, 'T'};
  ASSERT_TRUE(TPuntoUTM::Cambia_Zona(p, z32, error));
  EXPECT_EQ(p.zona, 32);
  EXPECT_LT(p.x, 300000);
  p.Pon_Letra_Zona(original.Zona_Letra());
  EXPECT_EQ(p.zona, 31);
  EXPECT_NEAR(p.x, original.x, 1e-3);  // two series round trips, one 3 degrees out
  EXPECT_NEAR(p.y, original.y, 1e-3);
}

TEST_F(TmTest, UtmProjectionClass) {
  TProyeccionUTM utm(31, true);
  EXPECT_EQ(utm.Tipo(), 0);
  char zl[2];
  utm.Zona_Letra(zl);
  EXPECT_EQ(zl[0], 31);
  EXPECT_EQ(zl[1], 'T');
  DString t;
  utm.Escribe_Parametros(t);
  EXPECT_STREQ(t.Text(), "31,N,");
  utm.Descripcion(t);
  EXPECT_STREQ(t.Text(), "Universal Transverse Mercator Zone 31");

  // A southern letter makes the projection southern in what it computes and writes,
  // so saving and reading it back keeps the hemisphere.
  utm.Pon_Zona_Letra(23, 'K');
  vector3D v;
  ASSERT_TRUE(utm.Grados_a_Proy(TPuntoGrados(-45, -23.5), v, 0));
  EXPECT_GT(v.y, 7000000);
  t = "";
  utm.Escribe_Parametros(t);
  EXPECT_STREQ(t.Text(), "23,S,");
  utm.Descripcion(t);
  EXPECT_STREQ(t.Text(), "Universal Transverse Mercator Zone 23 South");
  Vector<DString> campos;
  campos.Add("UTM");
  campos.Add("23");
  campos.Add("S");
  TProyeccionUTM leida(0, true);
  ASSERT_TRUE(leida.Lee_Parametros(campos));
  leida.Zona_Letra(zl);
  EXPECT_EQ(zl[1], 'G');  // Recalcula's southern letter
  vector3D w;
  ASSERT_TRUE(leida.Grados_a_Proy(TPuntoGrados(-45, -23.5), w, 0));
  EXPECT_EQ(w.x, v.x);
  EXPECT_EQ(w.y, v.y);
  std::unique_ptr<TProyeccionVirtual> copia(leida.Clona());
  copia->Zona_Letra(zl);
  EXPECT_EQ(zl[0], 23);
  EXPECT_EQ(zl[1], 'G');  // the letter goes with the copy
  ASSERT_TRUE(copia->Grados_a_Proy(TPuntoGrados(-45, -23.5), w, 0));
  EXPECT_EQ(w.y, v.y);

  // Field rules: a missing hemisphere field means north; a zone outside 0..60 or too
  // few fields is refused and changes nothing.
  Vector<DString> dos;
  dos.Add("UTM");
  dos.Add("30");
  ASSERT_TRUE(leida.Lee_Parametros(dos));
  EXPECT_EQ(leida.norte, 0);  // the old flag stays without a hemisphere field
  dos.Add("");
  ASSERT_TRUE(leida.Lee_Parametros(dos));
  EXPECT_EQ(leida.norte, 1);  // an empty field counts as north
  Vector<DString> mala;
  mala.Add("UTM");
  mala.Add("61");
  EXPECT_FALSE(leida.Lee_Parametros(mala));
  EXPECT_EQ(leida.zona, 30);
  Vector<DString> corta;
  corta.Add("UTM");
  EXPECT_FALSE(leida.Lee_Parametros(corta));

  // Proy_a_Coord: a UTM point of the zone, its letter from the northing, no altitude.
  TProyeccionUTM n31(31, true);
  TPuntoProy pp;
  ASSERT_TRUE(n31.Proy_a_Coord(vector3D(500000, 4500000, 250), pp, 0));
  EXPECT_EQ(pp.tipo, 0);
  EXPECT_EQ(pp.zona, 31);
  EXPECT_EQ(pp.letra, 'T');
  EXPECT_EQ(pp.altitud, -9999.0f);
  TPuntoGrados g;
  ASSERT_TRUE(n31.Proy_a_Grados(vector3D(500000, 4500000, 250), g, 0));
  EXPECT_EQ(g.altitud, -9999);

  // A UTM point of the same zone in the other hemisphere lands where this projection
  // reads it back: the false northing follows the projection, not the point.
  struct {
    int zona;
    char letra_proy, letra_punto;
    double lon, lat;
  } const cruces[] = {{31, 'T', 'H', 4.0, -1.5}, {31, 'G', 'N', 2.0, 0.8}};
  for (const auto& c : cruces) {
    TProyeccionUTM proy(c.zona, true);
    proy.Pon_Zona_Letra(static_cast<char>(c.zona), c.letra_proy);
    TPuntoUTM u;
    DString err;
    const char zl[2] = {static_cast<char>(c.zona), c.letra_punto};
    ASSERT_TRUE(Grados_a_TM(TPuntoGrados(c.lon, c.lat), u, -1, -1, err, zl));
    TPuntoProy punto;
    punto.Desde_UTM(u);
    vector3D xy;
    ASSERT_TRUE(proy.Coord_a_Proy(punto, xy, -1));
    TPuntoGrados vuelta;
    ASSERT_TRUE(proy.Proy_a_Grados(xy, vuelta, -1));
    EXPECT_NEAR(vuelta.x, c.lon, 1e-9) << c.letra_proy;
    EXPECT_NEAR(vuelta.y, c.lat, 1e-9) << c.letra_proy;
  }

  // The two parameters of the editor: the zone byte (1..60) and the hemisphere flag.
  VectorP<TParamProy> lista(5, 5);
  n31.Lista_Parametros(lista, 1);
  ASSERT_EQ(lista.Count(), 2);
  EXPECT_EQ(lista[0].tipo, TParamProy::kByte);
  EXPECT_EQ(*lista[0].byte, 31);
  EXPECT_TRUE(lista[0].Admite(1));
  EXPECT_TRUE(lista[0].Admite(60));
  EXPECT_FALSE(lista[0].Admite(0));
  EXPECT_FALSE(lista[0].Admite(61));
  EXPECT_STREQ(lista[1].nombre.Text(), "Hemisphere");
  EXPECT_EQ(*lista[1].bandera, 1);
  double oeste, este;
  ASSERT_TRUE(n31.Longitudes_Uso(oeste, este));
  // The area of use is the domain of the series.
  EXPECT_EQ(oeste, 3 - 15.0);
  EXPECT_EQ(este, 3 + 15.0);
}

TEST_F(TmTest, AutomaticAndTransverseMercatorClasses) {
  TProyeccionDefault def;
  EXPECT_EQ(def.Tipo(), 19);
  EXPECT_STREQ(def.Nombre_Corto().Text(), "Automatic");
  // Until its owner sets a zone it converts nothing.
  vector3D v;
  EXPECT_FALSE(def.Grados_a_Proy(TPuntoGrados(3, 45), v, 0));
  TPuntoProy up;
  up.tipo = 0;
  up.p = vector2D(500000, 4500000);
  up.zona = 31;
  up.letra = 'T';
  EXPECT_FALSE(def.Coord_a_Proy(up, v, -1));
  def.Pon_Zona_Letra(30, 'T');
  ASSERT_TRUE(def.Coord_a_Proy(up, v, -1));  // moved from zone 31 into zone 30
  EXPECT_GT(v.x, 900000);
  std::unique_ptr<TProyeccionVirtual> c(def.Clona());
  EXPECT_EQ(c->Tipo(), 19);
  char zl[2];
  c->Zona_Letra(zl);
  EXPECT_EQ(zl[0], 30);
  // A copy of a southern zone computes in the south as the original does.
  TProyeccionDefault sur;
  sur.Pon_Zona_Letra(33, 'H');
  std::unique_ptr<TProyeccionVirtual> copia_sur(sur.Clona());
  vector3D a, b;
  ASSERT_TRUE(sur.Grados_a_Proy(TPuntoGrados(15, -30), a, 0));
  ASSERT_TRUE(copia_sur->Grados_a_Proy(TPuntoGrados(15, -30), b, 0));
  EXPECT_GT(a.y, 6000000);
  EXPECT_EQ(b.x, a.x);
  EXPECT_EQ(b.y, a.y);
  DString ts, tc;
  sur.Escribe_Parametros(ts);
  copia_sur->Escribe_Parametros(tc);
  EXPECT_STREQ(tc.Text(), ts.Text());
  VectorP<TParamProy> lista(5, 5);
  def.Lista_Parametros(lista, 1);
  EXPECT_EQ(lista.Count(), 0);
  def.Lista_Parametros(lista, 0);
  EXPECT_EQ(lista.Count(), 2);

  TProyeccionTransversalMercator tm;
  EXPECT_EQ(tm.param.lon_origin, 3.0);
  EXPECT_EQ(tm.param.scale_factor, 0.9996);
  DString t;
  tm.Escribe_Parametros(t);
  EXPECT_STREQ(t.Text(), "3.00000000,0.00000000,0.00000000,500000.00000000,0.99960000,");
  Vector<DString> campos;
  for (const char* s : {"Transversal Mercator", "5.5", "", "-100", "200", "0.9999"}) campos.Add(s);
  ASSERT_TRUE(tm.Lee_Parametros(campos));
  EXPECT_EQ(tm.param.lon_origin, 5.5);
  EXPECT_EQ(tm.param.lat_origin, 0);  // empty text reads 0
  EXPECT_EQ(tm.param.false_northing, -100);
  EXPECT_EQ(tm.param.false_easting, 200);
  Vector<DString> ext;
  for (const char* s : {"Projection Setup", "10", "20", "0.5", "1000", "2000"}) ext.Add(s);
  ASSERT_TRUE(tm.Lee_Parametros_Ext(ext));
  EXPECT_EQ(tm.param.lat_origin, 10);
  EXPECT_EQ(tm.param.lon_origin, 20);
  EXPECT_EQ(tm.param.scale_factor, 0.5);
  EXPECT_EQ(tm.param.false_easting, 1000);
  EXPECT_EQ(tm.param.false_northing, 2000);
  ext.RemoveAt(5);
  EXPECT_FALSE(tm.Lee_Parametros_Ext(ext));
  EXPECT_EQ(tm.param.false_northing, 2000);
  tm.Pon_Datum(5);
  std::unique_ptr<TProyeccionVirtual> copia(tm.Clona());
  EXPECT_EQ(copia->Datum(), 5);
  EXPECT_EQ(static_cast<TProyeccionTransversalMercator*>(copia.get())->param.false_northing, 2000);
}

// Conversions on two datums from two threads through one shared projection object give
// the single-threaded results (run under ThreadSanitizer as well).
TEST_F(TmTest, ConcurrentConversionsOnTwoDatums) {
  const int ed50 = FindDatumByName("European 1950");
  const TProyeccionUTM utm(30, true);
  auto trabajo = [&](int datum, std::vector<double>& out) {
    DString error;
    for (int i = 0; i < 2000; ++i) {
      const TPuntoGrados g(-6 + (i % 60) * 0.1, 36 + (i / 60) * 0.3);
      vector3D v;
      TPuntoUTM u;
      TPuntoGrados b;
      if (!utm.Grados_a_Proy(g, v, datum) || !Grados_a_TM(g, u, datum, 0, error) ||
          !TM_a_Grados(u, b, 0, datum, error)) {
        out.push_back(NAN);
        continue;
      }
      out.push_back(v.x + v.y + u.x + u.y + b.x + b.y);
    }
  };
  std::vector<double> solo0, solo1, hilo0, hilo1;
  trabajo(0, solo0);
  trabajo(ed50, solo1);
  std::thread a(trabajo, 0, std::ref(hilo0));
  std::thread b(trabajo, ed50, std::ref(hilo1));
  a.join();
  b.join();
  EXPECT_EQ(hilo0, solo0);
  EXPECT_EQ(hilo1, solo1);
  EXPECT_NE(solo0, solo1);
}

}  // namespace
