// A polyline set of 100,000 styled lines (10 vertices each, one layer: dark
// red, 3 pixels) drawn on an 800 x 480 UTM map view into an RGB565 frame,
// against cairo stroking the same lines at the same pixels (RGB16_565 image
// surface, antialiasing off, width 3, round joins and caps as ours paints).
// Ours starts from positions whose projected points are cached, as a map
// redraw does. Prints cairo time / our time (>= 1: ours as fast or faster).
// Before timing the two pictures are compared (see SameInk: at most 5 % of
// the pixels inked away from the other side's ink): the scene inks the whole
// frame on both sides, so this shows little.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/cairo_polilineas.h"
#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "bench/vista_utm.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "vector/cjto_polilineas.h"

namespace {

constexpr int kWidth = 800, kHeight = 480, kLineas = 100000, kPuntos = 10;
// At most this part of the inked pixels may be inked by one side alone.
constexpr double kFraccion = 0.05;

struct Escena : bench::VistaUTM {
  TCjtoPolilineasCoords cjto;
  std::vector<std::vector<PointI>> pantalla;  // the same lines in pixels, for cairo

  Escena() : bench::VistaUTM(kWidth, kHeight) {
    TPuntoCoord centro;
    centro.lon = 3.0;
    centro.lat = 45.0;
    Centra(centro, 0.1);
    const uint32_t rojo = 0x000080;
    cjto.Capas().Anyade_Capa(1, true, 0, &rojo, nullptr, -1);
    cjto.Capas().Capa(0)->estilo.ancho_minimo = 3;
    std::mt19937 g(3);
    std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight), paso(-15, 15);
    for (int i = 0; i < kLineas; ++i) {
      auto* p = new TPolilineaVectorial();
      p->tipo = kPolLinea;
      p->capa_id = 1;
      vector2D s(x(g), y(g));
      std::vector<PointI> linea;
      for (int k = 0; k < kPuntos; ++k) {
        TPuntoCoord pos;
        if (vista.ScreenToWorldD(s, pos)) {
          p->Inserta_Punto(pos);
          PointI q;
          vista.WorldToScreen(pos, q);
          linea.push_back(q);
        }
        s = s + vector2D(paso(g), paso(g));
      }
      cjto.Anyade_Polilinea(p);
      if (linea.size() >= 2) pantalla.push_back(linea);
    }
    cjto.Enlaza_Capas(nullptr);
    cjto.Dibuja_Polilineas(vista);  // projects every line once
  }
};

Escena& E() {
  static Escena* e = new Escena;
  return *e;
}

// Both pictures before timing: ours drawn on white against cairo's.
bool SamePicture() {
  Escena& e = E();
  e.Borra();
  e.cjto.Dibuja_Polilineas(e.vista);
  return SameInk("styled polylines", e.dc.Pixels(), e.dc.Bitmap().GetRowBytes() / 2, e.pantalla, kWidth, kHeight, 3,
                 kFraccion);
}

void BM_OursStyledPolylines(benchmark::State& state) {
  Escena& e = E();
  for (auto _ : state) e.cjto.Dibuja_Polilineas(e.vista);
}
BENCHMARK(BM_OursStyledPolylines)->Unit(benchmark::kMillisecond);

void BM_CairoPolylines(benchmark::State& state) {
  Escena& e = E();
  StrokeWithCairo(state, e.pantalla, kWidth, kHeight, 3);
}
BENCHMARK(BM_CairoPolylines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  if (!SamePicture()) return 1;
  return bench::RunWithRatios(argc, argv, {{"BM_OursStyledPolylines", "BM_CairoPolylines"}});
}
