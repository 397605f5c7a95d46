#pragma once
// The reference side of the polyline drawing benchmarks: cairo stroking the same
// screen polylines as ours draws, unantialiased, into an RGB565
// surface of the given size, one stroke a polyline, for each benchmark iteration;
// and the comparison before timing of cairo's picture with ours.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/rect.h"

// Ours paints a line of more than one pixel as quads with a disc at every
// vertex, and a one-pixel line through every vertex's pixel: cairo's round
// joins and caps do the same (a round cap of width 1 inks the vertex's pixel).
inline void PenForCairo(cairo_t* cr, double grosor) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 0x80 / 255.0, 0, 0);
  cairo_set_line_width(cr, grosor);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

// One stroke a polyline, dark red, in cairo's current surface.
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
  PenForCairo(cr, grosor);
  for (auto _ : state) {
    StrokeLines(cr, lineas);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// An RGB565 picture written as PNG, for a look at pictures that differ.
inline void WritePng565(const std::uint16_t* pixels, int paso, int ancho, int alto, const std::string& fichero) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, ancho, alto);
  cairo_surface_flush(s);
  unsigned char* datos = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < alto; ++y)
    for (int x = 0; x < ancho; ++x) {
      const std::uint32_t v = pixels[static_cast<long>(y) * paso + x];
      reinterpret_cast<std::uint32_t*>(datos + static_cast<long>(stride) * y)[x] =
          ((v >> 11) * 255 / 31) << 16 | ((v >> 5 & 63) * 255 / 63) << 8 | (v & 31) * 255 / 31;
    }
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, fichero.c_str());
  cairo_surface_destroy(s);
}

// cairo's picture of lines drawn on white with PenForCairo, read as ours is.
class CairoPicture {
 public:
  CairoPicture(int ancho, int alto, double grosor)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, ancho, alto)), cr_(cairo_create(surface_)) {
    PenForCairo(cr_, grosor);
  }
  ~CairoPicture() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  CairoPicture(const CairoPicture&) = delete;
  CairoPicture& operator=(const CairoPicture&) = delete;
  void Draw(const std::vector<std::vector<PointI>>& lineas) {
    cairo_save(cr_);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    cairo_restore(cr_);
    StrokeLines(cr_, lineas);
    cairo_surface_flush(surface_);
  }
  const std::uint16_t* Pixels() const {
    return reinterpret_cast<const std::uint16_t*>(cairo_image_surface_get_data(surface_));
  }
  int Paso() const { return cairo_image_surface_get_stride(surface_) / 2; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// A white RGB565 surface with an unantialiased context, for a comparison.
inline cairo_t* WhiteCairo(int ancho, int alto) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, ancho, alto);
  cairo_t* cr = cairo_create(surface);
  cairo_surface_destroy(surface);  // the context holds it
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  return cr;
}

// What the comparison of two pictures of the same lines on white found: the
// pixels inked by both, by ours alone, by the reference alone, and those of
// the last two that are differences (see CountInk).
struct InkCount {
  long ambos = 0, solo_nuestros = 0, solo_suyos = 0, aparte = 0;
  long Total() const { return ambos + solo_nuestros + solo_suyos; }
  InkCount& operator+=(const InkCount& o) {
    ambos += o.ambos, solo_nuestros += o.solo_nuestros, solo_suyos += o.solo_suyos, aparte += o.aparte;
    return *this;
  }
};

// Ours against the reference's picture (both RGB565 on white, `paso` and
// `paso_suyo` pixels a row). Where ours steps a one-pixel line from one pixel
// to the next, cairo's stroke one pixel wide covers two pixels of a column
// (or row): so a pixel ours inks alone is a difference when none of its four
// neighbours is inked by the reference, and a pixel the reference inks alone
// when none of its eight is inked by ours.
inline InkCount CountInk(const std::uint16_t* nuestros, int paso, const std::uint16_t* suyos, int paso_suyo,
                         int ancho, int alto) {
  auto tinta = [&](const std::uint16_t* p, int pp, int x, int y) {
    return x >= 0 && y >= 0 && x < ancho && y < alto && p[static_cast<long>(y) * pp + x] != 0xFFFF;
  };
  // Whether p inks a neighbour of (x, y): the four beside it, or all eight.
  auto vecina = [&](const std::uint16_t* p, int pp, int x, int y, bool ocho) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((dx == 0) != (dy == 0) || (ocho && dx != 0 && dy != 0))
          if (tinta(p, pp, x + dx, y + dy)) return true;
    return false;
  };
  InkCount c;
  for (int y = 0; y < alto; ++y)
    for (int x = 0; x < ancho; ++x) {
      const bool a = tinta(nuestros, paso, x, y), b = tinta(suyos, paso_suyo, x, y);
      c.ambos += a && b;
      c.solo_nuestros += a && !b;
      c.solo_suyos += b && !a;
      c.aparte += (a && !b && !vecina(suyos, paso_suyo, x, y, false)) || (b && !a && !vecina(nuestros, paso, x, y, true));
    }
  return c;
}

// Prints the counts; false (the pictures differ) when the differences exceed
// `fraccion` of all the pixels inked.
inline bool InkAgrees(const char* que, const InkCount& c, double fraccion) {
  const bool igual = static_cast<double>(c.aparte) <= fraccion * static_cast<double>(c.Total());
  std::fprintf(igual ? stdout : stderr,
               "%s: %ld pixels inked by both, %ld by ours alone, %ld by cairo alone; %ld away from the other "
               "side's ink (at most %.2g %% of those inked)%s\n",
               que, c.ambos, c.solo_nuestros, c.solo_suyos, c.aparte, 100 * fraccion,
               igual ? "" : ": the pictures differ, not timed");
  return igual;
}

// Ours (on white, `paso` pixels a row) against cairo's picture of the same
// lines: CountInk, then InkAgrees; pictures that differ are both written as
// PNG under /tmp for a look.
inline bool SameInk(const char* que, const std::uint16_t* nuestros, int paso,
                    const std::vector<std::vector<PointI>>& lineas, int ancho, int alto, double grosor,
                    double fraccion) {
  CairoPicture suyo(ancho, alto, grosor);
  suyo.Draw(lineas);
  const bool igual = InkAgrees(que, CountInk(nuestros, paso, suyo.Pixels(), suyo.Paso(), ancho, alto), fraccion);
  if (!igual) {
    std::string nombre = que;
    for (char& c : nombre)
      if (c == ' ') c = '_';
    WritePng565(nuestros, paso, ancho, alto, "/tmp/" + nombre + "-ours.png");
    WritePng565(suyo.Pixels(), suyo.Paso(), ancho, alto, "/tmp/" + nombre + "-cairo.png");
    std::fprintf(stderr, "  both pictures written: /tmp/%s-ours.png, /tmp/%s-cairo.png\n", nombre.c_str(),
                 nombre.c_str());
  }
  return igual;
}
