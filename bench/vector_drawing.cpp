// A polyline set of 100,000 styled lines (10 vertices each, one layer: dark
// red, 3 pixels) drawn on an 800 x 480 UTM map view into an RGB565 frame,
// against cairo stroking the same lines at the same pixels (RGB16_565 image
// surface, antialiasing off, width 3). Ours starts from positions whose
// projected points are cached, as a map redraw does. Prints cairo time / our
// time (>= 1: ours as fast or faster).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "bench/vista_utm.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "vector/cjto_polilineas.h"

namespace {

constexpr int kWidth = 800, kHeight = 480, kLineas = 100000, kPuntos = 10;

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

void BM_OursStyledPolylines(benchmark::State& state) {
  Escena& e = E();
  for (auto _ : state) e.cjto.Dibuja_Polilineas(e.vista);
}
BENCHMARK(BM_OursStyledPolylines)->Unit(benchmark::kMillisecond);

void BM_CairoPolylines(benchmark::State& state) {
  Escena& e = E();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 0x80 / 255.0, 0, 0);
  cairo_set_line_width(cr, 3);
  for (auto _ : state) {
    for (const auto& l : e.pantalla) {
      cairo_move_to(cr, l[0].x + 0.5, l[0].y + 0.5);
      for (size_t i = 1; i < l.size(); ++i) cairo_line_to(cr, l[i].x + 0.5, l[i].y + 0.5);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoPolylines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  return bench::RunWithRatios(argc, argv, {{"BM_OursStyledPolylines", "BM_CairoPolylines"}});
}
