// Drawing a track of 1,000,000 points on an 800 x 480 map view (UTM), one
// frame per iteration (the picture cleared, then the track drawn), zoomed out
// (the whole flight in view, 150 m a pixel) and zoomed in (2 m a pixel, a few
// hundred points in view). Ours: the moving map's drawing of the track
// (TVolGPS::Dibuja_Coloreado: clipping, thinning, levels of detail). The
// reference: cairo's RGB16_565 image surface (antialiasing off) stroking the
// same screen vertices ours draws (the runs our frame left after clipping and
// thinning), width 2; cairo is charged neither for the projection nor for
// the thinning. Before timing, the two pictures are compared (see Compara);
// when they differ nothing is timed and main returns 1. Prints the ratios (cairo's
// time / ours). More figures, the stall an edit of a long track costs (aim:
// under 16 ms at 1,000,000 points): the first frame after a point is
// inserted, removed or moved in the middle and after a segment is started
// there (the edit itself included; the cache follows each without projecting
// the track again, the statistics follow a segment start, the box of the
// positions follows a removal or move: the flight is level, so every point
// lies on the box's altitude edges), each with the
// median and the worst edit, and a segment started on the point holding the
// track's highest speed, five times in a row (the next highest is kept, no
// pass over the track finds it); each repetition edits places of its own; beside them the same removal and move followed
// by a whole rebuild (every point projected, as any other change of the
// track does), and the first frame after the track changed as a whole. Before
// timing, the frame after one edit of each kind is compared pixel for pixel
// with the frame of a fresh build of the same points (the run stops when they
// differ).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/cairo_polilineas.h"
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
  explicit Vista(double escala) : bench::VistaUTM((bench::LoadTextsAndDatums(), kAncho), kAlto) {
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

// The screen runs ours drew in its last frame at this scale.
std::vector<std::vector<PointI>> Tiradas(double escala) {
  TVolGPS& t = Track();
  Vista v(escala);
  TPantalla pantalla(v.view);
  t.Dibuja_Coloreado(0, pantalla, -1, -1, nullptr, true);
  std::vector<std::vector<PointI>> tiradas;
  const TSalidaRecorte* s = t.Ultimas_Tiradas();
  for (const TTiradaTrack& r : s->tiradas)
    if (r.cuenta >= 2) tiradas.emplace_back(s->vertices.begin() + r.inicio, s->vertices.begin() + r.inicio + r.cuenta);
  return tiradas;
}

// cairo's picture of the runs, white behind, blue lines of width 2.
struct LienzoCairo {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kAncho, kAlto);
  cairo_t* cr = cairo_create(surface);
  LienzoCairo() {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 2);
  }
  ~LienzoCairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Dibuja(const std::vector<std::vector<PointI>>& tiradas) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    for (const auto& l : tiradas) {
      cairo_move_to(cr, l[0].x + 0.5, l[0].y + 0.5);
      for (size_t i = 1; i < l.size(); ++i) cairo_line_to(cr, l[i].x + 0.5, l[i].y + 0.5);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
};

void Cairo(benchmark::State& state, double escala) {
  const std::vector<std::vector<PointI>> tiradas = Tiradas(escala);
  LienzoCairo lienzo;
  size_t vertices = 0;
  for (const auto& l : tiradas) vertices += l.size();
  for (auto _ : state) lienzo.Dibuja(tiradas);
  state.counters["vertices"] = double(vertices);
}

// At most this part of the pixels inked may lie away from the other side's
// ink (see CountInk): 6 of the 4,000 zoomed out, 2 of the 1,350 zoomed in (3
// and 0 do); one segment in 100 left out of ours makes 11 and 8.
constexpr double kFraccionTinta = 0.0015;

