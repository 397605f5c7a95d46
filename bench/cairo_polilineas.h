#pragma once
// The reference side of the polyline drawing benchmarks: cairo stroking the same
// screen polylines as ours draws, unantialiased, into an RGB565
// surface of the given size, one stroke a polyline, for each benchmark iteration.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "core/rect.h"

inline void StrokeWithCairo(benchmark::State& state, const std::vector<std::vector<PointI>>& lineas, int ancho,
                            int alto, double grosor) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, ancho, alto);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 0x80 / 255.0, 0, 0);
  cairo_set_line_width(cr, grosor);
  for (auto _ : state) {
    for (const auto& l : lineas) {
      cairo_move_to(cr, l[0].x + 0.5, l[0].y + 0.5);
      for (size_t i = 1; i < l.size(); ++i) cairo_line_to(cr, l[i].x + 0.5, l[i].y + 0.5);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
