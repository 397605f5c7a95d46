// The application data model under load: 100,000 waypoints, 1,000 routes of 10
// waypoints and a 1,000,000-point track open, on a 480 x 640 view.
//   Tap: the model's hit tests of one tap (the waypoint under it, then the
//     route waypoint or leg), median and worst per tap as counters (wall time,
//     and the worst in processor time), beside plain loops with nothing
//     pruned (every set's nearest waypoint by a scan, every leg measured in
//     UTM). The answers are compared tap by tap first. The first
//     tap, which makes the trees, is reported apart (first_tap_us).
//   Draw: the whole model drawn, beside the same elements drawn one by one with
//     their own drawing calls; the two pictures are compared first.
//   Open: a 200,000-waypoint GPX opened into the model (its open path without
//     the progress dialog, on the calling thread), beside the waypoint reader
//     alone on the same file and thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "bench/ratio_report.h"
#include "elements/pantalla.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "services/config.h"
#include "tests/app/toque_plano.h"

namespace {

class Modelo : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

constexpr double kLon = 3.0, kLat = 45.0;
constexpr int kAncho = 480, kAlto = 640;

void Prepara_Vista(IDC_Tarvolin& vista) {
  DString error;
  if (ListaDatums().Numero() == 0) ListaDatums().Lee_Datums(error);
  Config().Datum.Set(0);
  TProyeccion p;
  p.Lee_Texto("0,UTM,31,N,", error);
  vista.SetFixedRect(RectI(0, 0, kAncho, kAlto));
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

// The loaded model, made once for the whole run.
Modelo& Cargado() {
  static Modelo* m = [] {
    auto* m = new Modelo;
    std::mt19937 g(7);
    auto* set = new TBalizas;
    set->Pon_Nombre("bench.wpt");
    for (int i = 0; i < 100000; ++i) Baliza(*set, g, 0.3);
    set->Recalcula_Extension();
    m->Anyade_Balizas(set);
    for (int r = 0; r < 1000; ++r) {
      auto* ruta = new TRuta(&m->Coleccion_Rutas);
      for (int i = 0; i < 10; ++i) Baliza(*ruta, g, 0.3);
      m->Coleccion_Rutas.Anyade_Ruta(ruta);
    }
    auto* track = new TVolGPS(&m->Coleccion_Tracks);
    for (int i = 0; i < 1000000; ++i) {
      auto* p = new TPuntVol;
      p->posicion.lon = kLon + 0.3 * std::sin(i * 1e-5);
      p->posicion.lat = kLat + 0.3 * std::cos(i * 1e-5);
      track->Inserta_Punto(p, -1, false);
    }
    track->Recalculate();
    m->Coleccion_Tracks.Anyade_Track(track);
    return m;
  }();
  return *m;
}

std::vector<PointI> Toques() {
  std::mt19937 g(11);
  std::uniform_int_distribution<int> x(0, kAncho - 1), y(0, kAlto - 1);
  std::vector<PointI> t;
  for (int i = 0; i < 1000; ++i) t.emplace_back(x(g), y(g));
  return t;
}

// ---- The tap ----

using toqueplano::Respuesta;

Respuesta Toque_Modelo(TDatos_Tarvolin& m, const PointI& t, const TPuntoCoord& pos, IDCcoord& vista) {
  Respuesta r;
  double mejor = -1;
  r.baliza = m.Busca_Baliza_Punto(t, pos, mejor, vista);
  m.Busca_Ruta_Punto(pos, r.mejor_ruta, r.ruta, r.baliza_ruta, t, r.tramo, vista);
  return r;
}

template <class Toca>
void Mide_Toques(benchmark::State& state, Toca toca) {
  IDC_Tarvolin vista;
  Prepara_Vista(vista);
  Modelo& m = Cargado();
  const auto toques = Toques();
  std::vector<double> us, cpu_us;
  size_t i = 0;
  for (auto _ : state) {
    const PointI t = toques[i++ % toques.size()];
    TPuntoCoord pos;
    vista.ScreenToWorld(t, pos);
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(toca(m, t, pos, vista));
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    cpu_us.push_back(1e6 * double(std::clock() - c0) / CLOCKS_PER_SEC);
  }
  std::sort(us.begin(), us.end());
  std::sort(cpu_us.begin(), cpu_us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["worst_us"] = us.back();
  // The processor time alone: on a busy machine the worst wall time is mostly
  // the wait for a core.
  state.counters["worst_cpu_us"] = cpu_us.back();
}

void BM_TapModel(benchmark::State& state) {
  static bool comparado = false;
  if (!comparado) {
    IDC_Tarvolin vista;
    Prepara_Vista(vista);
    Modelo& m = Cargado();
    int distintos = 0, primero = 0;
    double primer_us = 0;
    for (const PointI& t : Toques()) {
      TPuntoCoord pos;
      vista.ScreenToWorld(t, pos);
      const auto t0 = std::chrono::steady_clock::now();
      const Respuesta r = Toque_Modelo(m, t, pos, vista);
      if (primero++ == 0)
        primer_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      distintos += !toqueplano::Igual(r, toqueplano::Toque(m, t, pos, vista));
    }
    if (distintos > 0) {
      state.SkipWithError((std::to_string(distintos) + " taps answered differently").c_str());
      return;
    }
    state.counters["first_tap_us"] = primer_us;
    comparado = true;
  }
  Mide_Toques(state, Toque_Modelo);
}
BENCHMARK(BM_TapModel)->Iterations(1000);

void BM_TapPlain(benchmark::State& state) { Mide_Toques(state, toqueplano::Toque); }
BENCHMARK(BM_TapPlain)->Iterations(20);

// ---- Drawing ----

// The elements the model holds, each through its own drawing call.
void Dibuja_Elementos_Uno_A_Uno(Modelo& m, IDC_Tarvolin& vista) {
  vista.Clear(TCjtoCharts::Color_Fondo());
  for (int i = 0; i < m.Coleccion_Rutas.Num_Rutas(); ++i) m.Coleccion_Rutas.Ruta(i)->Dibuja(&vista, 0);
  TPantalla pantalla(vista);
  for (int i = 0; i < m.Coleccion_Tracks.Num_Tracks(); ++i) {
    TVolGPS& t = *m.Coleccion_Tracks.Track(i);
    t.Dibuja_Coloreado(0, pantalla, 0, t.puntos.Count() - 1, nullptr, true);
  }
  for (int i = 0; i < m.Coleccion_Balizas.Num_Balizas(); ++i)
    m.Coleccion_Balizas.Balizas(i)->Dibuja_Balizas(vista, false, false);
}

template <class Dibuja>
void Mide_Dibujo(benchmark::State& state, MemoryDC& dc, Dibuja dibuja) {
  IDC_Tarvolin vista;
  Prepara_Vista(vista);
  Modelo& m = Cargado();
  dc.Create(kAncho, kAlto);
  for (auto _ : state) {
    vista.BeginBackBuffer(dc.GetDC());
    dibuja(m, vista);
    vista.EndBackBuffer();
  }
}

MemoryDC g_dibujo_modelo, g_dibujo_elementos;

void BM_DrawElements(benchmark::State& state) {
  Mide_Dibujo(state, g_dibujo_elementos, Dibuja_Elementos_Uno_A_Uno);
}
BENCHMARK(BM_DrawElements)->Unit(benchmark::kMillisecond);

void BM_DrawModel(benchmark::State& state) {
  Mide_Dibujo(state, g_dibujo_modelo, [](Modelo& m, IDC_Tarvolin& vista) { m.Dibuja_Elementos(vista, false); });
  // Registered after the elements' drawing: both pictures are there to compare.
  const TDibIG& a = g_dibujo_modelo.Bitmap();
  const TDibIG& b = g_dibujo_elementos.Bitmap();
  for (int y = 0; y < kAlto; ++y)
    for (int x = 0; x < kAncho; ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
        state.SkipWithError("the model's picture differs from the elements' own");
        return;
      }
}
BENCHMARK(BM_DrawModel)->Unit(benchmark::kMillisecond);

// ---- Opening ----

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

// The model's loader without the progress dialog: on the calling thread.
class TFicherosEnHilo : public TFicherosSinDialogos {
 public:
  bool Abre(TElementoGPS* elemento, const char* path, bool) override {
    return TFicherosSinDialogos::Abre(elemento, path, false);
  }
};

void BM_OpenGpxModel(benchmark::State& state) {
  DString error;
  if (ListaDatums().Numero() == 0) ListaDatums().Lee_Datums(error);
  const std::string& path = Gpx_200k();
  TFicherosEnHilo en_hilo;
  Modelo m;
  m.Pon_Ficheros(&en_hilo);
  for (auto _ : state) {
    TBalizas* set = m.Abre_Balizas(path.c_str());
    if (set == nullptr || set->Num_Balizas() != 200000) {
      state.SkipWithError("open failed");
      break;
    }
    m.Cierra_Balizas(set);
  }
}
BENCHMARK(BM_OpenGpxModel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_TapModel/iterations:1000", "BM_TapPlain/iterations:20"},
                               {"BM_DrawModel", "BM_DrawElements"},
                               {"BM_OpenGpxModel", "BM_OpenGpxReader"}});
}
