// Track statistics: the cases of the recalculation and the per-point quantities, and
// a real flight against plain loops over its fixes and against PROJ's geod.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/geodesy/referencia.h"
#include "tests/tracks/track_util.h"

namespace {

using tracktest::Punto;
using tracktest::Punto_Metros;

class EstadisticasTest : public testing::Test {
 protected:
  void SetUp() override { geotest::CargaDatums(); }
  static void Llena(TVolGPS& t, std::initializer_list<TPuntVol*> ps) {
    for (TPuntVol* p : ps) t.Inserta_Punto(p, -1, true);
  }
};

TEST_F(EstadisticasTest, SmallTrackCases) {
  {
    TVolGPS t(nullptr);
    Llena(t, {Punto(2, 41, 350, 0)});
    t.Recalculate();
    EXPECT_EQ(t.Distancia_Total(), 0.0);
    EXPECT_EQ(t.estadisticas.intervalo_medio, -1.0);
    EXPECT_EQ(t.estadisticas.espaciado_medio, 0.0);
    EXPECT_EQ(t.estadisticas.altitud_maxima, 350.0f);
    EXPECT_EQ(t.sin_datos_tiempo, 0);
    EXPECT_FALSE(t.Necesita_Recalculo());
  }
  {
    // Three points at one time after 1990: no time data.
    TVolGPS t(nullptr);
    Llena(t, {Punto(2, 41, 0, 5), Punto(2, 41.001, 0, 5), Punto(2, 41.002, 0, 5)});
    t.Recalculate();
    EXPECT_EQ(t.sin_datos_tiempo, 1);
    EXPECT_EQ(t.tiempos_invalidos, 0);
  }
  {
    // A leg of 150 km: in the 3-D length and the leg count, not in the length.
    TVolGPS t(nullptr);
    Llena(t, {Punto(2, 41, 0, 0), Punto(2, 41.01, 0, 60), Punto(2, 42.36, 0, 3600)});
    t.Recalculate();
    const double d1 = 0.01 * tracktest::kMetrosGrado, d2 = 1.35 * tracktest::kMetrosGrado;
    EXPECT_NEAR(t.Distancia_Total(), d1, 1e-6);
    EXPECT_NEAR(t.Distancia_3D(), d1 + d2, 1e-6);
    EXPECT_NEAR(t.estadisticas.intervalo_medio, 1800.0, 1e-9);
    EXPECT_NEAR(t.puntos[2].distancia, d1, 0.01);
  }
  {
    // Two segments: the jump between them adds nothing; the second's first leg counts.
    TVolGPS t(nullptr);
    Llena(t, {Punto_Metros(0, 0, 0, 0), Punto_Metros(100, 0, 0, 10), Punto_Metros(5000, 0, 0, 20),
              Punto_Metros(5300, 0, 0, 30)});
    t.puntos[2].conectado = 0;
    t.Marca_Modificado();
    t.Recalculate();
    EXPECT_NEAR(t.Distancia_Total(), 400.0, 1e-6);
    EXPECT_NEAR(t.puntos[2].distancia, 100.0, 1e-3);
    EXPECT_NEAR(t.puntos[3].distancia, 400.0, 1e-3);
  }
  {
    // A file that knows no breaks has every point joined; one that gave every point a
    // segment has none.
    TVolGPS t(nullptr);
    Llena(t, {Punto_Metros(0, 0, 0, 0), Punto_Metros(100, 0, 0, 10), Punto_Metros(200, 0, 0, 20)});
    for (int i = 0; i < 3; ++i) {
      t.puntos[i].conectado = 0;
      t.puntos[i].Crea_Tramo();
      t.puntos[i].Tramo()->nombre = "x";
    }
    t.Marca_Modificado();
    t.Recalculate();
    EXPECT_NEAR(t.Distancia_Total(), 200.0, 1e-6);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.puntos[i].conectado, 1);
      EXPECT_EQ(t.puntos[i].Tramo(), nullptr);
    }
    EXPECT_EQ(t.estadisticas.tramos_con_nombre, 0);
  }
}

