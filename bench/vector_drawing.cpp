// A polyline set of 100,000 styled lines (10 vertices each, in 400 layers of
// 250 lines and one style: dark red, 3 pixels) drawn on an 800 x 480 UTM map
// view into an RGB565 frame, against cairo stroking the same lines at the
// same pixels (each vertex rounded to the nearest pixel, as ours places its
// projected points; RGB16_565 image surface, antialiasing off, width 3, round
// joins and caps as ours paints). Ours starts from positions whose projected
// points are cached, as a map redraw does. Prints cairo time / our time (>= 1:
// ours as fast or faster).
// Before timing the two pictures are compared layer by layer (the other
// layers hidden): the whole scene inks every pixel of the frame, so a line
// left out would not show, while a layer inks a sixth of it. The counts of
// the 400 pictures are added up (see CountInk: at most kFraccion of the
// pixels inked may lie away from the other side's ink); when they differ the
// benchmark times nothing and returns 1.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/cairo_polilineas.h"
#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "bench/vista_utm.h"
#include "graphics/idc_var.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "vector/cjto_polilineas.h"

namespace {

constexpr int kWidth = 800, kHeight = 480, kLineas = 100000, kPuntos = 10, kCapas = 400;
constexpr int kPorCapa = kLineas / kCapas;
// At most this part of the pixels inked may lie away from the other side's
// ink, all layers together: 50 of the 25,000,000 (12 do, where cairo's width
// 3 and ours round a pixel differently); one line of the 100,000 left out of
// ours makes 128 more, one in 100 left out 200,000.
constexpr double kFraccion = 2e-6;

struct Escena : bench::VistaUTM {
  TCjtoPolilineasCoords cjto;
  std::vector<std::vector<PointI>> pantalla;  // the same lines in pixels, for cairo
  std::vector<size_t> inicio_capa;            // where each layer's lines start in pantalla

  Escena() : bench::VistaUTM(kWidth, kHeight) {
    TPuntoCoord centro;
    centro.lon = 3.0;
    centro.lat = 45.0;
    Centra(centro, 0.1);
    const uint32_t rojo = 0x000080;
    for (int c = 0; c < kCapas; ++c)
      cjto.Capas().Capa(cjto.Capas().Anyade_Capa(c + 1, true, 0, &rojo, nullptr, -1))->estilo.ancho_minimo = 3;
    std::mt19937 g(3);
    std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight), paso(-15, 15);
    for (int i = 0; i < kLineas; ++i) {
      if (i % kPorCapa == 0) inicio_capa.push_back(pantalla.size());
      auto* p = new TPolilineaVectorial();
      p->tipo = kPolLinea;
      p->capa_id = i / kPorCapa + 1;
      vector2D s(x(g), y(g));
      std::vector<PointI> linea;
      for (int k = 0; k < kPuntos; ++k) {
        TPuntoCoord pos;
        if (vista.ScreenToWorldD(s, pos)) {
          p->Inserta_Punto(pos);
          // Rounded to the nearest pixel, as ours places a projected point.
          vector2D q;
          vista.WorldToScreenD(pos, q);
          linea.push_back(RoundPixel(q));
        }
        s = s + vector2D(paso(g), paso(g));
      }
      cjto.Anyade_Polilinea(p);
      if (linea.size() >= 2) pantalla.push_back(linea);
    }
    inicio_capa.push_back(pantalla.size());
    cjto.Enlaza_Capas(nullptr);
    cjto.Dibuja_Polilineas(vista);  // projects every line once
  }
  // Shows the one layer c, or all of them when c < 0.
  void Muestra(int c) {
    for (int k = 0; k < kCapas; ++k) cjto.Capas().Capa(k)->Pon_Mostrada(c < 0 || k == c);
  }
};

Escena& E() {
  static Escena* e = new Escena;
  return *e;
}

// Both pictures of each layer before timing: ours drawn on white with the
// other layers hidden against cairo's of the layer's lines.
bool SamePictures() {
  Escena& e = E();
  CairoPicture suyo(kWidth, kHeight, 3);
  InkCount total;
  for (int c = 0; c < kCapas; ++c) {
    e.Muestra(c);
    e.Borra();
    e.cjto.Dibuja_Polilineas(e.vista);
    suyo.Draw({e.pantalla.begin() + static_cast<long>(e.inicio_capa[c]),
               e.pantalla.begin() + static_cast<long>(e.inicio_capa[c + 1])});
    total += CountInk(e.dc.Pixels(), e.dc.Bitmap().GetRowBytes() / 2, suyo.Pixels(), suyo.Paso(), kWidth, kHeight);
  }
  e.Muestra(-1);
  return InkAgrees("styled polylines, 400 layers one at a time", total, kFraccion);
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
  if (!SamePictures()) return 1;
  return bench::RunWithRatios(argc, argv, {{"BM_OursStyledPolylines", "BM_CairoPolylines"}});
}
