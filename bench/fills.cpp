// Thick polylines (width 5) and polygon fills of a map-like scene on an 800 x 480
// RGB565 frame, drawn through the drawing context (renderer and canvas) and by
// cairo's image surface in CAIRO_FORMAT_RGB16_565 with antialiasing off. Prints
// cairo time / our time (>= 1: ours as fast or faster).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

#include "bench/ratio_report.h"
#include "graphics/idc.h"
#include "graphics/memory_dc.h"

namespace {

constexpr int kWidth = 800, kHeight = 480;

// Roads: random walks of 20 points; areas: star-shaped polygons of 30 points.
struct Scene {
  std::vector<std::vector<PointI>> roads;
  std::vector<std::vector<PointI>> areas;
};

const Scene& MapScene() {
  static const Scene scene = [] {
    Scene s;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), step(-40, 40), radius(10, 90);
    for (int r = 0; r < 300; ++r) {
      std::vector<PointI> road{{x(rng), y(rng)}};
      for (int i = 1; i < 20; ++i) road.push_back(PointI(road.back().x + step(rng), road.back().y + step(rng)));
      s.roads.push_back(road);
    }
    for (int a = 0; a < 60; ++a) {
      const PointI c(x(rng), y(rng));
      std::vector<PointI> area;
      for (int i = 0; i < 30; ++i) {
        const double angle = i * 6.283185307179586 / 30, r = radius(rng);
        area.push_back(PointI(c.x + int(r * std::cos(angle)), c.y + int(r * std::sin(angle))));
      }
      s.areas.push_back(area);
    }
    return s;
  }();
  return scene;
}

class FrameDC : public IDC {
 public:
  void GetSize(int& w, int& h) const override { w = kWidth, h = kHeight; }
};

void BM_OursPolylines(benchmark::State& state) {
  MemoryDC target;
  target.Create(kWidth, kHeight);
  FrameDC dc;
  dc.BeginBackBuffer(target.GetDC());
  dc.SetPen(TColorIG(200, 60, 30), 5, 0);
  for (auto _ : state)
    for (const auto& road : MapScene().roads) dc.DrawPolyline(road.data(), static_cast<int>(road.size()));
  dc.EndBackBuffer();
}
BENCHMARK(BM_OursPolylines);

void BM_OursPolygons(benchmark::State& state) {
  MemoryDC target;
  target.Create(kWidth, kHeight);
  FrameDC dc;
  dc.BeginBackBuffer(target.GetDC());
  dc.SetPen(TColorIG(30, 120, 40), 1, 5);  // no outline
  dc.SetBrush(TColorIG(120, 200, 120));
  for (auto _ : state)
    for (const auto& area : MapScene().areas) dc.Polygon(area.data(), static_cast<int>(area.size()));
  dc.EndBackBuffer();
}
BENCHMARK(BM_OursPolygons);

struct CairoFrame {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  CairoFrame() { cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE); }
  ~CairoFrame() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Path(const std::vector<PointI>& points) {
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
  }
};

void BM_CairoPolylines(benchmark::State& state) {
  CairoFrame f;
  cairo_set_source_rgb(f.cr, 200 / 255.0, 60 / 255.0, 30 / 255.0);
  cairo_set_line_width(f.cr, 5);
  for (auto _ : state) {
    for (const auto& road : MapScene().roads) {
      f.Path(road);
      cairo_stroke(f.cr);
    }
    cairo_surface_flush(f.surface);
  }
}
BENCHMARK(BM_CairoPolylines);

void BM_CairoPolygons(benchmark::State& state) {
  CairoFrame f;
  cairo_set_source_rgb(f.cr, 120 / 255.0, 200 / 255.0, 120 / 255.0);
  cairo_set_fill_rule(f.cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (auto _ : state) {
    for (const auto& area : MapScene().areas) {
      f.Path(area);
      cairo_close_path(f.cr);
      cairo_fill(f.cr);
    }
    cairo_surface_flush(f.surface);
  }
}
BENCHMARK(BM_CairoPolygons);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_OursPolylines", "BM_CairoPolylines"}, {"BM_OursPolygons", "BM_CairoPolygons"}});
}