TEST_F(EstadisticasTest, OldTimesAndTheSecondPassOnLargeTracks) {
  for (int viejos : {2, 3}) {
    TVolGPS t(nullptr);
    for (int i = 0; i < 4; ++i) {
      TPuntVol* p = Punto_Metros(i * 10.0, 0, 0, i);
      if (i < viejos) p->Pon_Tiempo(TTempsUTC(TTemps(1985, 1, 1, 0, 0, i)));
      t.Inserta_Punto(p, -1, true);
    }
    t.Recalculate();
    EXPECT_EQ(t.tiempos_invalidos, viejos == 3 ? 1 : 0) << viejos;
  }
  // The handheld's 1000-point limit of the second pass is lifted: 999 and 1000
  // points both get their maximum speed.
  for (int n : {999, 1000, 5000}) {
    TVolGPS t(nullptr);
    for (int i = 0; i < n; ++i) t.Inserta_Punto(Punto_Metros(i * 10.0 + (i >= n / 2 ? 4.0 : 0.0), 0, 0, i), -1, true);
    t.Recalculate();
    EXPECT_GT(t.Velocidad_Maxima(), 10.0) << n;
  }
  EXPECT_EQ(TPuntosTrack::kLimiteSegundaPasadaPDA, 1000);
}

TEST_F(EstadisticasTest, PerPointQuantities) {
  TVolGPS t(nullptr);
  // Climbing 10 m per 50 m of track, one point every 10 m and 2 s.
  for (int i = 0; i <= 60; ++i) t.Inserta_Punto(Punto_Metros(i * 10.0, 0, 100 + i * 2.0, i * 2.0), -1, true);
  t.Recalculate();
  EXPECT_NEAR(t.Pendiente(30), 0.2, 1e-4);
  EXPECT_EQ(t.Pendiente(0), 0.0);
  EXPECT_EQ(t.Pendiente(61), 0.0);
  EXPECT_NEAR(t.Velocidad_Punto(30), 5.0, 1e-3);
  EXPECT_NEAR(t.Vario_Punto(30), 1.0, 1e-6);
  EXPECT_NEAR(t.Planeo_Punto(30), -5.0, 1e-3);
  EXPECT_NEAR(t.Calcula_Rumbo(30), kPi / 2, 1e-3);  // due east
  EXPECT_EQ(t.Calcula_Rumbo(0), 0.0);
  // The recorded heading is degrees; the course answers radians.
  t.puntos[30].Pon_Rumbo(180.0f);
  EXPECT_NEAR(t.Rumbo_Punto(30), kPi, 1e-6);
  // Power: mass x climb x g (no drag), and between two points.
  EXPECT_NEAR(t.Potencia_Punto(30), t.masa * 1.0 * 9.80665, 1e-6);
  EXPECT_NEAR(t.Potencia_Entre(10, 20), t.masa * 20.0 * 9.80665 / 20.0, 1e-6);
  EXPECT_NEAR(t.estadisticas.vario_maximo, 1.0, 1e-9);
  EXPECT_NEAR(t.estadisticas.pendiente_maxima, 0.2, 1e-3);
  EXPECT_NEAR(t.estadisticas.tiempo_ascenso.value, 120.0, 1e-6);
  // Power uses the climb over four points each side: the first four legs have none.
  EXPECT_NEAR(t.estadisticas.energia, t.masa * 9.80665 * 1.0 * 2.0 * 57, 1e-3);
  // Velocity and accelerations on a straight, steady track: 5 m/s along the parallel
  // (in the UTM grid, turned by the meridian convergence), nothing else.
  vector2D v;
  t.Vector_Velocidad(v, 30);
  EXPECT_NEAR(std::hypot(v.x, v.y), 5.0 * 1.0026, 0.01);  // ellipsoid over sphere at 41 N
  EXPECT_NEAR(std::atan2(v.y, v.x), -std::sin(41 * kPi / 180) * kPi / 180, 1e-3);
  double radio, lat, lon;
  vector2D m;
  t.Aceleraciones(30, radio, lat, lon, false, m);
  EXPECT_NEAR(lat, 0.0, 1e-3);
  EXPECT_EQ(radio, 0.0);
  // Invalid indexes answer 0 (and -1 for the wind).
  EXPECT_EQ(t.Velocidad_Punto(-1), 0.0);
  EXPECT_EQ(t.Vario_Punto(99), 0.0);
  EXPECT_EQ(t.Viento_Velocidad_Punto(99), -1.0);

  // A steep 30 m climb over 10 m of track: limited to 2.
  TVolGPS s(nullptr);
  Llena(s, {Punto_Metros(0, 0, 100, 0), Punto_Metros(5, 0, 100, 1), Punto_Metros(10, 0, 130, 2)});
  s.Recalculate();
  EXPECT_EQ(s.Pendiente(1), 2.0);
  // 4000 km in an hour is no speed.
  TVolGPS r(nullptr);
  Llena(r, {Punto(0, 0.001, 0, 0), Punto(36, 0.001, 0, 3600)});
  EXPECT_EQ(r.Calcula_Velocidad(0, 1), 0.0);
}

