/*
 * Builds and searches polylines held in slot lists whose first index is Base(), not necessarily 0.
 * The searches make a Segment2D from each pair of neighbours and leave the crossing test to
 * Segment2D::Intersect.
 */
#include "core/lista_puntos.h"

void AddPoint(ListaPuntos& list, const vector2D& point) { list.Add(point, -1); }

// Empty slots are skipped, so fewer points than Count() may be added.
void AppendPoints(ListaPuntos& list, const VectorI<vector2D>& other) {
  const int end = other.Base() + other.Count();
  for (int i = other.Base(); i < end; ++i)
    if (other.IsValidIndex(i)) list.Add(*other.Get(i), -1);
}

// Does not test whether the ring is closed already: a second call adds another copy.
void CloseRing(ListaPuntos& list) {
  if (list.Count() >= 1) {
    // Copy first: the addition may move the slot array.
    const vector2D first = *list.At(list.Base());
    list.Add(first, -1);
  }
}

void ReversePoints(VectorI<vector2D>& list) {
  const int n = list.Count();
  // With five slots, 0-4 and 1-3 are swapped and the middle one stays.
  for (int i = 0; i < n / 2; ++i) list.Swap(list.Base() + i, list.Base() + n - 1 - i);
}

int FirstCrossing(const VectorI<vector2D>& list, const Segment2D& segment, vector2D& out) {
  const int last = list.Base() + list.Count() - 1;
  for (int i = list.Base(); i < last; ++i) {
    // Intersect also writes its output for result 2, so a local keeps out unchanged until a hit is
    // accepted.
    vector2D crossing;
    const int r = Segment2D(*list.At(i), *list.At(i + 1)).Intersect(segment, crossing, -1.0);
    if (r == 1 || r == 3) {
      out = crossing;
      return 1;
    }
  }
  return 0;
}

int FirstTwoCrossings(const VectorI<vector2D>& list, const Segment2D& segment, vector2D& a, vector2D& b) {
  int found = 0;
  const int last = list.Base() + list.Count() - 1;
  for (int i = list.Base(); i < last; ++i) {
    vector2D crossing;
    // Result 3 is left out, since a segment through a shared corner would otherwise count once for
    // each neighbouring piece.
    if (Segment2D(*list.At(i), *list.At(i + 1)).Intersect(segment, crossing, -1.0) != 1) continue;
    if (found == 0) {
      a = crossing;
      found = 1;
    } else {
      b = crossing;
      return 2;
    }
  }
  return found;
}
