// Live recording: points inserted one by one (out of order, duplicated, after gaps)
// keep the same cumulative distances as a full recalculation, also while another
// thread reads the track.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include "elements/thread_block_elem.h"
#include "tests/common/wait.h"
#include "tests/geodesy/referencia.h"
#include "tests/tracks/track_util.h"

namespace {

struct Fix {
  double este, norte, alt, s;
};

// A wandering flight, 1 s apart, with pauses of 150 s now and then.
std::vector<Fix> Vuelo(int n, unsigned semilla) {
  std::mt19937 rng(semilla);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Fix> v;
  double x = 0, y = 0, h = 0, s = 0, alt = 800;
  for (int i = 0; i < n; ++i) {
    h += 0.3 * u(rng);
    x += 9 * std::cos(h);
    y += 9 * std::sin(h);
    alt += u(rng);
    s += (i % 97 == 96) ? 150.0 : 1.0;
    v.push_back({x, y, alt, s});
  }
  return v;
}

// The order of arrival: mostly in time, some late by a few places, some twice.
std::vector<int> Llegadas(int n, unsigned semilla) {
  std::mt19937 rng(semilla);
  std::vector<int> o;
  for (int i = 0; i < n; ++i) o.push_back(i);
  for (int i = 5; i < n; i += 7) std::swap(o[i], o[i - 1 - rng() % 4]);
  std::vector<int> con_dobles;
  for (int i = 0; i < n; ++i) {
    con_dobles.push_back(o[i]);
    if (i % 11 == 3) con_dobles.push_back(o[i]);
  }
  return con_dobles;
}

// Inserts the fixes in the order of arrival, holding the exclusive lock around each
// insertion as the mobile does; gives how many were kept out as duplicates. `tras`
// runs after each insertion (given how many were made).
int Graba(TVolGPS& t, const std::vector<Fix>& f, const std::vector<int>& orden,
          const std::function<void(int)>& tras = nullptr) {
  int dobles = 0, hechas = 0;
  for (int i : orden) {
    if (tras) tras(hechas);
    ++hechas;
    TPuntVol* p = tracktest::Punto_Metros(f[i].este, f[i].norte, f[i].alt, f[i].s);
    TThreadBlockElem cerrojo(&t, true);
    EXPECT_TRUE(cerrojo.Adquirido());
    if (t.Inserta_Punto_Tiempo(p, 120) < 0) {
      delete p;
      ++dobles;
    }
  }
  return dobles;
}

// The live values equal those of a full recalculation of the same points.
void Compara_Con_Recalculo(TVolGPS& t) {
  const int n = t.Num_Puntos();
  std::vector<float> vivo(n);
  for (int i = 0; i < n; ++i) vivo[i] = t.puntos[i].distancia;
  const double longitud = t.Distancia_Total();
  t.Marca_Modificado();
  t.Recalculate();
  for (int i = 0; i < n; ++i) ASSERT_EQ(vivo[i], t.puntos[i].distancia) << i;
  EXPECT_NEAR(longitud, t.Distancia_Total(), t.Distancia_Total() * 1e-6);
  for (int i = 1; i < n; ++i) ASSERT_LT(t.puntos[i - 1].Segundos(), t.puntos[i].Segundos()) << i;
}

TEST(Vivo, OutOfOrderDuplicatesAndGapsMatchAFullRecalculation) {
  geotest::CargaDatums();
  const auto f = Vuelo(3000, 3);
  const auto orden = Llegadas(3000, 4);
  TVolGPS t(nullptr);
  const int dobles = Graba(t, f, orden);
  EXPECT_EQ(dobles, static_cast<int>(orden.size()) - 3000);
  ASSERT_EQ(t.Num_Puntos(), 3000);
  // Every pause of 150 s is a break, and only those.
  for (int i = 1; i < 3000; ++i) EXPECT_EQ(t.puntos[i].conectado, i % 97 == 96 ? 0 : 1) << i;
  Compara_Con_Recalculo(t);
}

TEST(Vivo, ReaderThreadWhileRecording) {
  geotest::CargaDatums();
  const auto f = Vuelo(2000, 5);
  const auto orden = Llegadas(2000, 6);
  TVolGPS t(nullptr);
  // The recorder asks for a round of reads every 200 insertions and goes on
  // recording while it runs (at most one round outstanding), so reads and writes
  // overlap however fast either side is, without sleeping.
  std::atomic<bool> fin{false};
  std::atomic<int> pedidas{0}, lecturas{0};
  std::thread lector([&] {
    while (!fin.load()) {
      if (lecturas.load() >= pedidas.load()) {
        std::this_thread::yield();
        continue;
      }
      t.Recalculate();
      TEstadoTrack e;
      e.peticion = TEstadoTrack::kPosicion | TEstadoTrack::kVelocidad | TEstadoTrack::kVario;
      TTemps m;
      m.FromSeconds(tracktest::kT0 + 500);
      t.Estado_En_Tiempo(m, e);
      double mn, mx;
      t.Rango_Valor(6, mn, mx, 1, 0, 49);
      {
        TThreadBlockElem cerrojo(&t, false);
        const int n = t.Num_Puntos();
        if (n > 1) {
          EXPECT_GE(t.puntos[n - 1].distancia, t.puntos[0].distancia);
        }
      }
      ++lecturas;
    }
  });
  Graba(t, f, orden, [&](int hechas) {
    if (hechas % 200 != 0) return;
    EXPECT_TRUE(testenv::WaitUntil([&] { return lecturas.load() >= pedidas.load() - 1; }));
    ++pedidas;
  });
  EXPECT_TRUE(testenv::WaitUntil([&] { return lecturas.load() >= pedidas.load(); }));
  fin = true;
  lector.join();
  EXPECT_GT(lecturas.load(), 5);
  ASSERT_EQ(t.Num_Puntos(), 2000);
  Compara_Con_Recalculo(t);
}

}  // namespace

