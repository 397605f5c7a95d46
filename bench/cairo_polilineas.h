#pragma once
// The reference side of the polyline drawing benchmarks: cairo stroking the same
// screen polylines as ours draws, unantialiased, into an RGB565
// surface of the given size, one stroke a polyline, for each benchmark iteration;
// and the comparison before timing of cairo's picture with ours.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <algorithm>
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

// Ours against cairo's picture drawn on white in `surface`: the pixels inked by
// both, by ours alone and by cairo alone are printed; false (the pictures
// differ) when those inked by one side alone exceed `fraccion` of all the
// pixels inked. With `lejos` >= 0 the pixels inked by one side alone with none
// of the other's ink among their eight neighbours (not an edge taken on the
// other side of a pixel, but ink missing) are counted too and may be at most
// that part of the inked pixels. `nuestros`: ours on white, `paso` pixels a row.
inline bool InkAgrees(const char* que, const std::uint16_t* nuestros, int paso, cairo_surface_t* surface, int ancho,
                      int alto, double fraccion, double lejos = -1) {
  cairo_surface_flush(surface);
  const unsigned char* datos = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto ours_at = [&](int x, int y) { return nuestros[static_cast<long>(y) * paso + x] != 0xFFFF; };
  const auto cairo_at = [&](int x, int y) {
    return reinterpret_cast<const std::uint16_t*>(datos + static_cast<long>(stride) * y)[x] != 0xFFFF;
  };
  // Whether `at` inks a pixel of the 3 x 3 block around (x, y).
  const auto near = [&](auto at, int x, int y) {
    for (int j = std::max(y - 1, 0); j <= std::min(y + 1, alto - 1); ++j)
      for (int i = std::max(x - 1, 0); i <= std::min(x + 1, ancho - 1); ++i)
        if (at(i, j)) return true;
    return false;
  };
  long ambos = 0, solo_nuestros = 0, solo_cairo = 0, sin_vecino = 0;
  for (int y = 0; y < alto; ++y)
    for (int x = 0; x < ancho; ++x) {
      const bool a = ours_at(x, y), b = cairo_at(x, y);
      ambos += a && b;
      solo_nuestros += a && !b;
      solo_cairo += b && !a;
      if (lejos >= 0 && a != b) sin_vecino += a ? !near(cairo_at, x, y) : !near(ours_at, x, y);
    }
  const long tinta = ambos + solo_nuestros + solo_cairo;
  const bool igual = solo_nuestros + solo_cairo <= fraccion * static_cast<double>(tinta) &&
                     (lejos < 0 || sin_vecino <= lejos * static_cast<double>(tinta));
  std::fprintf(igual ? stdout : stderr,
               "%s: %ld pixels inked by both, %ld by ours alone, %ld by cairo alone (at most %.0f %% alone)", que,
               ambos, solo_nuestros, solo_cairo, 100 * fraccion);
  if (lejos >= 0)
    std::fprintf(igual ? stdout : stderr, ", %ld of them away from the other's ink (at most %.2f %%)", sin_vecino,
                 100 * lejos);
  std::fprintf(igual ? stdout : stderr, "%s\n", igual ? "" : ": the pictures differ, not timed");
  std::fflush(igual ? stdout : stderr);
  return igual;
}

// A white RGB565 surface with an unantialiased context, for the comparison.
inline cairo_t* WhiteCairo(int ancho, int alto) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, ancho, alto);
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);  // the context holds it
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  return cr;
}

// Ours against cairo's picture of the same lines drawn once on white (InkAgrees).
inline bool SameInk(const char* que, const std::uint16_t* nuestros, int paso,
                    const std::vector<std::vector<PointI>>& lineas, int ancho, int alto, double grosor,
                    double fraccion) {
  cairo_t* cr = WhiteCairo(ancho, alto);
  cairo_set_source_rgb(cr, 0x80 / 255.0, 0, 0);
  cairo_set_line_width(cr, grosor);
  StrokeLines(cr, lineas);
  const bool igual = InkAgrees(que, nuestros, paso, cairo_get_target(cr), ancho, alto, fraccion);
  cairo_destroy(cr);
  return igual;
}