TEST_F(EstadisticasTest, CirclingGivesTurnRadiusAndWindWalksBack) {
  // 60 m radius circle at 10 m/s, counter-clockwise, one point a second.
  TVolGPS t(nullptr);
  const double w = 10.0 / 60.0;
  for (int i = 0; i < 40; ++i)
    t.Inserta_Punto(Punto_Metros(60 * std::cos(i * w), 60 * std::sin(i * w), 500, i), -1, true);
  t.Recalculate();
  double radio, lat, lon;
  vector2D m;
  t.Aceleraciones(20, radio, lat, lon, false, m);
  // From chords of 10 degrees: within a few percent of the true radius and of v^2 / r;
  // the course is that of the chord ahead, so a little of the turn shows as
  // longitudinal acceleration.
  EXPECT_NEAR(std::fabs(radio), 60.0, 3.0);
  EXPECT_NEAR(std::fabs(lat), 100.0 / 60.0, 0.1);
  EXPECT_NEAR(lon, 0.0, 0.2);
  // Wind: walk back over points without wind (negative speed), at most 39.
  for (int i = 0; i < 40; ++i) t.puntos[i].Pon_Viento_Velocidad(-1);
  t.puntos[5].Pon_Viento_Velocidad(4);
  t.puntos[5].Pon_Viento_Direccion(200);
  EXPECT_EQ(t.Viento_Velocidad_Punto(30), 4.0);
  EXPECT_EQ(t.Viento_Direccion_Punto(30), 200.0);
  EXPECT_EQ(t.Viento_Velocidad_Punto(39), 4.0);  // 34 points back: within the 39
  t.puntos[5].Pon_Viento_Velocidad(-1);
  EXPECT_EQ(t.Viento_Velocidad_Punto(39), -1.0);
}

