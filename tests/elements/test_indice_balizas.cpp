// The nearest waypoint of a large set, found through its tree, against a scan of
// every waypoint by the same distance: clusters, the antimeridian, the poles,
// equal positions (the first wins), waypoints without a position, and a set
// changed after a search.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "elements/balizas.h"
#include "elements/indice_balizas.h"
#include "geodesy/distancias.h"
#include "tests/elements/elements_util.h"

namespace {

class IndiceBalizasTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

TPuntoCoord LonLat(double lon, double lat) {
  TPuntoCoord p;
  p.lon = lon;
  p.lat = lat;
  return p;
}

void Anyade(TBalizas& set, const TPuntoCoord& p) {
  auto* b = new TBaliza(&set);
  b->posicion = p;
  set.Anyade_Baliza(b, -1, false);
}

// The first waypoint of smallest distance, waypoints without a position left out.
int Barrido(const TBalizas& set, const TPuntoCoord& p) {
  int mejor = -1;
  double mejor_d = 0;
  if (!p.Definida()) return -1;
  for (int i = 0; i < set.Num_Balizas(); ++i) {
    const TPuntoCoord& b = set.Retorna_Baliza(i)->posicion;
    const double d = b.Definida() ? Distancia(b, p, 1) : -1.0;
    if (d >= 0 && (mejor < 0 || d < mejor_d)) mejor = i, mejor_d = d;
  }
  return mejor;
}

TEST_F(IndiceBalizasTest, TreeFindsWhatAScanFinds) {
  struct Zona {
    const char* nombre;
    double lon, lat, radio;  // degrees around the centre
  } zonas[] = {{"cluster", 3.0, 45.0, 0.3}, {"antimeridian", 179.9, -17.0, 0.5}, {"north pole", 0.0, 89.7, 0.4},
               {"world", 0.0, 0.0, 180.0}};
  std::mt19937 g(5);
  for (const Zona& z : zonas) {
    std::uniform_real_distribution<double> d(-z.radio, z.radio);
    auto en_zona = [&] {
      double lon = z.lon + d(g);
      if (lon > 180) lon -= 360;
      return LonLat(lon, std::clamp(z.lat + d(g) / 2, -90.0, 90.0));
    };
    TBalizas set;
    for (int i = 0; i < 3000; ++i) Anyade(set, en_zona());
    // Repeated positions: the first of them is the nearest.
    for (int i = 0; i < 50; ++i) Anyade(set, set.Retorna_Baliza(i * 7)->posicion);
    Anyade(set, TPuntoCoord());  // no position
    for (int k = 0; k < 400; ++k) {
      const TPuntoCoord q = k % 4 == 0 ? set.Retorna_Baliza(k)->posicion : en_zona();
      ASSERT_EQ(set.Baliza_Mas_Cercana(q), Barrido(set, q)) << z.nombre << " " << q.lon << "," << q.lat;
    }
  }
}

TEST_F(IndiceBalizasTest, ChangesAfterASearchAreSeen) {
  TBalizas set;
  for (int i = 0; i < 200; ++i) Anyade(set, LonLat(3.0 + i * 0.01, 45.0));
  const TPuntoCoord q = LonLat(2.0, 45.0);
  EXPECT_EQ(set.Baliza_Mas_Cercana(q), 0);
  // A waypoint moved through its modified mark, then one appended, then one deleted.
  set.Retorna_Baliza(150)->Mueve_A(LonLat(2.001, 45.0), -1);
  EXPECT_EQ(set.Baliza_Mas_Cercana(q), 150);
  Anyade(set, LonLat(2.0, 45.0));
  EXPECT_EQ(set.Baliza_Mas_Cercana(q), 200);
  set.Elimina_Baliza(200);
  EXPECT_EQ(set.Baliza_Mas_Cercana(q), 150);
  // Nothing valid: none; an invalid tap position: none.
  EXPECT_EQ(set.Baliza_Mas_Cercana(TPuntoCoord()), -1);
  TBalizas vacio;
  for (int i = 0; i < 100; ++i) Anyade(vacio, TPuntoCoord());
  EXPECT_EQ(vacio.Baliza_Mas_Cercana(q), -1);
}

}  // namespace
