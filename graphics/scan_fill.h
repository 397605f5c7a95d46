#pragma once
// Scan conversion of polygons with the alternate (even-odd) rule: a pixel is inside
// when its centre is. Rows outside [rowBegin, rowEnd) are skipped, so vertices far
// outside the surface cost nothing beyond their edges.
#include <algorithm>
#include <cmath>
#include <vector>

struct PointD {
  double x = 0;
  double y = 0;
};

namespace scan_fill_detail {
struct Edge {
  double top, bottom;  // rows whose centres lie in [top, bottom) cross the edge
  double x0, y0, slope;
};
inline int ClampColumn(double v) { return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0)); }
}  // namespace scan_fill_detail

// Calls span(y, x0, x1) for each run of inside pixels x0..x1 of row y.
template <class SpanFn>
void ScanFill(const PointD* points, int n, int rowBegin, int rowEnd, SpanFn&& span) {
  using scan_fill_detail::Edge;
  if (n < 3 || rowBegin >= rowEnd) return;
  std::vector<Edge> edges;
  edges.reserve(n);
  double ymin = points[0].y, ymax = points[0].y;
  for (int i = 0; i < n; ++i) {
    const PointD& a = points[i];
    const PointD& b = points[(i + 1) % n];
    ymin = std::min(ymin, a.y);
    ymax = std::max(ymax, a.y);
    if (a.y == b.y || !std::isfinite(a.x + a.y + b.x + b.y)) continue;
    const PointD& lo = a.y < b.y ? a : b;
    const PointD& hi = a.y < b.y ? b : a;
    edges.push_back({lo.y, hi.y, lo.x, lo.y, (hi.x - lo.x) / (hi.y - lo.y)});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.top < q.top; });
  const int first = std::max(rowBegin, static_cast<int>(std::clamp(std::ceil(ymin - 0.5), -2e9, 2e9)));
  const int last = std::min(rowEnd - 1, static_cast<int>(std::clamp(std::floor(ymax - 0.5), -2e9, 2e9)));
  std::vector<const Edge*> active;
  std::vector<double> xs;
  std::size_t next = 0;
  for (int y = first; y <= last; ++y) {
    const double cy = y + 0.5;
    while (next < edges.size() && edges[next].top <= cy) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [cy](const Edge* e) { return e->bottom <= cy; }),
                 active.end());
    xs.clear();
    for (const Edge* e : active)
      if (e->top <= cy) xs.push_back(e->x0 + (cy - e->y0) * e->slope);
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      const int x0 = scan_fill_detail::ClampColumn(std::ceil(xs[i] - 0.5));
      const int x1 = scan_fill_detail::ClampColumn(std::ceil(xs[i + 1] - 0.5)) - 1;
      if (x0 <= x1) span(y, x0, x1);
    }
  }
}
