// Track files and drawing.
//   Reading a track of 1,000,000 points from the own text format (TRK) and from
//   GPX, against gpsbabel reading the same GPX (`gpsbabel -t -i gpx -f FILE -o
//   unicsv -F /dev/null`, the process timed whole). Prints the ratios (gpsbabel's
//   time / ours; above 1 ours is faster). Without gpsbabel only our side is timed.
//   Drawing a 100,000-point track on an 800 x 480 view: milliseconds per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ratio_report.h"
#include "elements/pantalla.h"
#include "geodesy/caja_grados.h"
#include "geodesy/datum.h"
#include "graphics/idc.h"
#include "graphics/memory_dc.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kPuntos = 1000000;
constexpr double kT0 = 1719792000.0;

std::string Temporal(const char* nombre) { return (std::filesystem::temp_directory_path() / nombre).string(); }

bool Datums() {
  static const bool ok = [] {
    DString error;
    return ListaDatums().Lee_Datums(error);
  }();
  return ok;
}

// A wandering flight: position, altitude and time of point i.
void Punto(int i, double& lat, double& lon, double& alt, double& t) {
  lat = 42.0 + 0.3 * std::sin(i * 1e-5) + 1e-4 * std::sin(i * 0.01);
  lon = 1.5 + 0.5 * std::cos(i * 0.7e-5) + 1e-4 * std::cos(i * 0.013);
  alt = 1500.0 + 800.0 * std::sin(i * 3e-5);
  t = kT0 + i;
}

const std::string& GpxFile() {
  static const std::string path = [] {
    const std::string p = Temporal("tarvolin_bench_track_1m.gpx");
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">\n"
           "  <trk>\n    <name>bench</name>\n    <trkseg>\n";
    char line[256];
    for (int i = 0; i < kPuntos; ++i) {
      double lat, lon, alt, t;
      Punto(i, lat, lon, alt, t);
      const time_t s = static_cast<time_t>(t);
      struct tm g;
      gmtime_r(&s, &g);
      std::snprintf(line, sizeof line,
                    "      <trkpt lat=\"%.6f\" lon=\"%.6f\">\n        <ele>%.1f</ele>\n"
                    "        <time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\n      </trkpt>\n",
                    lat, lon, alt, g.tm_year + 1900, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec);
      out << line;
    }
    out << "    </trkseg>\n  </trk>\n</gpx>\n";
    return p;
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

void TrackGpxGpsbabel(benchmark::State& state) {
  if (std::system("command -v gpsbabel > /dev/null 2>&1") != 0) {
    state.SkipWithError("gpsbabel not installed");
    return;
  }
  const std::string command = "gpsbabel -t -i gpx -f '" + GpxFile() + "' -o unicsv -F /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("gpsbabel failed");
}
BENCHMARK(TrackGpxGpsbabel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// ---- Drawing ----

class Contexto : public IDC {
 public:
  void GetSize(int& w, int& h) const override { w = 800, h = 480; }
};

// A flat view of the whole flight area: 800 x 480 pixels.
class Vista : public TPantalla {
 public:
  Vista() {
    dc_.Create(800, 480);
    idc_.PushDC(dc_.GetDC());
  }
  IDC& Contexto() override { return idc_; }
  double Pixeles_Por_Metro(int) const override { return kEscala; }
  bool A_Pantalla(const TPuntoCoord& p, PointI& out) const override {
    out.x = 400 + static_cast<int>(std::lround((p.lon - 1.5) * 82000.0 * kEscala));
    out.y = 240 - static_cast<int>(std::lround((p.lat - 42.0) * 111000.0 * kEscala));
    return true;
  }
  TCajaGrados Caja_Visible() const override {
    TCajaGrados c;
    c.Extiende(vector2D(1.5 - 400 / (82000.0 * kEscala), 42.0 - 240 / (111000.0 * kEscala)));
    c.Extiende(vector2D(1.5 + 400 / (82000.0 * kEscala), 42.0 + 240 / (111000.0 * kEscala)));
    return c;
  }
  void Borra() { dc_.GetDC()->FillRect(RectI(0, 0, 800, 480), TColorIG(255, 255, 255)); }

 private:
  static constexpr double kEscala = 0.005;  // 200 m a pixel: the flight fills the view
  MemoryDC dc_;
  ::Contexto idc_;
};

void TrackDraw100k(benchmark::State& state) {
  if (!Datums()) state.SkipWithError("no datum list");
  TVolGPS t(nullptr);
  t.Reserva_Puntos(100000, -1);
  for (int i = 0; i < 100000; ++i) {
    double lat, lon, alt, s;
    Punto(i * 10, lat, lon, alt, s);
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

}  // namespace

int main(int argc, char** argv) {
  // The files are made with the datum list in place.
  if (!Datums()) std::fprintf(stderr, "no datum list\n");
  return bench::RunWithRatios(argc, argv,
                              {{"TrackTrkOurs/iterations:2/real_time", "TrackGpxGpsbabel/iterations:2/real_time"},
                               {"TrackGpxOurs/iterations:2/real_time", "TrackGpxGpsbabel/iterations:2/real_time"}});
}
