#pragma once
// Plane transforms fitted to control points: map calibrations (pixels to projected
// coordinates), the drawing routine that maps between two point pairs, and the warp
// that stands in for an exact reprojection over a map's area.
//
// The result is a TMatriz3 applied as p' = M (x, y, 1): rows 0 and 1 hold the fitted
// coefficients, row 2 stays (0, 0, 1).
#include "core/matriz.h"
#include "core/vectores.h"

struct BoxD;
class TProyeccion;

// Fits the transform that maps each source point to its target:
//   n = 2: with axis_escalas the axis-scaled fit X = sx x + tx, Y = sy y + ty (the
//          similarity when the pair lies near a common horizontal or vertical line),
//          otherwise the similarity (rotation, one scale, translation);
//   n = 3: the affine transform through the three pairs; when either triangle is
//          degenerate (or the system singular), the two-point fit of the first two;
//   any other n: the least-squares affine transform.
// M is set to the identity first; false when the points determine no transform (then
// M must not be used).
bool Calcula_Transformacion(int n, const vector2D* origen, const vector2D* destino, int axis_escalas, TMatriz3& M);

// Whether three points make a usable triangle: not all in one place, no side shorter
// than a thousandth of the longest, not nearly on one line.
bool Triangulo_Valido(const vector2D& p0, const vector2D& p1, const vector2D& p2);

// The transform from one projection holder's coordinates (on from_datum) to another's
// (on to_datum) over an area: the affine map through three of the area's corners
// carried exactly from one to the other (the upper left, upper right and lower left),
// or the similarity of the first two when they make no usable triangle. False when a
// corner does not convert or the fit fails.
bool Ajusta_Transformacion_Proy(const BoxD& area, const TProyeccion& desde, int datum_desde, const TProyeccion& hacia,
                                int datum_hacia, TMatriz3& M);