TEST_F(EstadisticasTest, AccumulatedClimbAndArea) {
  struct Caso {
    std::vector<double> alts;  // one sample every 20 s
    double subida, bajada;
  };
  const Caso casos[] = {
      {{100, 104, 94, 114}, 20, 6},             // 4 up, 10 down, 20 up: the first 4 is noise
      {{100, 103, 106, 109, 112}, 12, 0},       // a steady climb
      {{100, 102, 100, 102, 100, 102}, 0, 0},   // noise below the threshold
      {{0, 50, 47, 90, 40}, 90, 50},
  };
  for (const Caso& c : casos) {
    TVolGPS t(nullptr);
    for (size_t i = 0; i < c.alts.size(); ++i) t.Inserta_Punto(Punto_Metros(0, i * 5.0, c.alts[i], i * 20.0), -1, true);
    t.Recalculate();
    EXPECT_NEAR(t.Desnivel_Acumulado(0, -1, true, 5.0), c.subida, 1e-3) << c.alts[1];
    EXPECT_NEAR(t.Desnivel_Acumulado(0, -1, false, 5.0), c.bajada, 1e-3) << c.alts[1];
  }
  // A 1 km square walked both ways: the same magnitude, opposite signs.
  const double lados[][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  TVolGPS ccw(nullptr), cw(nullptr);
  for (int i = 0; i < 4; ++i) {
    ccw.Inserta_Punto(Punto_Metros(lados[i][0], lados[i][1], 0, i), -1, true);
    cw.Inserta_Punto(Punto_Metros(lados[3 - i][0], lados[3 - i][1], 0, i), -1, true);
  }
  EXPECT_NEAR(std::fabs(ccw.Area()), 1e6, 1e4);
  EXPECT_NEAR(ccw.Area(), -cw.Area(), 1e-3);
  EXPECT_GT(cw.Area(), 0);
}

// A real paraglider flight: the statistics equal plain loops over its fixes, and the
// lengths equal PROJ's geod on the same sphere.
TEST_F(EstadisticasTest, RealFlightAgainstPlainLoopsAndGeod) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_PROJ_TOOL("geod");
  const auto fijos = tracktest::Lee_B(testenv::SharedTestdata() + "igc_lib/napret.igc");
  ASSERT_EQ(fijos.size(), 5380u);
  TVolGPS t(nullptr);
  t.Reserva_Puntos(static_cast<long long>(fijos.size()), -1);
  for (const auto& x : fijos) *t.Nuevo_Punto() = *std::unique_ptr<TPuntVol>(tracktest::Punto_De(x));
  t.Recalculate();
  const int n = static_cast<int>(fijos.size());

  std::vector<std::string> entrada;
  for (int k = 1; k < n; ++k) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.12f %.12f %.12f %.12f", fijos[k - 1].lat, fijos[k - 1].lon, fijos[k].lat, fijos[k].lon);
    entrada.push_back(buf);
  }
  const auto ref = geotest::Ejecuta("geod -I +R=6371000 -f %.9f -F %.9f", entrada);
  ASSERT_EQ(static_cast<int>(ref.size()), n - 1);
  // Altitude shown: barometric (both known, setting 0).
  double l2 = 0, l3 = 0, amax = 0, amin = 1e4, vmax = 0, vmin = 0, parado = 0, vel_max = 0;
  std::vector<double> cum(n, 0.0);
  for (int k = 1; k < n; ++k) {
    const double d = ref[k - 1][2];
    EXPECT_NEAR(t.puntos[k].distancia - t.puntos[k - 1].distancia, d, 0.02) << k;  // float sums
    l2 += d;
    cum[k] = l2;
    const double dz = fijos[k].alt_baro - fijos[k - 1].alt_baro;
    l3 += std::sqrt(d * d + dz * dz);
  }
  for (int k = 0; k < n; ++k) {
    amax = std::max(amax, fijos[k].alt_baro);
    amin = std::min(amin, fijos[k].alt_baro);
    if (k == 0) continue;
    const int hi = std::min(k + 1, n - 1);
    const double w = (fijos[hi].alt_baro - fijos[k - 1].alt_baro) / (fijos[hi].segundos - fijos[k - 1].segundos);
    vmax = std::max(vmax, w);
    vmin = std::min(vmin, w);
    const double v = (cum[hi] - cum[k - 1]) / (fijos[hi].segundos - fijos[k - 1].segundos);
    vel_max = std::max(vel_max, v);
    if (v < Config().Stopped_Points_Speed.Value()) parado += fijos[k].segundos - fijos[k - 1].segundos;
  }
  EXPECT_NEAR(t.Distancia_Total(), l2, 1e-3);
  EXPECT_NEAR(t.Distancia_3D(), l3, 1e-3);
  EXPECT_EQ(t.estadisticas.altitud_maxima, amax);
  EXPECT_EQ(t.estadisticas.altitud_minima, amin);
  EXPECT_NEAR(t.estadisticas.vario_maximo, vmax, 1e-9);
  EXPECT_NEAR(t.estadisticas.vario_minimo, vmin, 1e-9);
  EXPECT_NEAR(t.Velocidad_Maxima(), vel_max, 1e-2);
  EXPECT_NEAR(t.estadisticas.tiempo_parado.value, parado, 1e-6);
  EXPECT_NEAR(t.Duracion(), fijos.back().segundos - fijos.front().segundos, 1e-6);
  EXPECT_NEAR(t.estadisticas.intervalo_medio, t.Duracion() / (n - 1), 1e-9);
  EXPECT_EQ(t.estadisticas.tiene_baro, 1);
  EXPECT_EQ(t.estadisticas.tiene_gps, 1);
  EXPECT_EQ(t.tiempos_invalidos, 0);
}