// Ours against cairo's picture of the same runs, both on white; false when
// they differ (see CountInk and InkAgrees).
bool Compara(double escala, const char* nombre) {
  TVolGPS& t = Track();
  Vista v(escala);
  TPantalla pantalla(v.view);
  v.Borra();
  t.Dibuja_Coloreado(0, pantalla, -1, -1, nullptr, true);
  LienzoCairo lienzo;
  lienzo.Dibuja(Tiradas(escala));
  const auto* suyos = reinterpret_cast<const std::uint16_t*>(cairo_image_surface_get_data(lienzo.surface));
  const InkCount c = CountInk(v.dc.Pixels(), v.dc.Bitmap().GetRowBytes() / 2, suyos,
                              cairo_image_surface_get_stride(lienzo.surface) / 2, kAncho, kAlto);
  return InkAgrees(nombre, c, kFraccionTinta);
}

// The edits timed: made at point i of the track.
enum class Edicion { kInserta, kTramo, kQuita, kMueve, kQuitaReconstruye, kMueveReconstruye };

void Edita(TVolGPS& t, Edicion e, int i) {
  TPuntoCoord cerca = t.puntos[i].posicion;
  cerca.lat += 1e-4;
  switch (e) {
    case Edicion::kInserta: {
      auto* p = new TPuntVol(t.puntos[i]);
      p->posicion = cerca;
      t.Inserta_Punto(p, i, true);
      break;
    }
    case Edicion::kTramo: t.Nuevo_Tramo(i); break;
    case Edicion::kQuita: t.Quita_Punto(i); break;
    case Edicion::kMueve: t.Mueve_Punto(i, cerca); break;
    // What any other change of the points does: the track marked modified,
    // its drawing built again from every point.
    case Edicion::kQuitaReconstruye: t.Borra_Puntos([i](int k) { return k == i; }); break;
    case Edicion::kMueveReconstruye:
      t.puntos[i].posicion = cerca;
      t.Marca_Modificado();
      break;
  }
}

// Before timing: the frame after an edit of each kind equals, pixel for
// pixel, the frame of the same points drawn from a fresh build. False when not.
bool Compara_Ediciones() {
  TVolGPS& t = Track();
  Vista v(kLejos);
  TPantalla pantalla(v.view);
  const int paso = v.dc.Bitmap().GetRowBytes() / 2;
  const auto foto = [&] {
    v.Borra();
    t.Dibuja_Coloreado(0, pantalla, -1, -1, nullptr, true);
    return std::vector<std::uint16_t>(v.dc.Pixels(), v.dc.Pixels() + static_cast<long>(paso) * kAlto);
  };
  foto();
  bool iguales = true;
  int k = 0;
  for (Edicion e : {Edicion::kInserta, Edicion::kTramo, Edicion::kQuita, Edicion::kMueve}) {
    Edita(t, e, kPuntos / 4 + 777 * k++);
    const std::vector<std::uint16_t> seguida = foto();
    t.Marca_Modificado();  // the cache is built again from every point
    const std::vector<std::uint16_t> nueva = foto();
    long distintos = 0;
    for (size_t j = 0; j < seguida.size(); ++j) distintos += seguida[j] != nueva[j];
    std::printf("Edit %d followed against a fresh build: %ld pixels differ\n", k, distintos);
    iguales = iguales && distintos == 0;
  }
  return iguales;
}

// The point a segment start there takes the highest speed from: the last
// one whose speed is the track's highest.
int Punto_Mas_Rapido(TVolGPS& t) {
  int indice = -1;
  for (int i = 1; i < t.Num_Puntos(); ++i)
    if (t.puntos[i].conectado && t.Velocidad_Punto(i) == t.Velocidad_Maxima()) indice = i;
  return indice;
}

// Where the k-th edit of a run goes: 1,000 points apart, each run (a
// repetition) at places of its own, for a run at places an earlier one
// edited would time edits of an edited track, not a fresh sample. With
// `cima`, at the point holding the highest speed (found before the clock
// starts).
int Lugar(TVolGPS& t, Edicion e, bool cima, int k) {
  static int corridas[6] = {};
  static int corrida = -1;
  if (k == 0) corrida = corridas[static_cast<int>(e)]++;
  if (cima) return Punto_Mas_Rapido(t);
  return kPuntos / 4 + (corrida * 25013) % (kPuntos / 2) + 1000 * k;
}

