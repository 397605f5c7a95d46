// The moving map under load: one fix of the own mobile handled by the viewer
// (message 5202's work: the view placed and turned, the map choice) and the
// view repainted (the data model's drawing and the fleet's) on
// a 480 x 640 memory surface, with the shipped raster map open, 10,000
// waypoints, and the own mobile's live track holding 1,000,000 points, beside
// the same frame with a live track of 10,000 points: the frame must not grow
// with the track. Fixes come once a second (each recorded) or ten times a
// second (the live track's floating last point replaced between recorded
// ones), their times on the real clock so the mobile takes them as they are.
// Median and worst frame time as counters (wall time, and the worst in
// processor time). The fix's append to the mobile and its live track, which
// the source's thread does before it posts 5202, is timed apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/visor_base.h"
#include "bench/datum_list.h"
#include "bench/escena_muestra.h"
#include "bench/ratio_report.h"
#include "elements/balizas.h"
#include "geodesy/datum.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "live/control_flota.h"
#include "live/movil_moving_map.h"
#include "live/thread_tiempo_real.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kAncho = 480, kAlto = 640;
constexpr double kLat = bench::kLatMuestra, kLon = bench::kLonMuestra;
// The first fix's time: now, whole seconds (a fix months old would be
// stamped with the clock's time instead).
const double kT0 = std::floor(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());

class Visor : public TVisor_Tarvolin_Comun {
 public:
  Visor() : TVisor_Tarvolin_Comun(&vista_) {
    vista_.SetFixedRect(RectI(0, 0, kAncho, kAlto));
    vista_.SetViewRect();
    dc_.Create(kAncho, kAlto);
  }
  void Quita_Elemento(TElementoGPS*) override {}
  void Actualiza_Interfaz() override {}
  // The repaint the window makes of its view.
  void Dibuja() override {
    vista_.BeginBackBuffer(dc_.GetDC());
    Dibuja_Elementos(vista_, false);
    Flota.Dibuja_Flota(vista_);
    vista_.EndBackBuffer();
  }
  int Mensaje(const DString&, const DString&, int) override { return 0; }
  std::vector<uint16_t> Pixeles() const { return {dc_.Pixels(), dc_.Pixels() + kAncho * kAlto}; }
  // The map read as the file opener reads it, its picture and all.
  TChartBase* Abre_Mapa(const char* ruta, int modo, bool, bool) override {
    auto mapa = std::make_unique<TMapa>(&Coleccion_Mapas);
    DString error;
    bool marca = false;
    if (!mapa->Lee(ruta, error, nullptr)) return nullptr;
    mapa->vista_avisar = &vista_;
    if (!Coleccion_Mapas.Anyade_Mapa(mapa.get(), modo, nullptr, marca)) return nullptr;
    Proyeccion_Vista_Mapa();
    return mapa.release();
  }
  bool Guarda_Espacio_Trabajo(const DString&) override { return true; }

 private:
  IDC_Tarvolin vista_;
  MemoryDC dc_;
};

