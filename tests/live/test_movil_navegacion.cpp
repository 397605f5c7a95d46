// Navigation of a mobile: a drive along a three-waypoint route (distances, bearings
// and times against geod, waypoint passing with its prompts, the end of the
// navigation), cross-track on road legs, a target and home; and the course-ahead
// terrain check over a synthetic relief.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "elements/mapa.h"
#include "elements/valcampo.h"
#include "geodesy/datum.h"
#include "geodesy/distancias.h"
#include "live/movil_moving_map.h"
#include "raster/relieve.h"
#include "services/config.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/elements/elements_util.h"
#include "tests/live/movil_util.h"

namespace {

using moviltest::Fix;

// The prompts asked for, as a list a test reads.
struct Avisos : TAvisadorRuta {
  struct Aviso {
    std::string baliza;
    bool inmediato;
    double distancia;
  };
  std::vector<Aviso> lista;
  void Aviso_Ruta(TDatosMovilMovingMap&, TBaliza* b, bool inmediato, double distancia) override {
    lista.push_back({b->nombre.Text(), inmediato, distancia});
  }
};

TPuntoCoord Pos(double lat, double lon) {
  TPuntoCoord p;
  p.lat = lat;
  p.lon = lon;
  return p;
}

TPuntoCoord Entre(const TPuntoCoord& a, const TPuntoCoord& b, double f) {
  return Pos(a.lat + (b.lat - a.lat) * f, a.lon + (b.lon - a.lon) * f);
}

class Navegacion : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    Config().GravarTrack_MovingMap.Set(false);
    Config().Mark_Home_WPT.Set(false);
    Config().Radio_Default_Balizas_Ruta.Set(50.0);
    Config().Algoritmo_Rutas.Set(1);
    Config().Use_GPS_bearing.Set(false);
  }
  void TearDown() override { Config().Radio_Default_Balizas_Ruta.Set(400.0); }
  // The fix at `s` seconds; the clock a little after it.
  TDatosGPSActual En(double s, const TPuntoCoord& p, double alt = 300.0) {
    std::string error;
    reloj_.SetUtcMillis(static_cast<int64_t>((t0_ + s) * 1000.0) + 500, error);
    return Fix(p.lat, p.lon, t0_ + s, alt);
  }
  void Ruta_Tres(TRuta& r) {
    r.Anyade_Baliza_En(w_[0], "W0");
    r.Anyade_Baliza_En(w_[1], "W1");
    r.Anyade_Baliza_En(w_[2], "W2");
  }
  const double t0_ = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  // About 2.2 km north-east, then 1.6 km east.
  const TPuntoCoord w_[3] = {Pos(42.5, 1.5), Pos(42.515, 1.52), Pos(42.515, 1.54)};
  platform::ManualClock reloj_;
  platform::ScopedClock instalado_{reloj_};
};

