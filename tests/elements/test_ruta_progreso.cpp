// Following a route: synthetic drives under the three leg-change rules and along
// roads; the announced changes are exactly the expected ones.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "elements/ruta.h"
#include "geodesy/distancias.h"
#include "geodesy/proyeccion.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/ruta_prueba.h"

namespace {

using rutatest::Camino;
using rutatest::Llena;
using rutatest::Pos;

class RutaProgresoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    regla_ = Config().Algoritmo_Rutas;
    radio_ = Config().Radio_Default_Balizas_Ruta;
  }
  void TearDown() override {
    Config().Algoritmo_Rutas.Set(regla_);
    Config().Radio_Default_Balizas_Ruta.Set(radio_);
  }
  int regla_ = 1;
  double radio_ = 400;
};

struct Evento {
  int fix;
  int indice;  // integer part of the progress index after the change
  bool operator==(const Evento& o) const { return fix == o.fix && indice == o.indice; }
};

std::string Texto(const std::vector<Evento>& v) {
  std::string s;
  for (const Evento& e : v) s += "(" + std::to_string(e.fix) + "," + std::to_string(e.indice) + ")";
  return s;
}

// Positions every `paso` metres along a chain of points, starting `desde`
// metres into it.
std::vector<TPuntoCoord> Recorrido(const std::vector<TPuntoCoord>& cadena, double paso, double desde = 0) {
  std::vector<TPuntoCoord> out;
  double pendiente = desde;
  for (size_t i = 0; i + 1 < cadena.size(); ++i) {
    const double l = Distancia(cadena[i], cadena[i + 1], 1);
    for (; pendiente <= l; pendiente += paso) {
      const double t = pendiente / l;
      out.push_back(Pos(cadena[i].lat + (cadena[i + 1].lat - cadena[i].lat) * t,
                        cadena[i].lon + (cadena[i + 1].lon - cadena[i].lon) * t));
    }
    pendiente -= l;
  }
  return out;
}

struct Viaje {
  std::vector<Evento> eventos;
  std::vector<double> indices, distancias;
};

Viaje Conduce(TRuta& r, const std::vector<TPuntoCoord>& fixes, const TProyeccion* proy) {
  Viaje v;
  double indice = -1.0, distancia = -1.0;
  for (size_t k = 0; k < fixes.size(); ++k) {
    uint8_t encontrado = 0;
    TPuntoCoord cercano;
    if (r.Calcula_Progreso(indice, distancia, fixes[k], encontrado, cercano, proy))
      v.eventos.push_back({static_cast<int>(k), static_cast<int>(std::floor(indice))});
    v.indices.push_back(indice);
    v.distancias.push_back(distancia);
  }
  return v;
}

std::vector<TPuntoCoord> Posiciones(const TRuta& r) {
  std::vector<TPuntoCoord> p;
  for (int i = 0; i < r.Num_Balizas(); ++i) p.push_back(r.Retorna_Baliza(i)->posicion);
  return p;
}

// Five waypoints, legs of 3-4 km with turns of about 90 degrees both ways,
// from longitude `lon`.
void Ruta_Recta(TRuta& r, double lon = 1.0) {
  Llena(r, {{42.0, lon}, {42.0, lon + 0.05}, {42.03, lon + 0.05}, {42.03, lon + 0.1}, {42.0, lon + 0.1}});
}

// Also across the boundary of UTM zones 31 and 32 (6 E), where the turns lie
// in different zones.
class RutaProgresoZonas : public RutaProgresoTest, public ::testing::WithParamInterface<double> {};

