#pragma once
// Polygon clipping of plane contours (the clipper library on an exact integer
// scale, even-odd rule for both polygons).
#include <vector>

#include "core/vectores.h"

using TContornos = std::vector<std::vector<vector2D>>;

// The subject clipped by the clip polygon: operation 1 difference, 2
// intersection, any other union. Empty when nothing is left, or when the clip
// polygon encloses no area (a degenerate stroke changes nothing). Outer rings
// and holes come back with opposite orientations.
TContornos Recorta_Contornos(const TContornos& sujeto, const TContornos& recorte, int operacion);