namespace {

// A device download appends with Anyade_Punto while the map reads: whenever a
// reader holds the lock, every point it sees has its cumulative distance, the
// newest one included (never the -1 of a point not yet computed).
TEST(Vivo, ReaderNeverSeesTheNewestPointWithoutDistance) {
  geotest::CargaDatums();
  const auto f = Vuelo(1500, 7);
  TVolGPS t(nullptr);
  std::atomic<bool> fin{false};
  std::atomic<int> lecturas{0}, sin_distancia{0};
  std::thread lector([&] {
    while (!fin.load()) {
      TThreadBlockElem cerrojo(&t, false);
      if (!cerrojo) continue;
      const int n = t.Num_Puntos();
      if (n > 0 && t.puntos[n - 1].distancia < 0) ++sin_distancia;
      ++lecturas;
    }
  });
  for (int i = 0; i < 1500; ++i) {
    ASSERT_TRUE(t.Anyade_Punto(tracktest::Punto_Metros(f[i].este, f[i].norte, f[i].alt, f[i].s), i % 100 == 99));
    // Midway the reader is given its turn, however busy the machine, so reads
    // fall among the appends.
    if (i == 750) {
      const int antes = lecturas.load();
      EXPECT_TRUE(testenv::WaitUntil([&] { return lecturas.load() > antes; }));
    }
  }
  fin = true;
  lector.join();
  EXPECT_EQ(sin_distancia.load(), 0);
  EXPECT_GT(lecturas.load(), 0);
  // The distances kept point by point are those of a full recalculation.
  std::vector<float> vivo;
  for (int i = 0; i < t.Num_Puntos(); ++i) vivo.push_back(t.puntos[i].distancia);
  t.Marca_Modificado();
  t.Recalculate();
  for (int i = 0; i < t.Num_Puntos(); ++i) ASSERT_NEAR(vivo[i], t.puntos[i].distancia, 0.01f + vivo[i] * 1e-6f) << i;
}

}  // namespace