// A viewer with the sample map, 10,000 waypoints around, and the own mobile
// flying north with a live track of `puntos` points behind it.
std::unique_ptr<Visor> Cargado(int puntos) {
  if (ListaDatums().Numero() == 0) bench::LoadTextsAndDatums();
  TConfig& c = Config();
  c.Datum.Set(0);
  c.Vuelos_moving_map.Set(std::filesystem::temp_directory_path().c_str());
  // A fix more than a second after the one before the last is recorded into
  // the live track; a closer one replaces its floating last point.
  c.GravarTrack_MovingMap.Set(true);
  c.Modo_Intervalo_Grabacion.Set(0);
  c.Intervalo_Grabacion.Set(1);
  c.AskMovingMapTrackName.Set(false);
  c.CenterMode_MovingMap.Set(2);
  c.TrackUp_MovingMap.Set(true);
  c.CambioMapa_MovingMap.Set(0);
  c.Autozoom_MovingMap.Set(0);
  c.Mark_Home_WPT.Set(false);
  c.GPRS_Sending_Enabled.Set(false);
  auto v = std::make_unique<Visor>();
  const std::string mapa = bench::Mapa_Muestra_Bmp("bench_moving_map");
  if (mapa.empty() || v->Abre_Mapa(mapa.c_str(), 2, false, true) == nullptr) return nullptr;
  bench::Siembra_Balizas(v->Retorna_Balizas_Actual(), 10000, 7);
  // The live track: the model's first track, drawn by the mobile.
  auto* track = new TVolGPS(&v->Coleccion_Tracks);
  track->Pon_Nombre((std::filesystem::temp_directory_path().string() + "/bench_moving_map/live.trk").c_str());
  for (int i = 0; i < puntos; ++i) {
    auto* p = new TPuntVol;
    p->posicion.lat = kLat - 0.2 + 0.2 * i / puntos;
    p->posicion.lon = kLon + 0.1 * std::sin(i * 1e-3);
    p->Pon_Segundos(kT0 - puntos + i);
    track->Inserta_Punto(p, -1, false);
  }
  track->Recalculate();
  v->Coleccion_Tracks.Anyade_Track(track);
  v->Flota.Arranca_MovingMap();
  v->Flota.Retorna_Movil(0)->Asigna_Track(track);
  v->Vista()->CentreAt([] {
    TPuntoCoord p;
    p.lat = kLat, p.lon = kLon;
    return p;
  }(), 0.02);
  return v;
}

void BM_FixFrame(benchmark::State& state) {
  const int puntos = static_cast<int>(state.range(0));
  const double hz = static_cast<double>(state.range(1));
  std::unique_ptr<Visor> v = Cargado(puntos);
  if (!v) {
    state.SkipWithError("the sample map did not open (run from the source folder, with ImageMagick)");
    return;
  }
  bench::Tiempos_Cuadros tiempos;
  std::vector<double> anyade_us;
  int i = 0;
  const TControlFlota::Movil propio = v->Flota.Retorna_Movil(0);
  for (auto _ : state) {
    // 20 m a second northward, turning slowly. The source's thread appends the
    // fix (recorded into the live track) before it posts 5202: timed apart.
    const double s = i / hz;
    const double lat = kLat + 20.0 * s / 111000.0;
    const double lon = kLon + 0.002 * std::sin(s * 0.05);
    const auto a0 = std::chrono::steady_clock::now();
    propio->Anyade(bench::Fix_Valido(lat, lon, kT0 + s));
    const auto a1 = std::chrono::steady_clock::now();
    // The first frame reads the map's picture and draws the whole live track
    // (later frames draw what it gained): reported apart.
    tiempos.Mide([&] {
      v->MsgTiempoReal(kFuenteNuevoEstado, nullptr);
      v->Dibuja();
    });
    if (i++ > 0) anyade_us.push_back(std::chrono::duration<double, std::micro>(a1 - a0).count());
  }
  // The output: the whole live track drawn from the cache the frames kept in
  // step equals it drawn from a cache built anew.
  TVolGPS* track = v->Coleccion_Tracks.Track(0);
  track->estadisticas.ultimo_dibujado = 0;
  v->Dibuja();
  const std::vector<uint16_t> seguido = v->Pixeles();
  track->Marca_Modificado();
  track->estadisticas.ultimo_dibujado = 0;
  v->Dibuja();
  if (v->Pixeles() != seguido) state.SkipWithError("the frame drawn from the followed cache differs from a fresh one");
  tiempos.Informa(state);
  std::sort(anyade_us.begin(), anyade_us.end());
  state.counters["append_median_ms"] = anyade_us[anyade_us.size() / 2] / 1000.0;
  state.counters["append_worst_ms"] = anyade_us.back() / 1000.0;
  state.counters["track_points"] = v->Coleccion_Tracks.Track(0)->puntos.Count();
}
BENCHMARK(BM_FixFrame)
    ->Args({1000000, 1})
    ->Args({10000, 1})
    ->Args({1000000, 10})
    ->Args({10000, 10})
    ->Iterations(301)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_FixFrame/1000000/1/iterations:301", "BM_FixFrame/10000/1/iterations:301"},
                               {"BM_FixFrame/1000000/10/iterations:301", "BM_FixFrame/10000/10/iterations:301"}});
}