TEST_F(Navegacion, ADriveAlongAThreeWaypointRouteEqualsGeodAndEndsAfterTheLastPrompt) {
  REQUIRE_TOOL("geod");
  Avisos avisos;
  TRuta ruta;
  Ruta_Tres(ruta);
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.avisos = &avisos;
  movil.Inicia(0, nullptr);
  // Start 300 m before W0 on the line through the first leg, about 12 m/s.
  std::vector<TPuntoCoord> camino;
  const TPuntoCoord antes = Entre(w_[0], w_[1], -0.135);
  for (int i = 0; i < 25; ++i) camino.push_back(Entre(antes, w_[0], i / 25.0));
  for (int k = 0; k < 2; ++k) {
    const int pasos = k == 0 ? 180 : 130;
    for (int i = 0; i < pasos; ++i) camino.push_back(Entre(w_[k], w_[k + 1], i / double(pasos)));
  }
  for (int i = 0; i <= 5; ++i) camino.push_back(Entre(w_[1], w_[2], 1.0 + i * 0.005));
  ASSERT_TRUE(movil.Anyade(En(0, camino[0])));
  movil.Fija_Ruta(&ruta, 0);
  EXPECT_NEAR(movil.distancia_siguiente, 316.0, 5.0);
  EXPECT_TRUE(movil.Navegando());
  EXPECT_TRUE(movil.Siguiente_Util());

  struct Estado {
    TPuntoCoord pos;
    std::string destino;
    double siguiente, final, rumbo, transversal, velocidad, tiempo;
  };
  std::vector<Estado> estados;
  int fin = -1;
  for (size_t i = 1; i < camino.size(); ++i) {
    ASSERT_TRUE(movil.Anyade(En(static_cast<double>(i), camino[i])));
    if (movil.destino == nullptr) {
      if (fin < 0) fin = static_cast<int>(i);
      continue;
    }
    estados.push_back({camino[i], movil.destino->nombre.Text(), movil.distancia_siguiente, movil.distancia_final,
                       movil.rumbo_destino, movil.distancia_transversal, movil.velocidad_aproximacion,
                       movil.tiempo_siguiente});
  }
  // Navigation ended by itself a little after W2, with every value gone.
  ASSERT_GT(fin, 0);
  EXPECT_GT(fin, static_cast<int>(camino.size()) - 8);
  EXPECT_EQ(movil.ruta, nullptr);
  EXPECT_EQ(movil.distancia_siguiente, -1.0);
  EXPECT_EQ(movil.tiempo_final, -1.0);
  EXPECT_FALSE(movil.Navegando());

  // Every waypoint's prompt once at once, W2's last of all; approach prompts
  // for W1 and W2 before them with falling distances.
  std::vector<std::string> inmediatos;
  for (const auto& a : avisos.lista)
    if (a.inmediato) inmediatos.push_back(a.baliza);
  EXPECT_EQ(inmediatos, (std::vector<std::string>{"W0", "W1", "W2"}));
  ASSERT_FALSE(avisos.lista.empty());
  EXPECT_TRUE(avisos.lista.back().inmediato);
  EXPECT_EQ(avisos.lista.back().baliza, "W2");
  double previa = 1e9;
  std::string baliza;
  for (const auto& a : avisos.lista) {
    if (a.inmediato) continue;
    if (a.baliza != baliza) previa = 1e9, baliza = a.baliza;
    EXPECT_LT(a.distancia, previa) << a.baliza;
    previa = a.distancia;
  }

  // The values against geod: straight distances on the sphere of the route's
  // legs, bearings on WGS 84, times from the speed made good.
  std::vector<std::pair<TPuntoCoord, TPuntoCoord>> pares;
  for (const Estado& e : estados) pares.emplace_back(e.pos, w_[e.destino == "W0" ? 0 : e.destino == "W1" ? 1 : 2]);
  pares.emplace_back(w_[0], w_[1]);
  pares.emplace_back(w_[1], w_[2]);
  const auto esfera = moviltest::Geod(pares, true);
  const auto elipsoide = moviltest::Geod(pares, false);
  const double tramo_12 = esfera[esfera.size() - 1].distancia, tramo_01 = esfera[esfera.size() - 2].distancia;
  int en_tramo = 0;
  for (size_t i = 0; i < estados.size(); ++i) {
    const Estado& e = estados[i];
    SCOPED_TRACE("fix " + std::to_string(i) + " to " + e.destino);
    EXPECT_NEAR(e.siguiente, esfera[i].distancia, 1e-3);
    const double resto = e.destino == "W0" ? tramo_01 + tramo_12 : e.destino == "W1" ? tramo_12 : 0.0;
    EXPECT_NEAR(e.final, esfera[i].distancia + resto, 1e-3);
    EXPECT_EQ(e.transversal, 0.0) << "straight legs";
    if (esfera[i].distancia > 100.0) {
      double d = std::fabs(e.rumbo * 180.0 / M_PI - elipsoide[i].az);
      EXPECT_LT(std::min(d, 360.0 - d), 0.01);
    }
    if (std::fabs(e.velocidad) >= 0.0001) {
      EXPECT_NEAR(e.tiempo, e.siguiente / e.velocidad, 1e-6);
    }
    // Mid-leg the speed made good is the speed along the leg (about 12 m/s).
    if (e.destino != "W0" && esfera[i].distancia > 300.0 && esfera[i].distancia < 1500.0) {
      EXPECT_NEAR(e.velocidad, e.destino == "W1" ? 2200.0 / 180 : 1640.0 / 130, 1.0);
      ++en_tramo;
    }
  }
  EXPECT_GT(en_tramo, 100);
}

