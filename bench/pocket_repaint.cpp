// The handheld viewer's full repaint of its 480 x 640 map window: the shipped
// raster map, an opened track of 1,000,000 points crossing the view, 10,000
// waypoints and 10 mobiles (the own one and nine named), the view moved a few
// pixels before each frame as a drag moves it. Median and worst frame as
// counters (wall time, and the worst in processor time). The floor beside it,
// in the same run: the model's drawing of the same elements alone (what the
// viewer adds is the sky band, labels, fleet, mode text and scale bar). The
// output is checked: the last frame drawn from the caches the frames kept
// equals it drawn with the track's cache built anew.
//
// And a tap on the same scene with 100,000 waypoints, in the point-editing
// mode: from the stylus going down on a waypoint to the repainted window
// showing it selected (median and worst as counters).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/visor_pocket.h"
#include "bench/datum_list.h"
#include "bench/escena_muestra.h"
#include "bench/ratio_report.h"
#include "elements/balizas.h"
#include "elements/elemento_gps.h"
#include "geodesy/datum.h"
#include "graphics/memory_dc.h"
#include "live/control_flota.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kAnchoPocket = 480, kAltoPocket = 640, kMoviles = 10, kPuntosTrack = 1000000;
constexpr int kBalizasRepinta = 10000, kBalizasToque = 100000;

platform::ScreenModel Pantalla() {
  platform::ScreenModel p;
  p.width = kAnchoPocket;
  p.height = kAltoPocket;
  p.dpi = 96;
  return p;
}