// The first frame after an edit in the middle of the track (the edit itself
// included), each timed alone: the median and the worst beside the mean.
void Ours_Edicion(benchmark::State& state, Edicion e, bool cima = false) {
  TVolGPS& t = Track();
  Vista v(kLejos);
  TPantalla pantalla(v.view);
  t.Recalculate();  // statistics up to date, as after opening the track
  t.Dibuja_Coloreado(0, pantalla, -1, -1, nullptr, true);
  std::vector<double> ms;
  int k = 0;
  for (auto _ : state) {
    // The search for the fastest point is not the edit's: the clock stops for it.
    if (cima) state.PauseTiming();
    const int lugar = Lugar(t, e, cima, k++);
    if (cima) state.ResumeTiming();
    if (lugar < 0) state.SkipWithError("no point holds the highest speed");
    const auto t0 = std::chrono::steady_clock::now();
    Edita(t, e, lugar);
    v.Borra();
    t.Dibuja_Coloreado(0, pantalla, -1, -1, nullptr, true);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
}

void TrackDrawZoomedOutOurs(benchmark::State& s) { Ours(s, kLejos, false); }
void TrackDrawZoomedOutCairo(benchmark::State& s) { Cairo(s, kLejos); }
void TrackDrawZoomedInOurs(benchmark::State& s) { Ours(s, kCerca, false); }
void TrackDrawZoomedInCairo(benchmark::State& s) { Cairo(s, kCerca); }
void TrackDrawFirstFrameOurs(benchmark::State& s) { Ours(s, kLejos, true); }
void TrackDrawPointInsertedOurs(benchmark::State& s) { Ours_Edicion(s, Edicion::kInserta); }
void TrackDrawSegmentStartedOurs(benchmark::State& s) { Ours_Edicion(s, Edicion::kTramo); }
void TrackDrawSegmentAtTopSpeedOurs(benchmark::State& s) { Ours_Edicion(s, Edicion::kTramo, true); }
void TrackDrawPointRemovedOurs(benchmark::State& s) { Ours_Edicion(s, Edicion::kQuita); }
void TrackDrawPointMovedOurs(benchmark::State& s) { Ours_Edicion(s, Edicion::kMueve); }
void TrackDrawPointRemovedRebuilt(benchmark::State& s) { Ours_Edicion(s, Edicion::kQuitaReconstruye); }
void TrackDrawPointMovedRebuilt(benchmark::State& s) { Ours_Edicion(s, Edicion::kMueveReconstruye); }

BENCHMARK(TrackDrawZoomedOutOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrackDrawZoomedOutCairo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrackDrawZoomedInOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrackDrawZoomedInCairo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrackDrawFirstFrameOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(TrackDrawPointInsertedOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(TrackDrawSegmentStartedOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(TrackDrawSegmentAtTopSpeedOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(TrackDrawPointRemovedOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(TrackDrawPointRemovedRebuilt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(TrackDrawPointMovedOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(TrackDrawPointMovedRebuilt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  const bool lejos = Compara(kLejos, "Zoomed out"), cerca = Compara(kCerca, "Zoomed in");
  if (!lejos || !cerca || !Compara_Ediciones()) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"TrackDrawZoomedOutOurs/real_time", "TrackDrawZoomedOutCairo/real_time"},
                               {"TrackDrawZoomedInOurs/real_time", "TrackDrawZoomedInCairo/real_time"},
                               {"TrackDrawPointRemovedOurs/iterations:20/real_time",
                                "TrackDrawPointRemovedRebuilt/iterations:5/real_time"},
                               {"TrackDrawPointMovedOurs/iterations:20/real_time",
                                "TrackDrawPointMovedRebuilt/iterations:5/real_time"}});
}
