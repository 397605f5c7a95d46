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
  int first, last;  // rows whose centres the edge crosses
  double x, dx;     // x at the centre of the current row, change per row
};

inline int ClampRow(double v) { return static_cast<int>(std::clamp(v, -2e9, 2e9)); }
// The first column whose centre lies at or right of x: ceil(x - 0.5), limited.
inline int FirstColumn(double x) {
  const double v = std::clamp(x - 0.5, -1073741824.0, 1073741824.0);
  const int i = static_cast<int>(v);
  return i + (i < v);
}

}  // namespace scan_fill_detail

// Calls span(y, x0, x1) for each run of inside pixels x0..x1 of row y.
template <class SpanFn>
void ScanFill(const PointD* points, int n, int rowBegin, int rowEnd, SpanFn&& span) {
  using scan_fill_detail::Edge;
  if (n < 3 || rowBegin >= rowEnd) return;
  thread_local std::vector<Edge> edge_store;
  thread_local std::vector<Edge> active_store;
  thread_local std::vector<double> xs_store;
  std::vector<Edge>& edges = edge_store;
  std::vector<Edge>& active = active_store;
  std::vector<double>& crossings = xs_store;
  edges.clear();
  active.clear();
  for (int i = 0; i < n; ++i) {
    const PointD& a = points[i];
    const PointD& b = points[i + 1 == n ? 0 : i + 1];
    if (a.y == b.y || !std::isfinite(a.x + a.y + b.x + b.y)) continue;
    const PointD& lo = a.y < b.y ? a : b;
    const PointD& hi = a.y < b.y ? b : a;
    // Rows y with lo.y <= y + 0.5 < hi.y, limited to the rows asked for.
    const int first = std::max(rowBegin, scan_fill_detail::ClampRow(std::ceil(lo.y - 0.5)));
    const int last = std::min(rowEnd - 1, scan_fill_detail::ClampRow(std::ceil(hi.y - 0.5)) - 1);
    if (first > last) continue;
    const double slope = (hi.x - lo.x) / (hi.y - lo.y);
    edges.push_back({first, last, lo.x + (first + 0.5 - lo.y) * slope, slope});
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.first < q.first; });
  int last_row = edges[0].last;
  for (const Edge& e : edges) last_row = std::max(last_row, e.last);
  std::size_t next = 0;
  for (int y = edges[0].first; y <= last_row; ++y) {
    while (next < edges.size() && edges[next].first == y) active.push_back(edges[next++]);
    // The active edges stay sorted by their crossing: edges of a polygon cross
    // each other only at vertices, so each row needs at most a few moves.
    crossings.resize(active.size());
    double* xs = crossings.data();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < active.size(); ++i) {
      const Edge e = active[i];
      if (e.last < y) continue;
      std::size_t at = kept++;
      for (; at > 0 && xs[at - 1] > e.x; --at) {
        xs[at] = xs[at - 1];
        active[at] = active[at - 1];
      }
      xs[at] = e.x;
      active[at] = e;
    }
    active.resize(kept);
    for (std::size_t i = 0; i < kept; ++i) active[i].x += active[i].dx;
    for (std::size_t i = 0; i + 1 < kept; i += 2) {
      const int x0 = scan_fill_detail::FirstColumn(xs[i]);
      const int x1 = scan_fill_detail::FirstColumn(xs[i + 1]) - 1;
      if (x0 <= x1) span(y, x0, x1);
    }
    if (active.empty() && next < edges.size()) {
      // Skip to the next edge; those starting there still see their first row.
      y = edges[next].first - 1;
    }
  }
}
