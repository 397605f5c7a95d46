// The panels under the map. A data-field panel of 12 cells painted once its
// values are fitted (each cell measures its value once at the height it kept)
// against a panel whose cells are built anew every paint (a full search from
// the largest height, as every 50th paint does). A profile graph of a
// 1,000,000-point track against one of 1,000 points: the curve is sampled to
// about 300 vertices, so the two should cost the same (the ratio printed is
// the 1,000-point time over the 1,000,000-point one). The panel's processor
// time at 10 fixes a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "app/datos_tarvolin.h"
#include "bench/escena_muestra.h"
#include "bench/ratio_report.h"
#include "core/rect.h"
#include "graphics/canvas.h"
#include "graphics/dib.h"
#include "graphics/idc_var.h"
#include "services/config.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "ui/frame_campos.h"
#include "ui/grafica_track.h"
#include "ui/servicios_paneles.h"

namespace {

class Modelo : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

constexpr const char* kDoceCampos = "21,306,58,62,41,37,63,22,300,80,65,64,";

// A 12-cell data-field panel on the model, painted on a 480 x 240 picture.
struct PanelDoce {
  PanelDoce() {
    Config().Campos_Status_MovingMap2__Air.Set(kDoceCampos);
    panel.Attach(&modelo);
    dib.Create(480, 240, 16);
    lienzo.Bind(&dib);
    dc.width = 480;
    dc.height = 240;
    dc.PushDC(&lienzo);
  }
  ~PanelDoce() { dc.PopDC(); }
  void Pinta() { panel.Paint(dc, RectI(0, 0, 480, 240), 1); }

  Modelo modelo;
  TServiciosPanelesBasicos servicios;
  TFrameCamposMovingMap panel{true, servicios};
  TDibIG dib;
  Canvas lienzo;
  IDCdir dc;
};

void Pinta_Panel(benchmark::State& state, bool nuevo_cada_vez) {
  PanelDoce p;
  p.Pinta();  // the first full fit
  for (auto _ : state) {
    if (nuevo_cada_vez) p.panel.Attach(&p.modelo);
    p.Pinta();
  }
  state.counters["cells"] = p.panel.Num_Celdas();
}

void BM_PanelDoceCeldas(benchmark::State& state) { Pinta_Panel(state, false); }
void BM_PanelDoceCeldasBusca(benchmark::State& state) { Pinta_Panel(state, true); }
BENCHMARK(BM_PanelDoceCeldas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelDoceCeldasBusca)->Unit(benchmark::kMicrosecond);

// The panel at 10 fixes a second: the own mobile takes a fix (the source's
// thread's work, not counted), then the panel refreshes its 12 cells from the
// model and paints them, as the panels window does for each fix. The figure
// is the processor time those ten updates take: the share of one core the
// panel costs at 10 Hz (aim: under 5 %).
void BM_PanelDiezHz(benchmark::State& state) {
  Config().GravarTrack_MovingMap.Set(false);
  Config().GPRS_Sending_Enabled.Set(false);
  Config().Mark_Home_WPT.Set(false);
  PanelDoce p;
  p.modelo.Flota.Arranca_MovingMap();
  const double t0 = std::floor(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
  int fix = 0;
  const auto siguiente = [&] {
    // 30 m/s north-east, climbing 2 m/s.
    const double s = fix++ / 10.0;
    TDatosGPSActual f = bench::Fix_Valido(bench::kLatMuestra + 21.0 * s / 111320.0,
                                         bench::kLonMuestra + 21.0 * s / 59500.0, t0 + s);
    f.altitude = 300 + 2.0 * s;
    p.modelo.Flota.Anyade_Punto(0, f);
  };
  for (int i = 0; i < 60; ++i) {  // a few seconds of history, the first full fit
    siguiente();
    p.panel.Refresh();
    p.Pinta();
  }
  double cpu = 0;
  int segundos = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      siguiente();
      const std::clock_t c0 = std::clock();
      p.panel.Refresh();
      p.Pinta();
      cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
    }
    ++segundos;
  }
  state.counters["cpu_ms_per_second"] = 1000.0 * cpu / segundos;
  state.counters["percent_of_a_core"] = 100.0 * cpu / segundos;
}
BENCHMARK(BM_PanelDiezHz)->Iterations(300)->Unit(benchmark::kMillisecond);

void Perfil(benchmark::State& state, int puntos) {
  TVolGPS track(nullptr);
  for (int i = 0; i < puntos; ++i) {
    auto* p = new TPuntVol;
    p->posicion.lon = 2.0 + i * 1e-6;
    p->posicion.lat = 41.0;
    p->Pon_Altura(static_cast<float>(500 + (i % 2000)));
    p->Pon_Segundos(1.7e9 + i);
    track.Anyade_Punto(p, false);
  }
  track.Recalculate();
  TDibIG dib;
  dib.Create(320, 60, 16);
  Canvas lienzo;
  lienzo.Bind(&dib);
  TGraficaTrack g(&track, nullptr, true);
  g.dc.ancho = 320;
  g.dc.alto = 60;
  g.dc.PushDC(&lienzo);
  for (auto _ : state) g.Dibuja();
  g.dc.PopDC();
}

void BM_PerfilMillonDePuntos(benchmark::State& state) { Perfil(state, 1000000); }
void BM_PerfilMilPuntos(benchmark::State& state) { Perfil(state, 1000); }
BENCHMARK(BM_PerfilMillonDePuntos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerfilMilPuntos)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_PanelDoceCeldas", "BM_PanelDoceCeldasBusca"},
                               {"BM_PerfilMillonDePuntos", "BM_PerfilMilPuntos"}});
}
