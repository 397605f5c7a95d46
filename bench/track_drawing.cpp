// Drawing a track of 1,000,000 points on an 800 x 480 map view (UTM), one
// frame per iteration (the picture cleared, then the track drawn), zoomed out
// (the whole flight in view, 150 m a pixel) and zoomed in (2 m a pixel, a few
// hundred points in view). Ours: the moving map's drawing of the track
// (TVolGPS::Dibuja_Coloreado: clipping, thinning, levels of detail). The
// reference: cairo's RGB16_565 image surface (antialiasing off) stroking the
// same line, width 2, through every point, its pixel positions computed once
// beforehand (cairo is not charged for the projection). Prints the ratios
// (cairo's time / ours). A third figure: the first frame after the track
// changed, which projects every point again and builds the level it needs.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "bench/vista_utm.h"
#include "elements/pantalla.h"
#include "geodesy/proyeccion.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kPuntos = 1000000;
constexpr int kAncho = 800, kAlto = 480;
constexpr double kLejos = 1.0 / 150.0;  // pixels per metre
constexpr double kCerca = 0.5;

// A wandering flight: position of point i (a point a second, 8-20 m apart).
TPuntoCoord Posicion(int i) {
  TPuntoCoord p;
  p.lat = 42.0 + 0.3 * std::sin(i * 1e-5) + 1e-3 * std::sin(i * 0.003);
  p.lon = 1.5 + 0.5 * std::cos(i * 0.7e-5) + 1e-3 * std::cos(i * 0.0041);
  return p;
}

TVolGPS& Track() {
  static TVolGPS* t = [] {
    auto* track = new TVolGPS(nullptr);
    track->Reserva_Puntos(kPuntos, -1);
    for (int i = 0; i < kPuntos; ++i) {
      TPuntVol* p = track->Nuevo_Punto();
      p->posicion = Posicion(i);
      p->Pon_Altura(1500.0f);
      p->Pon_Segundos(1719792000.0 + i);
    }
    track->Recalculate();
    return track;
  }();
  return *t;
}

// The map view and its picture.
struct Vista : bench::VistaUTM {
  IDC_Tarvolin& view = vista;

  // The datum list is read before the view takes its projection.
  explicit Vista(double escala) : bench::VistaUTM((bench::LoadDatums(), kAncho), kAlto) {
    // Zoomed out on the middle of the flight area, zoomed in on a point of it.
    TPuntoCoord centro = escala < 0.1 ? Posicion(0) : Posicion(kPuntos / 3);
    if (escala < 0.1) centro.lat = 42.0, centro.lon = 1.5;
    Centra(centro, escala);
  }
};

void Ours(benchmark::State& state, double escala, bool cambia) {
  TVolGPS& t = Track();
  Vista v(escala);
  TPantalla pantalla(v.view);
  t.Dibuja_Coloreado(0, pantalla, -1, -1, nullptr, true);  // the cache is built once
  for (auto _ : state) {
    if (cambia) t.Marca_Modificado();
    v.Borra();
    t.Dibuja_Coloreado(0, pantalla, -1, -1, nullptr, true);
  }
  state.counters["vertices"] = t.cuentas_dibujo.vertices;
  state.counters["transformed"] = t.cuentas_dibujo.transformados;
  state.counters["level"] = t.cuentas_dibujo.nivel;
}

void Cairo(benchmark::State& state, double escala) {
  TVolGPS& t = Track();
  Vista v(escala);
  std::vector<vector2D> px(kPuntos);
  for (int i = 0; i < kPuntos; ++i) v.view.WorldToScreenD(t.puntos[i].posicion, px[i]);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kAncho, kAlto);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 2);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_move_to(cr, px[0].x, px[0].y);
    for (int i = 1; i < kPuntos; ++i) cairo_line_to(cr, px[i].x, px[i].y);
    cairo_stroke(cr);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void TrackDrawZoomedOutOurs(benchmark::State& s) { Ours(s, kLejos, false); }
void TrackDrawZoomedOutCairo(benchmark::State& s) { Cairo(s, kLejos); }
void TrackDrawZoomedInOurs(benchmark::State& s) { Ours(s, kCerca, false); }
void TrackDrawZoomedInCairo(benchmark::State& s) { Cairo(s, kCerca); }
void TrackDrawFirstFrameOurs(benchmark::State& s) { Ours(s, kLejos, true); }

BENCHMARK(TrackDrawZoomedOutOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrackDrawZoomedOutCairo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrackDrawZoomedInOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrackDrawZoomedInCairo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrackDrawFirstFrameOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"TrackDrawZoomedOutOurs/real_time", "TrackDrawZoomedOutCairo/real_time"},
                               {"TrackDrawZoomedInOurs/real_time", "TrackDrawZoomedInCairo/real_time"}});
}
