#pragma once
// Sets of pixels as lists of disjoint rectangles whose right and bottom edges are
// left out: the algebra behind the drawing code's clipping regions and the window
// system's dirty areas. R is any rectangle with int left, top, right, bottom that
// can be made from the four in that order.
#include <algorithm>
#include <vector>

namespace platform::rectset {

template <class R>
bool IsEmpty(const R& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// The pixels of both rectangles (possibly empty).
template <class R>
R Common(const R& a, const R& b) {
  return R{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
}

// Appends the pixels of r that are not in s, as at most four rectangles.
template <class R>
void AppendDifference(const R& r, const R& s, std::vector<R>& out) {
  const R c = Common(r, s);
  if (IsEmpty(c)) {
    out.push_back(r);
    return;
  }
  const R pieces[4] = {R{r.left, r.top, r.right, c.top}, R{r.left, c.bottom, r.right, r.bottom},
                       R{r.left, c.top, c.left, c.bottom}, R{c.right, c.top, r.right, c.bottom}};
  for (const R& p : pieces)
    if (!IsEmpty(p)) out.push_back(p);
}

// The pixels of a that are not in b.
template <class R>
std::vector<R> Difference(const std::vector<R>& a, const std::vector<R>& b) {
  std::vector<R> result = a;
  for (const R& s : b) {
    std::vector<R> next;
    for (const R& r : result) AppendDifference(r, s, next);
    result.swap(next);
  }
  return result;
}

template <class R>
std::vector<R> Intersection(const std::vector<R>& a, const std::vector<R>& b) {
  std::vector<R> result;
  for (const R& r : a)
    for (const R& s : b) {
      const R c = Common(r, s);
      if (!IsEmpty(c)) result.push_back(c);
    }
  return result;
}

// Adds the pixels of b to a (a stays disjoint).
template <class R>
void AddTo(std::vector<R>& a, const std::vector<R>& b) {
  for (const R& r : Difference(b, a)) a.push_back(r);
}

// The smallest rectangle holding every rectangle; R{} when there are none.
template <class R>
R Bounds(const std::vector<R>& a) {
  if (a.empty()) return R{};
  R b = a[0];
  for (const R& r : a) b = R{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                             std::max(b.bottom, r.bottom)};
  return b;
}

}  // namespace platform::rectset
