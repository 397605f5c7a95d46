#pragma once
// Operations on lists of plane points (owned copies of vector2D): appending,
// closing a ring, reversing, and where a segment crosses the polyline.
#include "core/containers.h"
#include "core/geometria.h"
#include "core/vectores.h"

using ListaPuntos = Vector<vector2D>;

// Appends a copy of the point.
void AddPoint(ListaPuntos& list, const vector2D& point);
// Appends a copy of every present element of `other`, in order.
void AppendPoints(ListaPuntos& list, const VectorI<vector2D>& other);
// Appends a copy of the first point when the list holds at least one.
void CloseRing(ListaPuntos& list);
// Reverses the order of the slots.
void ReversePoints(VectorI<vector2D>& list);
// The first crossing (result 1 or 3 of Segment2D::Intersect) of a piece
// between neighbouring points with the segment: 1 and the point, or 0.
int FirstCrossing(const VectorI<vector2D>& list, const Segment2D& segment, vector2D& out);
// The first two proper crossings (result 1): 2 with both, 1 with a only, 0.
int FirstTwoCrossings(const VectorI<vector2D>& list, const Segment2D& segment, vector2D& a, vector2D& b);
