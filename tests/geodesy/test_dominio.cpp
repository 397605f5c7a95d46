// What the conversions refuse: input that is not a position (not finite, beyond a pole,
// numbers out of range) through every conversion and text, and the transverse Mercator
// series beyond their domain. Inside the domain the series are held to the accuracy
// their header states, against PROJ's exact transverse Mercator (cs2cs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "geodesy/coord_texto.h"
#include "geodesy/conversiones.h"
#include "geodesy/datum.h"
#include "geodesy/distancias.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion_tm.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/puntos.h"
#include "geodesy/tm_serie.h"
#include "geodesy/zona_utm.h"
#include "services/config.h"
#include "tests/geodesy/referencia.h"
#include "tests/geodesy/test_coord_util.h"

namespace {

using geotest::Coord;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using geotest::kRad;

class DominioTest : public ::testing::Test {
 protected:
  void SetUp() override { geotest::PreparaTextos(); }
};

// Longitude and latitude pairs that are not positions.
struct Malo {
  double lon, lat;
};
constexpr Malo kMalos[] = {{kNaN, 41},  {2, kNaN},  {kInf, 41},   {2, -kInf}, {-kInf, kInf},
                           {2, 90.001}, {2, -95},   {2, 1e300}};

// A marker the refusals must leave in place.
constexpr double kMarca = 1234.5;

TEST_F(DominioTest, EveryConversionRefusesWhatIsNotAPosition) {
  for (const Malo& m : kMalos) {
    const std::string caso = std::to_string(m.lon) + " " + std::to_string(m.lat);
    const TPuntoGrados g(m.lon, m.lat, 5);
    DString error;
    TPuntoUTM u;
    u.x = u.y = kMarca;
    EXPECT_FALSE(Grados_a_TM(g, u, 0, 0, error)) << caso;
    EXPECT_FALSE(error.IsEmpty()) << caso;
    EXPECT_EQ(u.x, kMarca) << caso;
    // With a zone given, and through a datum shift.
    EXPECT_FALSE(Grados_a_TM(g, u, 0, 0, error, "\x1fT")) << caso;
    EXPECT_FALSE(Grados_a_TM(g, u, 1, 0, error)) << caso;
    vector2D v(kMarca, kMarca);
    TParametrosTM p;
    EXPECT_FALSE(Grados_a_TM_Serie(g, v, 0, p)) << caso;
    EXPECT_EQ(v.x, kMarca);
    TPuntoGrados t = g;
    error.Clear();
    EXPECT_FALSE(Transforma_Grados_Datum(t, 1, 0, error)) << caso;
    EXPECT_FALSE(error.IsEmpty()) << caso;
    EXPECT_TRUE(std::memcmp(&t, &g, sizeof t) == 0) << caso;
    // Every projection of the list.
    for (int i = 0; i < ListaProyecciones().Count(); ++i) {
      const TProyeccionVirtual& proy = ListaProyecciones().At(i);
      vector3D out(kMarca, kMarca, kMarca);
      EXPECT_FALSE(proy.Grados_a_Proy(g, out, 0)) << proy.Nombre_Corto().Text() << " " << caso;
      EXPECT_EQ(out.x, kMarca) << proy.Nombre_Corto().Text();
      EXPECT_EQ(out.z, kMarca) << proy.Nombre_Corto().Text();
    }
    // Distances, bearings and destinations.
    const TPuntoCoord a = Coord(m.lon, m.lat), b = Coord(2.1, 41.2);
    for (int metodo = 0; metodo <= 5; ++metodo) {
      EXPECT_EQ(Distancia(a, b, metodo), -1.0) << metodo << " " << caso;
      EXPECT_EQ(Distancia(b, a, metodo), -1.0) << metodo << " " << caso;
    }
    EXPECT_EQ(Rumbo(a, b), -1.0) << caso;
    EXPECT_EQ(Rumbo(b, a), -1.0) << caso;
    TPuntoCoord fin;
    Punto_A_Distancia_Rumbo(a, fin, 1.0, 1000);
    EXPECT_FALSE(fin.Definida()) << caso;
    // Texts: nothing is printed for what is not a position.
    DString texto = "x";
    for (int formato = 0; formato <= 4; ++formato) {
      Texto_LatLon(g, texto, false, formato);
      EXPECT_TRUE(texto.IsEmpty()) << formato << " " << caso << " " << texto.Text();
    }
    Texto_IGC_LatLon(g, texto);
    EXPECT_TRUE(texto.IsEmpty()) << caso;
    Texto_Grados(a, texto, " ", 1);
    EXPECT_TRUE(texto.IsEmpty()) << caso;
    Texto_Grados(a, texto, " ", 0);
    EXPECT_TRUE(texto.IsEmpty()) << caso;
    for (const int sistema : {0, 1, 6, 14, 25}) {
      Texto_Sistema(a, texto, sistema, false);
      EXPECT_TRUE(texto.IsEmpty()) << sistema << " " << caso << " " << texto.Text();
    }
    TPuntoCoord leido = b;
    EXPECT_FALSE(Desde_Campos(leido, 1, "A", m.lon, m.lat)) << caso;
    EXPECT_EQ(leido.lon, b.lon);
    // A geographic projected point converts to nothing else.
    TPuntoProy pp;
    pp.tipo = 1;
    pp.p = vector2D(m.lon, m.lat);
    TPuntoGrados fuera(kMarca, kMarca);
    EXPECT_FALSE(pp.A_Grados(fuera, 0)) << caso;
    EXPECT_EQ(fuera.x, kMarca);
    for (const int tipo : {0, 3, 6, 14, 25}) {
      TPuntoProy q = pp;
      EXPECT_FALSE(Cambia_Proyeccion(q, tipo, true, 0)) << tipo << " " << caso;
      EXPECT_EQ(q.tipo, 1);
    }
  }
  // Not-a-number longitudes have no zone; the band letter stays.
  EXPECT_EQ(Zona_De_Longitud(kNaN), 0);
  EXPECT_EQ(Zona_De_Longitud(kInf), 0);
  EXPECT_EQ(Zona_De_Longitud(-kInf), 0);
}

TEST_F(DominioTest, ProjectedInputThatIsNotFiniteIsRefused) {
  for (const double bad : {kNaN, kInf, -kInf}) {
    for (int i = 0; i < ListaProyecciones().Count(); ++i) {
      const TProyeccionVirtual& proy = ListaProyecciones().At(i);
      for (const vector3D& in : {vector3D(bad, 100000, 0), vector3D(500000, bad, 0)}) {
        TPuntoGrados out(kMarca, kMarca, kMarca);
        EXPECT_FALSE(proy.Proy_a_Grados(in, out, 0)) << proy.Nombre_Corto().Text() << " " << bad;
        EXPECT_EQ(out.x, kMarca) << proy.Nombre_Corto().Text();
        EXPECT_EQ(out.altitud, kMarca) << proy.Nombre_Corto().Text();
      }
    }
    TPuntoUTM u;
    u.x = bad;
    u.y = 4500000;
    u.zona = 31;
    u.letra = 'T';
    TPuntoGrados g(kMarca, kMarca);
    DString error;
    EXPECT_FALSE(TM_a_Grados(u, g, 0, 0, error));
    EXPECT_EQ(g.x, kMarca);
    DString texto = "x";
    Texto_UTM(u, texto, " ");
    EXPECT_TRUE(texto.IsEmpty());
    // Typed entry fields: numbers too large for a double, and degrees beyond range.
    double valor = kMarca;
    const std::string enorme = "1" + std::string(400, '0');
    for (int formato = 0; formato <= 3; ++formato) {
      EXPECT_FALSE(Lee_Campos_Grados(enorme.c_str(), "0", "0", 1, true, formato, valor, error)) << formato;
      EXPECT_FALSE(Lee_Campos_Grados("91", "0", "0", 1, true, formato == 3 ? 0 : formato, valor, error));
      EXPECT_FALSE(Lee_Campos_Grados("181", "0", "0", -1, false, formato == 3 ? 0 : formato, valor, error));
    }
    EXPECT_FALSE(Lee_Campos_Grados("101", "", "", 1, true, 3, valor, error));  // 101 grads
    EXPECT_EQ(valor, kMarca);
    DString grados = "x", minutos = "x", segundos = "x";
    char hemisferio;
    Campos_Grados(bad, true, 2, grados, minutos, segundos, hemisferio);
    EXPECT_TRUE(grados.IsEmpty() && minutos.IsEmpty() && segundos.IsEmpty());
  }
}

TEST_F(DominioTest, SouthernmostUtmLatitudeIsBandC) {
  REQUIRE_PROJ_TOOL("cs2cs");
  const auto ref = geotest::Ejecuta("cs2cs -f %.6f +proj=longlat +ellps=WGS84 +to +proj=utm +zone=31 +south +ellps=WGS84",
                                    {"3.5 -80"});
  ASSERT_EQ(ref.size(), 1u);
  TPuntoUTM u;
  ASSERT_EQ(Coord(3.5, -80).A_UTM(u, 0), 1);
  EXPECT_EQ(u.letra, 'C');
  EXPECT_EQ(u.Numero_Zona(), 31);
  EXPECT_NEAR(u.x, ref[0][0], 1e-3);
  EXPECT_NEAR(u.y, ref[0][1], 1e-3);
  TPuntoCoord vuelta;
  vuelta.Desde_UTM(u);
  EXPECT_NEAR(vuelta.lat, -80, 1e-7);
}

// The worst error the header states for a distance from the central meridian (degrees),
// with a margin of a half.
double Cota(double desvio, bool inversa) {
  const double grados[] = {3, 6, 9, 12, 15};
  const double directa[] = {0.001, 0.011, 0.19, 1.4, 7}, inv[] = {0.001, 0.05, 0.8, 6.3, 31};
  for (int i = 0; i < 5; ++i)
    if (desvio <= grados[i] + 1e-9) return 1.5 * (inversa ? inv[i] : directa[i]);
  return 0;
}

// Metres between two nearby geographic points.
double Separacion(double lon1, double lat1, double lon2, double lat2) {
  return std::hypot((lat1 - lat2) * 111320.0, (lon1 - lon2) * 111320.0 * std::cos(lat1 * kRad));
}

TEST_F(DominioTest, TransverseMercatorInsideItsDomainKeepsTheStatedAccuracyAndRefusesBeyond) {
  REQUIRE_PROJ_TOOL("cs2cs");
  // The zone-31 parameters, and a grid with an origin latitude and false northing.
  TProyeccionTransversalMercator utm31, rejilla;
  rejilla.param = {-2.0, 49.0, -100000, 400000, 0.9996013};
  struct Caso {
    const TProyeccionTransversalMercator* proy;
    const char* proj;
  } casos[] = {{&utm31, "+proj=tmerc +lon_0=3 +k=0.9996 +x_0=500000 +ellps=WGS84"},
               {&rejilla, "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996013 +x_0=400000 +y_0=-100000 +ellps=WGS84"}};
  const double desvios[] = {0, 1, 2.9, 3, 5.5, 6, 8, 9, 11, 12, 14.9, 15, 15.2, 16, 20, 45, 89, 120};
  const double latitudes[] = {-84, -60, -30, -1, 0, 10, 45, 70, 80, 85, 89.5};
  for (const Caso& c : casos) {
    const double lon0 = c.proy->param.lon_origin;
    std::vector<std::string> entrada;
    std::vector<geotest::Punto> puntos;
    for (const double d : desvios)
      for (const double lat : latitudes)
        for (const double signo : {1.0, -1.0}) {
          puntos.push_back({lon0 + signo * d, lat});
          entrada.push_back(geotest::Linea(lon0 + signo * d, lat));
        }
    const auto exacto =
        geotest::Ejecuta(std::string("cs2cs -f %.6f +proj=longlat +ellps=WGS84 +to ") + c.proj, entrada);
    ASSERT_EQ(exacto.size(), puntos.size());
    for (size_t i = 0; i < puntos.size(); ++i) {
      const geotest::Punto& pt = puntos[i];
      const double desvio = std::fabs(pt.lon - lon0);
      const std::string caso = entrada[i];
      vector3D xy(kMarca, kMarca, kMarca);
      const bool directa = c.proy->Grados_a_Proy(TPuntoGrados(pt.lon, pt.lat, 3), xy, 0);
      if (desvio > kMaxDesvioTM) {
        EXPECT_FALSE(directa) << caso;
        EXPECT_EQ(xy.x, kMarca) << caso;
      } else {
        ASSERT_TRUE(directa) << caso;
        EXPECT_LT(std::hypot(xy.x - exacto[i][0], xy.y - exacto[i][1]), Cota(desvio, false)) << caso;
      }
      // The inverse of the exact projected point. PROJ refuses points near 90 degrees and
      // beyond ("*", read as 0 0).
      if (exacto[i][0] == 0 && exacto[i][1] == 0) continue;
      TPuntoGrados g(kMarca, kMarca, kMarca);
      const bool inversa = c.proy->Proy_a_Grados(vector3D(exacto[i][0], exacto[i][1], 7), g, 0);
      if (desvio > kMaxDesvioTM) {
        EXPECT_FALSE(inversa) << caso << " gives " << g.x << " " << g.y;
        EXPECT_EQ(g.x, kMarca) << caso;
        EXPECT_EQ(g.altitud, kMarca) << caso;
      } else if (inversa) {
        EXPECT_LT(Separacion(pt.lon, pt.lat, g.x, g.y), Cota(desvio, true)) << caso;
        EXPECT_EQ(g.altitud, 7);
      } else {
        // On the border itself the series' own error may carry the answer just beyond.
        EXPECT_EQ(desvio, kMaxDesvioTM) << caso;
      }
    }
  }
}

TEST_F(DominioTest, UtmTextsFarFromTheirZoneAreRefused) {
  // 31X 50000 9740000 lies at 57.2 W, 85.4 N, sixty degrees from the zone's meridian:
  // the series would answer 180.7 W, 82.8 N.
  TPuntoUTM u;
  u.x = 50000;
  u.y = 9740000;
  u.zona = 31;
  u.letra = 'X';
  TPuntoGrados g(kMarca, kMarca, kMarca);
  DString error;
  EXPECT_FALSE(TM_a_Grados(u, g, 0, 0, error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(g.x, kMarca);
  EXPECT_EQ(g.altitud, kMarca);
  TPuntoCoord c;
  c.Desde_UTM(u);
  EXPECT_FALSE(c.Definida());
  // A point 120 degrees from the meridian of its zone.
  TPuntoUTM fuera;
  fuera.x = kMarca;
  EXPECT_FALSE(Grados_a_TM(TPuntoGrados(123, 10), fuera, 0, 0, error, "\x1fT"));
  EXPECT_EQ(fuera.x, kMarca);
  // A neighbouring zone, and the one beyond, are still reached.
  EXPECT_TRUE(Grados_a_TM(TPuntoGrados(14.9, 45), fuera, 0, 0, error, "\x1fT"));
  EXPECT_TRUE(Grados_a_TM(TPuntoGrados(-11.9, -45), fuera, 0, 0, error, "\x1fG"));
}

}  // namespace
