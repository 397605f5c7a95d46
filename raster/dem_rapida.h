#pragma once
// TRejillaRapida: the altitude query's short way for the common grid: 16-bit
// samples in the machine's byte order, in memory, in plain degrees, without
// sample or projection offsets, within the latitudes that are positions (a
// margin from the poles). It holds the little the query needs in one small record set
// once at load, so a loop of queries is a few dozen instructions each and keeps
// several of them waiting for memory at once.
//
// It answers only where its answer is the general query's to the bit: the
// four samples around the position lie inside the grid (the last row and
// column excluded, where the general query clamps) and all hold data. Anything
// else (outside, edges, no-data, a position that is no position, a grid of
// another kind) it leaves to the general query.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "geodesy/puntos.h"

struct TRejillaRapida {
  // Two doubles worked side by side (x and y, or the two rows), each lane
  // with exactly the operations the general query makes on it.
  using TPar = double __attribute__((vector_size(16)));
  using TParEntero = int32_t __attribute__((vector_size(8)));

  TPar origen = {0, 0};  // -x and +y of sample (0, 0)'s centre
  TPar paso = {1, 1};    // XDIM, YDIM
  const uint8_t* muestras = nullptr;  // sample (0, 0)
  int64_t bytes_fila = 0;
  // The bits of columns - 1 and rows - 1 as doubles: a non-negative double
  // below them has smaller bits, anything else (negative, -0, NaN, infinite)
  // larger ones. Zero while there is no short way, so that nothing passes.
  uint64_t limite_x = 0, limite_y = 0;
  int sin_dato = 0;
  double metros = 1;

  static int Lee(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

  // The altitude at `c` in `altura`, as the general query gives it; false
  // when the general query must answer.
  bool Altura(const TPuntoCoord& c, double& altura) const {
    // The general query's (lon - x0) / XDIM and (ytop - lat) / YDIM in one
    // division (its offsets are zero here): the same grid position. Only
    // grids inside the latitudes that are positions get a short way, so a
    // latitude beyond them lands outside.
    const TPar f = (TPar{c.lon, -c.lat} + origen) / paso;
    const uint64_t bx = std::bit_cast<uint64_t>(f[0]), by = std::bit_cast<uint64_t>(f[1]);
    if (!((bx < limite_x) & (by < limite_y))) return false;
    const TParEntero i = __builtin_convertvector(f, TParEntero);
    const uint8_t* arriba = muestras + i[1] * bytes_fila + i[0] * 2;
    const uint8_t* abajo = arriba + bytes_fila;
    const int s00 = Lee(arriba), s10 = Lee(arriba + 2), s01 = Lee(abajo), s11 = Lee(abajo + 2);
    // One test for no-data in any of the four.
    if (std::min(std::min(s00, s10), std::min(s01, s11)) <= sin_dato) return false;
    // The general bilinear step with every sample valid, operation for
    // operation but its divisions by the sum of the weights: with x0 = floor(fx)
    // both weights are exact (Sterbenz; for x0 = 0 and fx < 0.5, 1 - fx is off
    // by at most a quarter of the spacing below 1, too little to move the sum)
    // and their sum is 1 to the bit, so dividing by it changes nothing.
    const TPar esquina = __builtin_convertvector(i, TPar);
    const TPar t = f - esquina, s = (esquina + 1) - f;  // (tx, ty), (sx, sy)
    const double a = (s00 * s[0] + s10 * t[0]) * metros;
    const double b = (s01 * s[0] + s11 * t[0]) * metros;
    // Both rows hold data (checked above), whatever their altitudes.
    altura = t[1] * b + s[1] * a;
    return true;
  }
};