// The whole-track figures behind the track's data fields (highest climb and sink,
// altitude extremes, mean speeds, glide ratios) against a separate computation over
// the same real flight (tests/data/tracks/whole_track_stats.py), then the figures a
// device reported, which take their place.
TEST_F(EstadisticasTest, WholeTrackFiguresAgainstASeparateComputation) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("python3");
  const std::string igc = testenv::SharedTestdata() + "igc_lib/napret.igc";
  const std::string orden =
      "python3 " + testenv::SourceDir() + "/tests/data/tracks/whole_track_stats.py " + igc;
  std::map<std::string, double> ref;
  std::vector<std::array<double, 3>> planeos;
  {
    FILE* p = popen(orden.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) {
      std::istringstream in(buf);
      std::string nombre;
      in >> nombre;
      if (nombre == "glide") {
        std::array<double, 3> g{};
        in >> g[0] >> g[1] >> g[2];
        planeos.push_back(g);
      } else {
        in >> ref[nombre];
      }
    }
    ASSERT_EQ(pclose(p), 0);
  }
  ASSERT_EQ(ref.size(), 6u);
  ASSERT_EQ(planeos.size(), 5u);

  const auto fijos = tracktest::Lee_B(igc);
  TVolGPS t(nullptr);
  t.Reserva_Puntos(static_cast<long long>(fijos.size()), -1);
  for (const auto& x : fijos) *t.Nuevo_Punto() = *std::unique_ptr<TPuntVol>(tracktest::Punto_De(x));
  t.Recalculate();
  EXPECT_NEAR(t.Ascenso_Maximo(), ref["climb"], 1e-6);
  EXPECT_NEAR(t.Descenso_Maximo(), ref["sink"], 1e-6);
  int maxima = 0, minima = 0;
  t.Altitudes_Extremas(maxima, minima);
  EXPECT_EQ(maxima, static_cast<int>(ref["alt_max"]));
  EXPECT_EQ(minima, static_cast<int>(ref["alt_min"]));
  EXPECT_NEAR(t.Velocidad_Media(true), ref["mean_all"], 1e-6);
  EXPECT_NEAR(t.Velocidad_Media(false), ref["mean_moving"], 1e-6);
  for (const auto& g : planeos)
    EXPECT_NEAR(t.Planeo(static_cast<int>(g[0]), static_cast<int>(g[1])), g[2], std::fabs(g[2]) * 1e-4 + 1e-6)
        << "glide at " << g[0] << " over " << g[1];

  // What the device reported stands in for the computed figures.
  t.ascenso_reportado = 3.5f;
  t.descenso_reportado = -4.25f;
  t.altitud_maxima_reportada = 1200;
  t.altitud_minima_reportada = 150;
  EXPECT_EQ(t.Ascenso_Maximo(), 3.5);
  EXPECT_EQ(t.Descenso_Maximo(), -4.25);
  t.Altitudes_Extremas(maxima, minima);
  EXPECT_EQ(maxima, 1200);
  EXPECT_EQ(minima, 150);
  // A report below one whole unit (or beyond 9,999) is no report.
  t.ascenso_reportado = 0.5f;
  t.descenso_reportado = -10000.0f;
  EXPECT_NEAR(t.Ascenso_Maximo(), ref["climb"], 1e-6);
  EXPECT_NEAR(t.Descenso_Maximo(), ref["sink"], 1e-6);
}

}  // namespace