TEST_F(Navegacion, RoadLegsGiveCrossTrackAndTheOffRouteCount) {
  TRuta ruta;
  Ruta_Tres(ruta);
  // Each leg follows a road: a polyline of a few vertices on the straight leg.
  for (int k = 0; k < 2; ++k) {
    auto* p = new TPolilineaCoords(&ruta);
    for (int j = 0; j <= 4; ++j) p->Inserta_Punto(Entre(w_[k], w_[k + 1], j / 4.0));
    p->Calcula_Longitud();
    ruta.Asigna_Polilinea_Tramo(p, k);
  }
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.Inicia(0, nullptr);
  // Along the second leg (east), 30 m north of it, then 80 m.
  const TPuntoCoord a = moviltest::Geod_Directo(Entre(w_[1], w_[2], 0.3), 0.0, 30.0);
  const TPuntoCoord b = moviltest::Geod_Directo(Entre(w_[1], w_[2], 0.35), 0.0, 30.0);
  ASSERT_TRUE(movil.Anyade(En(0, a)));
  movil.Fija_Ruta(&ruta, 1);
  ASSERT_TRUE(movil.Anyade(En(5, b)));
  ASSERT_EQ(movil.destino, &movil.destino_sintetico);
  EXPECT_STREQ(movil.destino_sintetico.nombre.Text(), "W2");
  EXPECT_NEAR(movil.distancia_transversal, 30.0, 0.5);
  EXPECT_EQ(movil.fuera_ruta, 0);
  // The distance to W2 along the road from the point abeam.
  EXPECT_NEAR(movil.distancia_siguiente, ruta.Longitud_Tramo(1) * 0.65, 2.0);
  EXPECT_NEAR(movil.distancia_final, movil.distancia_siguiente, 1e-6);
  EXPECT_NEAR(movil.velocidad_aproximacion, ruta.Longitud_Tramo(1) * 0.05 / 5.0, 0.5);
  const TPuntoCoord c = moviltest::Geod_Directo(Entre(w_[1], w_[2], 0.4), 0.0, 80.0);
  ASSERT_TRUE(movil.Anyade(En(10, c)));
  EXPECT_NEAR(movil.distancia_transversal, 80.0, 0.5);
  EXPECT_EQ(movil.fuera_ruta, 1);
  ASSERT_TRUE(movil.Anyade(En(11, c)));
  EXPECT_EQ(movil.fuera_ruta, 2);
  EXPECT_FALSE(movil.hora_fuera_ruta.IsUnset());
}

TEST_F(Navegacion, TargetsHomeAndRouteSteps) {
  TRuta ruta;
  Ruta_Tres(ruta);
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.Inicia(0, nullptr);
  const TPuntoCoord inicio = Entre(w_[0], w_[1], -0.5);
  ASSERT_TRUE(movil.Anyade(En(0, inicio)));
  movil.Fija_Ruta(&ruta, 0);
  EXPECT_EQ(movil.posicion_ruta, -1.0) << "W0 not reached yet";
  movil.Avanza_Baliza_Ruta(-1);
  EXPECT_EQ(movil.posicion_ruta, -1.0) << "not before the start";
  // A target in the route moves along it; one that is not drops the route.
  movil.Fija_Destino(ruta.Retorna_Baliza(2));
  EXPECT_EQ(movil.ruta, &ruta);
  TBaliza otra;
  otra.posicion = w_[2];
  otra.nombre = "otra";
  movil.Fija_Destino(&otra);
  EXPECT_EQ(movil.ruta, nullptr);
  EXPECT_EQ(movil.destino, &otra);
  // Standing still: no speed toward the target, no time to go.
  ASSERT_TRUE(movil.Anyade(En(1, inicio)));
  ASSERT_TRUE(movil.Anyade(En(2, inicio)));
  EXPECT_EQ(movil.velocidad_aproximacion, 0.0);
  EXPECT_EQ(movil.tiempo_siguiente, -1.0);
  // Moving away: a negative time to go.
  for (int i = 3; i < 8; ++i) ASSERT_TRUE(movil.Anyade(En(i, Entre(w_[2], inicio, 1.0 + 0.002 * i))));
  EXPECT_LT(movil.velocidad_aproximacion, 0.0);
  EXPECT_LT(movil.tiempo_siguiente, 0.0);
  // Home is the position where it is asked for, named and marked.
  movil.Ir_a_Casa();
  ASSERT_NE(movil.casa, nullptr);
  EXPECT_EQ(movil.destino, movil.casa.get());
  EXPECT_STREQ(movil.casa->nombre.Text(), "Home");
  EXPECT_STREQ(movil.casa->nombre_simbolo.Text(), "Residence 2");
  EXPECT_NEAR(movil.distancia_siguiente, 0.0, 1e-6);
  movil.Cancela_Navegacion();
  EXPECT_FALSE(movil.Navegando());
  EXPECT_EQ(movil.rumbo_destino, -1.0);
  // With the setting, the first fix of a mobile marks home.
  Config().Mark_Home_WPT.Set(true);
  TDatosMovilMovingMap nuevo(nullptr, nullptr);
  nuevo.Inicia(0, nullptr);
  ASSERT_TRUE(nuevo.Anyade(En(20, w_[1])));
  ASSERT_NE(nuevo.casa, nullptr);
  EXPECT_NEAR(nuevo.casa->posicion.lat, w_[1].lat, 1e-12);
  Config().Mark_Home_WPT.Set(false);
}

