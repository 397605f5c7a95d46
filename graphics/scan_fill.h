#pragma once
// Scan conversion of polygons with the alternate (even-odd) rule: a pixel is inside
// when its centre is. Rows outside [rowBegin, rowEnd) are skipped, so vertices far
// outside the surface cost nothing beyond their edges.
#include <algorithm>
#include <cmath>
#include <utility>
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
// ClampRow(std::ceil(v)), without a call for the usual rows.
inline int CeilRow(double v) {
  if (v > -1e9 && v < 1e9) {
    const int i = static_cast<int>(v);
    return i + (i < v);
  }
  return ClampRow(std::ceil(v));
}
// The first column whose centre lies at or right of x: ceil(x - 0.5), limited.
inline int FirstColumn(double x) {
  const double v = std::clamp(x - 0.5, -1073741824.0, 1073741824.0);
  const int i = static_cast<int>(v);
  return i + (i < v);
}

// The edge from a to b over the rows [rowBegin, rowEnd) whose centres it
// crosses; false for a horizontal, non-finite or out-of-range edge.
inline bool MakeEdge(const PointD& a, const PointD& b, int rowBegin, int rowEnd, Edge& e) {
  if (a.y == b.y || !std::isfinite(a.x + a.y + b.x + b.y)) return false;
  const PointD& lo = a.y < b.y ? a : b;
  const PointD& hi = a.y < b.y ? b : a;
  // Rows y with lo.y <= y + 0.5 < hi.y, limited to the rows asked for.
  const int first = std::max(rowBegin, CeilRow(lo.y - 0.5));
  const int last = std::min(rowEnd - 1, CeilRow(hi.y - 0.5) - 1);
  if (first > last) return false;
  const double slope = (hi.x - lo.x) / (hi.y - lo.y);
  e = {first, last, lo.x + (first + 0.5 - lo.y) * slope, slope};
  return true;
}

// Polygons of a few vertices (a wide line's quadrilateral) on the stack: each
// row sorts the crossings of the edges that reach it. Every edge's crossing
// moves by the same additions as in the general fill, so the pixels agree.
constexpr int kFewVertices = 8;
template <class SpanFn>
void ScanFillFew(const PointD* points, int n, int rowBegin, int rowEnd, SpanFn& span) {
  Edge edges[kFewVertices];
  int m = 0, top = rowEnd, bottom = rowBegin - 1;
  for (int i = 0; i < n; ++i) {
    if (!MakeEdge(points[i], points[i + 1 == n ? 0 : i + 1], rowBegin, rowEnd, edges[m])) continue;
    top = std::min(top, edges[m].first);
    bottom = std::max(bottom, edges[m].last);
    ++m;
  }
  for (int y = top; y <= bottom; ++y) {
    double xs[kFewVertices];
    double a = 0, b = 0;  // the first two crossings, kept out of memory
    int k = 0;
    for (int i = 0; i < m; ++i) {
      Edge& e = edges[i];
      if (y < e.first || y > e.last) continue;
      (k == 0 ? a : b) = e.x;
      xs[k++] = e.x;
      e.x += e.dx;
    }
    if (k == 2) {
      // A convex polygon's row: one run between its two crossings.
      const int x0 = FirstColumn(a < b ? a : b);
      const int x1 = FirstColumn(a < b ? b : a) - 1;
      if (x0 <= x1) span(y, x0, x1);
      continue;
    }
    for (int i = 1; i < k; ++i)
      for (int at = i; at > 0 && xs[at - 1] > xs[at]; --at) std::swap(xs[at - 1], xs[at]);
    for (int i = 0; i + 1 < k; i += 2) {
      const int x0 = FirstColumn(xs[i]);
      const int x1 = FirstColumn(xs[i + 1]) - 1;
      if (x0 <= x1) span(y, x0, x1);
    }
  }
}

}  // namespace scan_fill_detail

// Calls span(y, x0, x1) for each run of inside pixels x0..x1 of row y.
template <class SpanFn>
void ScanFill(const PointD* points, int n, int rowBegin, int rowEnd, SpanFn&& span) {
  using scan_fill_detail::Edge;
  if (n < 3 || rowBegin >= rowEnd) return;
  if (n <= scan_fill_detail::kFewVertices) return scan_fill_detail::ScanFillFew(points, n, rowBegin, rowEnd, span);
  thread_local std::vector<Edge> edge_store;
  thread_local std::vector<Edge> active_store;
  thread_local std::vector<double> xs_store;
  std::vector<Edge>& edges = edge_store;
  std::vector<Edge>& active = active_store;
  std::vector<double>& crossings = xs_store;
  edges.clear();
  active.clear();
  for (int i = 0; i < n; ++i) {
    Edge e;
    if (scan_fill_detail::MakeEdge(points[i], points[i + 1 == n ? 0 : i + 1], rowBegin, rowEnd, e)) edges.push_back(e);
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
