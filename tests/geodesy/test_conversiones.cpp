// Conversions of position records through the projection list: changes of projection
// and datum that fail without touching the point, the cross-type orderings of boxes,
// and the file form of a position.
#include <gtest/gtest.h>

#include <string>

#include "geodesy/conversiones.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/puntos.h"
#include "services/fichero.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/proyecciones_util.h"

namespace {

class Conversiones : public ::testing::Test {
 protected:
  void SetUp() override { geotest::CargaProyecciones(); }
};

TPuntoProy Geo(double lon, double lat, float alt = 0) {
  TPuntoProy p;
  p.tipo = 1;
  p.p = vector2D(lon, lat);
  p.altitud = alt;
  return p;
}

TPuntoProy Utm(double e, double n, int zona, char letra = 'T') {
  TPuntoProy p;
  p.tipo = 0;
  p.p = vector2D(e, n);
  p.zona = static_cast<char>(zona);
  p.letra = letra;
  return p;
}

void Igual_Punto(const TPuntoProy& a, const TPuntoProy& b) {
  EXPECT_EQ(a.tipo, b.tipo);
  EXPECT_EQ(a.p.x, b.p.x);
  EXPECT_EQ(a.p.y, b.p.y);
  EXPECT_EQ(a.zona, b.zona);
  EXPECT_EQ(a.letra, b.letra);
  EXPECT_EQ(a.altitud, b.altitud);
}

TEST_F(Conversiones, ChangeOfProjection) {
  // Without the convert flag the point is only relabelled.
  TPuntoProy p = Geo(2.5, 48.5, 35);
  ASSERT_TRUE(Cambia_Proyeccion(p, 7, false, -1));
  EXPECT_EQ(p.tipo, 7);
  EXPECT_EQ(p.p.x, 2.5);

  // Through UTM, a French grid and Albers and back.
  for (int tipo : {0, int{kProyLambertII}, int{kProyAlbers}, 100}) {
    SCOPED_TRACE(tipo);
    TPuntoProy q = Geo(2.5, 48.5, 35);
    ASSERT_TRUE(Cambia_Proyeccion(q, tipo, true, -1));
    EXPECT_EQ(q.tipo, tipo);
    EXPECT_EQ(q.altitud, 35);
    TPuntoCoord c;
    ASSERT_TRUE(En_Coord(q, c, -1));
    // The transverse Mercator series (code 100, 5.5 degrees off its meridian) come back
    // to a few centimetres, the others far closer.
    EXPECT_NEAR(c.lon, 2.5, 1e-6);
    EXPECT_NEAR(c.lat, 48.5, 1e-6);
    EXPECT_EQ(c.altitud, 35);
    ASSERT_TRUE(Cambia_Proyeccion(q, 1, true, -1));
    EXPECT_NEAR(q.p.x, 2.5, 1e-6);
  }
  TPuntoProy u = Geo(2.5, 48.5);
  ASSERT_TRUE(Cambia_Proyeccion(u, 0, true, -1));
  EXPECT_EQ(u.zona, 31);
  EXPECT_EQ(u.letra, 'U');

  // Every failure leaves the point exactly as it was.
  struct Fallo {
    TPuntoProy punto;
    int tipo;
  } fallos[] = {
      {Geo(2.5, 48.5, 35), 13},             // no projection has code 13
      {Geo(2.5, 48.5, 35), 101},            // nor 101 here
      {Geo(10, -90, 35), kProyLambert2SP},  // the far pole of a northern cone
      {Geo(200, 0, 35), 0},                 // an unset point
      {Utm(500000, 5000000, 0), 1},         // a UTM point without a zone
  };
  for (const Fallo& f : fallos) {
    TPuntoProy q = f.punto;
    EXPECT_FALSE(Cambia_Proyeccion(q, f.tipo, true, -1)) << f.tipo;
    Igual_Punto(q, f.punto);
  }
  TPuntoUTM fuera;
  fuera.x = 1;
  EXPECT_FALSE(A_UTM(Geo(200, 0), fuera, -1));
  EXPECT_EQ(fuera.x, 1);
  TPuntoCoord sin_posicion;
  EXPECT_FALSE(A_UTM(sin_posicion, fuera, -1));
  TPuntoCoord c;
  c.lon = 4;
  EXPECT_FALSE(En_Coord(Utm(500000, 5000000, 0), c, -1));
  EXPECT_EQ(c.lon, 4);
  EXPECT_EQ(A_Coord(Utm(500000, 5000000, 0), -1).lon, 200);
}

TEST_F(Conversiones, ChangeOfDatumKeepsTheProjection) {
  const int ntf = geotest::IndiceDatum("NTF France");
  const TProyeccionVirtual* ii = ListaProyecciones().Busca_Tipo(kProyLambertII);
  ASSERT_NE(ii, nullptr);
  vector3D v;
  ASSERT_TRUE(ii->Grados_a_Proy(TPuntoGrados(2.5, 47.5), v, ntf));
  TPuntoProy p;
  p.tipo = kProyLambertII;
  p.p = vector2D(v.x, v.y);
  p.altitud = 100;

  // The same shift done by hand: degrees on NTF, shifted to WGS 84, projected there.
  TPuntoGrados g(2.5, 47.5, 100);
  DString error;
  ASSERT_TRUE(Transforma_Grados_Datum(g, ntf, 0, error));
  vector3D esperado;
  ASSERT_TRUE(ii->Grados_a_Proy(g, esperado, 0));

  TPuntoProy q = p;
  ASSERT_TRUE(Cambia_Datum(q, ntf, 0));
  EXPECT_EQ(q.tipo, kProyLambertII);
  EXPECT_NEAR(q.p.x, esperado.x, 1e-4);  // the grid's inverse comes back to 0.1 mm
  EXPECT_NEAR(q.p.y, esperado.y, 1e-4);
  EXPECT_EQ(q.altitud, 100);

  TPuntoProy r = p;
  ASSERT_TRUE(Cambia_Datum(r, ntf, ntf));
  Igual_Punto(r, p);
  TPuntoProy polar = Geo(10, 89.95);
  ASSERT_TRUE(Cambia_Datum(polar, ntf, 0));
  Igual_Punto(polar, Geo(10, 89.95));
  TPuntoProy suelto = Geo(2, 47);
  suelto.tipo = 13;
  EXPECT_FALSE(Cambia_Datum(suelto, ntf, 0));
  EXPECT_EQ(suelto.tipo, 13);
}

TEST_F(Conversiones, OrderingAcrossZonesAndTypes) {
  const TPuntoProy z30 = Utm(700000, 4500000, 30);
  const TPuntoProy z31 = Utm(300000, 4600000, 31);
  EXPECT_EQ(Compara_X(z30, z31), -1);  // the zone decides first
  EXPECT_EQ(Compara_X(z31, z30), 1);
  EXPECT_EQ(Compara_Y(z30, z31), -1);  // northing only

  const TPuntoProy mx = Maximo_X(z30, z31);
  EXPECT_EQ(mx.p.x, 300000);
  EXPECT_EQ(mx.zona, 31);
  EXPECT_EQ(mx.p.y, 4500000);  // a's northing stays
  const TPuntoProy mn = Minimo_X(z30, z31);
  EXPECT_EQ(mn.p.x, 700000);
  EXPECT_EQ(mn.zona, 30);
  EXPECT_EQ(Maximo_Y(z30, z31), 4600000);
  EXPECT_EQ(Minimo_Y(z30, z31), 4500000);

  // A geographic point against UTM: brought to the first point's type.
  const TPuntoProy g = Geo(-1.0, 41.0);
  EXPECT_EQ(Compara_X(z30, g), 1);  // 700000 in zone 30 lies east of 1 W
  EXPECT_EQ(Compara_X(g, z31), -1);
  const TPuntoProy m = Maximo_X(g, z31);
  EXPECT_EQ(m.tipo, 1);
  EXPECT_NEAR(m.p.x, 0.6, 0.01);  // zone 31's 300,000 m east lies near 0.6 E
  EXPECT_NEAR(Maximo_Y(g, z31), 41.527, 0.001);

  // A point that cannot be brought over leaves the first point's answer.
  TPuntoProy raro = Geo(2, 47);
  raro.tipo = 13;
  Igual_Punto(Maximo_X(z30, raro), z30);
  EXPECT_EQ(Minimo_Y(z30, raro), z30.p.y);

  TPuntoCoord c;
  c.lon = 3.5;
  c.lat = 41;
  TPuntoUTM u;
  u.x = 300000;
  u.y = 4500000;
  u.zona = 31;
  EXPECT_EQ(Compara_X_Coord(u, c), -1);
  u.zona = 32;
  EXPECT_EQ(Compara_X_Coord(u, c), 1);
  EXPECT_EQ(Compara_X_Coord(u, TPuntoCoord()), 0);
}

TEST_F(Conversiones, ZoneText) {
  TPuntoProy p = Utm(700000, 4500000, 30);
  const char zl[2] = {31, 'T'};
  ASSERT_TRUE(Pon_Zona_Texto(p, zl, true));
  EXPECT_EQ(p.zona, 31);
  EXPECT_NEAR(p.p.x, 200000, 30000);
  TPuntoProy q = Utm(700000, 4500000, 30);
  ASSERT_TRUE(Pon_Zona_Texto(q, zl, false));
  EXPECT_EQ(q.zona, 31);
  EXPECT_EQ(q.p.x, 700000);
  TPuntoProy sin = Geo(200, 0);
  EXPECT_FALSE(Pon_Zona_Texto(sin, zl, true));
  EXPECT_EQ(sin.tipo, 1);
}

TEST_F(Conversiones, FileFormOfAPosition) {
  TPuntoCoord a;
  a.lon = 2.5;
  a.lat = 48.5;
  a.altitud = 123.5f;
  TPuntoCoord indefinida;
  const std::string path = testenv::ScratchDir() + "posiciones.bin";
  {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
    Guarda_Coord(a, f, true);
    Guarda_Coord(a, f, false);
    Guarda_Coord(indefinida, f, false);
    ASSERT_TRUE(f.Close());
  }
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
  EXPECT_EQ(f.Size(), 24 + 2 * 22);
  TPuntoCoord b;
  ASSERT_TRUE(Lee_Coord(b, f, true));
  EXPECT_EQ(b.lon, 2.5);
  EXPECT_EQ(b.altitud, 123.5f);
  ASSERT_TRUE(Lee_Coord(b, f, false));
  EXPECT_NEAR(b.lon, 2.5, 1e-6);
  EXPECT_NEAR(b.lat, 48.5, 1e-6);
  EXPECT_EQ(b.altitud, 123.5f);
  ASSERT_TRUE(Lee_Coord(b, f, false));
  EXPECT_FALSE(b.Definida());
  TPuntoCoord c = a;
  EXPECT_FALSE(Lee_Coord(c, f, true));  // the file has ended
  EXPECT_EQ(c.lon, 2.5);

  // Text files carry the geographic form as three fields.
  const std::string texto = testenv::ScratchDir() + "posiciones.txt";
  {
    TFicheroQJX t;
    ASSERT_TRUE(t.Abre(texto.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kText));
    Guarda_Coord(a, t, true);
    Guarda_Coord(a, t, true);
    ASSERT_TRUE(t.Close());
  }
  TFicheroQJX t;
  ASSERT_TRUE(t.Abre(texto.c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  for (int i = 0; i < 2; ++i) {
    TPuntoCoord d;
    ASSERT_TRUE(Lee_Coord(d, t, true));
    EXPECT_EQ(d.lon, 2.5);
    EXPECT_EQ(d.lat, 48.5);
    EXPECT_EQ(d.altitud, 123.5f);
  }
}

}  // namespace
