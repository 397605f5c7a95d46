#pragma once
// Polygon clipping of plane contours (the clipper library on an exact integer
// scale, even-odd rule for both polygons).
#include <cstddef>
#include <vector>

#include "core/vectores.h"

using TContornos = std::vector<std::vector<vector2D>>;

// The subject clipped by the clip polygon: operation 1 difference, 2
// intersection, any other union. Empty when nothing is left, or when the clip
// polygon encloses no area (a degenerate stroke changes nothing). Outer rings
// and holes come back with opposite orientations.
TContornos Recorta_Contornos(const TContornos& sujeto, const TContornos& recorte, int operacion);

// A ring's points held elsewhere (not closed by a copy, or closed: both do).
struct TVistaAnillo {
  const vector2D* puntos = nullptr;
  size_t n = 0;
};

// A vertex of a clipping result: `origen` numbers the input vertex it is
// (the subject's rings, then the clip polygon's, in order), and then `punto` is
// that input point exactly; -1 for a new point (a crossing).
struct TVerticeRecorte {
  int origen;
  vector2D punto;
};
using TAnillosRecorte = std::vector<std::vector<TVerticeRecorte>>;

// Recorta_Contornos on rings held by the caller, telling which result
// vertices are input vertices, so that what they carry is kept without
// computing it again.
TAnillosRecorte Recorta_Anillos(const std::vector<TVistaAnillo>& sujeto, const std::vector<TVistaAnillo>& recorte,
                                int operacion);
