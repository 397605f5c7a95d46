// Track files and drawing, inside one process.
//   Reading a track of 1,000,000 points from the own text format (TRK) and from
//   GPX, warm (the comparison with gpsbabel, whole processes on both sides, is
//   bench_track_readers).
//   Drawing a 100,000-point track on an 800 x 480 map view: milliseconds per frame.
//   Before timing, the points both readers give are compared with gpsbabel's
//   reading of the GPX (its tracks written as comma-separated values): the same
//   count and every position within 6e-7 degree (gpsbabel writes six decimals);
//   when they differ nothing is timed and the bench fails. The drawing has no
//   reference here: the track drawing bench draws against cairo.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/gpsbabel_csv.h"
#include "bench/gpx_sintetico.h"
#include "bench/vista_utm.h"
#include "elements/pantalla.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kPuntos = 1000000;

std::string Temporal(const char* nombre) { return (std::filesystem::temp_directory_path() / nombre).string(); }

bool Datums() {
  static const bool ok = [] {
    DString error;
    return ListaDatums().Lee_Datums(error);
  }();
  return ok;
}

const std::string& GpxFile() {
  static const std::string path = [] {
    const std::string p = Temporal("tarvolin_bench_track_1m.gpx");
    return bench::Escribe_GPX_Errante(p, kPuntos) ? p : std::string();
  }();
  return path;
}

const std::string& TrkFile() {
  static const std::string path = [] {
    const std::string p = Temporal("tarvolin_bench_track_1m.trk");
    TVolGPS t(nullptr);
    DString error;
    if (!t.Lee_Fichero(GpxFile().c_str(), error, nullptr, false)) return std::string();
    if (!t.Guarda_Como(p.c_str(), error, nullptr)) return std::string();
    return p;
  }();
  return path;
}

void Lee(benchmark::State& state, const std::string& path) {
  if (!Datums()) state.SkipWithError("no datum list");
  if (path.empty()) state.SkipWithError("no track file");
  DString error;
  for (auto _ : state) {
    TVolGPS t(nullptr);
    if (!t.Lee_Fichero(path.c_str(), error, nullptr, false)) state.SkipWithError(error.Text());
    benchmark::DoNotOptimize(t.Num_Puntos());
  }
}

void TrackTrkOurs(benchmark::State& state) { Lee(state, TrkFile()); }
BENCHMARK(TrackTrkOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void TrackGpxOurs(benchmark::State& state) { Lee(state, GpxFile()); }
BENCHMARK(TrackGpxOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// ---- Drawing ----

// The program's map view on UTM zone 31 drawing into an 800 x 480 picture, at
// 200 m a pixel: the whole flight is in sight.
class Vista : private bench::VistaUTM, public TPantalla {
 public:
  Vista() : bench::VistaUTM(800, 480), TPantalla(bench::VistaUTM::vista) {
    TPuntoCoord centro;
    centro.lon = 1.5;
    centro.lat = 42.0;
    Centra(centro, 0.005);
  }
  using bench::VistaUTM::Borra;
};

void TrackDraw100k(benchmark::State& state) {
  if (!Datums()) state.SkipWithError("no datum list");
  TVolGPS t(nullptr);
  t.Reserva_Puntos(100000, -1);
  for (int i = 0; i < 100000; ++i) {
    double lat, lon, alt, s;
    bench::Punto_Errante(i * 10, lat, lon, alt, s);
    TPuntVol* p = t.Nuevo_Punto();
    p->posicion.lat = lat;
    p->posicion.lon = lon;
    p->Pon_Altura(static_cast<float>(alt));
    p->Pon_Segundos(s);
  }
  t.Recalculate();
  Vista v;
  for (auto _ : state) {
    v.Borra();
    t.Dibuja_Coloreado(0, v, -1, -1, nullptr, true);
  }
  state.counters["vertices"] = t.cuentas_dibujo.vertices;
}
BENCHMARK(TrackDraw100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both files read by ours against gpsbabel reading the GPX, before timing.
bool SamePoints() {
  constexpr double kTolerance = 6e-7;  // degrees
  std::vector<std::pair<double, double>> babel;
  const int n = bench::FilasGpsbabel("-t -i gpx -f '" + GpxFile() + "'", [&](int, const std::vector<std::string>& f) {
    babel.emplace_back(f.size() < 3 ? NAN : std::atof(f[1].c_str()), f.size() < 3 ? NAN : std::atof(f[2].c_str()));
  });
  bool same = n > 0;
  for (const std::string* path : {&TrkFile(), &GpxFile()}) {
    TVolGPS t(nullptr);
    DString error;
    if (path->empty() || !t.Lee_Fichero(path->c_str(), error, nullptr, false)) {
      std::fprintf(stderr, "%s: not read: %s\n", path->c_str(), error.Text());
      return false;
    }
    double worst = 0;
    long differ = 0;
    for (int i = 0; i < n && i < t.Num_Puntos(); ++i) {
      const TPuntVol* p = t.puntos.At(i);
      const double d = std::fmax(std::fabs(p->posicion.lat - babel[static_cast<size_t>(i)].first),
                                 std::fabs(p->posicion.lon - babel[static_cast<size_t>(i)].second));
      if (!(d <= worst)) worst = d;
      differ += !(d <= kTolerance);
    }
    const bool ok = differ == 0 && t.Num_Puntos() == n;
    std::fprintf(ok ? stdout : stderr,
                 "%s: %d points ours, %d gpsbabel's (from the GPX), %ld differ; largest difference %.2g degree, "
                 "tolerance %.0e%s\n",
                 std::filesystem::path(*path).filename().c_str(), t.Num_Puntos(), n, differ, worst, kTolerance,
                 ok ? "" : ": not timed");
    same = same && ok;
  }
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  // The files are made with the datum list in place.
  if (!Datums()) std::fprintf(stderr, "no datum list\n");
  if (!SamePoints()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
