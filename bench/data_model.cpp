// The application data model under load. A tap's hit test with 100,000
// waypoints, 1,000 routes of 10 waypoints and a 1,000,000-point track open
// (median and worst per tap as counters), beside a plain scan that measures the
// Manhattan pixel distance of every waypoint; and the opening of a
// 200,000-waypoint GPX into the model beside the waypoint reader alone on the
// same file (the model's load runs on the slow-task worker, as a user's does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/datos_tarvolin.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "graphics/map_view.h"
#include "services/config.h"

namespace {

class Modelo : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

constexpr double kLon = 3.0, kLat = 45.0;

void Prepara_Vista(IDC_Tarvolin& vista) {
  DString error;
  if (ListaDatums().Numero() == 0) ListaDatums().Lee_Datums(error);
  Config().Datum.Set(0);
  TProyeccion p;
  p.Lee_Texto("0,UTM,31,N,", error);
  vista.SetFixedRect(RectI(0, 0, 480, 640));
  vista.axis = TMatriz3(1, 0, 0, 0, -1, 0, 0, 0, 1);
  vista.SetProjection(p);
  vista.UpdateTransform();
  TPuntoCoord centro;
  centro.lon = kLon;
  centro.lat = kLat;
  vista.CentreAt(centro, 0.1);
  vista.SetViewRect();
}

TBaliza* Baliza(TBalizas& set, std::mt19937& g, double radio) {
  std::uniform_real_distribution<double> d(-radio, radio);
  auto* b = new TBaliza(&set);
  b->posicion.lon = kLon + d(g);
  b->posicion.lat = kLat + d(g);
  set.Anyade_Baliza(b, -1, false);
  return b;
}

void Llena(Modelo& m) {
  std::mt19937 g(7);
  auto* set = new TBalizas;
  set->Pon_Nombre("bench.wpt");
  for (int i = 0; i < 100000; ++i) Baliza(*set, g, 0.3);
  set->Recalcula_Extension();
  m.Anyade_Balizas(set);
  for (int r = 0; r < 1000; ++r) {
    auto* ruta = new TRuta(&m.Coleccion_Rutas);
    for (int i = 0; i < 10; ++i) Baliza(*ruta, g, 0.3);
    m.Coleccion_Rutas.Anyade_Ruta(ruta);
  }
  auto* track = new TVolGPS(&m.Coleccion_Tracks);
  for (int i = 0; i < 1000000; ++i) {
    auto* p = new TPuntVol;
    p->posicion.lon = kLon + 0.3 * std::sin(i * 1e-5);
    p->posicion.lat = kLat + 0.3 * std::cos(i * 1e-5);
    track->Inserta_Punto(p, -1, false);
  }
  m.Coleccion_Tracks.Anyade_Track(track);
}

std::vector<PointI> Toques() {
  std::mt19937 g(11);
  std::uniform_int_distribution<int> x(0, 479), y(0, 639);
  std::vector<PointI> t;
  for (int i = 0; i < 1000; ++i) t.emplace_back(x(g), y(g));
  return t;
}

void Estadisticas(benchmark::State& state, std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["worst_us"] = us.back();
}

// Times `toca` (tap, its position, the view, the model) on 1,000 taps.
template <class Toca>
void Mide_Toques(benchmark::State& state, Toca toca) {
  IDC_Tarvolin vista;
  Prepara_Vista(vista);
  static Modelo m;
  static bool lleno = false;
  if (!lleno) Llena(m), lleno = true;
  const auto toques = Toques();
  std::vector<double> us;
  size_t i = 0;
  for (auto _ : state) {
    const PointI t = toques[i++ % toques.size()];
    TPuntoCoord pos;
    vista.ScreenToWorld(t, pos);
    const auto t0 = std::chrono::steady_clock::now();
    toca(t, pos, vista, m);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  Estadisticas(state, us);
}

void BM_HitTestModel(benchmark::State& state) {
  Mide_Toques(state, [](const PointI& t, const TPuntoCoord& pos, IDC_Tarvolin& vista, Modelo& m) {
    double mejor = -1;
    benchmark::DoNotOptimize(m.Busca_Baliza_Punto(t, pos, mejor, vista));
  });
}
BENCHMARK(BM_HitTestModel)->Iterations(1000);

// Every waypoint's pixel distance from the tap, the nearest kept.
void BM_HitTestScan(benchmark::State& state) {
  Mide_Toques(state, [](const PointI& t, const TPuntoCoord&, IDC_Tarvolin& vista, Modelo& m) {
    int mejor = INT32_MAX;
    auto mira = [&](const TBalizas& s) {
      for (int k = 0; k < s.Num_Balizas(); ++k) {
        PointI p;
        if (vista.WorldToScreen(s.Retorna_Baliza(k)->posicion, p))
          mejor = std::min(mejor, std::abs(p.x - t.x) + std::abs(p.y - t.y));
      }
    };
    for (int k = 0; k < m.Coleccion_Rutas.Num_Rutas(); ++k) mira(*m.Coleccion_Rutas.Ruta(k));
    for (int k = 0; k < m.Coleccion_Balizas.Num_Balizas(); ++k) mira(*m.Coleccion_Balizas.Balizas(k));
    benchmark::DoNotOptimize(mejor);
  });
}
BENCHMARK(BM_HitTestScan)->Iterations(20);

const std::string& Gpx_200k() {
  static const std::string path = [] {
    const std::string p = "/tmp/tarvolin_bench_model_200k.gpx";
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "version=\"1.1\" creator=\"bench\">\n";
    std::mt19937 g(3);
    std::uniform_real_distribution<double> d(-0.5, 0.5);
    char line[200];
    for (int i = 0; i < 200000; ++i) {
      std::snprintf(line, sizeof line, "<wpt lat=\"%.6f\" lon=\"%.6f\"><ele>%d</ele><name>W%06d</name></wpt>\n",
                    kLat + d(g), kLon + d(g), i % 3000, i);
      out << line;
    }
    out << "</gpx>\n";
    return p;
  }();
  return path;
}

void BM_OpenGpxReader(benchmark::State& state) {
  DString error;
  if (ListaDatums().Numero() == 0) ListaDatums().Lee_Datums(error);
  const std::string& path = Gpx_200k();
  for (auto _ : state) {
    TBalizas set;
    if (!set.Lee(path.c_str(), error, nullptr) || set.Num_Balizas() != 200000) state.SkipWithError("read failed");
  }
}
BENCHMARK(BM_OpenGpxReader)->Unit(benchmark::kMillisecond);

void BM_OpenGpxModel(benchmark::State& state) {
  DString error;
  if (ListaDatums().Numero() == 0) ListaDatums().Lee_Datums(error);
  const std::string& path = Gpx_200k();
  for (auto _ : state) {
    Modelo m;
    TBalizas* set = m.Abre_Balizas(path.c_str());
    if (set == nullptr || set->Num_Balizas() != 200000) state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_OpenGpxModel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
