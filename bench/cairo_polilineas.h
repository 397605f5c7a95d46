#pragma once
// The reference side of the polyline drawing benchmarks: cairo stroking the same
// screen polylines as ours draws, unantialiased, into an RGB565
// surface of the given size, one stroke a polyline, for each benchmark iteration;
// and the comparison before timing of cairo's picture with ours.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/rect.h"

// One stroke a polyline, unantialiased, dark red, in cairo's current surface.
inline void StrokeLines(cairo_t* cr, const std::vector<std::vector<PointI>>& lineas) {
  for (const auto& l : lineas) {
    cairo_move_to(cr, l[0].x + 0.5, l[0].y + 0.5);
    for (size_t i = 1; i < l.size(); ++i) cairo_line_to(cr, l[i].x + 0.5, l[i].y + 0.5);
    cairo_stroke(cr);
  }
}

inline void StrokeWithCairo(benchmark::State& state, const std::vector<std::vector<PointI>>& lineas, int ancho,
                            int alto, double grosor) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, ancho, alto);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 0x80 / 255.0, 0, 0);
  cairo_set_line_width(cr, grosor);
  for (auto _ : state) {
    StrokeLines(cr, lineas);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Ours against cairo's picture of the same lines drawn once on white: the
// pixels inked by both, by ours alone and by cairo alone are printed; false
// (the pictures differ) when those inked by one side alone exceed `fraccion`
// of all the pixels inked. `nuestros`: ours on white, `paso` pixels a row.
inline bool SameInk(const char* que, const std::uint16_t* nuestros, int paso,
                    const std::vector<std::vector<PointI>>& lineas, int ancho, int alto, double grosor,
                    double fraccion) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, ancho, alto);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 0x80 / 255.0, 0, 0);
  cairo_set_line_width(cr, grosor);
  StrokeLines(cr, lineas);
  cairo_surface_flush(surface);
  const unsigned char* datos = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  long ambos = 0, solo_nuestros = 0, solo_cairo = 0;
  for (int y = 0; y < alto; ++y)
    for (int x = 0; x < ancho; ++x) {
      const bool a = nuestros[static_cast<long>(y) * paso + x] != 0xFFFF;
      const bool b = reinterpret_cast<const std::uint16_t*>(datos + static_cast<long>(stride) * y)[x] != 0xFFFF;
      ambos += a && b;
      solo_nuestros += a && !b;
      solo_cairo += b && !a;
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  const long tinta = ambos + solo_nuestros + solo_cairo;
  const bool igual = solo_nuestros + solo_cairo <= fraccion * static_cast<double>(tinta);
  std::fprintf(igual ? stdout : stderr,
               "%s: %ld pixels inked by both, %ld by ours alone, %ld by cairo alone (at most %.0f %% alone)%s\n", que,
               ambos, solo_nuestros, solo_cairo, 100 * fraccion, igual ? "" : ": the pictures differ, not timed");
  return igual;
}