namespace {

// A flight of `n` points: climbs and sinks, speeds up and stops, a few
// segments; some points carry a recorded vertical speed.
void Vuelo_Variado(TVolGPS& t, int n) {
  double este = 0, norte = 0, s = 0;
  for (int i = 0; i < n; ++i) {
    const double v = i % 700 < 80 ? 0.05 : 6.0 + 4.0 * std::sin(i * 0.013);
    este += v * std::cos(i * 0.004);
    norte += v * std::sin(i * 0.004);
    s += i % 333 == 0 ? 7.0 : 1.0;
    TPuntVol* p = Punto_Metros(este, norte, 900 + 300 * std::sin(i * 0.002) + 5 * std::sin(i * 0.9), s);
    if (i % 10 == 3) p->vario = static_cast<float>(std::sin(i * 0.05));
    if (i == 1200 || i == 2200) p->Crea_Tramo();
    t.puntos.Insert(p);
  }
  for (int i = 1; i < n; ++i) t.puntos[i].conectado = t.puntos[i].Empieza_Tramo() ? 0 : 1;
}

// `t`'s statistics, distances and time flags equal those of a whole pass over
// copies of its points.
void Como_Pasada_Entera(TVolGPS& t) {
  TVolGPS u(nullptr);
  for (int i = 0; i < t.Num_Puntos(); ++i) *u.Nuevo_Punto() = t.puntos[i];
  u.Recalculate();
  const TEstadisticasTrack &a = t.estadisticas, &b = u.estadisticas;
  EXPECT_EQ(a.intervalo_medio, b.intervalo_medio);
  EXPECT_EQ(a.espaciado_medio, b.espaciado_medio);
  EXPECT_EQ(a.longitud, b.longitud);
  EXPECT_EQ(a.longitud_3d, b.longitud_3d);
  EXPECT_EQ(a.velocidad_maxima, b.velocidad_maxima);
  EXPECT_EQ(a.tiene_baro, b.tiene_baro);
  EXPECT_EQ(a.tiene_gps, b.tiene_gps);
  EXPECT_EQ(a.extension_valida, b.extension_valida);
  EXPECT_EQ(a.altitud_minima, b.altitud_minima);
  EXPECT_EQ(a.altitud_maxima, b.altitud_maxima);
  EXPECT_EQ(a.vario_maximo, b.vario_maximo);
  EXPECT_EQ(a.vario_minimo, b.vario_minimo);
  EXPECT_EQ(a.tramos_con_nombre, b.tramos_con_nombre);
  EXPECT_EQ(a.pendiente_maxima, b.pendiente_maxima);
  EXPECT_EQ(a.pendiente_minima, b.pendiente_minima);
  EXPECT_EQ(a.tiempo_parado.value, b.tiempo_parado.value);
  EXPECT_EQ(a.energia, b.energia);
  EXPECT_EQ(a.energia_ascenso, b.energia_ascenso);
  EXPECT_EQ(a.tiempo_ascenso.value, b.tiempo_ascenso.value);
  EXPECT_EQ(t.tiempos_invalidos, u.tiempos_invalidos);
  EXPECT_EQ(t.sin_datos_tiempo, u.sin_datos_tiempo);
  for (int i = 0; i < t.Num_Puntos(); ++i) {
    ASSERT_EQ(t.puntos[i].distancia, u.puntos[i].distancia) << i;
    ASSERT_EQ(t.puntos[i].Empieza_Tramo(), u.puntos[i].Empieza_Tramo()) << i;
  }
}

}  // namespace

// A segment started on a track whose statistics were up to date changes them
// only near the new segment: followed there, they equal a whole pass, at the
// first points, the last, the point before another segment's start (a segment
// of one point), inside a stop, on a climb and at the point with the highest
// speed, and where the only term that reached the highest vertical speed is
// gone (the next highest is known without a pass over the track).
TEST_F(EstadisticasTest, ASegmentStartedFollowsTheStatisticsAsAWholePass) {
  struct Caso {
    int indice;  // the point the new segment starts after (-1: the last but one)
    bool sigue;  // followed near the change (else the whole pass ran)
  };
  const Caso casos[] = {{2, true},    {30, true},   {1500, true}, {-1, true},  {1199, true},
                        {1420, true}, {1610, true}, {0, true},    {-2, true}};
  for (const Caso& c : casos) {
    TVolGPS t(nullptr);
    Vuelo_Variado(t, 3000);
    t.Recalculate();
    if (c.indice == -2) {
      // A spike of 50 m at 2001: the point before it climbs fastest of all.
      t.puntos[2001].Pon_Altura(t.puntos[2001].Altura() + 50.0f);
      t.Marca_Modificado();
      t.Recalculate();
    }
    int indice = c.indice == -1 ? t.Num_Puntos() - 2 : c.indice == -2 ? 2000 : c.indice;
    if (c.indice == 0) {
      // The point with the highest speed.
      for (int i = 1; i < t.Num_Puntos(); ++i)
        if (t.Velocidad_Punto(i) == t.Velocidad_Maxima()) indice = i;
    }
    SCOPED_TRACE(testing::Message() << "segment after point " << indice);
    // Nuevo_Tramo's change, step by step.
    auto* copia = new TPuntVol(t.puntos[indice]);
    copia->conectado = 0;
    copia->Crea_Tramo();
    const int k = t.puntos.Insert(copia, indice + 1);
    EXPECT_EQ(t.Sigue_Nuevo_Tramo(k), c.sigue);
    if (!c.sigue) {
      t.Marca_Modificado();
      t.Recalculate();
    }
    Como_Pasada_Entera(t);
  }
  // Through the track's own operation, twice in a row.
  TVolGPS t(nullptr);
  Vuelo_Variado(t, 3000);
  t.Recalculate();
  t.Nuevo_Tramo(700);
  t.Nuevo_Tramo(2500);
  EXPECT_FALSE(t.Necesita_Recalculo());
  Como_Pasada_Entera(t);
}