TEST_P(RutaProgresoZonas, DrivesUnderTheThreeRules) {
  TRuta r;
  Ruta_Recta(r, GetParam());
  // From 1 km before the start, fixes every 100 m, one landing 50 m from each
  // waypoint (none within 20 m).
  std::vector<TPuntoCoord> cadena = Posiciones(r);
  cadena.insert(cadena.begin(), Pos(42.0, GetParam() - 1000 / (111195.0 * std::cos(42 * M_PI / 180))));
  const std::vector<TPuntoCoord> fixes = Recorrido(cadena, 100, 50);
  // Fix k lies 50 + 100 k metres along; waypoint i at S[i].
  std::vector<double> S(r.Num_Balizas());
  S[0] = Distancia(cadena[0], cadena[1], 1);
  for (int i = 1; i < r.Num_Balizas(); ++i) S[i] = S[i - 1] + r.Distancia(i - 1, i);
  auto primero_tras = [](double s) { return static_cast<int>(std::floor((s - 50) / 100)) + 1; };
  struct Caso {
    int regla;
    std::vector<Evento> esperados;
  };
  // Rule 0 announces a waypoint at the first fix within 400 m; rules 1 and 2
  // at the first fix within 20 m or past it (across its bisector). The last
  // waypoint has nothing past it: only within 20 m.
  std::vector<Evento> radio, bisectriz;
  const int ultimo_fix = static_cast<int>(fixes.size()) - 1;
  for (int i = 0; i < r.Num_Balizas(); ++i) {
    radio.push_back({primero_tras(S[i] - 400), i});
    const int k = primero_tras(i == 0 ? S[i] - 400 : S[i] - 20);
    if (i < r.Num_Balizas() - 1 || (k <= ultimo_fix && 50 + 100.0 * k <= S[i])) bisectriz.push_back({k, i});
  }
  const Caso casos[] = {{0, radio}, {1, bisectriz}, {2, bisectriz}};
  for (const Caso& c : casos) {
    Config().Algoritmo_Rutas.Set(c.regla);
    const Viaje v = Conduce(r, fixes, nullptr);
    EXPECT_EQ(Texto(v.eventos), Texto(c.esperados)) << "rule " << c.regla;
    // Between events the distance along the route only grows and matches the drive.
    for (size_t k = 1; k < fixes.size(); ++k)
      if (v.indices[k] >= 0 && v.indices[k - 1] >= 0) {
        EXPECT_GE(v.distancias[k], v.distancias[k - 1] - 1e-6) << "rule " << c.regla << " fix " << k;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Longitudes, RutaProgresoZonas, ::testing::Values(1.0, 5.97));

TEST_F(RutaProgresoTest, ArrivalCases) {
  TRuta r;
  Ruta_Recta(r);
  r.Retorna_Baliza(3)->radio = 100;
  const TPuntoCoord w2 = r.Retorna_Baliza(2)->posicion, w3 = r.Retorna_Baliza(3)->posicion;
  // Short of waypoint 3 on the leg from 2: 30 m and 15 m away.
  auto antes_de_3 = [&](double metros) {
    const double t = 1.0 - metros / Distancia(w2, w3, 1);
    return Pos(w2.lat + (w3.lat - w2.lat) * t, w2.lon + (w3.lon - w2.lon) * t);
  };
  uint8_t f = 0;
  TPuntoCoord c;
  struct Caso {
    int regla;
    double metros;
    bool cambia;
    double indice;
  } casos[] = {
      {0, 30, true, 3.001},   // inside the radius: reached, the distance untouched
      {1, 30, false, -1},     // same side of the bisector: not yet
      {1, 15, true, 3.0001},  // within 20 m: passed whatever the side
  };
  for (const Caso& k : casos) {
    Config().Algoritmo_Rutas.Set(k.regla);
    double indice = 2.5, distancia = 1234.0;
    EXPECT_EQ(r.Calcula_Progreso(indice, distancia, antes_de_3(k.metros), f, c, nullptr), k.cambia)
        << k.regla << " " << k.metros;
    if (k.regla == 0) { EXPECT_EQ(distancia, 1234.0); }
    if (k.cambia) { EXPECT_NEAR(indice, k.indice, 1e-9) << k.regla << " " << k.metros; }
    else EXPECT_EQ(std::floor(indice), 2.0);
  }
  // Before the start: 350 m from waypoint 0 without a radius of its own.
  Config().Algoritmo_Rutas.Set(1);
  double indice = -1, distancia = -1;
  const TPuntoCoord w0 = r.Retorna_Baliza(0)->posicion;
  EXPECT_TRUE(r.Calcula_Progreso(indice, distancia, Pos(w0.lat + 350 / 111195.0, w0.lon), f, c, nullptr));
  EXPECT_GE(indice, 0.0);
  indice = distancia = -1;
  EXPECT_FALSE(r.Calcula_Progreso(indice, distancia, Pos(w0.lat + 450 / 111195.0, w0.lon), f, c, nullptr));
  EXPECT_EQ(indice, -1.0);
  // One waypoint: started, then nothing more happens.
  TRuta uno;
  Llena(uno, {{42, 1}});
  indice = distancia = -1;
  EXPECT_TRUE(uno.Calcula_Progreso(indice, distancia, Pos(42, 1), f, c, nullptr));
  EXPECT_FALSE(uno.Calcula_Progreso(indice, distancia, Pos(42.001, 1), f, c, nullptr));
  EXPECT_NEAR(indice, 0.001, 1e-12);
}

TEST_F(RutaProgresoTest, JumpRule) {
  Config().Algoritmo_Rutas.Set(2);
  TRuta r;
  Ruta_Recta(r);
  uint8_t f = 0;
  TPuntoCoord c;
  // On leg 0, suddenly 10 m from waypoint 3: jumps there and passes it.
  double indice = 0.3, distancia = 500;
  TPuntoCoord p = r.Retorna_Baliza(3)->posicion;
  p.lat += 10 / 111195.0;
  EXPECT_TRUE(r.Calcula_Progreso(indice, distancia, p, f, c, nullptr));
  EXPECT_EQ(std::floor(indice), 3.0);
  // Never back to waypoint 0, nor to the one already aimed at (then only the
  // ordinary arrival rule applies).
  indice = 2.5;
  p = r.Retorna_Baliza(0)->posicion;
  EXPECT_FALSE(r.Calcula_Progreso(indice, distancia, p, f, c, nullptr));
  EXPECT_EQ(std::floor(indice), 2.0);
}

TEST_F(RutaProgresoTest, SharpTurnsEitherWayArePassed) {
  // Heading east, then back to the north-west or the south-west at 150 degrees;
  // no fix comes within 20 m of the turning waypoint.
  for (double lado : {1.0, -1.0}) {
    TRuta r;
    Llena(r, {{42.0, 1.0}, {42.0, 1.05}, {42.0 + lado * 0.01, 1.05 - 0.0233}});
    Config().Algoritmo_Rutas.Set(1);
    // The fixes pass the turn 50 m before and 50 m after it.
    const double desde = std::fmod(r.Distancia(0, 1) + 50, 100);
    const Viaje v = Conduce(r, Recorrido(Posiciones(r), 100, desde), nullptr);
    const int tras_giro = static_cast<int>(std::floor((r.Distancia(0, 1) - desde) / 100)) + 1;
    ASSERT_GE(v.eventos.size(), 2u) << "side " << lado << " " << Texto(v.eventos);
    EXPECT_EQ(v.eventos[1], (Evento{tras_giro, 1})) << lado << " " << Texto(v.eventos);
  }
}

// The five waypoints above, each leg a road winding 200 m either side; the
// roads' points in driving order.
std::vector<TPuntoCoord> Ruta_Por_Caminos(TRuta& r) {
  Ruta_Recta(r);
  std::vector<TPuntoCoord> camino;
  for (int i = 0; i + 1 < r.Num_Balizas(); ++i) {
    TPolilineaCoords* p = Camino(r.Retorna_Baliza(i)->posicion, r.Retorna_Baliza(i + 1)->posicion, 9, 0.002);
    r.Asigna_Polilinea_Tramo(p, i);
    for (int k = i == 0 ? 0 : 1; k < p->Num_Puntos(); ++k) camino.push_back(p->Punto(k));
  }
  return camino;
}

TEST_F(RutaProgresoTest, AlongRoads) {
  TRuta r;
  std::vector<TPuntoCoord> camino = Ruta_Por_Caminos(r);
  TProyeccion tm;
  tm.Pon_TM(1.0);
  // Far from every road first: nothing announced, the index stays -1.
  std::vector<TPuntoCoord> fixes(5, Pos(41.9, 1.0));
  const std::vector<TPuntoCoord> ruta = Recorrido(camino, 100, 50);
  fixes.insert(fixes.end(), ruta.begin(), ruta.end());
  const Viaje v = Conduce(r, fixes, &tm);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(v.indices[k], -1.0) << k;
  // One announcement per leg entered, at the first fix on it.
  std::vector<Evento> esperados;
  int leg = -1;
  for (size_t k = 5; k < fixes.size(); ++k) {
    // The leg a fix lies on: the nearest road.
    int mejor = 0;
    double dmin = 1e18;
    for (int i = 0; i + 1 < r.Num_Balizas(); ++i) {
      int vv = -1, s = -1;
      double val = 0, along = 0;
      TPuntoCoord q;
      if (r.Retorna_Baliza(i)->Polilinea_Tramo()->Busca_Punto_Cercano(fixes[k], vv, s, val, 0, 1000, &q, &along, &tm,
                                                                      3 | 8) &&
          val < dmin - 1e-6)
        dmin = val, mejor = i;
    }
    if (mejor != leg) esperados.push_back({static_cast<int>(k), mejor});
    leg = mejor;
    EXPECT_NEAR(v.indices[k], mejor + 0.5, 1e-9) << k;
  }
  EXPECT_EQ(Texto(v.eventos), Texto(esperados));
  ASSERT_EQ(esperados.size(), 4u);
  // The distance along follows the drive to within the road's sampling.
  for (size_t k = 5; k < fixes.size(); ++k)
    EXPECT_NEAR(v.distancias[k], 50 + 100.0 * (k - 5), 1.0) << k << " index " << v.indices[k];
  // Off every road: the old values stay and nothing is announced.
  double indice = 2.5, distancia = 777;
  uint8_t f = 9;
  TPuntoCoord c;
  EXPECT_FALSE(r.Calcula_Progreso(indice, distancia, Pos(41.5, 1.0), f, c, &tm));
  EXPECT_EQ(indice, 2.5);
  EXPECT_EQ(distancia, 777);
  EXPECT_EQ(f, 0);
  // Without a projection nothing is matched.
  indice = -1;
  EXPECT_FALSE(r.Calcula_Progreso(indice, distancia, fixes[10], f, c, nullptr));
  EXPECT_EQ(indice, -1.0);
}

// Roads change how the position is projected on a leg, not when a waypoint is
// reached: driven along its roads and on past its last waypoint, a road route
// is left under every rule at the fix the rule says, announced once, and then
// stays ended (the position is the last waypoint's, + 0.001).
TEST_F(RutaProgresoTest, AlongRoadsTheLastWaypointEndsTheRoute) {
  TRuta r;
  std::vector<TPuntoCoord> camino = Ruta_Por_Caminos(r);
  // The last leg runs due south: on past its end, the line across it at the
  // last waypoint is the parallel there.
  const int ultima = r.Num_Balizas() - 1;
  const TPuntoCoord fin = r.Retorna_Baliza(ultima)->posicion;
  camino.push_back(Pos(fin.lat - 1000 / 111195.0, fin.lon));
  TProyeccion tm;
  tm.Pon_TM(1.0);
  const std::vector<TPuntoCoord> fixes = Recorrido(camino, 100, 50);
  Config().Radio_Default_Balizas_Ruta.Set(400);
  for (int regla : {0, 1, 2}) {
    Config().Algoritmo_Rutas.Set(regla);
    // Where each rule passes the last waypoint: within its radius, and for the
    // bisector rules also beyond that parallel or within 20 m of it.
    size_t esperado = fixes.size();
    for (size_t k = 0; k < fixes.size() && esperado == fixes.size(); ++k) {
      const double d = Distancia(fixes[k], fin, 1);
      if (d < 400 && (regla == 0 || d < 20 || fixes[k].lat < fin.lat)) esperado = k;
    }
    ASSERT_LT(esperado, fixes.size());
    const Viaje v = Conduce(r, fixes, &tm);
    ASSERT_FALSE(v.eventos.empty());
    // Every leg and the end announced once, in order.
    std::vector<int> anunciados;
    for (const Evento& e : v.eventos) anunciados.push_back(e.indice);
    EXPECT_EQ(anunciados, (std::vector<int>{0, 1, 2, 3, ultima})) << "rule " << regla << " " << Texto(v.eventos);
    EXPECT_EQ(v.eventos.back(), (Evento{static_cast<int>(esperado), ultima})) << "rule " << regla;
    // The bisector rules put the distance at the waypoint's; the radius rule
    // leaves it where the last projection put it.
    const double al_final = regla == 0 ? v.distancias[esperado - 1] : r.Distancia(0, ultima);
    for (size_t k = esperado; k < fixes.size(); ++k) {
      EXPECT_NEAR(v.indices[k], ultima + 0.001, 1e-9) << "rule " << regla << " fix " << k;
      EXPECT_NEAR(v.distancias[k], al_final, 1e-6) << "rule " << regla << " fix " << k;
    }
    for (size_t k = 0; k < esperado; ++k) EXPECT_LT(v.indices[k], ultima) << "rule " << regla << " fix " << k;
  }
}

}  // namespace
