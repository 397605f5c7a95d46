// Thick polylines (width 5) and polygon fills of a map-like scene on an 800 x 480
// RGB565 frame, drawn through the drawing context (renderer and canvas) and by
// cairo's image surface in CAIRO_FORMAT_RGB16_565 with antialiasing off. Prints
// cairo time / our time (>= 1: ours as fast or faster). Before timing each scene
// is drawn once on white by both and the inked pixels compared (CountInk): with
// antialiasing off the two rasterisers may still take a different side of a
// pixel on an edge, so a pixel inked by one side alone counts only when it lies
// away from the other side's ink (ink missing, not an edge a pixel over), and at
// most 0.05 % of the inked pixels may; the counts are printed; beyond that the
// bench is not timed and fails. cairo joins the segments of a stroke with bevels, the shape of our
// thick segments drawn one by one.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/cairo_polilineas.h"
#include "bench/ratio_report.h"
#include "graphics/idc.h"
#include "graphics/memory_dc.h"

namespace {

constexpr int kWidth = 800, kHeight = 480;
// At most this part of the inked pixels may lie away from the other side's ink:
// missing ink, not an edge taken one pixel over.
constexpr double kFillsAway = 0.0005;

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

void OursRoads(FrameDC& dc) {
  for (const auto& road : MapScene().roads) dc.DrawPolyline(road.data(), static_cast<int>(road.size()));
}
void OursAreas(FrameDC& dc) {
  for (const auto& area : MapScene().areas) dc.Polygon(area.data(), static_cast<int>(area.size()));
}
void RoadPen(FrameDC& dc) { dc.SetPen(TColorIG(200, 60, 30), 5, 0); }
void AreaBrush(FrameDC& dc) {
  dc.SetPen(TColorIG(30, 120, 40), 1, 5);  // no outline
  dc.SetBrush(TColorIG(120, 200, 120));
}

template <class Style, class Draw>
void TimeOurs(benchmark::State& state, Style style, Draw draw) {
  MemoryDC target;
  target.Create(kWidth, kHeight);
  FrameDC dc;
  dc.BeginBackBuffer(target.GetDC());
  style(dc);
  for (auto _ : state) draw(dc);
  dc.EndBackBuffer();
}

void BM_OursPolylines(benchmark::State& state) { TimeOurs(state, RoadPen, OursRoads); }
BENCHMARK(BM_OursPolylines);

void BM_OursPolygons(benchmark::State& state) { TimeOurs(state, AreaBrush, OursAreas); }
BENCHMARK(BM_OursPolygons);

void CairoPath(cairo_t* cr, const std::vector<PointI>& points) {
  cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
}
void CairoRoads(cairo_t* cr) {
  for (const auto& road : MapScene().roads) {
    CairoPath(cr, road);
    cairo_stroke(cr);
  }
}
void CairoAreas(cairo_t* cr) {
  for (const auto& area : MapScene().areas) {
    CairoPath(cr, area);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}
void CairoRoadPen(cairo_t* cr) {
  cairo_set_source_rgb(cr, 200 / 255.0, 60 / 255.0, 30 / 255.0);
  cairo_set_line_width(cr, 5);
  // Ours draws each segment with flat ends, no join: a bevel is the same shape.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
}
void CairoAreaBrush(cairo_t* cr) {
  cairo_set_source_rgb(cr, 120 / 255.0, 200 / 255.0, 120 / 255.0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

template <class Style, class Draw>
void TimeCairo(benchmark::State& state, Style style, Draw draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  style(cr);
  for (auto _ : state) {
    draw(cr);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_CairoPolylines(benchmark::State& state) { TimeCairo(state, CairoRoadPen, CairoRoads); }
BENCHMARK(BM_CairoPolylines);

void BM_CairoPolygons(benchmark::State& state) { TimeCairo(state, CairoAreaBrush, CairoAreas); }
BENCHMARK(BM_CairoPolygons);

// One scene drawn once on white by both sides, the inked pixels compared.
template <class Style, class Draw, class CStyle, class CDraw>
bool SameFill(const char* what, Style style, Draw draw, CStyle cairo_style, CDraw cairo_draw) {
  MemoryDC target;
  target.Create(kWidth, kHeight);
  FrameDC dc;
  dc.BeginBackBuffer(target.GetDC());
  dc.Clear(TColorIG(255, 255, 255));
  style(dc);
  draw(dc);
  dc.EndBackBuffer();
  cairo_t* cr = WhiteCairo(kWidth, kHeight);
  cairo_style(cr);
  cairo_draw(cr);
  cairo_surface_t* suyo = cairo_get_target(cr);
  cairo_surface_flush(suyo);
  const InkCount c = CountInk(target.Pixels(), target.Bitmap().GetRowBytes() / 2,
                              reinterpret_cast<const std::uint16_t*>(cairo_image_surface_get_data(suyo)),
                              cairo_image_surface_get_stride(suyo) / 2, kWidth, kHeight);
  const bool same = InkAgrees(what, c, kFillsAway);
  cairo_destroy(cr);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  const bool same = SameFill("polylines, width 5", RoadPen, OursRoads, CairoRoadPen, CairoRoads);
  if (!(SameFill("polygons", AreaBrush, OursAreas, CairoAreaBrush, CairoAreas) && same)) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"BM_OursPolylines", "BM_CairoPolylines"}, {"BM_OursPolygons", "BM_CairoPolygons"}});
}