// The values kept for an extreme: a term taken away leaves the next value
// known while one is kept; values pushed out below the lowest kept are not
// counted, so when the kept ones run out the extreme is unknown (the whole pass
// runs) rather than a wrong value.
TEST(CimasExtremo, KeepTheNextValueUntilTheKeptOnesRunOut) {
  using Cimas = TPuntosTrack::TCimas;
  const auto tope = [](const Cimas& c) {
    double t = -1;
    return c.Tope(t) ? t : -1.0;  // -1: unknown
  };
  Cimas c;
  for (double x : {-2.0, 0.0, std::nan("")}) c.Anota(x, 1);
  EXPECT_EQ(tope(c), 0.0);  // nothing above the start
  for (double x : {3.0, 5.0, 3.0}) c.Anota(x, 1);
  c.Anota(5.0, -1);
  EXPECT_EQ(tope(c), 3.0);
  c.Anota(3.0, -1);
  EXPECT_EQ(tope(c), 3.0);  // one term still reaches it
  c.Anota(3.0, -1);
  EXPECT_EQ(tope(c), 0.0);

  // More distinct values than are kept: 1 .. kCimas + 4, then 4.5 below the lowest kept (5).
  Cimas d;
  for (int x = 1; x <= Cimas::kCimas + 4; ++x) d.Anota(x, 1);
  d.Anota(4.5, 1);
  d.Anota(1.0, -1);  // pushed out: nothing to take away
  for (int x = Cimas::kCimas + 4; x > 5; --x) d.Anota(x, -1);
  EXPECT_EQ(tope(d), 5.0);
  d.Anota(5.0, -1);
  EXPECT_EQ(tope(d), -1.0);  // 4.5 and 2 .. 4 are there but not counted
  d.Anota(7.0, 1);           // a value above every one not counted
  EXPECT_EQ(tope(d), 7.0);
}

// The counts a whole pass decides on follow too: points dated before 1990
// (more than half of them: the times are not real) and segment records (on
// (nearly) every point: dropped, which only the whole pass does).
TEST_F(EstadisticasTest, ASegmentStartedKeepsTheCountsOfTheWholePass) {
  // Half of 60 points dated 1980; steady, level flight, faster at the end so
  // that no extreme lies near the change.
  TVolGPS t(nullptr);
  for (int i = 0; i < 60; ++i) {
    TPuntVol* p = Punto_Metros(i * (i < 50 ? 5.0 : 8.0), 0, 500, i);
    if (i < 30) p->Pon_Segundos(315532800.0 + i);
    t.puntos.Insert(p);
  }
  t.Recalculate();
  ASSERT_EQ(t.tiempos_invalidos, 0);
  auto* copia = new TPuntVol(t.puntos[20]);
  copia->conectado = 0;
  copia->Crea_Tramo();
  ASSERT_TRUE(t.Sigue_Nuevo_Tramo(t.puntos.Insert(copia, 21)));
  EXPECT_EQ(t.tiempos_invalidos, 1);
  Como_Pasada_Entera(t);
  // Records on all but four of 43 points: one more is kept, the next makes
  // the whole pass drop them all.
  TVolGPS r(nullptr);
  for (int i = 0; i < 43; ++i) {
    TPuntVol* p = Punto_Metros(i * (i < 10 ? 8.0 : 5.0), 0, 500, i);
    if (i >= 2 && i <= 40) p->Crea_Tramo();
    r.puntos.Insert(p);
  }
  r.Recalculate();
  r.Nuevo_Tramo(41);
  EXPECT_FALSE(r.Necesita_Recalculo());
  EXPECT_TRUE(r.puntos[30].Empieza_Tramo());
  Como_Pasada_Entera(r);
  r.Nuevo_Tramo(20);
  EXPECT_FALSE(r.puntos[30].Empieza_Tramo());
  Como_Pasada_Entera(r);
}