std::unique_ptr<TVisor_TarvolinPocket> Escena(int balizas) {
  DString error;
  if (ListaDatums().Numero() == 0) bench::LoadTextsAndDatums();
  TConfig& c = Config();
  c.Datum.Set(0);
  c.Vuelos_moving_map.Set(std::filesystem::temp_directory_path().c_str());
  c.GravarTrack_MovingMap.Set(false);
  c.AskMovingMapTrackName.Set(false);
  c.Mark_Home_WPT.Set(false);
  c.GPRS_Sending_Enabled.Set(false);
  auto v = std::make_unique<TVisor_TarvolinPocket>(Pantalla());
  v->vista.SetFixedRect(RectI(0, 0, kAnchoPocket, kAltoPocket));
  v->vista.SetViewRect();
  const std::string ruta = bench::Mapa_Muestra_Bmp("bench_pocket_repaint");
  if (ruta.empty()) return nullptr;
  auto mapa = std::make_unique<TMapa>(&v->Coleccion_Mapas);
  bool marca = false;
  if (!mapa->Lee(ruta.c_str(), error, nullptr)) return nullptr;
  mapa->vista_avisar = &v->vista;
  if (!v->Coleccion_Mapas.Anyade_Mapa(mapa.release(), 2, nullptr, marca)) return nullptr;
  v->Proyeccion_Vista_Mapa();
  bench::Siembra_Balizas(v->Retorna_Balizas_Actual(), balizas, 11);
  const double t0 = std::floor(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
  // The own mobile's live track comes first (the mobile draws it); then the
  // opened track, a wandering line from south to north through the view.
  auto* vivo = new TVolGPS(&v->Coleccion_Tracks);
  v->Coleccion_Tracks.Anyade_Track(vivo);
  auto* track = new TVolGPS(&v->Coleccion_Tracks);
  for (int i = 0; i < kPuntosTrack; ++i) {
    auto* p = new TPuntVol;
    p->posicion.lat = bench::kLatMuestra - 0.2 + 0.4 * i / kPuntosTrack;
    p->posicion.lon = bench::kLonMuestra + 0.05 * std::sin(i * 1e-4) + 0.0005 * std::sin(i * 0.05);
    p->Pon_Segundos(t0 - kPuntosTrack + i);
    track->Inserta_Punto(p, -1, false);
  }
  track->Recalculate();
  v->Coleccion_Tracks.Anyade_Track(track);
  v->Flota.Arranca_MovingMap();
  v->Flota.Retorna_Movil(0)->Asigna_Track(vivo);
  v->Flota.Anyade_Punto(0, bench::Fix_Valido(bench::kLatMuestra, bench::kLonMuestra, t0));
  for (int m = 1; m < kMoviles; ++m) {
    char nombre[8];
    std::snprintf(nombre, sizeof nombre, "M%d", m);
    v->Flota.Anyade_Punto(1, bench::Fix_Valido(bench::kLatMuestra + 0.003 * m, bench::kLonMuestra - 0.004 * m, t0, nombre));
  }
  v->vista.CentreAt([] {
    TPuntoCoord p;
    p.lat = bench::kLatMuestra, p.lon = bench::kLonMuestra;
    return p;
  }(), 0.02);
  return v;
}

// The view's centre after frame i: a slow drag east and back.
TPuntoCoord Centro(int i) {
  TPuntoCoord p;
  p.lat = bench::kLatMuestra + 0.00005 * i;
  p.lon = bench::kLonMuestra + 0.0002 * std::sin(i * 0.05);
  return p;
}

// The window's picture: the handheld viewer's repaint (`visor`), else the
// model's drawing alone.
class Ventana {
 public:
  explicit Ventana(TVisor_TarvolinPocket& v) : v_(v) { dc_.Create(kAnchoPocket, kAltoPocket); }
  void Pinta(bool visor = true) {
    v_.vista.BeginBackBuffer(dc_.GetDC());
    if (visor)
      v_.Dibuja();
    else
      v_.Dibuja_Elementos(v_.vista, false);
    v_.vista.EndBackBuffer();
  }
  std::vector<uint16_t> Pixeles() const { return {dc_.Pixels(), dc_.Pixels() + kAnchoPocket * kAltoPocket}; }

 private:
  TVisor_TarvolinPocket& v_;
  MemoryDC dc_;
};

constexpr const char* kSinMapa = "the sample map did not open (run from the source folder, with ImageMagick)";

// `viewer`: the handheld viewer's repaint; else the model's drawing alone.
void Repinta(benchmark::State& state, bool visor) {
  std::unique_ptr<TVisor_TarvolinPocket> v = Escena(kBalizasRepinta);
  if (!v) {
    state.SkipWithError(kSinMapa);
    return;
  }
  Ventana ventana(*v);
  const auto pinta = [&] { ventana.Pinta(visor); };
  bench::Tiempos_Cuadros tiempos;
  int i = 0;
  for (auto _ : state) {
    v->vista.CentreAt(Centro(i++), 0.02);
    tiempos.Mide(pinta);
  }
  const std::vector<uint16_t> seguido = ventana.Pixeles();
  v->Coleccion_Tracks.Track(1)->Marca_Modificado();
  pinta();
  if (ventana.Pixeles() != seguido)
    state.SkipWithError("the frame drawn from the kept caches differs from one drawn anew");
  tiempos.Informa(state);
  state.counters["mobiles"] = v->Flota.Num_Moviles();
}

// Taps alternate between two waypoints far apart, so each one moves the
// selection. Checked before timing: the selection shows (the two pictures
// differ); and at each tap: the selected element is the one the hit test
// finds under that pixel.
void BM_TapToRepaint(benchmark::State& state) {
  std::unique_ptr<TVisor_TarvolinPocket> v = Escena(kBalizasToque);
  if (!v) {
    state.SkipWithError(kSinMapa);
    return;
  }
  Ventana ventana(*v);
  ventana.Pinta();
  v->modo_edicion = TVisor_TarvolinPocket::kModoEditaPuntos;
  const PointI toques[2] = {{120, 200}, {360, 460}};
  TElementoGPS* tocados[2];
  for (int k = 0; k < 2; ++k) {
    int p = -1, q = -1;
    tocados[k] = v->Busca_Elemento_Punto(toques[k], p, q);
  }
  if (tocados[0] == nullptr || tocados[1] == nullptr || tocados[0] == tocados[1] ||
      tocados[0]->Tipo() != kTipoBaliza || tocados[1]->Tipo() != kTipoBaliza) {
    state.SkipWithError("the tapped pixels are not on two waypoints");
    return;
  }
  const auto toca = [&](int k) {
    v->Pulsa_Lapiz(toques[k].x, toques[k].y, 0);
    v->Suelta_Lapiz(toques[k].x, toques[k].y);
    ventana.Pinta();
  };
  toca(0);
  const std::vector<uint16_t> primero = ventana.Pixeles();
  toca(1);
  if (ventana.Pixeles() == primero) {
    state.SkipWithError("the selection does not show in the repainted window");
    return;
  }
  bench::Tiempos_Cuadros tiempos;
  int i = 0;
  for (auto _ : state) {
    const int k = i++ % 2;
    tiempos.Mide([&] { toca(k); });
    if (v->Elemento_Actual() != tocados[k]) {
      state.SkipWithError("a tap selected another element than the one under it");
      return;
    }
  }
  tiempos.Informa(state);
  state.counters["waypoints"] = v->Retorna_Balizas_Actual()->Num_Balizas();
}

void BM_PocketRepaint(benchmark::State& state) { Repinta(state, true); }
void BM_ModelDrawing(benchmark::State& state) { Repinta(state, false); }
BENCHMARK(BM_PocketRepaint)->Iterations(201)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelDrawing)->Iterations(201)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapToRepaint)->Iterations(101)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_PocketRepaint/iterations:201", "BM_ModelDrawing/iterations:201"}});
}
