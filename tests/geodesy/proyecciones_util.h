#pragma once
// Shared set-up of the projection tests: the datum list and the program's projection
// list loaded once, and datum indexes by name.
#include <string>

#include "geodesy/puntos.h"

namespace geotest {

// The name of the one user projection file the tests' user folder holds (code 100).
inline constexpr const char* kNombreTMUsuario = "UTM 30 de prueba";

// Loads the datum list and fills the global projection list: the fixed prototypes and
// one user transverse Mercator file (central meridian -3, k0 0.9996, FE 500,000).
void CargaProyecciones();
// The index of a datum by name; fails the test when the list has none.
int IndiceDatum(const char* nombre);
// The position of the point (x, y) metres of UTM zone 31 north, through the
// projection's text form (fails the test when it does not convert).
TPuntoCoord Utm31N(double x, double y);

}  // namespace geotest