// Every way the followed route can change between two fixes: the next fix's
// distance from the next waypoint to the end is the one summed leg by leg from
// the changed route, never the one kept from before the change.
TEST_F(Navegacion, EveryEditOfTheFollowedRouteReachesTheNextFix) {
  // Five waypoints about 1.6 km apart eastwards, climbing north; the mobile on
  // the leg W1 -> W2.
  const auto llena = [](TRuta& r, double paso) {
    for (int i = 0; i < 5; ++i)
      r.Anyade_Baliza_En(Pos(42.5 + 0.002 * (i % 2) + 0.001 * i * i, 1.5 + paso * i),
                         ("W" + std::to_string(i)).c_str());
  };
  TRuta otra;
  llena(otra, 0.025);
  const std::string fichero = elemtest::Temporal("otra.rte");
  DString error;
  ASSERT_TRUE(otra.Guarda_Como(fichero.c_str(), error, nullptr)) << error.Text();
  const int ed50 = ListaDatums().Busca_Nombre(DString("European 1950"));
  ASSERT_GE(ed50, 0);
  const TPuntoCoord lejos = Pos(42.53, 1.58);
  const auto camino = [](double f) { return Pos(42.503 + 0.001 * f, 1.52 + 0.02 * f); };

  struct Caso {
    const char* que;
    std::function<void(TRuta&)> edita;
  };
  const Caso casos[] = {
      {"a waypoint dragged", [&](TRuta& r) { r.Retorna_Baliza(3)->Mueve_A(lejos, 0); }},
      {"its position field edited",
       [&](TRuta& r) {
         TBaliza* b = r.Retorna_Baliza(3);
         TValCampo v;
         ASSERT_TRUE(b->Retorna_Val_Campo_Global(705, v, true, false));
         ASSERT_EQ(v.objeto, &b->posicion);
         *static_cast<TPuntoCoord*>(v.objeto) = lejos;
         ASSERT_TRUE(b->Asigna_Val_Campo(705, v));
       }},
      {"a waypoint inserted",
       [&](TRuta& r) {
         int64_t n = 2;
         DString e;
         r.Inserta_Baliza(lejos, n, nullptr, e);
       }},
      {"a waypoint appended", [&](TRuta& r) { r.Anyade_Baliza_En(lejos, "W5"); }},
      {"a waypoint deleted", [](TRuta& r) { r.Borra_Baliza(3); }},
      {"two waypoints exchanged", [](TRuta& r) { r.Mueve_Baliza(3, 4); }},
      {"the route reversed", [](TRuta& r) { r.Invierte(); }},
      {"a road leg attached",
       [&](TRuta& r) {
         auto* p = new TPolilineaCoords(&r);
         for (const TPuntoCoord& q : {r.Retorna_Baliza(3)->posicion, lejos, r.Retorna_Baliza(4)->posicion})
           p->Inserta_Punto(q);
         p->Calcula_Longitud();
         r.Asigna_Polilinea_Tramo(p, 3);
       }},
      {"the datum changed", [&](TRuta& r) { r.Cambia_Datum(-1, ed50); }},
      {"emptied and read from a file",
       [&](TRuta& r) {
         r.Vacia();
         DString e;
         ASSERT_TRUE(r.Lee(fichero.c_str(), e, nullptr)) << e.Text();
       }},
      {"a copy of another route", [&](TRuta& r) { r.Copia_Ruta(otra); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // The rest of the route beyond the next waypoint after a fix at `f` along
    // the leg; the sums are made at the first fix and kept.
    const auto resto = [&](TRuta& r, TDatosMovilMovingMap& m, double s, double f) {
      EXPECT_TRUE(m.Anyade(En(s, camino(f))));
      EXPECT_EQ(m.ruta, &r);
      return m.distancia_final - m.distancia_siguiente;
    };
    TRuta sin_cambio, r;
    llena(sin_cambio, 0.02);
    llena(r, 0.02);
    TDatosMovilMovingMap fijo(nullptr, nullptr), movil(nullptr, nullptr);
    for (TDatosMovilMovingMap* m : {&fijo, &movil}) {
      m->Inicia(0, nullptr);
      ASSERT_TRUE(m->Anyade(En(0, camino(0.3))));
    }
    fijo.Fija_Ruta(&sin_cambio, 2);
    movil.Fija_Ruta(&r, 2);
    EXPECT_EQ(resto(r, movil, 1, 0.35), resto(sin_cambio, fijo, 1, 0.35));
    c.edita(r);
    if (HasFatalFailure()) return;
    const double antes = resto(sin_cambio, fijo, 2, 0.4);
    const double ahora = resto(r, movil, 2, 0.4);
    ASSERT_EQ(movil.ruta, &r);
    const int siguiente = static_cast<int>(std::floor(movil.posicion_ruta + 1.0));
    // Leg by leg on this thread, which holds no kept sums.
    EXPECT_NEAR(ahora, r.Distancia(siguiente, r.Num_Balizas() - 1), 1e-6);
    EXPECT_GT(std::fabs(ahora - antes), 1e-3) << "the edit changes the rest of the route";
  }
}

// ---- Course ahead ----

// A UTM grid (zone 31, int16, rows from the top) whose height is `alto` east of
// `x_escalon` metres past `x0` and 0 before; 10 m samples across 14 km.
std::string Relieve_Escalon(const std::string& nombre, double x0, double y0, double x_escalon, int alto) {
  const int columnas = 1400, filas = 40;
  const double dim = 10.0;
  const std::string base = elemtest::Temporal(nombre);
  {
    std::ofstream h(base + ".hdr");
    h << "BYTEORDER I\nNROWS " << filas << "\nNCOLS " << columnas << "\nNBITS 16\nULXMAP " << x0 + dim / 2
      << "\nULYMAP " << y0 + filas * dim / 2 << "\nXDIM " << dim << "\nYDIM " << dim << "\nNODATA -9999\n";
    std::ofstream p(base + ".prj");
    p << "Projection UTM\nZone 31\nDatum WGS 84\nUnits METERS\n";
    std::ofstream b(base + ".bil", std::ios::binary);
    for (int f = 0; f < filas; ++f)
      for (int c = 0; c < columnas; ++c) {
        const int v = c * dim >= x_escalon ? alto : 0;
        b.put(static_cast<char>(v & 0xFF));
        b.put(static_cast<char>((v >> 8) & 0xFF));
      }
  }
  return base + ".hdr";
}

struct Modelo : TModeloMovil {
  TRelieves relieves;
  TRelieves* Relieves() override { return &relieves; }
};

TPuntoCoord Utm(double x, double y) { return geotest::Utm31N(x, y); }

TEST_F(Navegacion, CourseAheadWarnsWhereTheGlidePathNearsTheTerrainAndMeetsIt) {
  const double x0 = 500000, y0 = 4700000;
  struct Caso {
    const char* que;
    int meseta;           // height east of 3000 m
    double planeo;        // the instrument's glide ratio
    double aviso, colision, planeo_usado;
  };
  // From 1000 m at 1:10 the path is at 1000 - m/10: 300 m over a 400 m plateau
  // at m = 3000 (the first profile point after is 3120), and meets it at 6000
  // (first point below: 6240). Flat ground far below a 1:100 path: the warning only at the
  // last profile point, the collision at the profile's length. A glide ratio
  // of 0.005 cannot be flown: 100 is used (and at 1:100 the plateau stays
  // 480 m or more below the path).
  const Caso casos[] = {
      {"plateau", 400, 10.0, 3120.0, 6240.0, 10.0},
      {"flat far below", 0, 100.0, 11520.0, 11520.0, 100.0},
      {"glide 0.005", 400, 0.005, 11520.0, 11520.0, 100.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Modelo modelo;
    auto* r = new TRelieve(nullptr);
    DString error;
    ASSERT_TRUE(r->Lee(Relieve_Escalon(std::string("escalon") + std::to_string(c.meseta), x0, y0, 3000.0, c.meseta)
                           .c_str(),
                       error, nullptr))
        << error.Text();
    ASSERT_TRUE(modelo.relieves.Anyade_Relieve(r));
    TDatosMovilMovingMap movil(&modelo, nullptr);
    movil.Inicia(0, nullptr);
    // Flying east at 1000 m, 10 m/s.
    for (int i = 0; i < 4; ++i) {
      TDatosGPSActual f = En(i, Utm(x0 - 30 + 10 * i, y0), 1000.0);
      f.glide_ratio = c.planeo;
      ASSERT_TRUE(movil.Anyade(f));
    }
    EXPECT_NEAR(movil.rumbo, M_PI / 2, 0.01);
    movil.proa_activa = 1;
    movil.Actualiza_Ruta_Proa(&movil.proyeccion);
    ASSERT_NE(movil.ruta_proa, nullptr);
    const TPolilineaCoords* perfil = movil.ruta_proa->Retorna_Baliza(0)->Polilinea_Tramo();
    ASSERT_NE(perfil, nullptr);
    EXPECT_EQ(perfil->Num_Puntos(), 49) << "12 km in 240 m steps";
    // A new fix at the line's start, then the analysis.
    TDatosGPSActual f = En(4, Utm(x0, y0), 1000.0);
    f.glide_ratio = c.planeo;
    ASSERT_TRUE(movil.Anyade(f));
    EXPECT_NEAR(movil.distancia_proa, 0.0, 1.0);
    double planeo = 0, aviso = 0, colision = 0;
    ASSERT_TRUE(movil.Lee_Datos_Track(planeo, aviso, colision));
    EXPECT_EQ(planeo, c.planeo_usado);
    EXPECT_NEAR(aviso, c.aviso, 1.0);
    EXPECT_NEAR(colision, c.colision, 1.0);
    EXPECT_EQ(movil.distancia_conflicto < 0, c.colision > 11000.0);
    if (movil.distancia_conflicto > 0) {
      // The collision point lies on the course at that distance.
      vector2D xy;
      TProyeccion p;
      ASSERT_TRUE(p.Lee_Texto("0,UTM,31,N,", error));
      ASSERT_TRUE(p.Proyecta(movil.punto_colision, xy, -1));
      EXPECT_NEAR(xy.x - x0, c.colision * 0.9996, 3.0);
    }
    // Within 10 s the previous results stand; no new point, no new analysis.
    movil.distancia_aviso = -5;
    EXPECT_TRUE(movil.Lee_Datos_Track(planeo, aviso, colision));
    EXPECT_EQ(aviso, -5);
  }
}

TEST_F(Navegacion, TheCourseAheadLineIsRebuiltOnlyAfterAMinuteAndATurnOf20Degrees) {
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.Inicia(0, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(movil.Anyade(En(i, Pos(42.5 + 0.0001 * i, 1.5))));
  movil.Actualiza_Ruta_Proa(&movil.proyeccion);
  EXPECT_EQ(movil.ruta_proa, nullptr) << "not enabled";
  movil.proa_activa = 1;
  movil.Actualiza_Ruta_Proa(&movil.proyeccion);
  ASSERT_NE(movil.ruta_proa, nullptr);
  const TRuta* primera = movil.ruta_proa.get();
  EXPECT_EQ(movil.ruta_proa->Num_Balizas(), 2);
  EXPECT_NEAR(Distancia(movil.ruta_proa->Retorna_Baliza(0)->posicion, movil.ruta_proa->Retorna_Baliza(1)->posicion, 3),
              12000.0, 0.01);
  // Turning east a minute later: rebuilt; a small turn after another minute: not.
  for (int i = 3; i < 6; ++i) ASSERT_TRUE(movil.Anyade(En(60 + i, Pos(42.5002, 1.5 + 0.0002 * i))));
  movil.Actualiza_Ruta_Proa(&movil.proyeccion);
  EXPECT_NE(movil.ruta_proa.get(), primera);
  const TRuta* segunda = movil.ruta_proa.get();
  for (int i = 6; i < 9; ++i) ASSERT_TRUE(movil.Anyade(En(130 + i, Pos(42.5002 + 0.00002 * i, 1.5 + 0.0002 * i))));
  movil.Actualiza_Ruta_Proa(&movil.proyeccion);
  EXPECT_EQ(movil.ruta_proa.get(), segunda);
}

}  // namespace
